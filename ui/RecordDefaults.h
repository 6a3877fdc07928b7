// The controls both volume dialogs (add and update) show alike: the page of
// defaults for the records a walk adds, and the serial, level, folders-only,
// handler and OK and Cancel controls, each made once here under the object
// names the dialogs have always used. Window's thread only; the widgets
// belong to the dialog they are made on.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "base/StringList.h"
#include "core/VolumeScan.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QFormLayout;
class QIcon;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace tw {

class THandlerList;
class THandlerListView;

// The "&Properties" page "tsProperties": the category ("filecat") with its
// editor button ("tbCat"), the comments ("filecom"), and whether they go to
// new folders ("cbAddFolders") and files ("cbAddFiles") too. A dialog adds
// its own rows below through Form(). Owns its widgets; window's thread only.
class TRecordDefaults : public QWidget {
 public:
  // `categories`: the word list the category picker offers.
  TRecordDefaults(const TSortedStrings& categories, const QIcon& editIcon, QWidget* parent);

  QFormLayout* Form() const { return form_; }
  // Runs on the editor button before the picker is filled again.
  std::function<void()> EditCategories;
  // The picker again from the word list; the text typed in it stays.
  void FillCategories();
  // The editor button, also for the dialog's F2.
  QToolButton* EditButton() const { return edit_; }

  QComboBox* Category() const { return category_; }
  QLineEdit* Comments() const { return comments_; }
  QCheckBox* ToFolders() const { return toFolders_; }
  QCheckBox* ToFiles() const { return toFiles_; }

  // The values shown, for the walk.
  void Into(TAddVolumeRequest& request) const;
  void Into(TUpdateRequest& request) const;

 private:
  const TSortedStrings& categories_;
  QFormLayout* form_ = nullptr;
  QComboBox* category_ = nullptr;
  QToolButton* edit_ = nullptr;
  QLineEdit* comments_ = nullptr;
  QCheckBox* toFolders_ = nullptr;
  QCheckBox* toFiles_ = nullptr;
};

// The medium's serial "edser", shown only.
QLineEdit* MakeSerialLine(QWidget* page);
// The level limit "edLevels": any whole number, 0 for none.
QSpinBox* MakeLevelsBox(QWidget* page);
// "Folders &Only" "cbFoldersOnly": the walk records folders only.
QCheckBox* MakeFoldersOnlyBox(QWidget* page);
// The handler switches "lv_Ext" as the page "&Handlers" of `pages`.
THandlerListView* AddHandlersPage(QTabWidget* pages, THandlerList& handlers);
// "OK" ("OKBtn", the default button) and "Cancel" ("CancelBtn"), which
// accept and reject `dialog`.
void MakeOkCancel(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);

// Refills an editable pick list and keeps the text typed in it.
void RefillPickList(QComboBox* box, const TSortedStrings& list);

}  // namespace tw
