// The window's bottom regions: the messages pane, the progress panel of the
// running operation and the main status bar; and TBar, the bar of one or two
// fields that every pane of the window uses.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace tw {

// A bar of one or two fields; a field's text is shortened in the middle to
// the field's width. Owns its field labels; used on the window's thread.
class TBar : public QWidget {
  Q_OBJECT
 public:
  TBar(const QString& name, int fields, QWidget* parent);
  void SetText(int field, const QString& text);
  QString Text(int field) const;
  QLabel* Field(int field) const { return fields_[static_cast<size_t>(field)]; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide(int field);
  // Divides the bar among the fields by their texts' widths; when the bar
  // is too narrow for all, the last field (the size) is kept whole first.
  void Share();
  std::vector<QLabel*> fields_;
  std::vector<QString> texts_;
};

// Owns the messages pane (panMessages with msgs), the progress panel
// (infoPan with lblPB and pb) and the main bar (sb_main); the window places
// the three widgets in its layout. Used on the window's thread only.
class TStatusBars : public QObject {
  Q_OBJECT
 public:
  // The messages pane goes below `messagesParent`, the progress panel and
  // the main bar below `parent`.
  TStatusBars(QWidget* messagesParent, QWidget* parent);

  QWidget* MessagesPanel() const { return panMessages_; }
  QPlainTextEdit* Messages() const { return msgs_; }
  QWidget* ProgressPanel() const { return infoPan_; }
  TBar* MainBar() const { return sbMain_; }

  void ShowProgress(bool visible);
  void SetProgressCaption(const QString& caption);
  // No maximum: the bar shows that the end is unknown.
  void SetProgressRange(int maximum);
  void SetProgressPosition(int position);
  // Appends lines to the messages pane and scrolls to the last.
  void AppendMessages(const QString& lines);

 private:
  QWidget* panMessages_ = nullptr;
  QPlainTextEdit* msgs_ = nullptr;
  QWidget* infoPan_ = nullptr;
  QLabel* lblPB_ = nullptr;
  QProgressBar* pb_ = nullptr;
  TBar* sbMain_ = nullptr;
};

}  // namespace tw
