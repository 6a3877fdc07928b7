// The text import: delimited lines, one per file entry, recorded into the
// open library as volumes, folders and files with the scanner's recording
// operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"

namespace tw {

class TGlobalData;
class TLibObj;
class TLibRecorder;
class TOperation;
class TLibFolder;
template <typename T>
class TTreeNode;

// One field of the column list: its name and whether the file holds it.
struct TImportField {
  std::string Name;
  bool Checked = false;
};

// The import dialog's choices, in the order of its controls.
struct TImportOptions {
  // edfile
  std::string FileName;
  // lb: the k-th checked field is the k-th column. Volume, Path and Name
  // count as checked whatever the list says.
  std::vector<TImportField> Fields = DefaultImportFields();
  // cbSep: "Comma", "Tab", "New Line" or typed text.
  std::string Separator = "Comma";
  // cbTxtQ: used trimmed; empty means fields are never quoted.
  std::string TextQualifier = "\"";
  // cbK: kept for the dialog only; sizes are always bytes.
  int SizeUnit = 0;

  static std::vector<TImportField> DefaultImportFields();
};

// One parsed line.
struct TImportObj {
  std::string FolderKey;
  std::string FullKey;
  std::string Name;
  std::string Volume;
  std::string Path;
  std::string Location;
  std::string Serial;
  TDateTime Date = 0;
  int64_t Size = 0;
  std::string Category;
  std::string Comments;
};

// What a run did, for callers that report it (the command-line tool).
struct TImportResult {
  bool Failed = false;
  // The error that ended the run early.
  std::string Error;
  int Lines = 0;
  int Recorded = 0;
  int Errors = 0;
  // The folder lookups the recording made: a few per line however deep
  // its path, the work a deep tree costs.
  int64_t FolderLookups = 0;
  // Categories and locations the lines brought that the library lacked.
  std::vector<std::string> NewCategories;
  std::vector<std::string> NewLocations;
  // The volume the run recorded into last; none when no line started one.
  TTreeNode<TLibFolder>* Volume = nullptr;
};

// The separator character of a separator choice: "," for "Comma", a tab for
// "Tab", CR for "New Line" (so a line is one field), else the typed text's
// first character ('\0' when empty).
char ImportDelimiter(std::string_view separator);

// Size text as bytes, blanks ignored: digits with at most a leading plus;
// nothing for any other text (a sign, a fraction, an exponent, a unit) and
// for a number beyond 64 bits.
std::optional<int64_t> ReadImportSize(std::string_view text);
// The same, 0 for a text that is no size.
int64_t ParseImportSize(std::string_view text);
// Short date with or without the long time of the locale; 0 when the text
// is no such date.
TDateTime ParseImportDate(std::string_view text);

// One import run. Used on the operation's thread only; the library is
// changed by nobody else meanwhile.
class TTextImport {
 public:
  explicit TTextImport(TImportOptions options);

  // The 1-based column of a field among the checked ones; 0 when unchecked.
  int ColumnOf(std::string_view field) const;
  // One line's fields; a field may be quoted, with the qualifier doubled
  // inside it.
  TImportObj ParseLine(std::string_view line) const;
  // Reads the file and records its lines into `lib`. Never throws: a
  // failed or stopped run is logged with its reason and reported in the
  // result, with the lines recorded until then kept. Holds the file's texts
  // once, compactly, while it sorts them; running out of memory is said
  // with the line it happened at.
  TImportResult Import(TLibObj& lib, TOperation& op);

  const std::vector<std::string>& CheckedFields() const { return checked_; }

 private:
  struct TStaging;
  // One line being recorded: views into the staging.
  struct TImportLine {
    std::string_view Volume, Path, Name, Serial, Category, Comments, Location;
    int64_t Size;
    TDateTime Date;
    std::string FullKey;
  };

  static std::string_view Column(const std::vector<std::string>& fields, int column);
  // The path column without the volume's name it starts with.
  static std::string PathBelowVolume(std::string_view volume, std::string_view path);
  TImportObj ParseFields(const std::vector<std::string>& fields) const;
  void ReadFile(TStaging& st, TOperation& op);
  void Stage(TStaging& st, const std::vector<std::string>& fields, uint64_t line, TOperation& op) const;
  static std::vector<uint32_t> SortedRows(TStaging& st);
  void RecordLine(TLibRecorder& rec, const TImportLine& line, TImportResult& result);
  void StartVolume(TLibRecorder& rec, const TImportLine& line);
  void BuildFolderChain(TLibRecorder& rec, const TImportLine& line, const std::vector<std::string>& parts,
                        TImportResult& result);
  void ApplyColumns(TLibRecorder& rec, const TImportLine& line, TImportResult& result);
  void ApplyToVolume(TLibObj& lib, const TImportLine& line, TImportResult& result);

  TImportOptions options_;
  char delimiter_;
  std::vector<std::string> checked_;
  // ColumnOf of each field, worked out once.
  struct {
    int Volume, Serial, Path, Name, Size, Date, Category, Comments, Location;
  } columns_{};
  // The run being recorded: its volume and the last folder chain built,
  // as names and as the source path down to each of them.
  TTreeNode<TLibFolder>* runVolume_ = nullptr;
  bool inRun_ = false;
  bool haveChain_ = false;
  std::string prevVolume_, prevPath_;
  std::vector<std::string> chainParts_, chainSources_;
  // The last path whose parts were found fit to be folder names, and its parts.
  std::string checkedPath_;
  std::vector<std::string> checkedParts_;
  // The line being read or recorded, for a failure to name.
  uint64_t currentLine_ = 0;
};

// The Import text command: the import, then the totals, the volume order,
// the "Added" summary, the modified mark and the cleared adding flag; the
// new categories and locations go into the global lists as the options
// say. Returns the run's result; the caller selects its volume.
TImportResult RunTextImport(TGlobalData& globals, const TImportOptions& options, TOperation& op);
// The same on the caller's thread with the program's own progress display.
TImportResult RunTextImport(TGlobalData& globals, const TImportOptions& options);

}  // namespace tw
