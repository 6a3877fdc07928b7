// The add-volume dialog "frmNewVolume": the folder or mounted medium to
// scan, the new volume's title, the defaults its records get, the collection
// that links to it and the handler switches. Hands its choices back from Run
// and changes no program state but the handler switches; its control values
// are remembered in the settings store, the choices of the last OK by the
// dialog itself. Owns its widgets; window's thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/LibClasses.h"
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

class TRegStore;
class THandlerList;
class TWordLists;
class TPictures;
class THandlerListView;
class TRecordDefaults;

// What one OK of the add dialog asks for: the walk, and what the window
// does around it.
struct TAddVolumeChoices {
  // The walk as the dialog shows it; the handler table is the caller's.
  TAddVolumeRequest Request;
  // The collection to link the new volume under; none for the empty entry.
  TColNode* Collection = nullptr;
  // "Insert New Volume After": the dialog opens again once the volume is in.
  bool InsertAfter = false;
  // The medium's position in the drive picker (from 1) when the whole
  // medium is added, else -1.
  int32_t Drive = -1;
};

class TAddVolumeDialog : public QDialog {
  Q_OBJECT
 public:
  // The settings store keeps the last choices; the word lists give the
  // categories and locations, the handler table the handlers to choose.
  TAddVolumeDialog(TRegStore& settings, const TWordLists& lists, THandlerList& handlers, TPictures& pictures,
                   QWidget* parent);

  // Fills the dialog for `lib`, with "Folders Only" as `foldersOnly` says,
  // and shows it modally; the choices for OK, none for Cancel.
  std::optional<TAddVolumeChoices> Run(TLibObj& lib, bool foldersOnly);
  // The choices of the last OK; none before the first.
  const std::optional<TAddVolumeChoices>& LastChoices() const { return choices_; }

  // The drive picker's current medium root; empty when none is picked.
  std::string DrivePath() const;

  // Where the drive picker and the serial come from.
  TMediaSource Media;
  // The word-list editors of the window (F2, F3).
  std::function<void()> EditCategories;
  std::function<void()> EditLocations;

 protected:
  void done(int result) override;

 private:
  void BuildVolumePage(QWidget* page);
  void BuildPropertiesPage();
  void FillDrives();
  void PointDrivePicker(const std::string& folder);
  void FillCollections(TLibObj& lib);
  void FillLocations();
  void ReadRemembered(bool foldersOnly);
  void WriteRemembered();
  void DriveChanged();
  void FolderChanged();
  // The title offered for a folder: the medium's label at its root, else
  // the folder's own name.
  std::string ProposedTitle(const std::string& folder) const;
  void Browse();
  void OpenFolder();
  void TakeChoices();
  // The collection picked; none for the empty entry.
  TColNode* Collection() const;

  TRegStore& settings_;
  const TWordLists& lists_;
  THandlerList& handlers_;
  TPictures& pictures_;
  QTabWidget* pages_ = nullptr;
  QLineEdit* edTitle = nullptr;
  QLineEdit* edFolder = nullptr;
  QComboBox* cbDr = nullptr;
  QToolButton* btnBrowse = nullptr;
  QToolButton* btnOpen = nullptr;
  QLineEdit* edser = nullptr;
  QSpinBox* edLevels = nullptr;
  QCheckBox* cbFoldersOnly = nullptr;
  TRecordDefaults* defaults_ = nullptr;
  QComboBox* volLoc = nullptr;
  QToolButton* tbLoc = nullptr;
  QComboBox* combo = nullptr;
  THandlerListView* lv_Ext = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QCheckBox* cbNew = nullptr;
  QCheckBox* cbIncr = nullptr;

  std::vector<TDriveInfo> drives_;
  // Only media mounted at or below this root are offered.
  std::string root_ = "/";
  // Collection picker entries after the empty first one.
  std::vector<TColNode*> collections_;
  std::string lastTitle_;
  std::optional<TAddVolumeChoices> choices_;
};

}  // namespace tw
