/*
 * Presents one library folder's items as a flat table with name, type, size, date, category and
 * comments columns. The rows are sorted by the column and direction kept in the options. rows_
 * holds non-owning pointers into the folder's Items in display order. SetFolder rebuilds rows_ and
 * sorts it, and the library change handlers rebuild rows_, drop the folder, or report changed
 * data. Sorting moves persistent indexes with their items, and drag data carries item addresses
 * under kEntriesMime.
 */
#include "ui/FileListModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>

#include "base/CaseFold.h"
#include "base/TextUtils.h"
#include "state/Options.h"
#include "ui/FolderTreeModel.h"
#include "ui/Pictures.h"
#include "ui/Text.h"

namespace tw {

namespace {

// Folders that are not archives get the prefix "0" and everything else "1", so ascending order
// puts those folders first. The name is uppercased for case-insensitive order, so "docs" becomes
// "0DOCS" and "a.txt" becomes "1A.TXT".
std::string NameKey(const TLibFolderItem& item) {
  return (item.IsFolder && !item.IsArchive() ? "0" : "1") + UpperAscii(item.Name);
}

// Name and any unlisted column use NameKey, and the comments are joined with the separator into
// one key.
std::string TextKey(const TLibFolderItem& item, int column, const std::string& separator) {
  switch (column) {
    case TFileListModel::ColType: return item.GetExtension();
    case TFileListModel::ColCategory: return item.Category;
    case TFileListModel::ColComments: return JoinLines(item.Comments, separator);
    default: return NameKey(item);
  }
}

template <class K>
int Order(const K& a, const K& b, int direction) {
  if (a == b) return 0;
  if (a > b) return direction == 2 ? 1 : -1;
  return direction == 1 ? 1 : -1;
}

}  // namespace

int CompareRows(const TLibFolderItem& a, const TLibFolderItem& b, int column, int direction,
                const std::string& newLineSeparator) {
  switch (column) {
    // Size and date compare as values, not as text.
    case TFileListModel::ColSize: return Order(a.Size, b.Size, direction);
    case TFileListModel::ColDate: return Order(a.Date, b.Date, direction);
    default: return Order(TextKey(a, column, newLineSeparator), TextKey(b, column, newLineSeparator), direction);
  }
}

TFileListModel::TFileListModel(TOptions& options, const TMessageTable& texts, TPictures& pictures, QObject* parent)
    : QAbstractTableModel(parent), options_(options), texts_(texts), pictures_(pictures) {}

void TFileListModel::SetFolder(TLibFolder* folder) {
  beginResetModel();
  folder_ = folder;
  rows_.clear();
  if (folder_) {
    rows_.reserve(static_cast<size_t>(folder_->Items.Count()));
    for (const auto& item : folder_->Items) rows_.push_back(item.get());
  }
  endResetModel();
  SortRows();
}

int TFileListModel::RowOf(const TLibFolderItem* item) const {
  const auto it = std::find(rows_.begin(), rows_.end(), item);
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void TFileListModel::ClickColumn(int column) {
  // Columns outside the table are ignored.
  if (column < 0 || column >= ColumnCount) return;
  uint8_t& direction = options_.SortDirections[static_cast<size_t>(column)];
  // Each click flips the stored direction. A column not stored as 1 sorts ascending before the
  // click and descending after it.
  direction = direction == 1 ? 2 : 1;
  options_.SortColumn = static_cast<uint8_t>(column);
  SortRows();
}

// A view's sort request goes through ClickColumn, so the requested order is ignored and the stored
// direction toggles instead.
void TFileListModel::sort(int column, Qt::SortOrder) { ClickColumn(column); }

void TFileListModel::SortRows() {
  // Fewer than two rows need no sort and emit no layout signals.
  if (rows_.size() < 2) return;
  // A stored column outside the table falls back to column 0.
  const int column = options_.SortColumn < ColumnCount ? options_.SortColumn : 0;
  // A column never chosen sorts ascending.
  const int direction = options_.SortDirections[static_cast<size_t>(column)] == 1 ? 1 : 2;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Records which item each persistent index shows, so selection and current row follow the items
  // through the sort.
  const QModelIndexList before = persistentIndexList();
  std::vector<TLibFolderItem*> moved;
  moved.reserve(static_cast<size_t>(before.size()));
  for (const QModelIndex& index : before) moved.push_back(rows_[static_cast<size_t>(index.row())]);

  if (column == ColSize || column == ColDate) {
    std::stable_sort(rows_.begin(), rows_.end(), [&](const TLibFolderItem* a, const TLibFolderItem* b) {
      return CompareRows(*a, *b, column, direction, options_.NewLineSeparator) < 0;
    });
  } else {
    // Each row's key is made once.
    std::vector<std::pair<std::string, TLibFolderItem*>> keyed;
    keyed.reserve(rows_.size());
    for (TLibFolderItem* item : rows_) keyed.emplace_back(TextKey(*item, column, options_.NewLineSeparator), item);
    // The stable sort keeps rows with equal keys in their previous order.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
      return Order(a.first, b.first, direction) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i) rows_[i] = keyed[i].second;
  }

  if (!before.isEmpty()) {
    QModelIndexList after;
    after.reserve(before.size());
    // Each persistent index moves to its item's new row in the same column, found with a linear
    // search.
    for (qsizetype i = 0; i < before.size(); ++i) after.append(index(RowOf(moved[static_cast<size_t>(i)]), before[i].column()));
    changePersistentIndexList(before, after);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TFileListModel::rowCount(const QModelIndex& parent) const {
  // The model is flat, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString TFileListModel::Text(const TLibFolderItem& item, int column) const {
  switch (column) {
    case ColName: return Q(item.Name);
    case ColType: return Q(item.GetExtension());
    // Sizes are formatted in the unit and number format taken from the options.
    case ColSize: return Q(FormatSize(options_.SizeUnit, static_cast<double>(item.Size), TextFormatOf(texts_, options_)));
    case ColDate: return Q(FormatDateTime(item.Date));
    case ColCategory: return Q(item.Category);
    case ColComments: return Q(JoinLines(item.Comments, options_.NewLineSeparator));
    default: return {};
  }
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
  // Rows beyond rows_ return an empty value.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const TLibFolderItem& item = *rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      // Tooltips appear only on Comments and show the same joined text.
      if (role == Qt::ToolTipRole && index.column() != ColComments) return {};
      return Text(item, index.column());
    case Qt::TextAlignmentRole:
      if (index.column() == ColSize || index.column() == ColDate)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DecorationRole: {
      if (index.column() != ColName) return {};
      if (item.IsFolder) return pictures_.Icon(item.IsArchive() ? TPictures::ArchiveEntry : TPictures::FolderEntry);
      // File icons are looked up by the folder path plus the item name, and a negative index means
      // no icon. The const_cast is there because data() is const.
      const int picture = const_cast<TPictures&>(pictures_).FileIconIndex(folder_->GetPath() + item.Name);
      return picture < 0 ? QVariant() : QVariant(pictures_.Icon(picture));
    }
    default:
      return {};
  }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
  if (role == Qt::DisplayRole) return Captions[static_cast<size_t>(section)];
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue((section == ColSize || section == ColDate ? Qt::AlignRight : Qt::AlignLeft) |
                               Qt::AlignVCenter);
  return {};
}

bool TFileListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return false;
  if (role != Qt::DisplayRole && role != Qt::EditRole) return false;
  // Accepts the display or edit role, stores the caption and notifies the views of that one
  // section.
  Captions[static_cast<size_t>(section)] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Rows can be dragged but accept no drops.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList TFileListModel::mimeTypes() const { return {QString::fromLatin1(kEntriesMime)}; }

QMimeData* TFileListModel::mimeData(const QModelIndexList& indexes) const {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  for (const QModelIndex& index : indexes)
    if (index.isValid() && index.column() == 0) out << quintptr(rows_[static_cast<size_t>(index.row())]);
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kEntriesMime), bytes);
  return mime;
}

void TFileListModel::Refill() {
  // The entries are refilled rather than patched: the rows follow the sort
  // order, not the order of Items.
  TLibFolder* folder = folder_;
  SetFolder(folder);
}

void TFileListModel::OnBusy(bool busy) {
  // Nothing of the library is read while an operation changes it; the
  // window selects the folder again afterwards.
  if (busy) SetFolder(nullptr);
}

// A library reset drops the shown folder.
void TFileListModel::OnResetting() { SetFolder(nullptr); }

void TFileListModel::OnInserted(const TLibraryChange& c) {
  // Only items inserted into the shown folder cause a rebuild.
  if (c.Kind == TLibraryChange::TKind::Items && folder_ && c.Folder == folder_->Node) Refill();
}

void TFileListModel::OnRemoving(const TLibraryChange& c) {
  if (!folder_) return;
  if (c.Kind == TLibraryChange::TKind::Items && c.Folder == folder_->Node) {
    // The rebuild waits for OnRemoved, so rows_ is rebuilt from the items that remain after the
    // removal.
    pendingRefill_ = true;
    return;
  }
  if (c.Kind != TLibraryChange::TKind::Folders) return;
  // The shown folder goes when it or one of its ancestors is among the
  // removed rows.
  for (TFolderNode* node = folder_->Node; node; node = node->Parent()) {
    // A node is hit when its parent is the changed folder and its index is in [First,
    // First+Count). For example, First 2 and Count 3 remove indices 2, 3 and 4.
    if (node->Parent() == c.Folder && node->Index() >= c.First && node->Index() < c.First + c.Count) {
      SetFolder(nullptr);
      // Emitted after the model has already let go of the folder.
      emit FolderRemoved();
      return;
    }
  }
}

void TFileListModel::OnRemoved(const TLibraryChange& c) {
  // Rebuilds only when OnRemoving set the flag, so removals in other folders leave the rows alone.
  if (pendingRefill_ && c.Kind == TLibraryChange::TKind::Items) {
    pendingRefill_ = false;
    Refill();
  }
}

void TFileListModel::OnChanged(const TLibraryChange& c) {
  if (!folder_ || rows_.empty()) return;
  // Any item change in the shown folder marks every cell changed, and the rows are not sorted
  // again.
  if (c.Kind == TLibraryChange::TKind::Items && c.Folder == folder_->Node)
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

}  // namespace tw
