// The search window "frmSearch": the criteria on six pages, the result
// lists of matches, duplicates and collection entries, and the commands over
// them (start and stop, new, load and save a search, export, locate,
// properties). A search runs on the main window's worker through the
// operation context; the window stays usable meanwhile and shows the rows
// the engine hands back, through models that make the texts of the rows in
// view only.
//
// Owns its widgets, the sort state the three lists share and the last
// result; each search gets an engine of its own over the library current
// then. Window's thread only; a long list's sort runs on the worker over a
// copy of its rows (see SortBy).
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "exchange/Search.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QTreeView;

namespace tw {

class TMainWindow;
class TSearchResults;

class TfrmSearch : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSearch(TMainWindow& main);
  ~TfrmSearch() override;

  // The entry points of the main window: Find, Search (the name of the
  // selected row as the file-name criterion) and Search Duplicates (the same
  // with duplicates on, started at once).
  void ShowFind();
  void ShowSearchBy(const QString& name, bool duplicates);
  // Search in volumes: Selected Nodes Only as the volume tree has a
  // selection, duplicates off.
  void ShowInVolumes(bool selection);

  // The criteria the controls make now (with the main window's selection for
  // Selected Nodes Only), and the controls set from criteria.
  TSearchCriteria Criteria() const;
  void ShowCriteria(const TSearchCriteria& criteria);

  // Start Search; false when it did not start (another operation runs, or
  // a search runs already).
  bool StartSearch();
  bool Searching() const { return searching_; }
  void StopSearch();
  void NewSearch();
  void LoadSearchFile(const QString& file = {});
  void SaveSearchFile(const QString& file = {});
  void ExportResults();
  // Locate and Properties for the selected row of `list`, or of the list
  // that has the focus (the visible result list when none has).
  void Locate(QTreeView* list = nullptr);
  void ShowProperties(QTreeView* list = nullptr);
  // Opens the medium's file or folder of the selected row with the
  // desktop's default handler (result lists only).
  void OpenRealSource(QTreeView* list = nullptr);
  // A column click on one of the lists. A list of SortOnWorkerFrom rows or
  // more is sorted on the main window's worker, the rows shown meanwhile
  // as they were; Sorting() until the new order shows.
  void SortBy(QTreeView* list, int column);
  bool Sorting() const { return sorting_; }
  // The main window's status `said` in the language before, in the language
  // now when it is what the last search said of its results; empty else.
  QString StatusAgain(const QString& said) const;
  int SortOnWorkerFrom = 20000;

  TSearchResults& Results() { return *results_; }

  // The controls, by their component names.
  QToolBar* tb = nullptr;
  QTabWidget* pc = nullptr;
  QLineEdit* edSearch = nullptr;
  QComboBox* cbCat = nullptr;
  QLineEdit* edCom = nullptr;
  QLineEdit* edType = nullptr;
  QLineEdit* edVol = nullptr;
  QComboBox* edLoc = nullptr;
  QCheckBox* cbDate1 = nullptr;
  QDateEdit* edDate1 = nullptr;
  QCheckBox* cbDate2 = nullptr;
  QDateEdit* edDate2 = nullptr;
  QCheckBox* cbSize = nullptr;
  QComboBox* cbSign = nullptr;
  QComboBox* cbK = nullptr;
  QSpinBox* edSize = nullptr;
  QCheckBox* cbrepcat = nullptr;
  QComboBox* edrepCat = nullptr;
  QCheckBox* cbrepcom = nullptr;
  QLineEdit* edrepCom = nullptr;
  QLineEdit* edAny = nullptr;
  QLineEdit* edcolCaption = nullptr;
  QLineEdit* edcolUrl = nullptr;
  QLineEdit* edcolCom = nullptr;
  QCheckBox* cbSel = nullptr;
  QCheckBox* cbCase = nullptr;
  QCheckBox* cbDup = nullptr;
  QCheckBox* cbFoldersOnly = nullptr;
  QSplitter* splResults = nullptr;
  QStackedWidget* panLV = nullptr;
  QTreeView* slv = nullptr;
  QTreeView* slvdup = nullptr;
  QTreeView* lvCol = nullptr;
  QStatusBar* sb = nullptr;
  std::array<QLabel*, 5> sbPanels{};
  // Names with copies and the size of the extra copies; shown with the
  // duplicates list only.
  std::array<QLabel*, 2> sbCopies{};

  QAction* Command(const char* name) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void BuildCommands();
  QWidget* BuildGeneralPage();
  QWidget* BuildAdvancedPage();
  QWidget* BuildReplacePage();
  QWidget* BuildAnywherePage();
  QWidget* BuildCollectionsPage();
  QWidget* BuildOptionsPage();
  QTreeView* MakeList(const char* name);
  void FollowChecks();
  void ShowVisibleList();
  void FitColumnsOnce(QTreeView* list);
  void FitDefaultWidths();
  void ShowCounters();
  // The list shows its rows in the new order of `column`; `sorted` holds
  // the directions after the sort.
  void ShowSorted(QTreeView* list, int column, const TSearchSortState& sorted);
  QTreeView* FocusedList() const;
  // The row of `list`'s current index, -1 without one (with `selectedOnly`,
  // also when it is not selected).
  static int CurrentRow(const QTreeView* list, bool selectedOnly);
  void RestoreLayout();
  void SaveLayout();

  TMainWindow& main_;
  // The sort directions the three lists share, kept across searches.
  TSearchSortState sortState_ = InitialSortState();
  std::unique_ptr<TSearchResults> results_;
  bool searching_ = false;
  bool sorting_ = false;
  // What the last search said of its results in the main window's status.
  QString saidResults_;
  // Until column widths were kept, the first rows of slv and slvdup widen
  // the columns their texts would not fit.
  std::array<bool, 2> fitColumns_{true, true};
  // Until column widths were kept, the first show narrows the columns of
  // slv and slvdup to the list's width, so that none is cut at its edge.
  bool fitDefaultWidths_ = true;
  // The list whose context menu is open.
  QTreeView* menuList_ = nullptr;
};

}  // namespace tw
