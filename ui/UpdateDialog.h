// The update dialog "frmUpdate": new defaults for a volume or folder and the
// records below it, or a new walk of its real source, and the handler
// switches. Hands its choices back from Run and changes no program state but
// the handler switches. Remembers nothing between runs but the level count.
// Owns its widgets; window's thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "core/VolumeScan.h"
#include "ui/MediaList.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace tw {

class THandlerList;
class TWordLists;
class TPictures;
class THandlerListView;
class TRecordDefaults;

// What one OK of the update dialog asks for.
struct TUpdateChoices {
  // The update; its folder is empty without "Use Real Source". The handler
  // table is the caller's.
  TUpdateRequest Request;
  // The folder shown, ending with "/" (empty when none is): the log names
  // it either way.
  std::string Root;
};

class TUpdateDialog : public QDialog {
  Q_OBJECT
 public:
  // The word lists give the categories, the handler table the handlers to
  // choose.
  TUpdateDialog(const TWordLists& lists, THandlerList& handlers, TPictures& pictures, QWidget* parent);

  // Shows the dialog for the folder on the medium given, with the selected
  // record's category and comments and "Folders Only" as `foldersOnly`
  // says; "Use Real Source" starts checked when the folder exists. The
  // choices for OK, none for Cancel.
  std::optional<TUpdateChoices> Run(const std::string& folder, const std::string& category,
                                    const std::string& comments, bool foldersOnly);

  TMediaSource Media;
  std::function<void()> EditCategories;

 protected:
  void done(int result) override;

 private:
  void RealSourceToggled();
  void FolderChanged();
  void Browse();
  TUpdateChoices Choices() const;

  const TWordLists& lists_;
  THandlerList& handlers_;
  QTabWidget* pages_ = nullptr;
  TRecordDefaults* defaults_ = nullptr;
  QLineEdit* edFolder = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QLineEdit* edser = nullptr;
  QSpinBox* edLevels = nullptr;
  QCheckBox* cbReal = nullptr;
  QCheckBox* cbDel = nullptr;
  QCheckBox* cbFoldersOnly = nullptr;
  THandlerListView* lv_Ext = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  std::optional<TUpdateChoices> choices_;
};

}  // namespace tw
