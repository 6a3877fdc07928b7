/*
 * Shows one operation's progress through the host. Begin starts the clock and the bar. Step
 * buffers the position and status and passes them to the host at most once per PumpInterval. End
 * resets the bar and logs a summary counting the document's library. SetRunning switches the Stop
 * commands, the idle commands and, if the options say so, the views between running and idle; Stop
 * forwards a request to the attached operation. Most host failures are logged with their text
 * instead of being passed on.
 */
#include "state/ProgressDisplay.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "base/Error.h"
#include "base/TextUtils.h"
#include "state/Document.h"
#include "state/Options.h"

namespace tw {
namespace {

// Elapsed seconds as hours, minutes and seconds in the user's long time format.
std::string FormatElapsed(double seconds) {
  // Seconds are rounded and kept non-negative; the hours wrap at 24.
  long s = std::lround(std::max(0.0, seconds));
  std::tm tm{};
  tm.tm_hour = static_cast<int>((s / 3600) % 24);
  tm.tm_min = static_cast<int>((s / 60) % 60);
  tm.tm_sec = static_cast<int>(s % 60);
  char buf[64];
  // strftime returns 0 when the text does not fit, which gives an empty string.
  size_t n = std::strftime(buf, sizeof buf, "%X", &tm);
  return std::string(buf, n);
}

}  // namespace

// The host promises not to throw; every entry point below still catches
// what it might throw (std::bad_alloc from a text), because showing
// progress must never end the operation it shows.

void TProgressDisplay::Log(const std::string& text) {
  try {
    host_.AppendLog(text);
  } catch (const std::exception&) {
    // Deliberately dropped: the log is where a failure would be reported.
  }
}

void TProgressDisplay::ShowStatus(const std::string& status, const std::string& logText, bool toLog) {
  try {
    host_.SetStatusText(TStatusBar::Main, 1, status);
    if (!toLog) return;
    if (!logText.empty())
      Log(logText);
    else if (!status.empty())
      Log(status);
  } catch (const std::exception& e) {
    // The failure's text is logged; if logging fails as well, Log drops it.
    Log(e.what());
  }
}

void TProgressDisplay::Begin(const std::string& caption, int64_t total) {
  try {
    // SetRunning(true) first clears any earlier stop request and enables Stop.
    SetRunning(true);
    StartClock();
    scale_ = 1.0;
    host_.SetProgressCaption(caption + ": ");
    // There is no inner catch here: a host failure skips the rest of Begin's steps and is logged.
    host_.SetProgressPosition(0);
    if (total > 0) {
      // Totals beyond the 32-bit range clamp the maximum and set a scale. Total 6442450941 gives a
      // scale of 1/3, so position 3000000000 shows as 1000000000.
      progressMax_ = total > 2147483647 ? 2147483647 : static_cast<int32_t>(total);
      if (total > 2147483647) scale_ = 2147483647.0 / static_cast<double>(total);
      host_.SetProgressRange(progressMax_);
    }
    host_.ShowProgress(true);
    host_.SetStatusText(TStatusBar::Main, 0, document_.Library ? document_.Library->FileName : std::string());
    // Setting lastPump_ to the clock's epoch makes the first step due at once; pending values from
    // an earlier operation are dropped.
    lastPump_ = {};
    statusPending_ = false;
    pendingPosition_ = -1;
    ShowStatus(caption, std::string(), true);
  } catch (const std::exception& e) {
    Log(e.what());
  }
}

void TProgressDisplay::StartClock() {
  operationStart_ = OperationClock();
}

void TProgressDisplay::BeginWithoutBar() {
  try {
    SetRunning(true);
    StartClock();
  } catch (const std::exception& e) {
    Log(e.what());
  }
}

bool TProgressDisplay::Due() const { return std::chrono::steady_clock::now() - lastPump_ >= PumpInterval; }

void TProgressDisplay::Step(const std::string& status, int64_t position) {
  try {
    // A bar without a maximum never moves; one with a maximum stops there.
    if (position > 0 && progressMax_ > 0)
      pendingPosition_ = static_cast<int32_t>(
          std::min<double>(std::nearbyint(static_cast<double>(position) * scale_), progressMax_));
    // An empty status keeps the pending one, so the latest non-empty status wins.
    if (!status.empty()) {
      pendingStatus_ = status;
      statusPending_ = true;
    }
    if (Due()) Pump();
  } catch (const std::exception& e) {
    Log(e.what());
  }
}

// Pump has no catch of its own, so a host failure here reaches Step's handler and is logged.
void TProgressDisplay::Pump() {
  if (pendingPosition_ >= 0) {
    host_.SetProgressPosition(pendingPosition_);
    pendingPosition_ = -1;
  }
  if (statusPending_) {
    ShowStatus(pendingStatus_, std::string(), false);
    statusPending_ = false;
  }
  host_.ProcessEvents();
  lastPump_ = std::chrono::steady_clock::now();
}

void TProgressDisplay::End(const std::string& text) {
  try {
    host_.SetProgressCaption(" ");
    host_.SetProgressPosition(0);
    host_.SetProgressRange(0);
    // Setting progressMax_ to zero means steps after End leave the bar still until the next Begin.
    progressMax_ = 0;
    host_.ShowProgress(false);

    const TLibObj* lib = document_.Library.get();
    host_.SetStatusText(TStatusBar::Main, 0, lib ? lib->FileName : std::string());
    host_.SetStatusText(TStatusBar::Volumes, 0,
                        Format(texts_.GetText("infoVol"), {std::to_string(lib ? lib->VolumeCount : 0)}));
    host_.SetStatusText(TStatusBar::Collections, 0,
                        Format(texts_.GetText("infoItems"), {std::to_string(lib ? lib->Collections.Count() : 0)}));
    host_.SetStatusText(TStatusBar::Collections, 1, host_.StatusText(TStatusBar::Volumes, 1));

    // The summary counts the library as it stands after the operation.
    const double elapsed = std::chrono::duration<double>(OperationClock() - operationStart_).count();
    // The unit comes from options_.SizeUnit, and the unit names and separator come from the
    // message table and the options.
    const std::string size =
        FormatSize(options_.SizeUnit, static_cast<double>(lib ? lib->TotalSize : 0), TextFormatOf(texts_, options_));
    std::string summary =
        text + " " +
        Format(texts_.GetText("msgsInfo"),
               {std::to_string(lib ? lib->VolumeCount : 0), std::to_string(lib ? lib->FolderCount : 0),
                std::to_string(lib ? lib->FileCount : 0), size, FormatElapsed(elapsed)});
    ShowStatus(std::string(), summary, true);
    // This comes last, so the idle commands come back only after the summary is logged.
    SetRunning(false);
  } catch (const std::exception& e) {
    Log(e.what());
  }
}

const std::vector<std::string>& TProgressDisplay::IdleCommands() {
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

void TProgressDisplay::SetRunning(bool running) {
  try {
    // An operation that ends after the user's Stop says so; one that ends
    // twice over (an import and its closing steps) does not.
    if (!running && !running_ && stopRequested_) Log(texts_.GetText("msgsStopped"));
    // A stop request stays set until the next operation begins, and is not carried into it.
    if (running) stopRequested_ = false;
    running_ = running;
    host_.EnableCommands({"miVStopProcess", "tbStop"}, running);
    if (options_.DisableControls) host_.EnableViews(!running);
    // The idle commands go as one list; the two menus that list entries
    // stay disabled while they are empty.
    std::vector<std::string> names = IdleCommands();
    std::vector<std::string> empty;
    for (const char* menu : {"miReopen", "miLanguages"})
      (!running && host_.MenuEntryCount(menu) == 0 ? empty : names).push_back(menu);
    host_.EnableCommands(names, !running);
    // This second call wins, so the empty menus end disabled.
    if (!empty.empty()) host_.EnableCommands(empty, false);
    if (!running && options_.ActionEndBeep) host_.Beep();
    host_.ProcessEvents();
  } catch (const std::exception& e) {
    Log(e.what());
  }
}

void TProgressDisplay::Stop() {
  stopRequested_ = true;
  if (operation_) operation_->RequestStop();
  running_ = false;
  // running_ is cleared first, so SetRunning(false) sees an already-stopped state with a request
  // set and logs msgsStopped.
  SetRunning(false);
}

void TProgressDisplay::CancelCheck() const {
  // Throws ECanceled whenever the display is not running, both after Stop and before any Begin.
  if (!running_) throw ECanceled(texts_.GetText("infoCancel"));
}

}  // namespace tw
