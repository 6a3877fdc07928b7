// The desktop program under load, on the offscreen platform, each figure
// beside a reference measured in the same run:
// - opening the million-entry library until the tree and the first folder's
//   list are painted, against `tarnwex-cli info` on the same file;
// - selecting a folder of 100,000 entries and sorting it by size;
// - adding the 200,000-file tree of bench_scan through the window against
//   `tarnwex-cli add`, with the longest gap between two turns of the event
//   loop meanwhile;
// - the window's peak memory against the command-line tool's peak;
// - a name search over the million-entry library shown in the search window
//   (rows in the list, its first screen painted) beside the engine's own
//   time for the same criteria;
// - sorting every entry of the million-entry library in the search window,
//   switching the 100,000-entry list through the four view styles, and
//   dropping 100,000 entries on a collection while the search window holds
//   30,000 rows (against the engine's time for the search that made them),
//   each with the longest gap between two turns of the event loop.
// Each window figure is taken in a fresh process of this program.
#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QIODevice>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/LibraryGenerator.h"
#include "core/LibraryFile.h"
#include "core/VolumeScan.h"
#include "state/Commands.h"
#include "state/Globals.h"
#include "exchange/Search.h"
#include "ui/CollectionTreeModel.h"
#include "ui/CollectionsController.h"
#include "ui/FolderTreeModel.h"
#include "ui/ExchangeController.h"
#include "ui/MainWindow.h"
#include "ui/SearchResultModel.h"
#include "ui/SearchWindow.h"
#include "ui/QuietPlatform.h"
#include "ui/WindowHost.h"

#ifndef TARNWEX_CLI
#error "TARNWEX_CLI must name the tarnwex-cli binary"
#endif

namespace {

using namespace tw;
using namespace tw::bench;

// A widget of the main window by its object name.
template <class T>
T* Part(const QWidget& window, const char* name) {
  T* part = window.findChild<T*>(QString::fromLatin1(name));
  if (!part) throw std::runtime_error(std::string("the window has no ") + name);
  return part;
}

constexpr double kOpenRatioLimit = 1.5;
constexpr double kSelectLimit = 0.2;
constexpr double kSortLimit = 0.3;
constexpr double kAddRatioLimit = 1.25;
constexpr double kGapLimitMs = 50;
constexpr double kExtraMemoryMb = 150;
constexpr int kWideFiles = 100000;
constexpr double kSearchLimit = 0.5;
constexpr double kStallLimitMs = 100;
constexpr double kDropLimit = 1.0;
constexpr int kDropFiles = 100000;
constexpr size_t kDropSearchRows = 30000;
// About one entry in a hundred of the generated library has it in its name.
constexpr const char* kSearchName = "2011";

const char* kUsage =
    "usage: bench_window [DIR]   time the desktop program over DIR/lib1m.twl, a folder of 100,000 entries\n"
    "                            and DIR/scan-200k (made by bench_scan) against tarnwex-cli\n";

// A window over its own settings in the bench folder, quiet.
struct TWindow {
  explicit TWindow(const std::string& dir) : g(host, dir + "/") {
    host.Quiet = true;
    host.MessageSeen = [](const std::string&, TMsgKind) {};
    host.Answerer = [](const std::string&, TMsgButtons b, TMsgKind) {
      return b == TMsgButtons::OK || b == TMsgButtons::OKCancel ? TMsgAnswer::OK : TMsgAnswer::Yes;
    };
    window = std::make_unique<TMainWindow>(g, host);
    window->ApplyLoadedSettings();
    window->resize(1200, 800);
    window->show();
    QApplication::processEvents();
  }
  // Opens FILE as the program's start library and waits for the load.
  void Open(const std::string& file) {
    window->Libraries().OpenStart(QString::fromStdString(file));
    window->Runner().Wait();
  }
  void Paint() {
    QApplication::processEvents();
    Part<QTreeView>(*window, "tvNodes")->viewport()->repaint();
    window->ListView()->viewport()->repaint();
  }
  TWindowHost host;
  TGlobalData g;
  std::unique_ptr<TMainWindow> window;
};

void Print(const char* key, double value) { std::printf("%s %.6f\n", key, value); }

// Child: open LIB in the window until the tree and the first folder's list
// are painted.
int ChildOpen(const std::string& dir, const std::string& file) {
  const double start = Now();
  TWindow w(dir);
  w.Open(file);
  TFolderNode* first = w.g.Document.Library->Folders.GetFirstNode();
  if (!first || first->Count() == 0) throw std::runtime_error("no folder to show in " + file);
  w.window->SelectFolderNode(first->Item(0));
  w.Paint();
  Print("seconds", Now() - start);
  Print("peak_kb", static_cast<double>(PeakRssKb()));
  std::fflush(stdout);
  std::_Exit(0);
}

// Child: open the wide library, then select its crowded folder and sort it.
int ChildWide(const std::string& dir, const std::string& file) {
  TWindow w(dir);
  w.Open(file);
  TFolderNode* folder = w.g.Document.Library->Folders.Top(0)->Item(0);
  w.Paint();
  double start = Now();
  w.window->SelectFolderNode(folder);
  w.Paint();
  Print("select", Now() - start);
  if (Part<QTreeView>(*w.window, "lvDetails")->model()->rowCount() != kWideFiles) throw std::runtime_error("the list does not show every entry");
  start = Now();
  w.window->ArrangeBy(2);
  w.Paint();
  Print("sort", Now() - start);
  std::fflush(stdout);
  std::_Exit(0);
}

// Child: open LIB, then the engine alone and the search window on the same
// name criterion.
int ChildSearch(const std::string& dir, const std::string& file) {
  TWindow w(dir);
  w.Open(file);
  TfrmSearch& search = w.window->Exchange().SearchWindow();
  search.ShowFind();
  search.resize(1000, 700);
  search.edSearch->setText(kSearchName);
  w.Paint();
  TSearchCriteria criteria = search.Criteria();
  TSearch engine(*w.g.Document.Library, TSearchSettings{w.g.Options.SizeUnit, false, w.g.TextFormat()});
  TSilentSink sink;
  TOperation op(sink, w.g.Messages());
  double start = Now();
  const size_t rows = engine.Run(criteria, op).Rows.size();
  Print("engine", Now() - start);
  start = Now();
  if (!search.StartSearch()) throw std::runtime_error("the search did not start");
  w.window->Runner().Wait();
  QApplication::processEvents();
  search.slv->viewport()->repaint();
  Print("window", Now() - start);
  if (static_cast<size_t>(search.slv->model()->rowCount()) != rows) throw std::runtime_error("the window lists other rows than the engine");
  Print("rows", static_cast<double>(rows));
  std::fflush(stdout);
  std::_Exit(0);
}

// The longest gap between two turns of the event loop while it runs: a
// timer that wants to fire every millisecond notes how late it comes.
class TStallMeter {
 public:
  TStallMeter() {
    clock_.start();
    tick_.setInterval(1);
    QObject::connect(&tick_, &QTimer::timeout, [this] { Note(); });
  }
  void Start() {
    last_ = clock_.elapsed();
    tick_.start();
  }
  void Stop() {
    Note();
    tick_.stop();
  }
  // Runs the event loop for `ms` milliseconds (layouts and paints that
  // follow an action come in later turns).
  void Settle(int ms) {
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  double Longest() const { return static_cast<double>(longest_); }

 private:
  void Note() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  QElapsedTimer clock_;
  QTimer tick_;
  qint64 last_ = 0, longest_ = 0;
};

// Runs `action` from inside the event loop, as a user's click would, and
// returns when it has.
void FromEventLoop(const std::function<void()>& action) {
  bool ran = false;
  QTimer::singleShot(0, [&] {
    action();
    ran = true;
  });
  while (!ran) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Child: every entry of LIB in the search window, sorted by path, by size
// and by name, with the longest event-loop stall meanwhile.
int ChildSortResult(const std::string& dir, const std::string& file) {
  TWindow w(dir);
  w.Open(file);
  TfrmSearch& search = w.window->Exchange().SearchWindow();
  search.ShowFind();
  search.resize(1000, 700);
  w.Paint();
  if (!search.StartSearch()) throw std::runtime_error("the search did not start");
  w.window->Runner().Wait();
  QApplication::processEvents();
  const int rows = search.slv->model()->rowCount();
  if (rows < 1000000) throw std::runtime_error("the search window lists " + std::to_string(rows) + " rows, not every entry");
  TStallMeter meter;
  meter.Start();
  const double start = Now();
  for (int column : {scPath, scSize, scName}) {
    FromEventLoop([&] { emit search.slv->header()->sectionClicked(column); });
    w.window->Runner().Wait();
    if (search.Sorting()) throw std::runtime_error("the sort did not end");
    meter.Settle(20);
    search.slv->viewport()->repaint();
  }
  const double seconds = Now() - start;
  meter.Stop();
  const auto* model = static_cast<TSearchResultModel*>(search.slv->model());
  for (int r = 1; r < rows; r += rows / 1000)
    if (model->Row(r - 1)->Item->Name > model->Row(r)->Item->Name) throw std::runtime_error("the rows are not sorted by name");
  // The engine alone, the same three sorts of a copy of the rows.
  std::vector<TSearchRow> copy = search.Results().Result().Rows;
  TSearch engine(*w.g.Document.Library, TSearchSettings{w.g.Options.SizeUnit, false, w.g.TextFormat()});
  const double engineStart = Now();
  for (int column : {scPath, scSize, scName}) engine.Sort(copy, column);
  Print("engine", Now() - engineStart);
  Print("rows", rows);
  Print("seconds", seconds);
  Print("stall_ms", meter.Longest());
  std::fflush(stdout);
  std::_Exit(0);
}

// Child: the crowded folder of the wide library through the four view
// styles, each laid out to its last row and painted.
int ChildStyles(const std::string& dir, const std::string& file) {
  TWindow w(dir);
  w.Open(file);
  w.window->SelectFolderNode(w.g.Document.Library->Folders.Top(0)->Item(0));
  w.Paint();
  if (Part<QTreeView>(*w.window, "lvDetails")->model()->rowCount() != kWideFiles) throw std::runtime_error("the list does not show every entry");
  const QModelIndex last = Part<QTreeView>(*w.window, "lvDetails")->model()->index(kWideFiles - 1, 0);
  TStallMeter meter;
  meter.Start();
  const double start = Now();
  for (int style : {0, 1, 2, 3}) {
    FromEventLoop([&] { w.window->SetViewStyle(style); });
    // Until the last row has its place.
    while (style != 3 && !Part<QListView>(*w.window, "lvIcons")->visualRect(last).isValid()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    meter.Settle(20);
    w.window->ListView()->viewport()->repaint();
  }
  const double seconds = Now() - start;
  meter.Stop();
  Print("seconds", seconds);
  Print("stall_ms", meter.Longest());
  std::fflush(stdout);
  std::_Exit(0);
}

// Child: 100,000 file entries of LIB dropped on a collection while the
// search window holds 30,000 rows; the drop until both views are painted.
int ChildDrop(const std::string& dir, const std::string& file) {
  TWindow w(dir);
  w.Open(file);
  TLibObj& lib = *w.g.Document.Library;
  TfrmSearch& search = w.window->Exchange().SearchWindow();
  search.ShowFind();
  search.resize(1000, 700);
  TSearch engine(lib, TSearchSettings{w.g.Options.SizeUnit, false, w.g.TextFormat()});
  TSilentSink sink;
  TOperation op(sink, w.g.Messages());
  TSearchResult result = engine.Run(search.Criteria(), op);
  if (result.Rows.size() < kDropSearchRows) throw std::runtime_error("too few rows for the search window");
  result.Rows.resize(kDropSearchRows);
  search.Results().Take(std::move(result));
  // The first file entries in library order, as pointers the way a drag
  // from the list carries them.
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  int files = 0;
  for (TFolderNode* n = lib.Folders.GetFirstNode(); n && files < kDropFiles; n = n->GetNext())
    for (const auto& item : n->Data()->Items)
      if (!item->IsFolder && files < kDropFiles) {
        out << quintptr(item.get());
        ++files;
      }
  if (files < kDropFiles) throw std::runtime_error("too few file entries to drop");
  QMimeData mime;
  mime.setData(QString::fromLatin1(kEntriesMime), bytes);
  TCollectionTreeModel* model = w.window->Collections().Model();
  TColNode* target = model->Add(nullptr, std::make_unique<TLibColItem>("Dropped"));
  Part<QTreeView>(*w.window, "tvCol")->expand(model->IndexOf(target));
  w.Paint();
  search.slv->viewport()->repaint();

  TStallMeter meter;
  meter.Start();
  const double start = Now();
  bool dropped = false;
  FromEventLoop([&] { dropped = model->dropMimeData(&mime, Qt::CopyAction, -1, -1, model->IndexOf(target)); });
  w.window->Runner().Wait();
  QApplication::processEvents();
  Part<QTreeView>(*w.window, "tvCol")->viewport()->repaint();
  search.slv->viewport()->repaint();
  const double seconds = Now() - start;
  meter.Settle(200);
  meter.Stop();
  if (!dropped || target->Count() != kDropFiles) throw std::runtime_error("the drop did not link every file");
  if (search.slv->model()->rowCount() != static_cast<int>(kDropSearchRows)) throw std::runtime_error("the search window lost its rows");
  // The library alone making the same links, with no view told.
  std::vector<TColLink> links;
  for (int i = 0; i < target->Count(); ++i) {
    const TLibColItem* c = target->Item(i)->Data();
    links.push_back({c->Item->Folder, c->Item, "New File"});
  }
  TLibraryListener* views = lib.Listener();
  lib.SetListener(nullptr);
  TColNode* again = lib.AddCollectionRecord(nullptr, std::make_unique<TLibColItem>("Again"));
  const double coreStart = Now();
  lib.AddCollectionLinks(again, links);
  Print("core", Now() - coreStart);
  lib.SetListener(views);
  Print("seconds", seconds);
  Print("stall_ms", meter.Longest());
  std::fflush(stdout);
  std::_Exit(0);
}

// Child: add TREE through the window while a timer measures the turns of
// the event loop.
int ChildAdd(const std::string& dir, const std::string& tree) {
  TWindow w(dir);
  TStallMeter meter;
  const double start = Now();
  TAddVolumeRequest request;
  request.Folder = tree;
  request.Title = "Bench";
  request.Handlers = HandlerSnapshot(w.g);
  w.window->Volumes().StartAdd(request);
  meter.Start();
  w.window->Runner().Wait();
  meter.Stop();
  const double seconds = Now() - start;
  if (w.g.Document.Library->Folders.TopCount() != 1) throw std::runtime_error("the volume was not added");
  Print("seconds", seconds);
  Print("gap_ms", meter.Longest());
  std::fflush(stdout);
  std::_Exit(0);
}

// A library of one volume with one folder of 100,000 file entries.
std::string EnsureWide(const std::string& dir) {
  const std::string file = dir + "/wide100k.twl";
  if (FileExists(file)) return file;
  TLibObj lib;
  auto volume = std::make_unique<TLibFolder>();
  volume->Name = "Wide";
  TFolderNode* v = lib.AddFolderRecord(nullptr, std::move(volume));
  auto entry = std::make_unique<TLibFolderItem>();
  entry->Name = "Crowded";
  entry->IsFolder = true;
  lib.AddItem(v->Data(), std::move(entry));
  auto crowded = std::make_unique<TLibFolder>();
  crowded->Name = "Crowded";
  crowded->IsFolder = 1;
  TFolderNode* folder = lib.AddFolderRecord(v, std::move(crowded));
  for (int i = 0; i < kWideFiles; ++i) {
    auto item = std::make_unique<TLibFolderItem>();
    char name[48];
    std::snprintf(name, sizeof name, "IMG_%06d.%s", (i * 7919) % 1000003, i % 3 ? "jpg" : "raw");
    item->Name = name;
    item->Size = (static_cast<int64_t>(i) * 104729) % 9000000;
    item->Date = 44000 + (i % 5000) * 0.37;
    lib.AddItem(folder->Data(), std::move(item));
  }
  lib.RecountTotals();
  TQuietOperation op;
  TLibraryFile::Save(lib, file + ".tmp", op);
  if (std::rename((file + ".tmp").c_str(), file.c_str()) != 0) throw std::runtime_error("cannot write " + file);
  return file;
}

double Value(const std::string& output, const std::string& key) {
  const size_t at = output.find(key + " ");
  if (at == std::string::npos) throw std::runtime_error("the child did not report " + key + ":\n" + output);
  return std::atof(output.c_str() + at + key.size() + 1);
}

std::string Child(const std::vector<std::string>& args) {
  std::vector<std::string> argv{SelfPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  TChildResult r = RunChild(argv, true);
  if (r.Status != 0) throw std::runtime_error("bench_window " + args.front() + " failed:\n" + r.Output);
  return r.Output;
}

int Run(const std::string& dir) {
  MakeDirs(dir);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 1);
  setenv("TARNWEX_CONFIG_DIR", (dir + "/window-config").c_str(), 1);
  setenv("TARNWEX_DATA_DIR", (dir + "/window-data").c_str(), 1);
  const TLibraryShape shape;
  const std::string lib = dir + "/" + LibraryFileName(shape);
  {
    TNullHost host;
    TGlobalData g(host, dir + "/");
    EnsureLibrary(*g.Document.Library, lib, shape);
  }
  std::printf("window benchmark (offscreen): %s; best of 3\n", lib.c_str());

  // Opening, and memory.
  RunChild({TARNWEX_CLI, "info", lib, "-q"}, false);
  double infoSeconds = 1e9, infoPeakKb = 0;
  for (int i = 0; i < 3; ++i) {
    TChildResult r = RunChild({TARNWEX_CLI, "info", lib, "-q"}, false);
    if (r.Status != 0) throw std::runtime_error("tarnwex-cli info failed");
    infoSeconds = std::min(infoSeconds, r.Seconds);
    infoPeakKb = std::max(infoPeakKb, static_cast<double>(r.MaxRssKb));
  }
  double openSeconds = 1e9, openPeakKb = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string out = Child({"child-open", dir, lib});
    openSeconds = std::min(openSeconds, Value(out, "seconds"));
    openPeakKb = std::max(openPeakKb, Value(out, "peak_kb"));
  }
  TReport open(infoSeconds, "info");
  std::printf("  %-40s %9.3f s\n", "tarnwex-cli info LIB -q", infoSeconds);
  open.Time("open: library in the window, painted", openSeconds, kOpenRatioLimit * infoSeconds);
  std::printf("  %-40s %9.1f MB\n", "memory: tarnwex-cli info peak RSS", infoPeakKb / 1024);
  const bool memoryPass = openPeakKb / 1024 <= infoPeakKb / 1024 + kExtraMemoryMb;
  std::printf("  %-40s %9.1f MB  +%6.1f MB     limit +%5.0f MB   %s\n", "memory: window peak RSS", openPeakKb / 1024,
              (openPeakKb - infoPeakKb) / 1024, kExtraMemoryMb, memoryPass ? "PASS" : "FAIL");

  // A crowded folder.
  const std::string wide = EnsureWide(dir);
  double select = 1e9, sort = 1e9;
  for (int i = 0; i < 3; ++i) {
    const std::string out = Child({"child-wide", dir, wide});
    select = std::min(select, Value(out, "select"));
    sort = std::min(sort, Value(out, "sort"));
  }
  TReport list(infoSeconds, "info");
  list.Time("list: select a folder of 100,000 entries", select, kSelectLimit);
  list.Time("list: sort it by size", sort, kSortLimit);

  // A search shown in the search window.
  double engine = 1e9, shown = 1e9, rows = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string out = Child({"child-search", dir, lib});
    engine = std::min(engine, Value(out, "engine"));
    shown = std::min(shown, Value(out, "window"));
    rows = Value(out, "rows");
  }
  TReport find(engine, "engine");
  std::printf("  %-40s %9.3f s   (%.0f rows)\n", "search: engine alone, name '2011'", engine, rows);
  find.Time("search: shown in the search window", shown, kSearchLimit);

  // The event loop while the window sorts, lays out and links in bulk.
  double sortSeconds = 1e9, sortEngine = 1e9, sortStall = 0, sortRows = 0;
  double styleSeconds = 1e9, styleStall = 0;
  double dropSeconds = 1e9, dropCore = 1e9, dropStall = 0;
  for (int i = 0; i < 3; ++i) {
    std::string out = Child({"child-sort-result", dir, lib});
    sortSeconds = std::min(sortSeconds, Value(out, "seconds"));
    sortEngine = std::min(sortEngine, Value(out, "engine"));
    sortStall = std::max(sortStall, Value(out, "stall_ms"));
    sortRows = Value(out, "rows");
    out = Child({"child-styles", dir, wide});
    styleSeconds = std::min(styleSeconds, Value(out, "seconds"));
    styleStall = std::max(styleStall, Value(out, "stall_ms"));
    out = Child({"child-drop", dir, lib});
    dropSeconds = std::min(dropSeconds, Value(out, "seconds"));
    dropCore = std::min(dropCore, Value(out, "core"));
    dropStall = std::max(dropStall, Value(out, "stall_ms"));
  }
  const auto stall = [](const char* what, double ms) {
    const bool pass = ms <= kStallLimitMs;
    std::printf("  %-40s %9.0f ms                limit %5.0f ms  %s\n", what, ms, kStallLimitMs, pass ? "PASS" : "FAIL");
    return pass;
  };
  std::printf("  %-40s %9.3f s   (%.0f rows; by path, size, name)\n", "sort: the engine alone, three columns", sortEngine, sortRows);
  std::printf("  %-40s %9.3f s\n", "sort: in the search window, painted", sortSeconds);
  bool stallsPass = stall("sort: longest event-loop stall (worst)", sortStall);
  std::printf("  %-40s %9.3f s\n", "styles: 100,000 entries, four styles", styleSeconds);
  stallsPass = stall("styles: longest event-loop stall (worst)", styleStall) && stallsPass;
  std::printf("  %-40s %9.3f s\n", "drop: the library alone, same links", dropCore);
  TReport drop(dropCore, "core");
  drop.Time("drop: 100,000 files on a collection", dropSeconds, kDropLimit);
  stallsPass = stall("drop: longest event-loop stall (worst)", dropStall) && stallsPass;
  const bool bulkFailed = drop.Failed() || !stallsPass;

  // Adding through the window.
  const std::string tree = dir + "/scan-200k";
  bool addFailed = false;
  if (!FileExists(tree)) {
    std::printf("  %s is missing: run bench_scan first (make bench runs it before this one)\n", tree.c_str());
    addFailed = true;
  } else {
    const std::string cliLib = dir + "/window-add.twl";
    auto cliAdd = [&] {
      std::remove(cliLib.c_str());
      TChildResult r = RunChild({TARNWEX_CLI, "add", cliLib, tree, "-q"}, false);
      if (r.Status != 0) throw std::runtime_error("tarnwex-cli add failed");
      return r.Seconds;
    };
    cliAdd();
    const double cli = BestOf(3, cliAdd);
    std::remove(cliLib.c_str());
    double add = 1e9, gap = 0;
    for (int i = 0; i < 3; ++i) {
      const std::string out = Child({"child-add", dir, tree});
      const double seconds = Value(out, "seconds");
      if (seconds < add) {
        add = seconds;
      }
      gap = std::max(gap, Value(out, "gap_ms"));
    }
    TReport scan(cli, "add");
    std::printf("  %-40s %9.3f s\n", "tarnwex-cli add LIB scan-200k -q", cli);
    scan.Time("add: scan-200k through the window", add, kAddRatioLimit * cli);
    const bool gapPass = gap <= kGapLimitMs;
    std::printf("  %-40s %9.0f ms                limit %5.0f ms  %s\n", "add: longest event-loop gap (worst run)", gap, kGapLimitMs,
                gapPass ? "PASS" : "FAIL");
    addFailed = scan.Failed() || !gapPass;
  }
  return open.Failed() || !memoryPass || list.Failed() || find.Failed() || bulkFailed || addFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]).rfind("child-", 0) == 0) {
    if (argc != 4) return 2;
    // Before the application, whose start says the runtime folder is missing.
    tw::QuietOffscreenNotes();
    QApplication app(argc, argv);
    const std::string mode = argv[1];
    try {
      if (mode == "child-open") return ChildOpen(argv[2], argv[3]);
      if (mode == "child-wide") return ChildWide(argv[2], argv[3]);
      if (mode == "child-add") return ChildAdd(argv[2], argv[3]);
      if (mode == "child-search") return ChildSearch(argv[2], argv[3]);
      if (mode == "child-sort-result") return ChildSortResult(argv[2], argv[3]);
      if (mode == "child-styles") return ChildStyles(argv[2], argv[3]);
      if (mode == "child-drop") return ChildDrop(argv[2], argv[3]);
    } catch (const std::exception& e) {
      std::printf("error: %s\n", e.what());
      return 1;
    }
    return 2;
  }
  return BenchMain(argc, argv, "bench_window", kUsage, Run);
}
