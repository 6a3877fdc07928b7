/*
 * Serves the last search's rows to the views and trims them as the library changes. Both table
 * models read through TSearchResults, and each read checks Readable(), so a busy library or a
 * result from another library gives no rows rather than stale records. Take and Clear replace the
 * result and reset all three models. The listener callbacks drop rows whose records are about to
 * be removed, bring the result up to the library's generation once a removal is done, and repaint
 * rows after in-place changes.
 */
#include "ui/SearchResultModel.h"

#include <algorithm>

#include "state/Document.h"
#include "state/Options.h"
#include "ui/Pictures.h"
#include "ui/Text.h"

namespace tw {
namespace {

// Whether `node` is one of `count` rows from `first` below `parent`
// (nullptr: the top level), or lies below one of them.
template <class T>
bool WithinRemoved(const TTreeNode<T>* node, const TTreeNode<T>* parent, int first, int count) {
  // Climbs from `node` to the ancestor whose parent is `parent`, and that ancestor's index
  // decides. With first 2 and count 3, indexes 2 to 4 go and an ancestor at 5 stays. If no
  // ancestor has that parent, the node is outside the removed range.
  for (; node; node = node->Parent())
    if (node->Parent() == parent) return node->Index() >= first && node->Index() < first + count;
  return false;
}

// These columns hold numbers, so they are right-aligned in both the cells and the headers.
bool Sized(int column) { return column == scSize || column == scDuplicates; }

}  // namespace

// --- the lists ---

TSearchResultModel::TSearchResultModel(TSearchResults& results, bool duplicates, QObject* parent)
    : QAbstractTableModel(parent), results_(results), duplicates_(duplicates) {
  // Captions start from the fixed Latin-1 table. setHeaderData may replace them later.
  for (int c = 0; c < kSearchColumnCount; ++c)
    captions_[static_cast<size_t>(c)] = QString::fromLatin1(SearchColumnCaptions()[static_cast<size_t>(c)]);
}

const std::vector<TSearchRow>& TSearchResultModel::Rows() const {
  // Both models share one result, and `duplicates_` picks which vector of it this model shows.
  return duplicates_ ? results_.Result().Duplicates : results_.Result().Rows;
}

const TSearchRow* TSearchResultModel::Row(int row) const {
  // Readable is checked first. While it is false no pointer is handed out, even if the vector
  // still holds rows.
  if (!results_.Readable() || row < 0 || row >= static_cast<int>(Rows().size())) return nullptr;
  return &Rows()[static_cast<size_t>(row)];
}

int TSearchResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !results_.Readable() ? 0 : static_cast<int>(Rows().size());
}

int TSearchResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kSearchColumnCount; }

QVariant TSearchResultModel::data(const QModelIndex& index, int role) const {
  const TSearchRow* row = Row(index.row());
  // A row without an Item shows nothing in any role.
  if (!row || !row->Item) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return Q(row->Column(index.column(), results_.TextFormat()));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue((Sized(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::DecorationRole: {
      if (index.column() != scName) return {};
      TPictures& pictures = results_.Pictures();
      // Archive and folder rows get fixed icons. Any other row looks its icon up by full name, and
      // a negative index gives an empty variant.
      if (row->Picture == kRowArchivePicture) return pictures.Icon(TPictures::ArchiveEntry);
      if (row->Picture == kRowFolderPicture) return pictures.Icon(TPictures::FolderEntry);
      const int picture = pictures.FileIconIndex(row->Column(scFullName, {}));
      return picture < 0 ? QVariant() : QVariant(pictures.Icon(picture));
    }
    default:
      return {};
  }
}

QVariant TSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kSearchColumnCount) return {};
  if (role == Qt::DisplayRole) return captions_[static_cast<size_t>(section)];
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue((Sized(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  return {};
}

bool TSearchResultModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  // Only EditRole on a horizontal section in range is accepted. Anything else returns false and
  // emits no signal.
  if (orientation != Qt::Horizontal || section < 0 || section >= kSearchColumnCount || role != Qt::EditRole) return false;
  captions_[static_cast<size_t>(section)] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

TCollectionResultModel::TCollectionResultModel(TSearchResults& results, QObject* parent)
    : QAbstractTableModel(parent), results_(results) {}

const TCollectionRow* TCollectionResultModel::Row(int row) const {
  const auto& rows = results_.Result().Collections;
  if (!results_.Readable() || row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
  return &rows[static_cast<size_t>(row)];
}

int TCollectionResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !results_.Readable() ? 0 : static_cast<int>(results_.Result().Collections.size());
}

int TCollectionResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant TCollectionResultModel::data(const QModelIndex& index, int role) const {
  const TCollectionRow* row = Row(index.row());
  if (!row) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return Q(row->Caption);
  // A negative Picture is raised to 0, so such a row shows collection picture 0.
  if (role == Qt::DecorationRole) return results_.Pictures().Collection(std::max(0, row->Picture));
  return {};
}

QVariant TCollectionResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return caption_;
  return {};
}

bool TCollectionResultModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || section != 0 || role != Qt::EditRole) return false;
  caption_ = value.toString();
  emit headerDataChanged(orientation, 0, 0);
  return true;
}

// --- the result and the library ---

TSearchResults::TSearchResults(const TDocument& document, const TMessageTable& texts, const TOptions& options,
                               TPictures& pictures)
    : document_(document),
      texts_(texts),
      options_(options),
      pictures_(pictures),
      matches_(*this, false),
      duplicates_(*this, true),
      collections_(*this) {}

// Computed on each call, so changed options show at the next repaint.
TTextFormat TSearchResults::TextFormat() const { return TextFormatOf(texts_, options_); }

bool TSearchResults::Readable() const {
  // Needs a taken result, the same library object the document holds now, and IsCurrent still true
  // for it. A library swapped in after Take makes every row unreadable.
  return !busy_ && library_ && library_ == document_.Library.get() && result_.IsCurrent(*library_);
}

void TSearchResults::Take(TSearchResult result) {
  result_ = std::move(result);
  // Records which library the rows belong to, for Readable and the listener callbacks.
  library_ = document_.Library.get();
  ResetViews();
}

void TSearchResults::Clear() {
  result_ = {};
  library_ = nullptr;
  ResetViews();
}

void TSearchResults::ClearMatches() {
  // Only the matches model is reset. The duplicates and collections stay as they are.
  matches_.beginResetModel();
  result_.Rows.clear();
  result_.Counters[0] = {};
  matches_.endResetModel();
}

void TSearchResults::Resorted(const std::function<std::pair<int, int>(const QAbstractItemModel&)>& inView) {
  for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(&matches_), static_cast<QAbstractItemModel*>(&duplicates_),
                                    static_cast<QAbstractItemModel*>(&collections_)}) {
    const int rows = model->rowCount();
    // An empty model is skipped, since clamping to rows - 1 would give -1. With 100 rows and
    // inView returning (-5, 250), rows 0 to 99 are repainted. A last below first becomes first.
    if (rows == 0) continue;
    auto [first, last] = inView(*model);
    first = std::clamp(first, 0, rows - 1);
    last = std::clamp(last, first, rows - 1);
    emit model->dataChanged(model->index(first, 0), model->index(last, model->columnCount() - 1));
  }
}

void TSearchResults::ResetViews() {
  matches_.Reset();
  duplicates_.Reset();
  collections_.Reset();
}

void TSearchResults::OnBusy(bool busy) {
  // The flag is set before the reset, so the views read zero rows for as long as the operation
  // runs.
  busy_ = busy;
  // Entries an operation removed on its own thread cannot be told apart.
  if (!busy && library_ && !result_.IsCurrent(*library_)) {
    Clear();
    if (RowsDropped) RowsDropped();
    return;
  }
  ResetViews();
}

void TSearchResults::OnResetting() {
  // With no result taken there is nothing to clear and no reset is sent.
  if (library_) Clear();
}

void TSearchResults::OnRemoving(const TLibraryChange& change) {
  // Nothing is trimmed while busy or for another library's changes. The total count taken here
  // tells afterwards whether anything went.
  if (!library_ || busy_ || library_ != document_.Library.get()) return;
  size_t before = result_.Rows.size() + result_.Duplicates.size() + result_.Collections.size();
  const auto goes = [&change](const TSearchRow& row) {
    const TLibFolder* folder = row.Item ? row.Item->Folder : nullptr;
    // A row with no Item or no folder is always dropped.
    if (!folder) return true;
    switch (change.Kind) {
      case TLibraryChange::TKind::Items: {
        // This runs before the entries leave, so IndexOf still finds them. With First 3 and Count
        // 2, items 3 and 4 of that folder go.
        if (!change.Folder || folder != change.Folder->Data()) return false;
        const int at = folder->Items.IndexOf(row.Item);
        return at >= change.First && at < change.First + change.Count;
      }
      case TLibraryChange::TKind::Folders:
        // Drops the rows whose folder is a removed folder or lies below one.
        return WithinRemoved<TLibFolder>(folder->Node, change.Folder, change.First, change.Count);
      default:
        return false;
    }
  };
  std::erase_if(result_.Rows, goes);
  std::erase_if(result_.Duplicates, goes);
  // Collection rows are trimmed only for collection removals.
  if (change.Kind == TLibraryChange::TKind::Collections)
    std::erase_if(result_.Collections, [&change](const TCollectionRow& row) {
      return WithinRemoved<TLibColItem>(row.Node, change.Collection, change.First, change.Count);
    });
  // Recount, reset and the RowsDropped notice happen only when at least one row went.
  if (result_.Rows.size() + result_.Duplicates.size() + result_.Collections.size() != before) {
    // The rows left point at live records: the counters say what they hold.
    result_.Recount();
    ResetViews();
    if (RowsDropped) RowsDropped();
  }
}

// Adopting the library's generation keeps IsCurrent, and so Readable, true after a removal that
// this result has already trimmed for.
void TSearchResults::OnRemoved(const TLibraryChange&) {
  // What is left points at live records only.
  if (library_ && !busy_ && library_ == document_.Library.get()) result_.Generation = library_->Generation();
}

void TSearchResults::OnChanged(const TLibraryChange& change) {
  // A caption changed in the collections tree: the found items show the
  // captions their nodes have now; the matches show entries and folders
  // only and stay as they are.
  if (change.Kind == TLibraryChange::TKind::Collections) {
    // Nothing is repainted when the rows are unreadable or there are no collection rows.
    if (!Readable() || result_.Collections.empty()) return;
    for (TCollectionRow& row : result_.Collections)
      if (row.Node) row.Caption = row.Node->Text;
    const int rows = collections_.rowCount();
    // Only DisplayRole is named, over the one column from the first row to the last.
    if (rows > 0) emit collections_.dataChanged(collections_.index(0, 0), collections_.index(rows - 1, 0), {Qt::DisplayRole});
    return;
  }
  // Names and folders are read when shown: the views paint them again.
  for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(&matches_), static_cast<QAbstractItemModel*>(&duplicates_)})
    if (const int rows = model->rowCount(); rows > 0)
      emit model->dataChanged(model->index(0, 0), model->index(rows - 1, kSearchColumnCount - 1), {Qt::DisplayRole});
}

}  // namespace tw
