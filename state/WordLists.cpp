/*
 * Reads and writes the user's word list files and keeps the Favorites and Reopen menus as plain
 * lists. List files are CR LF lines, written by replacing the whole file after creating any
 * missing folders; reading refuses oversize files and drops blank lines. TWordLists walks its four
 * list and file pairs through Files(). Load records in unread_ each list whose existing file
 * failed to read, Save and Loaded consult that record so such a file is never written over, and
 * MarkLoaded clears it.
 */
#include "state/WordLists.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/FileInput.h"
#include "base/TextUtils.h"

namespace tw {
namespace {

void MakeFolders(const std::string& file) {
  // Creates each folder prefix up to a slash. The search starts at index 1, so a leading "/"
  // produces no empty path. mkdir's result is ignored, so folders that already exist pass. For
  // "/a/b/c.txt" this makes "/a" and then "/a/b".
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
    ::mkdir(file.substr(0, slash).c_str(), 0777);
}

}  // namespace

std::vector<std::string> ReadListFile(const std::string& file) {
  const TFileInput in(file);
  // The size is checked only when the file opened. A failed open reaches ReadWholeFile and is
  // raised with the input's error text.
  if (in.Ok() && in.Size() > kMaxListFileSize)
    throw EError("errListTooLarge", {file, std::to_string(in.Size()), std::to_string(kMaxListFileSize)});
  std::string text;
  if (!ReadWholeFile(in, text)) throw EError(file + ": " + in.ErrorText());
  std::vector<std::string> lines = SplitLines(text);
  lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
  return lines;
}

void WriteListFile(const std::string& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text.append(line).append("\r\n");
  WriteTextFile(file, text);
}

void WriteTextFile(const std::string& file, const std::string& text) {
  MakeFolders(file);
  ReplaceFileContents(file, text);
}

void ReplaceList(TSortedStrings& list, const std::vector<std::string>& lines) {
  list.Clear();
  for (const auto& line : lines) {
    // Contains is checked before Add, so a list in Error mode never sees a duplicate, and the
    // first occurrence wins.
    if (list.Contains(line)) continue;
    list.Add(line);
  }
}

std::vector<TFavoriteEntry> FavoriteEntries(const TSortedStrings& favorites) {
  std::vector<TFavoriteEntry> entries;
  for (const auto& line : favorites) {
    // The name is the text before the first '='. A line without '=' is entirely name.
    std::string name = line.substr(0, line.find('='));
    // The path of the first line with this name.
    std::string hint;
    // Duplicate names all get the first line's path. For example, "x=/p" followed by "x=/q" gives
    // "/p" for both entries.
    for (const auto& other : favorites) {
      auto eq = other.find('=');
      if (other.substr(0, eq) == name) {
        hint = eq == std::string::npos ? std::string() : other.substr(eq + 1);
        break;
      }
    }
    entries.push_back({name, hint});
  }
  return entries;
}

void AddRecentFile(std::vector<std::string>& recent, const std::string& fileName, int limit) {
  // If the file appears twice, the later copy is the one removed.
  auto found = std::find(recent.rbegin(), recent.rend(), fileName);  // the last one counts
  if (found == recent.rend()) {
    // A new file at the limit drops the oldest entry. With a limit of 4 and four entries, the list
    // still holds four after the insert.
    if (!recent.empty() && static_cast<int>(recent.size()) >= limit) recent.pop_back();
  } else {
    // next(found).base() converts the reverse iterator into a forward one that points at the found
    // element itself.
    recent.erase(std::next(found).base());
  }
  recent.insert(recent.begin(), fileName);
}

std::string RecentCaption(int index, const std::string& path) { return "&" + std::to_string(index + 1) + " " + path; }

// ------------------------------------------------------------ the lists

std::string TWordLists::DefaultFile(const std::string& programDir, int kind) {
  switch (kind) {
    case 0: return programDir + "Favorites.txt";
    case 1: return programDir + "Tags.txt";
    case 2: return programDir + "Locations.txt";
    case 3: return programDir + "Categories.txt";
    // Only the language file has no programDir prefix.
    case 5: return "OriginalLanguage.bab";
    default: return {};
  }
}

void TWordLists::FillDefaultFiles(const std::string& programDir) {
  if (FavoritesFile.empty()) FavoritesFile = DefaultFile(programDir, 0);
  if (TagsFile.empty()) TagsFile = DefaultFile(programDir, 1);
  if (LocationsFile.empty()) LocationsFile = DefaultFile(programDir, 2);
  if (CategoriesFile.empty()) CategoriesFile = DefaultFile(programDir, 3);
  // Kind 4 has no case, so an empty ImagesFile stays empty here.
  if (ImagesFile.empty()) ImagesFile = DefaultFile(programDir, 4);
  // Unlike the lists, the built-in language file is set on every call.
  BuiltInLanguageFile = DefaultFile(programDir, 5);
}

std::vector<TWordLists::TListFile> TWordLists::Files() {
  return {{&FavoritesList, &FavoritesFile},
          {&TagsList, &TagsFile},
          {&LocationsList, &LocationsFile},
          {&CategoriesList, &CategoriesFile}};
}

void TWordLists::Load(const TMessageTable& texts, const TLog& log) {
  for (auto& [list, file] : Files()) {
    // A list without a file keeps its contents and any record of an earlier failure.
    if (file->empty()) continue;
    list->Clear();
    // An earlier failure record is dropped before the read is tried again.
    unread_.erase(list);
    // A missing file holds nothing yet: its list starts empty and is
    // written at the next save.
    struct stat st {};
    // Only ENOENT skips the read. Any other stat failure goes on to ReadListFile, which raises,
    // and the file is then recorded as unread.
    if (::stat(file->c_str(), &st) != 0 && errno == ENOENT) continue;
    try {
      ReplaceList(*list, ReadListFile(*file));
    } catch (const std::exception& e) {
      // The file holds the user's list, which the empty one in memory
      // would replace: it is kept as it is.
      list->Clear();
      // The record is keyed by the list's address and stores the file name. Once the list is given
      // another file, Loaded treats it as loaded again.
      unread_[list] = {*file, TextOf(e, texts)};
      log(Format(texts.GetText("errListNotLoaded"), {*file, unread_[list].second}));
    }
  }
}

void TWordLists::Save(const TMessageTable& texts, const TLog& log) {
  for (auto& [list, file] : Files()) {
    if (file->empty()) continue;
    // An unread list is logged and skipped without raising, so the remaining lists are still
    // saved.
    if (!Loaded(*list, *file)) {
      log(Format(texts.GetText("errListNotLoaded"), {*file, WhyUnread(*list)}));
      continue;
    }
    WriteListFile(*file, list->Items());
  }
}

bool TWordLists::Loaded(const TSortedStrings& list, const std::string& file) const {
  const auto it = unread_.find(&list);
  // A list counts as loaded when it has no record, or when its record names a different file.
  return it == unread_.end() || it->second.first != file;
}

std::string TWordLists::WhyUnread(const TSortedStrings& list) const {
  const auto it = unread_.find(&list);
  return it == unread_.end() ? std::string() : it->second.second;
}

}  // namespace tw
