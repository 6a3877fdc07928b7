/*
 * Builds the program state and drives a progress display for the operation that runs on this
 * thread. The constructor makes the instance the program-wide one and keeps the one it replaced,
 * which is restored when the instance is destroyed while still current. BeginProgress,
 * StepProgress and EndProgress bracket one operation. Steps are buffered and passed to the host
 * only once per PumpInterval, and SetProcessStopped switches the commands and views between
 * running and idle. TGlobalOperation installs its TOperation as RunningOperation for its lifetime
 * so that Stop reaches it, and TGlobalSink forwards the operation's callbacks to these methods.
 */
#include "state/Globals.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "base/DateTime.h"
#include "base/Error.h"
#include "base/FileUtils.h"
#include "base/TextUtils.h"
#include "core/LibClasses.h"

namespace tw {
namespace {

// The instance GlobalData returns; each constructor puts itself here after saving the old value in
// previous_.
TGlobalData* current = nullptr;

// $TARNWEX_DATA_DIR, else $XDG_DATA_HOME/Quenmoor/Tarnwex/, else
// ~/.local/share/Quenmoor/Tarnwex/.
std::string DefaultDataDir() {
  // Appends a slash unless the path is empty or already ends in one.
  auto withSlash = [](std::string p) { return p.empty() || p.back() == '/' ? p : p + "/"; };
  // A variable that is set but empty counts as unset.
  if (const char* d = std::getenv("TARNWEX_DATA_DIR"); d && *d) return withSlash(d);
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return withSlash(x) + "Quenmoor/Tarnwex/";
  const char* home = std::getenv("HOME");
  // Without HOME, the path is built under the current folder ".".
  return withSlash(home && *home ? home : ".") + ".local/share/Quenmoor/Tarnwex/";
}

// Elapsed seconds as hours, minutes and seconds in the user's long time format.
std::string FormatElapsed(double seconds) {
  // Negative spans count as zero, and seconds round to the nearest whole second.
  long s = std::lround(std::max(0.0, seconds));
  std::tm tm{};
  // Hours wrap at 24. For example, 90061 seconds gives 25 % 24 = 1 hour, 1 minute and 1 second,
  // shown as 01:01:01 in the C locale.
  tm.tm_hour = static_cast<int>((s / 3600) % 24);
  tm.tm_min = static_cast<int>((s / 60) % 60);
  tm.tm_sec = static_cast<int>(s % 60);
  char buf[64];
  // strftime returns 0 when the text does not fit, which gives an empty string.
  size_t n = std::strftime(buf, sizeof buf, "%X", &tm);
  return std::string(buf, n);
}

}  // namespace

TGlobalData* GlobalData() { return current; }

std::string GetTextOrDefault(const std::string& key) {
  // With no live instance, the text comes from a table that is built once on first use.
  if (current) return current->GetText(key);
  static const TMessageTable builtIn;
  return builtIn.GetText(key);
}

TGlobalData::TGlobalData(THost& host, std::string programDir)
    : host_(host),
      programDir_(programDir.empty() ? DefaultDataDir() : std::move(programDir)),
      registry_(std::make_unique<TRegStore>(TRegStore::DefaultFile())) {
  // The trailing '/' lets list file names be appended directly.
  programDir_ = AddSlash(programDir_);
  Handlers.SetDataFolder(programDir_);
  SetDefaults();
  CurrentLibrary = std::make_unique<TLibObj>(kLibraryVersion);
  // The program starts idle: a true ProcessStopped means no operation is marked running.
  ProcessStopped = true;
  AddingVolume = false;
  // previous_ lets the destructor hand "current" back, so instances created one inside another
  // unwind in order.
  previous_ = current;
  current = this;
}

TGlobalData::~TGlobalData() {
  CurrentLibrary.reset();
  if (current == this) current = previous_;
}

void TGlobalData::SetDefaults() {
  FillDefaultListFiles();
  LanguageName.clear();
  SortVolumes = ShowIcons = DisableControls = ActionEndBeep = CheckSerial = true;
  FoldersOnly = false;
  MultiApps = LoadLast = SaveSettingsOnExit = true;
  SizeUnit = 0;
  SortColumn = 0;
  LocateMain = true;
  ConfirmDeleteFile = ConfirmDeleteFolder = ConfirmDeleteVolume = ConfirmDeleteCollection = true;
  ConfirmReplace = ConfirmNew = ConfirmSaveChanges = ConfirmExit = ConfirmReload = ConfirmClose = true;
  NewLineSeparator = ";";
  AddTagsToGlobals = AddLocationsToGlobals = AddCategoriesToGlobals = true;
  RecentLimit = 5;
  SortDirections.fill(0);
  AddDrive = 0;
  AddingVolume = false;
  AddCategory.clear();
  AddComments.clear();
  AddLocation.clear();
  ApplyToFolders = ApplyToFiles = DeleteMissing = false;
  ProgressStart = 0;
  ProgressScale = 1.0;
  ProcessStopped = true;
}

std::string TGlobalData::DefaultListFile(int kind) const {
  switch (kind) {
    case 0: return programDir_ + "Favorites.txt";
    case 1: return programDir_ + "Tags.txt";
    case 2: return programDir_ + "Locations.txt";
    case 3: return programDir_ + "Categories.txt";
    // The built-in language file is a bare name, not a path in the data folder.
    case 5: return "OriginalLanguage.bab";
    // Kind 4 and any unknown kind give an empty name, so FillDefaultListFiles leaves an empty
    // ImagesFile empty.
    default: return {};
  }
}

void TGlobalData::FillDefaultListFiles() {
  // Only empty names get defaults, so names already set are kept; BuiltInLanguageFile is always
  // overwritten.
  if (FavoritesFile.empty()) FavoritesFile = DefaultListFile(0);
  if (TagsFile.empty()) TagsFile = DefaultListFile(1);
  if (LocationsFile.empty()) LocationsFile = DefaultListFile(2);
  if (CategoriesFile.empty()) CategoriesFile = DefaultListFile(3);
  if (ImagesFile.empty()) ImagesFile = DefaultListFile(4);
  BuiltInLanguageFile = DefaultListFile(5);
}

void TGlobalData::ResetLibrary(bool isNew) {
  // The lock is released before the old library goes; isNew marks the fresh library as modified,
  // so it counts as unsaved.
  WriterLock.Release();
  CurrentLibrary.reset();
  CurrentLibrary = std::make_unique<TLibObj>(kLibraryVersion);
  CurrentLibrary->Modified = isNew;
}

// ------------------------------------------------------- messages and log

std::string TGlobalData::GetText(const std::string& key) const { return messages_.GetText(key); }

void TGlobalData::UpperCaseMessageKeys() { messages_.UpperCaseKeys(); }

void TGlobalData::AddMessage(const std::string& text) {
  // A failing log write is dropped, because the log is where failures are reported.
  try {
    host_.AppendLog(text);
  } catch (...) {
  }
}

TTextFormat TGlobalData::TextFormat() const {
  return {GetText("infoStrKB"), GetText("infoStrMB"), NewLineSeparator};
}

// The status goes to panel 1 of the main bar. The log gets logText when it is given, otherwise the
// status, and nothing when both are empty.
void TGlobalData::ShowStatus(const std::string& status, const std::string& logText, bool toLog) {
  try {
    host_.SetStatusText(TStatusBar::Main, 1, status);
    if (!toLog) return;
    if (!logText.empty())
      AddMessage(logText);
    else if (!status.empty())
      AddMessage(status);
  } catch (...) {
  }
}

// --------------------------------------------------------------- progress

void TGlobalData::BeginProgress(const std::string& caption, int64_t total) {
  try {
    SetProcessStopped(false);
    StartOperationClock();
    ProgressScale = 1.0;
    host_.SetProgressCaption(caption + ": ");
    // This inner try means a failing bar does not skip the status bar and pending-state reset
    // below.
    try {
      host_.SetProgressPosition(0);
      // A total of zero or less sets no range, so a later step can move the bar only if
      // progressMax_ is already above zero.
      if (total > 0) {
        // Host ranges hold 32-bit values. A larger total clamps the maximum and sets a scale:
        // total 4294967294 gives a scale of 0.5, so position 2000000000 shows as 1000000000.
        progressMax_ = total > 2147483647 ? 2147483647 : static_cast<int32_t>(total);
        if (total > 2147483647) ProgressScale = 2147483647.0 / static_cast<double>(total);
        host_.SetProgressRange(progressMax_);
      }
      host_.ShowProgress(true);
    } catch (...) {
    }
    host_.SetStatusText(TStatusBar::Main, 0, CurrentLibrary ? CurrentLibrary->FileName : std::string());
    // Setting lastPump_ to the clock's epoch makes the first step due at once; pending values from
    // an earlier operation are dropped.
    lastPump_ = {};
    statusPending_ = false;
    pendingPosition_ = -1;
    ShowStatus(caption, std::string(), true);
  } catch (...) {
  }
}

void TGlobalData::StartOperationClock() {
  // ProgressStart keeps the wall-clock start, and operationStart_ is what EndProgress measures the
  // elapsed time from.
  ProgressStart = NowDateTime();
  operationStart_ = OperationClock();
}

void TGlobalData::BeginWithoutBar() {
  try {
    SetProcessStopped(false);
    StartOperationClock();
  } catch (...) {
    // Reporting never interrupts work: a display that fails to reset is no
    // failure of the operation about to run.
  }
}

bool TGlobalData::ProgressDue() const { return std::chrono::steady_clock::now() - lastPump_ >= PumpInterval; }

void TGlobalData::StepProgress(const std::string& status, int64_t position) {
  try {
    // A bar without a maximum never moves; one with a maximum stops there.
    if (position > 0 && progressMax_ > 0)
      pendingPosition_ = static_cast<int32_t>(
          std::min<double>(std::nearbyint(static_cast<double>(position) * ProgressScale), progressMax_));
    // An empty status keeps the pending one; a non-empty status replaces it, so the latest status
    // wins between pumps.
    if (!status.empty()) {
      pendingStatus_ = status;
      statusPending_ = true;
    }
    // Steps that come between pumps only overwrite the pending values, so the host sees at most
    // one update per PumpInterval.
    if (ProgressDue()) PumpProgress();
  } catch (...) {
  }
}

void TGlobalData::PumpProgress() {
  // A pending position of -1 means there is none to show.
  if (pendingPosition_ >= 0) {
    try {
      host_.SetProgressPosition(pendingPosition_);
    } catch (...) {
    }
    pendingPosition_ = -1;
  }
  if (statusPending_) {
    ShowStatus(pendingStatus_, std::string(), false);
    statusPending_ = false;
  }
  host_.ProcessEvents();
  // The interval counts from the end of this pump, including the time the host spent in
  // ProcessEvents.
  lastPump_ = std::chrono::steady_clock::now();
}

void TGlobalData::EndProgress(const std::string& text) {
  try {
    // The bar goes back to hidden with range 0, and progressMax_ to 0, so steps made without a new
    // Begin leave the bar still.
    host_.SetProgressCaption(" ");
    host_.SetProgressPosition(0);
    host_.SetProgressRange(0);
    progressMax_ = 0;
    host_.ShowProgress(false);

    const TLibObj* lib = CurrentLibrary.get();
    host_.SetStatusText(TStatusBar::Main, 0, lib ? lib->FileName : std::string());
    host_.SetStatusText(TStatusBar::Volumes, 0,
                        Format(GetText("infoVol"), {std::to_string(lib ? lib->VolumeCount : 0)}));
    host_.SetStatusText(TStatusBar::Collections, 0,
                        Format(GetText("infoItems"), {std::to_string(lib ? lib->Collections.Count() : 0)}));
    // The collections bar's second panel copies the text of the volumes bar's second panel.
    host_.SetStatusText(TStatusBar::Collections, 1, host_.StatusText(TStatusBar::Volumes, 1));

    // The summary counts the library as it stands after the operation.
    const double elapsed = std::chrono::duration<double>(OperationClock() - operationStart_).count();
    // The summary is the given text, a space, and then msgsInfo filled with the volume, folder and
    // file counts, the formatted total size and the elapsed time.
    std::string summary =
        text + " " +
        Format(GetText("msgsInfo"), {std::to_string(lib ? lib->VolumeCount : 0), std::to_string(lib ? lib->FolderCount : 0),
                                     std::to_string(lib ? lib->FileCount : 0),
                                     FormatSize(SizeUnit, static_cast<double>(lib ? lib->TotalSize : 0), TextFormat()),
                                     FormatElapsed(elapsed)});
    ShowStatus(std::string(), summary, true);
    // This comes last, so the idle commands come back only after the summary is logged.
    SetProcessStopped(true);
  } catch (...) {
  }
}

const std::vector<std::string>& TGlobalData::IdleCommands() {
  // Built once; these commands are enabled only while no operation is marked running.
  static const std::vector<std::string> names = {
      "tbOpen", "miOpen", "tbReload", "miReload", "miExpLng", "miAddFavorites", "miOrganizeFavorites",
      "tbOrgFavorites", "tbSave", "miSave", "miSaveAs", "tbNew", "miNew", "tbImport", "miImport", "pmTVImport",
      "tbAdd", "miVAdd", "pmTVAdd", "tbFind", "miFind", "miFSearch", "pmLVSearchBy", "tbCat", "miCategories", "tbLoc",
      "miLocations", "tbOptions", "miOptions", "tbRefresh", "miRefresh", "tbEdit", "miVProperties", "miFProperties",
      "pmLVProperties", "pmTVProperties", "miVExploreReal", "pmTVExploreReal", "miFOpenRealSource", "pmLVRealSource",
      "miClose", "tbUpdate", "miVUpdate", "pmTVUpdate", "tbDel", "miVDelete", "miFDelete", "pmTVDelete", "tbExport",
      "miExport", "miVExport", "pmTVExport"};
  return names;
}

void TGlobalData::SetProcessStopped(bool stopped) {
  try {
    // An operation that ends after the user's Stop says so; one that ends
    // twice over (an import and its closing steps) does not.
    if (stopped && ProcessStopped && stopRequested_) AddMessage(GetText("msgsStopped"));
    // The stop request clears only when an operation begins, so the msgsStopped test above needs
    // the state already stopped and a request still set.
    if (!stopped) stopRequested_ = false;
    ProcessStopped = stopped;
    host_.EnableCommands({"miVStopProcess", "tbStop"}, !stopped);
    if (DisableControls) host_.EnableViews(stopped);
    // The idle commands go as one list; the two menus that list entries
    // stay disabled while they are empty.
    std::vector<std::string> names = IdleCommands();
    std::vector<std::string> empty;
    for (const char* menu : {"miReopen", "miLanguages"})
      (stopped && host_.MenuEntryCount(menu) == 0 ? empty : names).push_back(menu);
    host_.EnableCommands(names, stopped);
    // This second call wins, so the empty menus end disabled even though they were enabled above.
    if (!empty.empty()) host_.EnableCommands(empty, false);
    if (stopped && ActionEndBeep) host_.Beep();
    host_.ProcessEvents();
  } catch (...) {
  }
}

void TGlobalData::Stop() {
  // The flag is set first so that the following SetProcessStopped logs msgsStopped; the running
  // operation, if there is one, gets the request.
  stopRequested_ = true;
  if (RunningOperation) RunningOperation->RequestStop();
  // Setting this directly means the call below sees an already-stopped state, which its stop
  // message requires.
  ProcessStopped = true;
  SetProcessStopped(true);
}

void TGlobalData::CancelCheck() const {
  // Throws ECanceled whenever no operation is marked running, both after Stop and before any
  // begin.
  if (ProcessStopped) throw ECanceled(GetText("infoCancel"));
}

}  // namespace tw

namespace tw {

TGlobalOperation::TGlobalOperation(TGlobalData& g)
    : TGlobalSink(g), g_(g), op_(*this, g.Messages()), previous_(std::exchange(g.RunningOperation, &op_)) {
  // The operation's step interval matches the display's pump interval.
  op_.StepInterval = g.PumpInterval;
}

TGlobalOperation::~TGlobalOperation() { g_.RunningOperation = previous_; }

void TGlobalSink::OnBegin(const std::string& caption, int64_t total) {
  // Without a caption the operation runs without the progress panel.
  if (!caption.empty()) {
    g_.BeginProgress(caption, total);
    return;
  }
  g_.BeginWithoutBar();
}

void TGlobalSink::OnStep(const std::string& status, int64_t position) { g_.StepProgress(status, position); }

void TGlobalSink::OnStatus(const std::string& status) { g_.ShowStatus(status, std::string(), false); }

void TGlobalSink::OnLog(const std::string& line) { g_.AddMessage(line); }

void TGlobalSink::OnEnd(const std::string& text) { g_.EndProgress(text); }

// The host's answer is returned unchanged.
TMsgAnswer TGlobalSink::OnAsk(const std::string& text, TMsgButtons buttons, TMsgKind kind) {
  return g_.Host().Ask(text, buttons, kind);
}

}  // namespace tw
