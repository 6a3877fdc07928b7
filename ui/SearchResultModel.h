// The search window's result lists over the rows a search handed back:
// `TSearchResultModel` shows the matches or the duplicates (eleven
// columns), `TCollectionResultModel` the collection rows. A view asks for
// the texts of the rows it shows only, so a million rows cost no widgets.
//
// `TSearchResults` owns the result of the last search and keeps the rows
// honest while the library changes: rows of entries, folders or collection
// nodes about to be removed are dropped before they go; while an operation
// has the library busy the lists show no rows, and when it ends with
// entries removed on its thread the lists are emptied (which rows went is
// not known then). Window's thread only.
#pragma once

#include <QAbstractTableModel>
#include <functional>

#include "core/LibraryListener.h"
#include "exchange/Search.h"

namespace tw {

class TMessageTable;
struct TDocument;
struct TOptions;
class TPictures;
class TSearchResults;

class TSearchResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // `duplicates`: the slvdup list, else slv.
  TSearchResultModel(TSearchResults& results, bool duplicates, QObject* parent = nullptr);

  // The row's record, or none for an index out of range.
  const TSearchRow* Row(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

 private:
  friend class TSearchResults;
  const std::vector<TSearchRow>& Rows() const;
  void Reset() { beginResetModel(), endResetModel(); }
  TSearchResults& results_;
  bool duplicates_;
  std::array<QString, kSearchColumnCount> captions_;
};

class TCollectionResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TCollectionResultModel(TSearchResults& results, QObject* parent = nullptr);
  const TCollectionRow* Row(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

 private:
  friend class TSearchResults;
  void Reset() { beginResetModel(), endResetModel(); }
  TSearchResults& results_;
  QString caption_ = "Collection";
};

class TSearchResults : public TLibraryListener {
 public:
  // The document holds the library the result is of; the texts and options
  // give the format of sizes and comments.
  TSearchResults(const TDocument& document, const TMessageTable& texts, const TOptions& options, TPictures& pictures);

  // Shows a new result (the library is the program's current one).
  void Take(TSearchResult result);
  // Empties the three lists.
  void Clear();
  // Empties the list of matches and its counters.
  void ClearMatches();
  TSearchResult& Result() { return result_; }
  const TSearchResult& Result() const { return result_; }
  // The rows may be read: the library is not busy and still the one searched.
  bool Readable() const;
  // Tells the views that the rows changed their order. A list's rows keep
  // their places and only show other records, so no view lays a million
  // rows out again: each model tells of the rows `inView` names for it
  // (first and last), which are all its view repaints. Callers clear the
  // selections first (a selection would stay on its places).
  void Resorted(const std::function<std::pair<int, int>(const QAbstractItemModel&)>& inView);

  TSearchResultModel& Matches() { return matches_; }
  TSearchResultModel& Duplicates() { return duplicates_; }
  TCollectionResultModel& Collections() { return collections_; }
  TTextFormat TextFormat() const;
  TPictures& Pictures() const { return pictures_; }
  // Called after rows were dropped because the library removed their records.
  std::function<void()> RowsDropped;

  // TLibraryListener
  void OnBusy(bool busy) override;
  void OnResetting() override;
  void OnRemoving(const TLibraryChange& change) override;
  void OnRemoved(const TLibraryChange& change) override;
  void OnChanged(const TLibraryChange& change) override;

 private:
  void ResetViews();
  const TDocument& document_;
  const TMessageTable& texts_;
  const TOptions& options_;
  TPictures& pictures_;
  TSearchResult result_;
  const TLibObj* library_ = nullptr;
  bool busy_ = false;
  TSearchResultModel matches_;
  TSearchResultModel duplicates_;
  TCollectionResultModel collections_;
};

}  // namespace tw
