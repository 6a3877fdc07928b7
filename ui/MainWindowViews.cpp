// The volume tree, the file list and the information panel: what they show
// and the commands that act on them.
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QActionGroup>

#include "base/Error.h"
#include "base/FileUtils.h"
#include "core/FileFind.h"
#include "core/VolumeScan.h"
#include "base/TextUtils.h"
#include "state/Commands.h"
#include "tags/TagClasses.h"
#include "ui/DialogPlacement.h"
#include "ui/FileListModel.h"
#include "ui/FolderTreeModel.h"
#include "ui/LibraryViews.h"
#include "ui/Text.h"
#include "ui/WindowHost.h"
#include "ui/VolumeBrowser.h"
#include "ui/CollectionsController.h"
#include "ui/CollectionsPane.h"
#include "ui/InfoPanel.h"

namespace tw {

// --- volume tree and file list ---

TFolderNode* TMainWindow::SelectedFolderNode() const {
  // The current index counts only while it is also selected; otherwise the first entry of
  // selectedRows is used, and nullptr means nothing is selected in the tree.
  const QModelIndex current = volumes_->Tree()->selectionModel()->currentIndex();
  if (current.isValid() && volumes_->Tree()->selectionModel()->isSelected(current)) return treeModel_->Node(current);
  const QModelIndexList rows = volumes_->Tree()->selectionModel()->selectedRows();
  return rows.isEmpty() ? nullptr : treeModel_->Node(rows.first());
}

std::vector<TFolderNode*> TMainWindow::SelectedFolderNodes() const {
  std::vector<TFolderNode*> nodes;
  // Nodes come in the selection model's order and are not sorted, unlike SelectedItems.
  for (const QModelIndex& index : volumes_->Tree()->selectionModel()->selectedRows()) nodes.push_back(treeModel_->Node(index));
  return nodes;
}

std::vector<TLibFolderItem*> TMainWindow::SelectedItems() const {
  std::vector<TLibFolderItem*> items;
  QModelIndexList rows = volumes_->Details()->selectionModel()->selectedRows();
  // Sorted by row, so callers get items in list order and front() is the topmost selected row.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& index : rows) items.push_back(listModel_->Item(index.row()));
  return items;
}

std::vector<TLibFolderItem*> TMainWindow::ListItems() const {
  std::vector<TLibFolderItem*> items;
  const int rows = listModel_->rowCount();
  items.reserve(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) items.push_back(listModel_->Item(row));
  return items;
}

void TMainWindow::SelectFolderNode(TFolderNode* node) {
  const QModelIndex index = treeModel_->IndexOf(node);
  // A node not in the tree (or nullptr) clears both the selection and the current index, then
  // refreshes the list and panel directly through OnTreeSelectionChanged.
  if (!index.isValid()) {
    volumes_->Tree()->selectionModel()->clearSelection();
    volumes_->Tree()->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    OnTreeSelectionChanged();
    return;
  }
  volumes_->Tree()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  volumes_->Tree()->scrollTo(index);
}

void TMainWindow::OnTreeSelectionChanged() {
  // Only siblings are selected together.
  const QModelIndex current = volumes_->Tree()->selectionModel()->currentIndex();
  // Every selected row whose parent differs from the current index's parent is collected. For
  // example, with a folder of volume A current, a selected folder of volume B is dropped.
  QItemSelection strays;
  for (const QModelIndex& index : volumes_->Tree()->selectionModel()->selectedRows())
    if (current.isValid() && index.parent() != current.parent()) strays.select(index, index);
  if (!strays.isEmpty()) {
    volumes_->Tree()->selectionModel()->select(strays, QItemSelectionModel::Deselect);
    // FillList runs only once the selection holds siblings alone; a call that deselects strays
    // returns without filling.
    return;
  }
  FillList();
}

void TMainWindow::FillList() {
  TFolderNode* node = SelectedFolderNode();
  TLibFolder* folder = node ? node->Data() : nullptr;
  // A node without folder data shows an empty list and a panel without its values.
  if (!folder) {
    listModel_->SetFolder(nullptr);
    UpdateInfoPanel();
    return;
  }
  listModel_->SetFolder(folder);
  // There are three column modes. Auto-resize fits every column each time. The one-shot fit widens
  // all columns for the first non-empty list with a floor of 120 pixels for Name. Otherwise
  // columns up to Date widen, with Name's present width as its floor.
  if (Command("miAutoResizeColumns")->isChecked()) {
    for (int c = 0; c < TFileListModel::ColumnCount; ++c) volumes_->Details()->resizeColumnToContents(c);
  } else if (fitColumnsOnce_ && folder->Items.Count() > 0) {
    // Before any widths were kept, the first list shown widens the columns
    // its texts would not fit.
    fitColumnsOnce_ = false;
    WidenColumnsToContents(*volumes_->Details(), TFileListModel::ColumnCount);
    YieldWidthToFit(*volumes_->Details(), TFileListModel::ColDate, {TFileListModel::ColName}, 120);
  } else if (folder->Items.Count() > 0) {
    // Every list shown widens the columns up to Date where their texts would
    // be cut; a long name gives width back so that Size and Date stay in sight.
    // Name never ends narrower than it was left.
    const int nameWidth = volumes_->Details()->columnWidth(TFileListModel::ColName);
    // The count is ColDate + 1, so the columns up to and including Date widen and any column after
    // Date keeps its width.
    WidenColumnsToContents(*volumes_->Details(), TFileListModel::ColDate + 1);
    YieldWidthToFit(*volumes_->Details(), TFileListModel::ColDate, {TFileListModel::ColName}, nameWidth);
  }
  UpdateFolderBars();
  UpdateInfoPanel();
}

void TMainWindow::UpdateFolderBars() {
  // The pending flag is cleared first, so it is cleared even when no folder is selected and the
  // bars keep their old texts.
  barsDue_ = false;
  TFolderNode* node = SelectedFolderNode();
  TLibFolder* folder = node ? node->Data() : nullptr;
  if (!folder) return;
  const TTextFormat format = g_.TextFormat();
  // Sizes are shown in the user's chosen unit, in the number format of the current settings.
  auto size = [&](int64_t bytes) { return FormatSize(g_.Options.SizeUnit, static_cast<double>(bytes), format); };
  TLibObj& lib = Library();
  volumes_->LocationBar()->SetText(0, Q(folder->GetVolume()->Location));
  volumes_->PathBar()->SetText(0, Q(folder->GetDisplayPath()));
  volumes_->ListBar()->SetText(0, Q(Format(g_.GetText("infoFiles"), {std::to_string(folder->Items.Count())})));
  // The list bar shows the folder's listed size; the tree bar, two lines below, shows GetSize for
  // the same folder.
  volumes_->ListBar()->SetText(1, Q(Format(g_.GetText("infoSize"), {size(folder->GetListedSize())})));
  status_->MainBar()->SetText(0, Q(lib.FileName));
  volumes_->TreeBar()->SetText(0, Q(Format(g_.GetText("infoVol"), {std::to_string(lib.VolumeCount)})));
  volumes_->TreeBar()->SetText(1, Q(Format(g_.GetText("infoSize"), {size(folder->GetSize())})));
  collections_->CountBar()->SetText(0, Q(Format(g_.GetText("infoItems"), {std::to_string(lib.Collections.Count())})));
  // The collections bar repeats the tree bar's size text instead of formatting its own.
  collections_->CountBar()->SetText(1, volumes_->TreeBar()->Text(1));
}

// The item is chosen as in CurrentItem: the selected current row, else the topmost selected row. A
// file fills all four parts, a folder fills everything but the tags, and with neither selected
// everything is cleared. Any exception clears all four parts.
void TMainWindow::UpdateInfoPanel() {
  try {
    const std::vector<TLibFolderItem*> items = SelectedItems();
    TLibFolderItem* item = nullptr;
    const QModelIndex current = volumes_->Details()->selectionModel()->currentIndex();
    if (current.isValid() && volumes_->Details()->selectionModel()->isSelected(current)) item = listModel_->Item(current.row());
    else if (!items.empty()) item = items.front();
    if (item) {
      info_->CategoryLabel()->setText(Q(Format(g_.GetText("InfoCat"), {item->Category})));
      info_->LocationLabel()->setText(Q(Format(g_.GetText("InfoLoc"), {item->Folder ? item->Folder->Location : std::string()})));
      info_->Memo()->setPlainText(Q(item->Comments));
      std::vector<std::string> display;
      // Each display line is paired with the stored tag at the same index, which the loop below
      // reads as item->TagInfo.Tags[row].
      TTagInfo::TagsToCaptions(item->TagInfo.Tags, display, g_.Lists.TagsList.Items());
      // Dropping to zero rows first deletes every old cell, so no text of the previous item
      // survives into the new rows.
      info_->Tags()->setRowCount(0);
      info_->Tags()->setRowCount(static_cast<int>(display.size()));
      for (int row = 0; row < static_cast<int>(display.size()); ++row) {
        const std::string& line = display[static_cast<size_t>(row)];
        // The line is split at its first '='. For example, "Artist=Foo" gives key Artist and value
        // Foo, and a line without '=' becomes a key with an empty value.
        const size_t eq = line.find('=');
        // A tag whose name has no caption in the tag list shows its name.
        std::string key = line.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        const std::string& tag = item->TagInfo.Tags[static_cast<size_t>(row)];
        if (tag == kUnscannedLine) {
          // The mark of a folder a stopped walk never read, in the user's words.
          key = g_.GetText("infoUnscanned");
          value = g_.GetText("infoUnscannedHint");
        } else if (key.empty()) {
          // An empty caption falls back to the raw tag's name, the text before its own '='.
          key = tag.substr(0, tag.find('='));
        }
        info_->Tags()->setItem(row, 0, new QTableWidgetItem(Q(key)));
        info_->Tags()->setItem(row, 1, new QTableWidgetItem(Q(value)));
      }
      return;
    }
    // Folders carry no tags: the grid must not keep the last file's.
    info_->Tags()->setRowCount(0);
    if (TFolderNode* node = SelectedFolderNode(); node && node->Data()) {
      const TLibFolder* folder = node->Data();
      info_->CategoryLabel()->setText(Q(Format(g_.GetText("InfoCat"), {folder->Category})));
      info_->LocationLabel()->setText(Q(Format(g_.GetText("InfoLoc"), {folder->Location})));
      info_->Memo()->setPlainText(Q(folder->Comments));
      return;
    }
    // Nothing selected (a new or another library): nothing of the old one stays.
    info_->CategoryLabel()->clear();
    info_->LocationLabel()->clear();
    info_->Memo()->clear();
  } catch (...) {
    info_->CategoryLabel()->clear();
    info_->LocationLabel()->clear();
    info_->Memo()->clear();
    info_->Tags()->setRowCount(0);
  }
}

void TMainWindow::OnListCurrentChanged() {
  const QModelIndex current = volumes_->Details()->selectionModel()->currentIndex();
  // When the selected current row's item has a collection node, that node is selected in the
  // collections pane before the panel refresh.
  if (current.isValid() && volumes_->Details()->selectionModel()->isSelected(current)) {
    TLibFolderItem* item = listModel_->Item(current.row());
    if (item->ColNode) Collections().SelectCollectionNode(item->ColNode);
  }
  UpdateInfoPanel();
}

// Returns nullptr when no row is selected.
TLibFolderItem* TMainWindow::CurrentItem() const {
  const std::vector<TLibFolderItem*> items = SelectedItems();
  if (items.empty()) return nullptr;
  const QModelIndex current = volumes_->Details()->selectionModel()->currentIndex();
  return current.isValid() && volumes_->Details()->selectionModel()->isSelected(current) ? listModel_->Item(current.row())
                                                                                : items.front();
}

void TMainWindow::LocateEntry(TLibFolderItem* item) {
  TLibFolder* folder = item ? item->Folder : nullptr;
  if (!folder || !folder->Node) return;
  // A folder entry is followed to its own node, searched from the root of the volume that holds
  // it; when no node has that path nothing changes.
  if (item->IsFolder) {
    // The path is the folder's path, then the entry's name, then a backslash. If GetPath gives
    // "D:\Music\" and the name is Jazz, the search is for "D:\Music\Jazz\".
    const std::string path = folder->GetPath() + item->Name + "\\";
    if (TFolderNode* found = Library().FindFolderNode(TLibObj::RootOf(folder->Node), path)) SelectFolderNode(found);
    return;
  }
  // A file entry shows its folder, then becomes the only selected row. When RowOf finds no row the
  // list is left with nothing selected.
  SelectFolderNode(folder->Node);
  QItemSelectionModel* rows = volumes_->Details()->selectionModel();
  rows->clearSelection();
  const int row = listModel_->RowOf(item);
  if (row < 0) return;
  const QModelIndex at = listModel_->index(row, 0);
  rows->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ListView()->scrollTo(at);
  ListView()->setFocus();
}

// A folder row navigates into its node; a file row shows the file page of the properties dialog.
void TMainWindow::OpenSelectedRow() {
  TLibFolderItem* item = CurrentItem();
  if (!item) return;
  if (item->IsFolder) {
    LocateEntry(item);
    return;
  }
  FileProperties(false);
}

// What gets deleted depends on the focused widget: the collection tree, the volume tree or the
// file list. Modified is set on every path past the empty check, including a declined question or
// another focused widget.
void TMainWindow::DeleteSelected() {
  TLibObj& lib = Library();
  QWidget* focus = QApplication::focusWidget();
  if (focus == collections_->Tree()) {
    Collections().DeleteCollectionItems();
    return;
  }
  const std::vector<TFolderNode*> nodes = SelectedFolderNodes();
  const std::vector<TLibFolderItem*> items = SelectedItems();
  if (nodes.empty() && items.empty()) return;
  if (focus == volumes_->Tree() && !nodes.empty()) {
    std::vector<std::string> captions;
    for (TFolderNode* n : nodes) captions.push_back(n->Text);
    const std::string names = JoinList(captions, "; ");
    TFolderNode* focused = SelectedFolderNode();
    // A selected current node decides the question: a folder asks under ConfirmDeleteFolder, a
    // volume under ConfirmDeleteVolume. With no current node, nothing is asked.
    const bool ask = focused && ((focused->Parent() && g_.Options.ConfirmDeleteFolder) || (!focused->Parent() && g_.Options.ConfirmDeleteVolume));
    if (!ask || host_.Ask(Format(g_.GetText("confDelete"), {names}), TMsgButtons::YesNo, TMsgKind::Confirmation) ==
                    TMsgAnswer::Yes) {
      const std::string status = Format(g_.GetText("msgsFree"), {names});
      g_.Progress.ShowStatus(status, status, true);
      // Each folder is marked DeletePending and its entry in its parent's list is removed before
      // any node goes. The tree selection is cleared before DeleteFolderNode runs.
      for (TFolderNode* n : nodes) {
        TLibFolder* folder = n->Data();
        folder->DeletePending = true;
        if (folder->Parent)
          if (TLibFolderItem* entry = folder->Parent->Items.Find(n->Text)) lib.DeleteItem(entry);
      }
      volumes_->Tree()->selectionModel()->clearSelection();
      for (TFolderNode* n : nodes) lib.DeleteFolderNode(n);
      listModel_->SetFolder(nullptr);
      g_.AddMessage(Format(g_.GetText("msgsNodeDel"), {names}));
    }
  } else if (focus == ListView() && !items.empty()) {
    std::string names;
    // Building the names: one item gives its name, two to five give each name followed by ';', and
    // more give the first name and ";...". Seven items starting with a.txt give "a.txt;...".
    if (items.size() == 1) names = items.front()->Name;
    else if (items.size() <= 5)
      for (TLibFolderItem* item : items) names += item->Name + ";";
    else names = items.front()->Name + ";...";
    if (!g_.Options.ConfirmDeleteFile ||
        host_.Ask(Format(g_.GetText("confDelete"), {names}), TMsgButtons::YesNo, TMsgKind::Confirmation) ==
            TMsgAnswer::Yes) {
      TLibFolder* folder = listModel_->Folder();
      // Names are copied and the selection is cleared before deleting. Each entry is then found
      // again by name in the shown folder, and a name no longer there is skipped.
      std::vector<std::string> captions;
      for (TLibFolderItem* item : items) captions.push_back(item->Name);
      volumes_->Details()->selectionModel()->clearSelection();
      for (const std::string& caption : captions) {
        TLibFolderItem* entry = folder->Items.Find(caption);
        if (!entry) continue;
        // A folder entry marks its target folder, which lets the loop below remove that folder's
        // node.
        if (entry->IsFolder)
          if (TLibFolder* target = entry->GetTargetFolder()) target->DeletePending = true;
        lib.DeleteItem(entry);
      }
      // Child nodes are walked from the last to the first, so removing one does not shift the
      // indices still to be visited.
      if (TFolderNode* node = folder->Node)
        for (int i = node->Count() - 1; i >= 0; --i)
          if (node->Item(i)->Data()->DeletePending) lib.DeleteFolderNode(node->Item(i));
      FillList();
    }
  }
  lib.Modified = true;
}

// Both views are repainted. Only with a folder selected are the status shown, the list refilled
// and the message logged.
void TMainWindow::RefreshView() {
  TFolderNode* node = SelectedFolderNode();
  if (node) {
    const std::string status = Format(g_.GetText("msgsRefreshing"), {node->Text});
    g_.Progress.ShowStatus(status, status, true);
  }
  volumes_->Tree()->viewport()->update();
  ListView()->viewport()->update();
  if (node) {
    FillList();
    g_.AddMessage(Format(g_.GetText("msgsRefreshed"), {node->Text}));
  }
}

void TMainWindow::OpenRealSource() {
  QWidget* focus = QApplication::focusWidget();
  std::string path;
  const std::vector<TLibFolderItem*> items = SelectedItems();
  // The list uses the topmost selected item's source path and the tree uses the selected folder's;
  // with another widget focused, nothing opens.
  if (focus == ListView() && !items.empty()) path = items.front()->GetItemSourcePath();
  else if (focus == volumes_->Tree() && SelectedFolderNode()) path = SelectedFolderNode()->Data()->GetSourcePath();
  else return;
  // The desktop's default handler; a failure is not reported.
  QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
}

void TMainWindow::SelectAllRows() {
  // Only while the list has focus; Select All elsewhere does nothing here.
  if (QApplication::focusWidget() != ListView()) return;
  ListView()->selectAll();
}

// Toggle over the full rectangle flips every row: with 3 of 10 rows selected, the other 7 become
// selected.
void TMainWindow::InvertSelection() {
  QItemSelection all(listModel_->index(0, 0), listModel_->index(listModel_->rowCount() - 1, TFileListModel::ColumnCount - 1));
  if (listModel_->rowCount() == 0) return;
  volumes_->Details()->selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

// Style 3 shows the details table. Style 0 shows large icons, style 1 small icons flowing left to
// right, and any other style a top-to-bottom list. Both the menu and the popup action for the
// style are checked.
void TMainWindow::SetViewStyle(int style) {
  ViewStyle = style;
  for (const QString& prefix : {QStringLiteral("miF"), QStringLiteral("pmLV")})
    if (QAction* a = Command(prefix + "View" + QString::number(style))) a->setChecked(true);
  // Focus is read before the page switch and given back to the list afterward.
  const bool hadFocus = ListView()->hasFocus();
  if (style == 3) {
    volumes_->ListStack()->setCurrentWidget(volumes_->Details());
  } else {
    volumes_->Icons()->setViewMode(style == 0 ? QListView::IconMode : QListView::ListMode);
    volumes_->Icons()->setFlow(style == 1 ? QListView::LeftToRight : QListView::TopToBottom);
    volumes_->Icons()->setWrapping(true);
    volumes_->Icons()->setResizeMode(QListView::Adjust);
    const int extent = style == 0 ? QWidget::style()->pixelMetric(QStyle::PM_LargeIconSize) : QWidget::style()->pixelMetric(QStyle::PM_SmallIconSize);
    volumes_->Icons()->setIconSize(QSize(extent, extent));
    // Large icons wrap their names over up to three lines below the picture.
    volumes_->Icons()->setWordWrap(style == 0);
    // Each name gets the width it needs (a uniform size is taken from one
    // item and cuts the longer names).
    volumes_->Icons()->setUniformItemSizes(false);
    volumes_->Icons()->setTextElideMode(Qt::ElideMiddle);
    // Each grid cell is 16 average characters wide and the icon plus three text lines plus 8
    // pixels high. With 7-pixel characters, 15-pixel lines and 32-pixel icons, that is 112 by 85.
    if (style == 0) volumes_->Icons()->setGridSize(QSize(fontMetrics().averageCharWidth() * 16, extent + fontMetrics().height() * 3 + 8));
    else volumes_->Icons()->setGridSize({});
    volumes_->ListStack()->setCurrentWidget(volumes_->Icons());
  }
  if (hadFocus) ListView()->setFocus();
}

void TMainWindow::ArrangeBy(int column) {
  // The model applies the column's sort, as a header click would; both matching Arrange actions
  // are then checked.
  listModel_->ClickColumn(column);
  for (const QString& prefix : {QStringLiteral("miF"), QStringLiteral("pmLV")})
    if (QAction* a = Command(prefix + "Arrange" + QString::number(column))) a->setChecked(true);
}

void TMainWindow::ExpandNode(int how) {
  const QModelIndex index = volumes_->Tree()->selectionModel()->currentIndex();
  if (!index.isValid()) return;
  // 0 expands, 1 collapses, 2 expands the whole subtree, and any other value collapses it
  // bottom-up, children before their parent.
  switch (how) {
    case 0: volumes_->Tree()->expand(index); break;
    case 1: volumes_->Tree()->collapse(index); break;
    case 2: volumes_->Tree()->expandRecursively(index); break;
    default: {
      std::function<void(const QModelIndex&)> collapse = [&](const QModelIndex& parent) {
        for (int row = 0; row < treeModel_->rowCount(parent); ++row) collapse(treeModel_->index(row, 0, parent));
        volumes_->Tree()->collapse(parent);
      };
      collapse(index);
    }
  }
}

void TMainWindow::RenameVolume(TFolderNode* node, const QString& text) {
  // Only top-level nodes (volumes) are renamed, and only while no operation runs.
  if (!Idle() || !node || !node->IsTopLevel()) return;
  TLibObj& lib = Library();
  const std::string oldName = node->Data()->Name;
  node->Data()->Name = S(text);
  node->Text = S(text);
  lib.ReportFolderChanged(node);
  // The old name is passed along so that records referring to the volume by it can follow the
  // change.
  lib.FollowFolderRename(node->Data(), oldName);
  // A caption change sorts the node's siblings by caption, whatever the
  // option says.
  lib.SortVolumes();
  lib.Modified = true;
  // Selecting the node again after the sort keeps the renamed volume current and scrolled into
  // view.
  SelectFolderNode(node);
}

void TMainWindow::SetAutoResizeColumns(bool on) {
  // Turning auto-resize off brings back the stored widths instead of keeping the fitted ones.
  if (on) {
    for (int c = 0; c < TFileListModel::ColumnCount; ++c) volumes_->Details()->resizeColumnToContents(c);
    return;
  }
  ReadColumnWidths();
}

void TMainWindow::ReadColumnWidths() {
  for (int c = 0; c < TFileListModel::ColumnCount; ++c) {
    const size_t i = static_cast<size_t>(c);
    // A missing or non-positive stored width falls back to 200 for column 0 and 50 for every other
    // column.
    int width = i < g_.Layout.ColumnWidths.size() && g_.Layout.ColumnWidths[i] > 0 ? g_.Layout.ColumnWidths[i] : (c ? 50 : 200);
    volumes_->Details()->setColumnWidth(c, width);
  }
}

}  // namespace tw
