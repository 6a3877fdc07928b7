// The properties commands of the main window: the library's, the volume
// tree's and the file list's, each opening the properties dialog on its
// page, and what the window does after the dialog's OK.
#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

#include "ui/FileListModel.h"
#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"
#include "ui/TextEditor.h"
#include "ui/VolumeBrowser.h"

namespace tw {

// The toolbar Edit button passes open=true, so on a folder row it opens that folder instead of
// showing properties; the menu and popup entries always go to the file page.
void TMainWindow::BuildPropertiesCommands() {
  BindWhenIdle({"miLProperties"}, [this] { LibraryProperties(); });
  BindWhenIdle({"miVProperties", "pmTVProperties"}, [this] { TreeProperties(); });
  BindWhenIdle({"miFProperties", "pmLVProperties"}, [this] { FileProperties(false); });
  BindWhenIdle({"tbEdit"}, [this] { FileProperties(true); });
}

// Created on the first call and parented to the window. The three callbacks route the dialog's
// category, location and text buttons to the volume browser's editors, so the dialog never reaches
// them itself.
TfrmProperties& TMainWindow::PropertiesDialog() {
  if (!propertiesDialog_) {
    propertiesDialog_ = new TfrmProperties(g_, pictures_, this);
    propertiesDialog_->EditCategories = [this] { Volumes().EditCategories(); };
    propertiesDialog_->EditLocations = [this] { Volumes().EditLocations(); };
    propertiesDialog_->EditText = [this](const QString& caption, std::vector<std::string>& lines) {
      return Volumes().TextEditor().Edit(caption, lines);
    };
  }
  return *propertiesDialog_;
}

// SelectedItems and selectedRows read the same selection model, so past the early return a row is
// always found. It is the current row when that row is selected, otherwise the lowest selected
// row: with rows 7 and 3 selected and the current index on unselected row 5, row is 3.
void TMainWindow::FileProperties(bool open) {
  if (SelectedItems().empty()) return;
  QItemSelectionModel* rows = volumes_->Details()->selectionModel();
  const QModelIndex current = rows->currentIndex();
  int row = -1;
  if (current.isValid() && rows->isSelected(current)) {
    row = current.row();
  } else {
    for (const QModelIndex& index : rows->selectedRows())
      if (row < 0 || index.row() < row) row = index.row();
  }
  if (open && listModel_->Item(row)->IsFolder) {
    OpenSelectedRow();
    return;
  }
  ShowProperties(TfrmProperties::pgFile, false, row);
}

void TMainWindow::TreeProperties() {
  TFolderNode* node = SelectedFolderNode();
  if (!node) return;
  // A node without a parent is a volume and gets the volume page; any deeper node gets the folder
  // page.
  ShowProperties(node->Parent() ? TfrmProperties::pgFolder : TfrmProperties::pgVolume, false, -1);
}

void TMainWindow::LibraryProperties() { ShowProperties(TfrmProperties::pgLibrary, true, -1); }

// The selection is taken before Run. The row argument is -1 from the tree and library commands,
// and then no list row is restored afterward.
void TMainWindow::ShowProperties(int page, bool libraryOnly, int row) {
  TfrmProperties& dialog = PropertiesDialog();
  TfrmProperties::TSelection selection;
  selection.Items = SelectedItems();
  selection.Nodes = SelectedFolderNodes();
  selection.Current = SelectedFolderNode();
  if (dialog.Run(Library(), selection, static_cast<TfrmProperties::TPage>(page), libraryOnly) != QDialog::Accepted)
    return;
  if (dialog.Changed()) Library().Modified = true;
  if (libraryOnly || !SelectedFolderNode()) {
    // The rows repainted themselves; the panel shows the row's new values.
    UpdateInfoPanel();
    return;
  }
  // FillList rebuilds the rows, so the row the dialog was opened on is selected again, but only
  // while it is still within the refilled list.
  FillList();
  if (row >= 0 && row < listModel_->rowCount())
    volumes_->Details()->selectionModel()->setCurrentIndex(listModel_->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace tw
