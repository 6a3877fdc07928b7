/*
 * Keeps the table of file-type handlers, each a shared THandler with its title, extensions and
 * Active flag, and sends audio files to the tag readers whose handlers are active and claim them.
 * The table is loaded from numbered subkeys under the Ext registry key, falls back to built-in
 * defaults when that key is missing, and is saved back by index. ProcessFile works out the
 * upper-case extension, returns at once when no active handler lists it, and otherwise runs each
 * matching reader in the fixed order of readers_. LoadView hands out rows that share the handler
 * objects, so Check and EditExt change them in place and also copy the change to the handler of
 * the same title in this list.
 */
#include "tags/HandlerClasses.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "base/CaseFold.h"
#include "base/Error.h"
#include "base/FileUtils.h"
#include "base/RegUtils.h"
#include "base/TextUtils.h"
#include "tags/AACfile.h"
#include "tags/APEtag.h"
#include "tags/CDAtrack.h"
#include "tags/FLAC.h"
#include "tags/MPEGaudio.h"
#include "tags/OggVorbis.h"
#include "tags/OptimFROG.h"
#include "tags/TagClasses.h"
#include "tags/TagCopies.h"
#include "tags/TwinVQ.h"
#include "tags/WAV.h"
#include "tags/WAVPack.h"
#include "tags/WMA.h"

namespace tw {

namespace {

std::string ExtKey() { return std::string(kRegRoot) + "Ext\\"; }
// Handler i lives at Ext\i; loading reads i = 0, 1, 2 and so on and stops at the first missing
// index, so a gap hides every later handler.
std::string HandlerKey(int i) { return ExtKey() + std::to_string(i); }

// Throws EError instead of using a default, so a stored handler lacking one of its flags makes the
// whole load fail.
bool ReadRequiredBool(TRegStore& store, const std::string& key, const char* name) {
  std::optional<bool> value = store.TryReadBool(key, name);
  if (!value) throw EError(Format("Handler key %s has no boolean value \"%s\"", {key, name}));
  return *value;
}

std::shared_ptr<THandler> ReadHandler(TRegStore& store, const std::string& key) {
  auto h = std::make_shared<THandler>();
  h->Title = store.ReadRegValue(key, "Title", "");
  h->Description = store.ReadRegValue(key, "Description", "");
  h->String = store.ReadRegValue(key, "String", "");
  h->Active = ReadRequiredBool(store, key, "Active");
  h->Internal = ReadRequiredBool(store, key, "Internal");
  h->ExternalDLL = store.ReadRegValue(key, "ExternalDLL", "");
  h->Help = store.ReadRegValue(key, "Help", "");
  h->Editable = ReadRequiredBool(store, key, "Editable");
  // Extensions are stored one per line, in the form WriteHandler produces.
  for (const auto& ext : SplitLines(store.ReadRegValue(key, "Extensions", "")))
    if (!ext.empty()) h->Extensions.Add(ext);  // a blank line is no extension
  return h;
}

void WriteHandler(TRegStore& store, const std::string& key, const THandler& h) {
  std::string extensions;
  // Each extension is followed by CRLF, so {".MPG", ".MPA"} is stored as ".MPG\r\n.MPA\r\n", and
  // the trailing break yields a blank line that ReadHandler skips.
  for (const auto& ext : h.Extensions) extensions += ext + "\r\n";
  store.WriteRegValue(key, "Title", h.Title);
  store.WriteRegValue(key, "Description", h.Description);
  store.WriteRegValue(key, "String", h.String);
  store.WriteRegValue(key, "Active", h.Active);
  store.WriteRegValue(key, "Internal", h.Internal);
  store.WriteRegValue(key, "ExternalDLL", h.ExternalDLL);
  store.WriteRegValue(key, "Help", h.Help);
  store.WriteRegValue(key, "Editable", h.Editable);
  store.WriteRegValue(key, "Extensions", extensions);
}

// Sorted with duplicates ignored, so {".MP3", ".MP3"} keeps one entry; nothing here changes the
// case of an extension.
TSortedStrings SortedExtensions(const std::vector<std::string>& extensions) {
  TSortedStrings list(TDuplicates::Ignore);
  for (const auto& ext : extensions) list.Add(ext);
  return list;
}

bool IsRegularFile(const std::string& fileName) {
  // Never opens the file, so a FIFO cannot block us; a symbolic link is
  // catalogued as itself and never followed to what it points at.
  std::error_code ec;
  // The error code is not inspected: a missing or unreadable path yields a status that is not a
  // regular file, so the result is false.
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(fileName, ec));
}

}  // namespace

std::vector<TTagReaderEntry> DefaultTagReaders(const std::string& dataFolder) {
  // Later handlers overwrite the tags of earlier ones, so the order matters.
  const std::string database = dataFolder.empty() ? std::string() : dataFolder + "cdplayer.ini";
  // The database path is captured by value; the folder must already end with a separator, so
  // "/data/" gives "/data/cdplayer.ini", while an empty folder gives an empty path.
  auto cda = [database](const std::string& file, TTagInfo& tags) { RunCDAHandler(file, tags, database); };
  // CDA stays last because SetDataFolder takes back() of a freshly built list to replace it.
  return {
      {"MP3", RunMP3Handler}, {"MPG", RunMPGHandler},   {"WMA", RunWMAHandler}, {"WPA", RunWPAHandler},
      {"WAV", RunWAVHandler}, {"OGG", RunOGGHandler},   {"APE", RunAPEHandler}, {"VQF", RunVQFHandler},
      {"AAC", RunAACHandler}, {"FLAC", RunFLACHandler}, {"OFR", RunOFRHandler}, {"CDA", cda},
  };
}

// Returns the upper-case extension with its dot, taken from the last dot of the name after
// StripToLastSlash: "song.Mp3" gives ".MP3", and a name without a dot gives "".
std::string HandlerExtension(std::string_view fileName) {
  std::string name = StripToLastSlash(fileName);
  auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : UpperAscii(std::string_view(name).substr(dot));
}

THandlerList::THandlerList() : readers_(DefaultTagReaders()) {}

// A binary search over items_, so it relies on the list staying in title order; it returns the
// index, or -1 when no title matches.
int THandlerList::IndexOf(std::string_view title) const {
  // Titles equal without regard to case are refused, so the first folded
  // match is the only one.
  auto pos = std::lower_bound(items_.begin(), items_.end(), title, [](const auto& h, std::string_view t) {
    return CompareText(h->Title, t) < 0;
  });
  if (pos != items_.end() && CompareText((*pos)->Title, title) == 0) return static_cast<int>(pos - items_.begin());
  return -1;
}

std::shared_ptr<THandler> THandlerList::Find(std::string_view title) const {
  int i = IndexOf(title);
  return i < 0 ? nullptr : items_[i];
}

// Refuses a title that IndexOf already finds, then inserts at the sorted position so that later
// binary searches keep working.
void THandlerList::Add(std::shared_ptr<THandler> handler) {
  if (IndexOf(handler->Title) >= 0) throw EError(Format("Duplicate handler \"%s\"", {handler->Title}));
  auto pos = std::lower_bound(items_.begin(), items_.end(), handler->Title, [](const auto& h, const std::string& t) {
    return CompareNames(h->Title, t) < 0;
  });
  items_.insert(pos, std::move(handler));
}

// Builds an active internal handler; the returned reference stays valid while the handler is in
// the list, because items_ holds it through a shared_ptr.
THandler& THandlerList::AddDefExt(const std::string& name, const std::string& description,
                                  const std::string& stringValue, const std::string& help,
                                  const std::vector<std::string>& extensions, bool editable) {
  auto h = std::make_shared<THandler>();
  h->Title = name;
  h->Description = description;
  h->String = stringValue;
  h->Help = help;
  h->Extensions = SortedExtensions(extensions);
  h->Active = true;
  h->Internal = true;
  h->Editable = editable;
  THandler& added = *h;
  Add(std::move(h));
  return added;
}

// Deletes the stored Ext key and rebuilds the 15 built-in handlers in memory only; nothing is
// written until SaveToRegistry. RAR, ZIP and MPP have no entry in DefaultTagReaders, so their
// files are claimed but never read for tags.
void THandlerList::LoadDefaultHandlers(TRegStore& store) {
  if (store.RegKeyExists(ExtKey())) store.DeleteRegKey(ExtKey());
  Clear();
  // RAR and ZIP are the only defaults created with Editable false.
  AddDefExt("RAR", "RAR Archive", "", "", {".RAR"}, false);
  AddDefExt("ZIP", "ZIP Archive", "", "", {".ZIP"}, false);
  AddDefExt("MP3", "MP3 File", "", "", {".MP3"}, true);
  AddDefExt("WAV", "WAV File", "", "", {".WAV"}, true);
  AddDefExt("WPA", "WAV Pack File", "", "", {".WV"}, true);
  AddDefExt("WMA", "WMA File", "", "", {".WMA"}, true);
  AddDefExt("MPG", "MPG File", "", "", {".MPG", ".MPEG", ".MPA", ".MP1", ".MP2"}, true);
  AddDefExt("OGG", "OGG File", "", "", {".OGG"}, true);
  AddDefExt("CDA", "CD Audio Track", "", "", {".CDA"}, true);
  AddDefExt("MPP", "MPG Plus File", "", "", {".MP+", ".MPC"}, true);
  AddDefExt("APE", "APE File", "", "", {".APE", ".MAC"}, true);
  AddDefExt("VQF", "TwinVQ File", "", "", {".VQF"}, true);
  AddDefExt("AAC", "AAC File", "", "", {".AAC"}, true);
  AddDefExt("FLAC", "FLAC File", "", "", {".FLAC"}, true);
  AddDefExt("OFR", "OptimFROG File", "", "", {".OFS", ".OFR"}, true);
}

void THandlerList::LoadFromRegistry(TRegStore& store) {
  if (!store.RegKeyExists(ExtKey())) {
    LoadDefaultHandlers(store);
    return;
  }
  // Built aside so that a damaged table leaves the current one in place.
  THandlerList loaded;
  // A throw from ReadHandler, or a duplicate title refused by Add, escapes before items_ is
  // touched; a load never replaces readers_.
  for (int i = 0; store.RegKeyExists(HandlerKey(i)); ++i) loaded.Add(ReadHandler(store, HandlerKey(i)));
  items_ = std::move(loaded.items_);
}

void THandlerList::SaveToRegistry(TRegStore& store) const {
  // The batch object stays alive across every write below; handler i goes to Ext\i in list order.
  TRegStore::TBatch batch(store);
  for (int i = 0; i < Count(); ++i) WriteHandler(store, HandlerKey(i), *items_[i]);
}

// Like ClaimsExtension, but it takes a file name and derives the extension first; an unknown title
// or an inactive handler gives false.
bool THandlerList::isFileInHander(std::string_view name, std::string_view fileName) const {
  auto h = Find(name);
  return h && h->Active && h->Extensions.Contains(HandlerExtension(fileName));
}

bool THandlerList::ClaimsExtension(std::string_view name, std::string_view extension) const {
  auto h = Find(name);
  return h && h->Active && h->Extensions.Contains(extension);
}

bool THandlerList::isExtHandlerActive(std::string_view name) const {
  auto h = Find(name);
  return h && h->Active;
}

// The first handler in list order that lists ext decides, even when it is inactive and a later
// handler with the same extension is active; no match gives false.
bool THandlerList::isFileExtActive(std::string_view ext) const {
  for (const auto& h : items_)
    if (h->Extensions.Contains(ext)) return h->Active;
  return false;
}

// Handlers are deep-copied, so edits to the clone do not reach this list, while readers_ is copied
// over the defaults the constructor set, keeping any folder given to SetDataFolder.
THandlerList THandlerList::Clone() const {
  THandlerList copy;
  copy.readers_ = readers_;
  for (const auto& h : items_) copy.items_.push_back(std::make_shared<THandler>(*h));
  return copy;
}

// Only the CDA reader depends on the folder; the replacement is the last entry of a freshly built
// list, which is the CDA one.
void THandlerList::SetDataFolder(const std::string& folder) {
  for (auto& reader : readers_)
    if (reader.Title == "CDA") reader = DefaultTagReaders(folder).back();
}

void THandlerList::ProcessFile(const std::string& fileName, TTagInfo& tags, TSortedStrings* tagNames) const {
  // The file is looked at only when a handler claims it: most files of a
  // medium have no reader, and a scan calls this for every one.
  std::optional<bool> regular;
  const std::string extension = HandlerExtension(fileName);
  // One look at each handler's list settles that no reader wants the file,
  // which is cheaper than finding each reader's handler by its title.
  if (std::none_of(items_.begin(), items_.end(),
                   [&](const auto& h) { return h->Active && h->Extensions.Contains(extension); }))
    return;
  // A reader runs only when its own title has an active handler claiming this extension, so a .MPC
  // file passes the check above under MPP yet meets no reader.
  for (const auto& reader : readers_) {
    if (!reader.Read || !ClaimsExtension(reader.Title, extension)) continue;
    // The regularity check runs once, at the first reader that wants the file; a directory, FIFO,
    // symbolic link or missing path ends the whole call without reading.
    if (!regular) regular = IsRegularFile(fileName);
    if (!*regular) return;
    // The names go where the caller collects them for this run only.
    struct TNames {
      TTagInfo& Tags;
      TSortedStrings* Kept;
      ~TNames() { Tags.GlobalTags = Kept; }
    } names{tags, std::exchange(tags.GlobalTags, tagNames)};
    reader.Read(fileName, tags);
  }
}

void THandlerList::LoadView(std::vector<THandlerRow>& view) const {
  view.clear();
  // Each row keeps the handler pointer, so Check and EditExt change the very object shown;
  // extensions are joined with spaces, as in ".MP+ .MPC".
  for (const auto& h : items_)
    view.push_back({h->Title, h->Active, h->Description, JoinList(h->Extensions.Items(), " "), h->String, h});
}

// Sets Active on the row's handler and then on the handler of the same title here; both are the
// same object when the view came from this list.
void THandlerList::Check(THandlerRow& row) {
  if (!row.Handler) return;
  row.Handler->Active = row.Checked;
  // The row may come from a table that has since been replaced.
  if (auto current = Find(row.Caption)) current->Active = row.Checked;
}

// A row without a handler keeps the tip that was passed in.
std::string THandlerList::GetInfoTip(const THandlerRow& row, std::string current) const {
  return row.Handler ? row.Handler->Help : current;
}

// The editor works on a copy and nothing changes when it returns false. An accepted list is
// re-sorted with duplicates dropped, then stored in the row's handler, in the row text and in the
// handler of the same title here.
bool THandlerList::EditExt(THandlerRow& row, const TExtEditor& editor) {
  if (!row.Handler) return false;
  std::vector<std::string> edited = row.Handler->Extensions.Items();
  if (!editor(row.Handler->Description, edited)) return false;
  TSortedStrings extensions = SortedExtensions(edited);
  row.Handler->Extensions = extensions;
  row.ExtensionsText = JoinList(extensions.Items(), " ");
  if (auto current = Find(row.Caption)) current->Extensions = extensions;
  return true;
}

}  // namespace tw
