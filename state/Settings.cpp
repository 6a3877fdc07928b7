// Options, word lists and the main window's layout between runs.
#include "state/Settings.h"

#include <variant>

#include "base/Error.h"
#include "base/Messages.h"
#include "core/LibClasses.h"
#include "state/Globals.h"

namespace tw {

// Loads and saves the program's options, word lists and main window layout in the settings store
// under one root key. OptionTable maps each option to a subkey, a value name and a pointer into
// the global data, and Read and Write switch on the pointer's type so one loop covers bools, ints,
// bytes and strings. LoadSettings resets the defaults, then reads the handler table and, only when
// the stored stamp equals kSettingsStamp, the main placement and the options. LoadLayout and
// SaveLayout handle the panels, column widths, Reopen list and sort column. SaveOnExit writes the
// options only when the user's option asks for it, but writes the layout every time.
std::string RegKey(const std::string& sub) { return std::string(kRegRoot) + sub; }
std::string MainPlacementKey() { return RegKey("Pos\\frmMain"); }

namespace {

using TField = std::variant<bool*, int32_t*, uint8_t*, std::string*>;

// One option row. Key is the subkey that RegKey appends to the root, Name is the value name, and
// Field points into TGlobalData, so a read lands directly in the option itself.
struct TSetting {
  const char* Key;  // below the root
  std::string Name;
  TField Field;
};

// Every option value, in the order SaveSettings writes them. The stamp and
// the last library are handled apart.
std::vector<TSetting> OptionTable(TGlobalData& g) {
  // The view marks are bound by reference, so the table's pointers refer to g.Layout.View itself
  // and not to a copy.
  TViewMarks& v = g.Layout.View;
  // The pointers are valid only while g lives. The "Last Library" row dereferences
  // g.Document.Library, so a library must be set whenever the table is built.
  std::vector<TSetting> t = {
      {"Defaults", "Sort", &g.Options.SortVolumes},
      {"Defaults", "Show Icons", &g.Options.ShowIcons},
      {"Defaults", "Multi Apps", &g.Options.MultiApps},
      {"Defaults", "Load Last", &g.Options.LoadLast},
      {"Defaults", "Save settings", &g.Options.SaveSettingsOnExit},
      {"Defaults", "Sizes", &g.Options.SizeUnit},
      {"Defaults", "Last Library", &g.Document.Library->FileName},
      {"Defaults", "Disable Controls", &g.Options.DisableControls},
      {"Defaults", "Action End Beep", &g.Options.ActionEndBeep},
      {"Defaults", "Favorites File", &g.Lists.FavoritesFile},
      {"Defaults", "Tags File", &g.Lists.TagsFile},
      {"Defaults", "Images File", &g.Lists.ImagesFile},
      {"Defaults", "Location File", &g.Lists.LocationsFile},
      {"Defaults", "Categories File", &g.Lists.CategoriesFile},
      {"Defaults", "New Line", &g.Options.NewLineSeparator},
      {"Defaults", "Check Serial", &g.Options.CheckSerial},
      {"Defaults", "Add2Globals Tags", &g.Options.AddTagsToGlobals},
      {"Defaults", "Add2Globals Locs", &g.Options.AddLocationsToGlobals},
      {"Defaults", "Add2Globals Cats", &g.Options.AddCategoriesToGlobals},
      {"Confirm", "Confirm Delete file", &g.Options.ConfirmDeleteFile},
      {"Confirm", "Confirm Delete folder", &g.Options.ConfirmDeleteFolder},
      {"Confirm", "Confirm Delete volume", &g.Options.ConfirmDeleteVolume},
      {"Confirm", "Confirm Delete collection", &g.Options.ConfirmDeleteCollection},
      {"Confirm", "Confirm Replace", &g.Options.ConfirmReplace},
      {"Confirm", "Confirm New", &g.Options.ConfirmNew},
      {"Confirm", "Confirm Save changes", &g.Options.ConfirmSaveChanges},
      {"Confirm", "Confirm Exit", &g.Options.ConfirmExit},
      {"Confirm", "Confirm Reload", &g.Options.ConfirmReload},
      {"Confirm", "Confirm Close", &g.Options.ConfirmClose},
      {"Find", "Locate Main", &g.Options.LocateMain},
      {"View", "Toolbar", &v.Toolbar},
      {"View", "StatusBar", &v.StatusBar},
      {"View", "Messages", &v.Messages},
      {"View", "InfoBar", &v.InfoBar},
      {"View", "View", &v.Tab},
      {"View", "Language", &g.Options.LanguageName},
      {"View", "Auto Resize Columns", &v.AutoResizeColumns},
      {"Print", "Zoom", &g.Options.PrintZoom},
      {"Print", "Font", &g.Options.PrintFontName},
      {"Print", "FontSize", &g.Options.PrintFontSize},
      {"Print", "FontColor", &g.Options.PrintFontColor},
      {"Print", "FontCharSet", &g.Options.PrintFontCharSet},
  };
  // The four print font style bytes are stored under names counted from 1: PrintFontStyle[0] is
  // stored as "FontStyle1" and PrintFontStyle[3] as "FontStyle4".
  for (int n = 0; n < 4; ++n) t.push_back({"Print", "FontStyle" + std::to_string(n + 1), &g.Options.PrintFontStyle[n]});
  return t;
}

// Reads a value into its field, the field's current value as the default.
void Read(TRegStore& r, const TSetting& s) {
  // The stored value replaces the field, and the field's current value is the fallback.
  // SetDefaults runs first, so a missing value leaves its default in place.
  std::string key = RegKey(s.Key);
  std::visit(
      [&](auto* field) {
        using T = std::remove_pointer_t<decltype(field)>;
        // Byte fields go through the int32 overload: the byte is widened to form the default, and
        // the result is cast back to uint8_t. A stored 300 would therefore come back as 44.
        if constexpr (std::is_same_v<T, uint8_t>)
          *field = static_cast<uint8_t>(r.ReadRegValue(key, s.Name, static_cast<int32_t>(*field)));
        else
          *field = r.ReadRegValue(key, s.Name, *field);
      },
      s.Field);
}

// Mirrors Read, with the same key path and value name, so each value written is found again by the
// next load.
void Write(TRegStore& r, const TSetting& s) {
  std::string key = RegKey(s.Key);
  std::visit(
      [&](auto* field) {
        using T = std::remove_pointer_t<decltype(field)>;
        // Bytes are stored as int32 values, which is the overload Read uses to read them back.
        if constexpr (std::is_same_v<T, uint8_t>)
          r.WriteRegValue(key, s.Name, static_cast<int32_t>(*field));
        else
          r.WriteRegValue(key, s.Name, *field);
      },
      s.Field);
}

// For example, PanelKey("LV") is the main placement key followed by "\LV".
std::string PanelKey(const char* panel) { return MainPlacementKey() + "\\" + panel; }

// Pairs each panel's subkey with the optional that holds its placement, so that LoadLayout and
// SaveLayout walk the same four panels.
std::vector<std::pair<const char*, std::optional<TPlacement>*>> Panels(TMainLayout& l) {
  return {{"TAB", &l.TabPanel}, {"LV", &l.ListPanel}, {"Msg", &l.MessagesPanel}, {"Info", &l.InfoPanel}};
}

}  // namespace

void TGlobalData::LoadSettings() {
  TRegStore& r = Registry();
  // Defaults are set before anything is read, so a discarded or partly readable tree still leaves
  // every option with a value.
  SetDefaults();
  bool handlersRead = true;
  // A handler table that raises while loading is reported in the messages and not rethrown.
  try {
    Handlers.LoadFromRegistry(r);
  } catch (const std::exception& e) {
    AddMessage(TextOf(e, messages_));
    handlersRead = false;
  }
  if (!handlersRead) {
    // A damaged handler table: the defaults replace it and the stored
    // options are not read.
    Handlers.LoadDefaultHandlers(r);
  } else {
    // An empty stamp means nothing was stored yet. firstRun_ then makes LoadLayout centre the
    // window.
    std::string stamp = r.ReadRegValue(kRegRoot, "Version", std::string());
    firstRun_ = stamp.empty();
    // Any other stamp, including an empty one, deletes the whole root and keeps the defaults. The
    // next SaveSettings writes the current stamp.
    if (stamp != kSettingsStamp) {
      r.DeleteRegKey(kRegRoot);
    } else {
      TPlacement main;
      // The main placement is replaced only when ReadPlacement reports that it found one.
      if (r.ReadPlacement(MainPlacementKey(), main)) Layout.Main = main;
      for (const auto& s : OptionTable(*this)) Read(r, s);
    }
  }
  // The word lists are loaded on every path, even after a damaged handler table or a discarded
  // tree.
  LoadWordLists();
}

void TGlobalData::SaveSettings() {
  TRegStore& r = Registry();
  TRegStore::TBatch batch(r);
  // This stamp is what LoadSettings compares with kSettingsStamp at the next start.
  r.WriteRegValue(kRegRoot, "Version", std::string(kSettingsStamp));
  for (const auto& s : OptionTable(*this)) Write(r, s);
  SaveWordLists();
  // Nothing is written for the main placement while none is known.
  if (Layout.Main) r.WritePlacement(MainPlacementKey(), *Layout.Main);
  Handlers.SaveToRegistry(r);
}

void TGlobalData::LoadLayout() {
  try {
    TRegStore& r = Registry();
    // This depends on firstRun_ from LoadSettings, so LoadSettings has to run before LoadLayout.
    Layout.Centered = firstRun_;
    Layout.TreeWidth = r.ReadRegValue(MainPlacementKey(), "TV", Layout.TreeWidth);
    Layout.CollectionWidth = r.ReadRegValue(MainPlacementKey(), "Collection", Layout.CollectionWidth);
    Layout.LastTab = -1;
    for (auto& [name, panel] : Panels(Layout)) {
      TPlacement p;
      // A panel with no stored placement keeps whatever its optional held before.
      if (r.ReadPlacement(PanelKey(name), p)) *panel = p;
    }
    // Each column's width is read from its own subkey, LV\0, LV\1 and so on, with the current
    // width as the fallback. The number of columns comes from ColumnWidths, which holds six by
    // default.
    for (size_t i = 0; i < Layout.ColumnWidths.size(); ++i)
      Layout.ColumnWidths[i] = r.ReadRegValue(PanelKey("LV") + "\\" + std::to_string(i), "Width", Layout.ColumnWidths[i]);
    Layout.Recent.clear();
    // Entries Recent\0 up to RecentLimit−1 are read, and empty names are skipped so the gaps close
    // up. For example, entries at 0 and 2 become Recent[0] and Recent[1].
    for (int i = 0; i < Options.RecentLimit; ++i) {
      std::string file = r.ReadRegValue(RegKey("Recent\\" + std::to_string(i)), "Filename", std::string());
      if (!file.empty()) Layout.Recent.push_back(file);
    }
    Options.SortColumn =
        static_cast<uint8_t>(r.ReadRegValue(RegKey("frmMain"), "LVSortIndex", static_cast<int32_t>(Options.SortColumn)));
    Options.SortDirections[0] = 2;
  } catch (const std::exception& e) {
    // The window opens with the layout read so far and its defaults.
    AddMessage(TextOf(e, messages_));
  }
}

void TGlobalData::SaveLayout() {
  try {
    TRegStore& r = Registry();
    TRegStore::TBatch batch(r);
    r.WriteRegValue(MainPlacementKey(), "TV", Layout.TreeWidth);
    r.WriteRegValue(MainPlacementKey(), "Collection", Layout.CollectionWidth);
    // Only panels whose placement is known are written, so an unknown panel keeps the placement
    // stored earlier.
    for (auto& [name, panel] : Panels(Layout))
      if (*panel) r.WritePlacement(PanelKey(name), **panel);
    // Widths are written only while auto resizing is off, and only the positive ones. A width of
    // zero leaves the previously stored value in place.
    if (!Layout.View.AutoResizeColumns)
      for (size_t i = 0; i < Layout.ColumnWidths.size(); ++i)
        if (Layout.ColumnWidths[i] > 0)
          r.WriteRegValue(PanelKey("LV") + "\\" + std::to_string(i), "Width", Layout.ColumnWidths[i]);
    for (size_t i = 0; i < Layout.Recent.size(); ++i)
      r.WriteRegValue(RegKey("Recent\\" + std::to_string(i)), "Filename", Layout.Recent[i]);
    r.WriteRegValue(RegKey("frmMain"), "LVSortIndex", static_cast<int32_t>(Options.SortColumn));
  } catch (const std::exception& e) {
    // Shut-down goes on: the layout is a convenience, the options and
    // lists were written apart.
    AddMessage(TextOf(e, messages_));
  }
}

void TGlobalData::SaveOnExit() {
  // The options and word lists are written only when the user keeps that option on, while the
  // layout is written regardless.
  if (Options.SaveSettingsOnExit) SaveSettings();
  SaveLayout();
}

void TGlobalData::LoadWordLists() {
  // Every line that Load logs, such as a list that could not be read, goes into the message list.
  Lists.Load(messages_, [this](const std::string& line) { AddMessage(line); });
}

void TGlobalData::SaveWordLists() {
  Lists.Save(messages_, [this](const std::string& line) { AddMessage(line); });
}

void TGlobalData::AddFavorite() {
  // An empty file name returns without asking or changing anything.
  const std::string& file = Document.Library->FileName;
  if (file.empty()) return;
  // While the favorites file is marked unread, adding is refused. This keeps the write below from
  // replacing that file with the list held in memory.
  if (!Lists.Loaded(Lists.FavoritesList, Lists.FavoritesFile))
    throw EError("errListNotLoaded", {Lists.FavoritesFile, Lists.WhyUnread(Lists.FavoritesList)});
  // A library that is already a favorite is found by its path, the Hint, and the error names that
  // entry's caption.
  for (const auto& entry : Lists.FavoritesMenu())
    if (entry.Hint == file) throw EError(Format(GetText("errAssigned"), {entry.Caption}));
  if (host_.Ask(Format(GetText("confAddFav"), {file}), TMsgButtons::OKCancel, TMsgKind::Confirmation) !=
      TMsgAnswer::OK)
    return;
  // The path serves as both the name and the value, for example "/x/y.lib=/x/y.lib".
  Lists.FavoritesList.Add(file + "=" + file);
  // The favorites file is rewritten immediately rather than at the next save.
  WriteListFile(Lists.FavoritesFile, Lists.FavoritesList.Items());
}

}  // namespace tw
