/*
 * Lays out status fields and the window's bottom panels. TBar keeps each field's full text apart
 * from the label's shown text. On every text change or resize, Share turns the texts' pixel widths
 * into layout stretch factors, and Elide then shortens each label to its new width, keeping the
 * whole text as its tooltip. TStatusBars builds the messages pane, a progress panel that starts
 * hidden, and a two-field main bar.
 */
#include "ui/StatusBars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace tw {

// --- the bars ---

TBar::TBar(const QString& name, int fields, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 1, 4, 1);
  layout->setSpacing(8);
  for (int i = 0; i < fields; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(name + QString::number(i));
    label->setMinimumWidth(10);
    // An Ignored horizontal policy stops a long text's size hint from widening the bar; widths
    // come from the stretch factors alone.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(label, 1);
    fields_.push_back(label);
    // texts_ runs parallel to fields_, one full text per label.
    texts_.emplace_back();
  }
}

void TBar::SetText(int field, const QString& text) {
  // Out-of-range fields are ignored.
  if (field < 0 || field >= static_cast<int>(fields_.size())) return;
  texts_[static_cast<size_t>(field)] = text;
  // All fields are reshared, because one text's width changes every field's share.
  Share();
}

void TBar::Share() {
  // Equal halves would cut a long size in a narrow bar while a short count
  // keeps room it does not need.
  auto* row = qobject_cast<QHBoxLayout*>(layout());
  const int n = static_cast<int>(fields_.size());
  if (row && n > 1) {
    const QMargins margins = row->contentsMargins();
    // Never below n, so each field can get at least a pixel. Example: width 300, margins 4+4,
    // spacing 8, two fields: 300-8-8 = 284.
    const int available = std::max(n, width() - margins.left() - margins.right() - row->spacing() * (n - 1));
    std::vector<int> need(static_cast<size_t>(n));
    int sum = 0;
    for (int i = 0; i < n; ++i) {
      const QLabel* label = fields_[static_cast<size_t>(i)];
      need[static_cast<size_t>(i)] = label->fontMetrics().horizontalAdvance(texts_[static_cast<size_t>(i)]) + 2;
      sum += need[static_cast<size_t>(i)];
    }
    if (sum > available) {
      int& last = need.back();
      // others is taken before last is trimmed.
      const int others = sum - last;
      // The last field keeps its width but leaves at least 10 pixels per other field. Example:
      // available 284, needs 200 and 150: last stays 150, rest 134, first 200*134/200 = 134.
      last = std::min(last, std::max(1, available - 10 * (n - 1)));
      const int rest = available - last;
      for (int i = 0; i + 1 < n; ++i) {
        int& w = need[static_cast<size_t>(i)];
        // Integer division rounds each share down, so the shares never sum above rest.
        w = others > 0 ? w * rest / others : 1;
      }
    }
    // Stretches are at least 1, so no field is left without a share.
    for (int i = 0; i < n; ++i) row->setStretch(i, std::max(1, need[static_cast<size_t>(i)]));
    // Applies the new stretches now, so Elide reads the new label widths.
    row->activate();
  }
  for (int i = 0; i < n; ++i) Elide(i);
}

QString TBar::Text(int field) const {
  if (field < 0 || field >= static_cast<int>(fields_.size())) return {};
  return texts_[static_cast<size_t>(field)];
}

void TBar::Elide(int field) {
  QLabel* label = fields_[static_cast<size_t>(field)];
  const QString& text = texts_[static_cast<size_t>(field)];
  // A label of 20 pixels or less, as before its first layout, is elided to 400 pixels.
  const int width = label->width() > 20 ? label->width() : 400;
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
  label->setToolTip(text);
}

void TBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Share();
}

// --- the bottom regions ---

TStatusBars::TStatusBars(QWidget* messagesParent, QWidget* parent) : QObject(parent) {
  // Only the messages pane goes under messagesParent.
  panMessages_ = new QWidget(messagesParent);
  panMessages_->setObjectName("panMessages");
  auto* ml = new QVBoxLayout(panMessages_);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->setSpacing(0);
  msgs_ = new QPlainTextEdit(panMessages_);
  msgs_->setObjectName("msgs");
  msgs_->setReadOnly(true);
  msgs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ml->addWidget(msgs_);

  infoPan_ = new QWidget(parent);
  infoPan_->setObjectName("infoPan");
  auto* pl = new QHBoxLayout(infoPan_);
  pl->setContentsMargins(4, 2, 4, 2);
  lblPB_ = new QLabel("Loading:", infoPan_);
  lblPB_->setObjectName("lblPB");
  pb_ = new QProgressBar(infoPan_);
  pb_->setObjectName("pb");
  pb_->setTextVisible(false);
  pl->addWidget(lblPB_);
  pl->addWidget(pb_, 1);
  // Stays hidden until ShowProgress(true).
  infoPan_->hide();

  sbMain_ = new TBar("sb_main", 2, parent);
}

void TStatusBars::ShowProgress(bool visible) { infoPan_->setVisible(visible); }

void TStatusBars::SetProgressCaption(const QString& caption) { lblPB_->setText(caption); }

// A maximum of 0 or below gives the range 0..0, which QProgressBar shows as a busy indicator.
void TStatusBars::SetProgressRange(int maximum) { pb_->setRange(0, maximum > 0 ? maximum : 0); }

void TStatusBars::SetProgressPosition(int position) {
  // Positions are dropped while the range is unknown and capped at the maximum: with maximum 100,
  // 150 shows as 100.
  if (pb_->maximum() > 0) pb_->setValue(std::min(position, pb_->maximum()));
}

void TStatusBars::AppendMessages(const QString& lines) {
  msgs_->appendPlainText(lines);
  QScrollBar* bar = msgs_->verticalScrollBar();
  // Scrolls to the bottom so the newest line is visible.
  bar->setValue(bar->maximum());
}

}  // namespace tw
