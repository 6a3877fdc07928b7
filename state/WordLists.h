// The user's word lists (favorites, tag captions, locations, categories) in
// their text files, and the favorites and recent-files menus as plain lists.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/Messages.h"
#include "base/StringList.h"

namespace tw {

// The largest list file read: a bigger one is no word list of the user's.
constexpr int64_t kMaxListFileSize = 16 * 1024 * 1024;

// Lines of a list file: one entry a line, blank lines skipped. Raises EError
// when the file cannot be read, is no regular file or is larger than
// kMaxListFileSize.
std::vector<std::string> ReadListFile(const std::string& file);
// Writes the entries, each followed by CR LF, replacing the file at once
// (its folder is created when missing). Raises EError on failure.
void WriteListFile(const std::string& file, const std::vector<std::string>& lines);
// Replaces a file by the text at once: a temporary file beside it, flushed
// and renamed over it. Raises EError on failure.
void WriteTextFile(const std::string& file, const std::string& text);

// Replaces the list by the lines given; lines the list refuses as duplicates
// are left out.
void ReplaceList(TSortedStrings& list, const std::vector<std::string>& lines);

// One entry of the Favorites menu: the favorite's name and its library path.
struct TFavoriteEntry {
  std::string Caption;
  std::string Hint;
};
// The entries after the menu's fixed part, in list order; the path is the
// value of the first line with the entry's name.
std::vector<TFavoriteEntry> FavoriteEntries(const TSortedStrings& favorites);

// The user's four word lists and the files they live in. A list whose file
// exists but cannot be read (unreadable, too large, no regular file) starts
// empty, is logged, and is never written over that file: the user's list is
// not replaced by an empty one. Owns the lists and what it knows of their
// files; used on the thread that owns the program state.
class TWordLists {
 public:
  TSortedStrings FavoritesList{TDuplicates::Error};
  TSortedStrings TagsList{TDuplicates::Error};
  TSortedStrings LocationsList{TDuplicates::Ignore};
  TSortedStrings CategoriesList{TDuplicates::Ignore};
  std::string FavoritesFile;
  std::string TagsFile;
  std::string ImagesFile;
  std::string LocationsFile;
  std::string CategoriesFile;
  std::string BuiltInLanguageFile;

  // The file of a kind (0 favorites, 1 tags, 2 locations, 3 categories,
  // 5 the built-in language) in `programDir`; empty for other kinds.
  static std::string DefaultFile(const std::string& programDir, int kind);
  // Gives every list without a file its default file in `programDir`.
  void FillDefaultFiles(const std::string& programDir);

  using TLog = std::function<void(const std::string&)>;
  // Reads every list from its file; a missing file leaves its list empty.
  void Load(const TMessageTable& texts, const TLog& log);
  // Writes every list that was read (or that the user wrote deliberately).
  void Save(const TMessageTable& texts, const TLog& log);
  // False when `list` could not be read from `file`.
  bool Loaded(const TSortedStrings& list, const std::string& file) const;
  // Why `list` could not be read; empty when it was.
  std::string WhyUnread(const TSortedStrings& list) const;
  // The list has been read from its file after all (or written there
  // deliberately by the user).
  void MarkLoaded(const TSortedStrings& list) { unread_.erase(&list); }
  // The Favorites menu's entries after its fixed part.
  std::vector<TFavoriteEntry> FavoritesMenu() const { return FavoriteEntries(FavoritesList); }

 private:
  struct TListFile {
    TSortedStrings* List;
    std::string* File;
  };
  std::vector<TListFile> Files();
  // The lists whose files could not be read: the file and why.
  std::map<const TSortedStrings*, std::pair<std::string, std::string>> unread_;
};

// The Reopen menu: file paths, most recent first.
void AddRecentFile(std::vector<std::string>& recent, const std::string& fileName, int limit);
// "&" + position from 1 + " " + path.
std::string RecentCaption(int index, const std::string& path);

}  // namespace tw
