// The user's options: plain values read and written by the settings, the
// options dialog and the commands that follow them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/Messages.h"
#include "base/TextUtils.h"

namespace tw {

// Owns nothing but its values. Used on the thread that owns the program
// state; an operation on a worker gets the values it needs copied into its
// request or settings when it starts.
struct TOptions {
  std::string LanguageName;
  bool SortVolumes = true;
  bool ShowIcons = true;
  bool DisableControls = true;
  bool ActionEndBeep = true;
  bool CheckSerial = true;
  bool FoldersOnly = false;
  bool MultiApps = true;
  bool LoadLast = true;
  bool SaveSettingsOnExit = true;
  uint8_t SizeUnit = 0;
  uint8_t SortColumn = 0;
  bool LocateMain = true;
  bool ConfirmDeleteFile = true;
  bool ConfirmDeleteFolder = true;
  bool ConfirmDeleteVolume = true;
  bool ConfirmDeleteCollection = true;
  bool ConfirmReplace = true;
  bool ConfirmNew = true;
  bool ConfirmSaveChanges = true;
  bool ConfirmExit = true;
  bool ConfirmReload = true;
  bool ConfirmClose = true;
  std::string NewLineSeparator = ";";
  bool AddTagsToGlobals = true;
  bool AddLocationsToGlobals = true;
  bool AddCategoriesToGlobals = true;
  int32_t RecentLimit = 5;
  std::array<uint8_t, 6> SortDirections{};
  int32_t PrintZoom = 0;
  std::string PrintFontName;
  int32_t PrintFontSize = 0;
  int32_t PrintFontColor = 0;
  int32_t PrintFontCharSet = 0;
  std::array<bool, 4> PrintFontStyle{};
};

// Unit names and line separator for the texts of sizes and comments.
inline TTextFormat TextFormatOf(const TMessageTable& texts, const TOptions& options) {
  return {texts.GetText("infoStrKB"), texts.GetText("infoStrMB"), options.NewLineSeparator};
}

}  // namespace tw
