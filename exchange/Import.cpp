#include "exchange/Import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "base/CaseFold.h"
#include "base/Error.h"
#include "base/FileInput.h"
#include "base/FileUtils.h"
#include "base/Messages.h"
#include "base/Operation.h"
#include "base/TextUtils.h"
#include "core/LibClasses.h"
#include "core/LibFile.h"
#include "core/LibRecorder.h"
#include "exchange/DelimitedReader.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/Export.h"
#include "state/Globals.h"

namespace tw {
namespace {

const char* const kFieldNames[] = {"Volume", "VolumeSerialNo", "Path",     "Name",    "Size",
                                   "Date",   "Category",       "Comments", "Location"};

bool IsRequiredField(std::string_view name) { return name == "Volume" || name == "Path" || name == "Name"; }

// The parts of a library path between its backslashes; empty parts (a
// leading "\" or a doubled one) name no folder. "\/" is a backslash inside
// a name, as the export writes it: no name starts with "/".
std::vector<std::string> PathParts(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '\\') {
      part += path[i];
    } else if (i + 1 < path.size() && path[i + 1] == '/') {
      part += '\\';
      ++i;
    } else {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// A name that cannot become one component of a source path.
void CheckComponent(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) throw EError("errImpName", {"\"" + name + "\""});
}

// A text the library file cannot hold whole: a NUL would end it there, and
// no stored text is longer than 65535 bytes.
void CheckStorable(const char* field, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) throw EError("errImpNul", {field});
  if (text.size() > static_cast<size_t>(kMaxValueLength))
    throw EError("errImpLong", {field, std::to_string(text.size())});
}

// A line's key as the log shows it: a NUL byte as "\0".
std::string ShownKey(const std::string& key) {
  std::string shown;
  for (char c : key) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
  return shown;
}

}  // namespace

std::vector<TImportField> TImportOptions::DefaultImportFields() {
  std::vector<TImportField> fields;
  for (const char* name : kFieldNames) fields.push_back({name, IsRequiredField(name)});
  return fields;
}

char ImportDelimiter(std::string_view separator) {
  if (separator == "Comma") return ',';
  if (separator == "Tab") return '\t';
  if (separator == "New Line") return '\r';
  return separator.empty() ? '\0' : separator.front();
}

std::optional<int64_t> ReadImportSize(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != ' ' && c != '\t') digits += c;
  const char* first = digits.data();
  const char* last = first + digits.size();
  if (first != last && *first == '+') ++first;
  // Digits only: no sign but one plus, no exponent, no fraction, no unit.
  if (first == last || !std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

int64_t ParseImportSize(std::string_view text) { return ReadImportSize(text).value_or(0); }

TDateTime ParseImportDate(std::string_view text) {
  const std::string t = Trim(text);
  if (t.empty()) return 0;
  std::tm tm{};
  // ISO dates first: what an export in a locale without centuries writes.
  bool read = false;
  for (const char* pattern : {"%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d", "%x %X", "%x"})
    if ((read = ParseUserDate(t, pattern, tm))) break;
  if (!read) return 0;
  TDateTime result = 0;
  if (!TryEncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0, result))
    return 0;
  return result;
}

// ------------------------------------------------------------ TTextImport

TTextImport::TTextImport(TImportOptions options)
    : options_(std::move(options)), delimiter_(ImportDelimiter(options_.Separator)) {
  for (const TImportField& f : options_.Fields)
    if ((f.Checked || IsRequiredField(f.Name)) &&
        std::find(checked_.begin(), checked_.end(), f.Name) == checked_.end())
      checked_.push_back(f.Name);
  columns_ = {ColumnOf("Volume"), ColumnOf("VolumeSerialNo"), ColumnOf("Path"),     ColumnOf("Name"),
              ColumnOf("Size"),   ColumnOf("Date"),           ColumnOf("Category"), ColumnOf("Comments"),
              ColumnOf("Location")};
}

int TTextImport::ColumnOf(std::string_view field) const {
  auto it = std::find(checked_.begin(), checked_.end(), field);
  return it == checked_.end() ? 0 : static_cast<int>(it - checked_.begin()) + 1;
}

TImportObj TTextImport::ParseLine(std::string_view line) const {
  TDelimitedReader reader(line, delimiter_, options_.TextQualifier);
  std::vector<std::string> fields;
  reader.Next(fields);
  return ParseFields(fields);
}

std::string_view TTextImport::Column(const std::vector<std::string>& fields, int column) {
  return column >= 1 && column <= static_cast<int>(fields.size()) ? std::string_view(fields[column - 1])
                                                                  : std::string_view();
}

std::string TTextImport::PathBelowVolume(std::string_view volume, std::string_view path) {
  // The export writes library paths, which start with the volume's name:
  // that start names the volume, not a folder below it.
  if (!volume.empty()) {
    const std::string prefix = ExportVolumePrefix(volume);
    if (path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
      return std::string(path.substr(prefix.size() - 1));
  }
  return std::string(path);
}

TImportObj TTextImport::ParseFields(const std::vector<std::string>& fields) const {
  TImportObj obj;
  obj.Volume = Column(fields, columns_.Volume);
  obj.Serial = Column(fields, columns_.Serial);
  obj.Path = PathBelowVolume(obj.Volume, Column(fields, columns_.Path));
  obj.Name = Column(fields, columns_.Name);
  obj.Category = Column(fields, columns_.Category);
  obj.Comments = Column(fields, columns_.Comments);
  obj.Location = Column(fields, columns_.Location);
  if (std::string_view size = Column(fields, columns_.Size); !size.empty()) obj.Size = ParseImportSize(size);
  if (std::string_view date = Column(fields, columns_.Date); !date.empty()) obj.Date = ParseImportDate(date);
  obj.FolderKey = JoinPath(obj.Volume, obj.Path, "");
  obj.FullKey = JoinPath(obj.Volume, obj.Path, obj.Name);
  return obj;
}

// ------------------------------------------------------------ staging

namespace {

// The name as the key holds it: up to two leading backslashes go.
std::string_view KeyName(std::string_view name) {
  for (int i = 0; i < 2 && !name.empty() && name.front() == '\\'; ++i) name.remove_prefix(1);
  return name;
}

}  // namespace

// Texts appended in blocks that never move: growing costs no copy of what
// is held, and so no moment with twice of it.
class TTextBlocks {
 public:
  // Room for n bytes; its place is Position().
  char* Reserve(size_t n) {
    if (blocks_.empty() || used_ + n > size_) {
      size_ = std::max(kBlock, n);
      blocks_.push_back(std::make_unique<char[]>(size_));
      used_ = 0;
    }
    place_ = (static_cast<uint64_t>(blocks_.size() - 1) << 32) | used_;
    char* at = blocks_.back().get() + used_;
    used_ += n;
    return at;
  }
  uint64_t Position() const { return place_; }
  // Gives back the last n bytes reserved.
  void Unreserve(size_t n) { used_ -= n; }
  const char* At(uint64_t place) const { return blocks_[place >> 32].get() + (place & 0xFFFFFFFFu); }

 private:
  static constexpr size_t kBlock = 16 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t size_ = 0, used_ = 0;
  uint64_t place_ = 0;
};

// The lines of the file held for sorting, in little memory: the texts of
// each line side by side in blocks, each folder's path and key once.
struct TTextImport::TStaging {
  enum TText { tName, tSerial, tCategory, tComments, tLocation, tCount };
  struct TRow {
    uint64_t Text;
    uint32_t Length[tCount];
    uint32_t Folder;
    uint64_t Line;
    int64_t Size;
    TDateTime Date;
  };
  struct TFolder {
    uint32_t Volume;
    std::string Path;    // below the volume, without a leading backslash
    std::string Key;     // the folder's key: volume and path
    std::string Folded;  // the key folded
  };

  TTextBlocks texts;
  std::deque<TRow> rows;
  std::vector<TFolder> folders;
  std::vector<std::string> volumes;
  std::vector<uint32_t> volumeRank;
  std::unordered_map<std::string, uint32_t> volumeIndex, folderIndex;
  // Why a line is rejected, for the few lines that are, by row.
  std::unordered_map<uint32_t, std::string> rejected;
  // Open hash table of (folder, name) keys as row numbers.
  std::vector<uint32_t> slots;
  static constexpr uint32_t kEmpty = UINT32_MAX;

  std::string_view Text(const TRow& row, TText t) const {
    uint64_t offset = 0;
    for (int i = 0; i < t; ++i) offset += row.Length[i];
    return std::string_view(texts.At(row.Text) + offset, row.Length[t]);
  }
  std::string_view KeyNameOf(const TRow& row) const { return KeyName(Text(row, tName)); }
  std::string FullKey(const TRow& row) const { return folders[row.Folder].Key + std::string(KeyNameOf(row)); }

  uint32_t VolumeOf(const std::string& volume) {
    auto [it, added] = volumeIndex.emplace(volume, static_cast<uint32_t>(volumes.size()));
    if (added) volumes.push_back(volume);
    return it->second;
  }
  uint32_t FolderOf(const std::string& volume, const std::string& path) {
    // Lines come folder by folder mostly: the last one is asked first.
    if (!folders.empty() && volume == lastVolume && path == lastPath) return lastFolder;
    lastVolume = volume;
    lastPath = path;
    lastFolder = NewFolderOf(volume, path);
    return lastFolder;
  }
  std::string lastVolume, lastPath;
  uint32_t lastFolder = 0;
  uint32_t NewFolderOf(const std::string& volume, const std::string& path) {
    const uint32_t v = VolumeOf(volume);
    // The path as JoinPath makes it: no leading backslash, one trailing.
    std::string below = JoinPath("", path, "");
    std::string key = std::to_string(v) + ":" + below;
    auto [it, added] = folderIndex.emplace(std::move(key), static_cast<uint32_t>(folders.size()));
    if (added) {
      TFolder f{v, below, JoinPath(volume, below, ""), {}};
      AppendFolded(f.Folded, f.Key);
      folders.push_back(std::move(f));
    }
    return it->second;
  }

  size_t Hash(uint32_t folder, std::string_view name) const {
    return std::hash<std::string_view>()(name) * 31 + folder;
  }
  // True when no earlier row has the key of row `index`, which then holds it.
  bool Insert(uint32_t index) {
    if ((rows.size() + 1) * 2 > slots.size()) Grow();
    return Place(index, true);
  }
  bool Place(uint32_t index, bool check) {
    const TRow& row = rows[index];
    const std::string_view name = KeyNameOf(row);
    const size_t mask = slots.size() - 1;
    for (size_t i = Hash(row.Folder, name) & mask;; i = (i + 1) & mask) {
      if (slots[i] == kEmpty) {
        slots[i] = index;
        return true;
      }
      const TRow& other = rows[slots[i]];
      if (check && other.Folder == row.Folder && KeyNameOf(other) == name) return false;
    }
  }
  void Grow() {
    slots.assign(std::max<size_t>(1024, slots.size() * 2), kEmpty);
    // Only rows that hold a key are in the table: all rows but the last.
    for (uint32_t i = 0; i + 1 < rows.size(); ++i) Place(i, false);
  }
};

void TTextImport::Stage(TStaging& st, const std::vector<std::string>& fields, uint64_t line, TOperation& op) const {
  const std::string volume(Column(fields, columns_.Volume));
  const std::string path = PathBelowVolume(volume, Column(fields, columns_.Path));
  TStaging::TRow row{};
  row.Folder = st.FolderOf(volume, path);
  row.Line = line;
  std::string reason;
  if (std::string_view size = Column(fields, columns_.Size); !size.empty()) {
    if (const std::optional<int64_t> bytes = ReadImportSize(size))
      row.Size = *bytes;
    else
      reason = op.Text("errImpSize", {std::to_string(line), std::string(size)});
  }
  if (std::string_view date = Column(fields, columns_.Date); !date.empty()) row.Date = ParseImportDate(date);
  const std::string_view texts[] = {Column(fields, columns_.Name), Column(fields, columns_.Serial),
                                    Column(fields, columns_.Category), Column(fields, columns_.Comments),
                                    Column(fields, columns_.Location)};
  size_t total = 0;
  for (int t = 0; t < TStaging::tCount; ++t) {
    row.Length[t] = static_cast<uint32_t>(std::min<size_t>(texts[t].size(), UINT32_MAX));
    total += row.Length[t];
  }
  char* at = st.texts.Reserve(total);
  row.Text = st.texts.Position();
  for (int t = 0; t < TStaging::tCount; ++t) {
    if (row.Length[t] == 0) continue;  // an empty view may have no data at all
    std::memcpy(at, texts[t].data(), row.Length[t]);
    at += row.Length[t];
  }
  st.rows.push_back(row);
  const uint32_t index = static_cast<uint32_t>(st.rows.size() - 1);
  if (!st.Insert(index)) {
    // The first line of a key wins: this one's texts go again.
    st.texts.Unreserve(total);
    st.rows.pop_back();
    return;
  }
  if (!reason.empty()) st.rejected.emplace(index, std::move(reason));
}

// Reads the file into the staging, line by line. With "New Line" each field
// has a line of its own, so an entry is as many lines as fields are read.
void TTextImport::ReadFile(TStaging& st, TOperation& op) {
  const TFileInput in(options_.FileName);
  if (!in.Ok()) {
    if (in.ErrorCode() == ENOENT) throw EError("errFNF", {options_.FileName});
    throw EError("errReadFolder", {options_.FileName, in.ErrorText()});
  }
  int64_t offset = 0;
  TDelimitedReader reader(
      [&](char* buffer, size_t n) {
        const size_t got = in.ReadUpTo(offset, buffer, n);
        offset += static_cast<int64_t>(got);
        return got;
      },
      delimiter_, options_.TextQualifier);
  const bool linePerField = options_.Separator == "New Line";
  std::vector<std::string> fields, lineFields;
  bool columnsTold = false;
  uint64_t entryLine = 0;
  for (uint64_t n = 1;; ++n) {
    if (n % 65536 == 0) op.CheckStop();
    currentLine_ = static_cast<uint64_t>(reader.Line());
    if (linePerField) {
      if (!reader.Next(lineFields)) break;
      if (fields.empty()) entryLine = static_cast<uint64_t>(reader.Line());
      fields.push_back(lineFields.empty() ? std::string() : std::move(lineFields.front()));
      if (fields.size() < checked_.size()) continue;
    } else {
      if (!reader.Next(fields)) break;
      if (reader.Blank()) continue;
      entryLine = static_cast<uint64_t>(reader.Line());
    }
    currentLine_ = entryLine;
    // More columns than fields: the field list is likely not the file's.
    if (!columnsTold && fields.size() > checked_.size()) {
      columnsTold = true;
      op.Log(op.Text("msgsImpColumns", {std::to_string(entryLine), std::to_string(fields.size()),
                                        std::to_string(checked_.size())}));
    }
    Stage(st, fields, entryLine, op);
    if (linePerField) fields.clear();
  }
  // An entry cut short by the end of the file still counts.
  if (linePerField && !fields.empty() && std::any_of(fields.begin(), fields.end(), [](auto& f) { return !f.empty(); }))
    Stage(st, fields, entryLine, op);
}

// Sorted by volume, then by key, folded first and raw bytes to break ties:
// each volume text forms one run even when another differs only in case.
// Only byte-equal keys are duplicates, since names that differ in case are
// two files here; the first line of a key wins. The folders are sorted
// once and the lines bucketed by folder; only the names of one folder are
// folded at a time.
std::vector<uint32_t> TTextImport::SortedRows(TStaging& st) {
  std::vector<uint32_t> byName(st.volumes.size());
  std::iota(byName.begin(), byName.end(), 0u);
  std::sort(byName.begin(), byName.end(),
            [&](uint32_t a, uint32_t b) { return CompareNames(st.volumes[a], st.volumes[b]) < 0; });
  st.volumeRank.assign(byName.size(), 0);
  for (uint32_t i = 0; i < byName.size(); ++i) st.volumeRank[byName[i]] = i;

  std::vector<uint32_t> folderOrder(st.folders.size());
  std::iota(folderOrder.begin(), folderOrder.end(), 0u);
  std::sort(folderOrder.begin(), folderOrder.end(), [&](uint32_t a, uint32_t b) {
    const TStaging::TFolder &fa = st.folders[a], &fb = st.folders[b];
    if (fa.Volume != fb.Volume) return st.volumeRank[fa.Volume] < st.volumeRank[fb.Volume];
    if (int c = fa.Folded.compare(fb.Folded)) return c < 0;
    return fa.Key < fb.Key;
  });
  std::vector<uint32_t> folderRank(st.folders.size());
  for (uint32_t i = 0; i < folderOrder.size(); ++i) folderRank[folderOrder[i]] = i;

  // Counting sort by folder, then each folder's lines by name.
  std::vector<size_t> start(st.folders.size() + 1, 0);
  for (const TStaging::TRow& row : st.rows) ++start[folderRank[row.Folder] + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<uint32_t> order(st.rows.size());
  {
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (uint32_t i = 0; i < st.rows.size(); ++i) order[next[folderRank[st.rows[i].Folder]]++] = i;
  }
  std::vector<std::pair<std::string, uint32_t>> names;
  for (size_t f = 0; f + 1 < start.size(); ++f) {
    if (start[f + 1] - start[f] < 2) continue;
    names.clear();
    for (size_t i = start[f]; i < start[f + 1]; ++i) {
      names.emplace_back(std::string(), order[i]);
      AppendFolded(names.back().first, st.KeyNameOf(st.rows[order[i]]));
    }
    std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) {
      if (int c = a.first.compare(b.first)) return c < 0;
      return st.KeyNameOf(st.rows[a.second]) < st.KeyNameOf(st.rows[b.second]);
    });
    for (size_t i = 0; i < names.size(); ++i) order[start[f] + i] = names[i].second;
  }
  return order;
}

// Import volumes get a relative source path made of their name, and their
// folders the names below it joined with "/", as a scan records them: the
// parent of each folder is then found by cutting its source path.
void TTextImport::StartVolume(TLibRecorder& rec, const TImportLine& line) {
  const std::string source = line.Volume.empty() ? std::string() : AddSlash(std::string(line.Volume));
  rec.NewVolume(source, std::string(line.Volume), std::string(line.Serial));
  runVolume_ = rec.CurVolumeNode;
  rec.BeginPathIndex(runVolume_);
  inRun_ = true;
  prevVolume_ = line.Volume;
  chainParts_.clear();
  chainSources_.assign(1, runVolume_->Data()->SourcePath);
  haveChain_ = false;
}

// The folders of the line's path, made current. Only the part below what
// the previous line's chain shares with it is walked: a deep tree costs a
// few lookups per line, not one per level.
void TTextImport::BuildFolderChain(TLibRecorder& rec, const TImportLine& line, const std::vector<std::string>& parts,
                                   TImportResult& result) {
  const TDateTime today = std::floor(NowDateTime());
  size_t common = 0;
  if (haveChain_)
    while (common < parts.size() && common < chainParts_.size() && parts[common] == chainParts_[common]) ++common;
  haveChain_ = false;
  chainParts_.resize(common);
  chainSources_.resize(common + 1);
  rec.AddFolderPath(chainSources_.back(), today);
  ++result.FolderLookups;
  for (size_t i = common; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const std::string& running = chainSources_.back();
    // An entry of the name (a folder line of its own, or an earlier chain)
    // keeps its size and date; only a missing one is made with this line's date.
    if (rec.CurFolderNode && !rec.CurFolderNode->Data()->Items.FindExact(part))
      rec.AddEntry(running, part, 0, line.Date, false, false);
    chainSources_.push_back(running + part + "/");
    chainParts_.push_back(part);
    rec.AddFolderPath(chainSources_.back(), today);
    ++result.FolderLookups;
  }
  if (!rec.CurFolderNode || rec.CurFolderNode->Data()->GetSourcePath() != chainSources_.back())
    throw EError(line.FullKey);
  haveChain_ = true;
}

namespace {

// A line's category and comments onto a file entry or a volume, where their
// columns are read and the line has them; whether the record changed.
template <class TRecord, class TLine>
bool ApplyTexts(TLibObj& lib, TRecord& record, bool category, bool comments, const TLine& line,
                TImportResult& result) {
  bool changed = false;
  if (category && !line.Category.empty()) {
    record.Category = line.Category;
    changed = true;
    if (lib.Categories.IndexOf(record.Category) < 0) result.NewCategories.push_back(record.Category);
    AddUnique(lib.Categories, nullptr, record.Category);
  }
  if (comments && !line.Comments.empty()) {
    record.Comments = line.Comments;
    changed = true;
  }
  return changed;
}

// The first location a volume's lines give becomes the volume's.
template <class TLine>
bool ApplyLocation(TLibObj& lib, TLibFolder& volume, bool read, const TLine& line, TImportResult& result) {
  if (!read || line.Location.empty() || !volume.Location.empty()) return false;
  volume.Location = line.Location;
  if (lib.Locations.IndexOf(volume.Location) < 0) result.NewLocations.push_back(volume.Location);
  AddUnique(lib.Locations, nullptr, volume.Location);
  return true;
}

}  // namespace

void TTextImport::ApplyColumns(TLibRecorder& rec, const TImportLine& line, TImportResult& result) {
  TLibObj& lib = rec.Library();
  TLibFolderItem* item = rec.CurFolderNode->Data()->Items.FindExact(std::string(line.Name));
  if (!item) throw EError(line.FullKey);
  if (ApplyTexts(lib, *item, columns_.Category > 0, columns_.Comments > 0, line, result)) lib.ReportItemChanged(item);
  if (ApplyLocation(lib, *runVolume_->Data(), columns_.Location > 0, line, result)) lib.ReportFolderChanged(runVolume_);
}

// The volume's own line, as the export writes it: its category, comments
// and location go to the volume.
void TTextImport::ApplyToVolume(TLibObj& lib, const TImportLine& line, TImportResult& result) {
  TLibFolder& volume = *runVolume_->Data();
  const bool texts = ApplyTexts(lib, volume, columns_.Category > 0, columns_.Comments > 0, line, result);
  if (ApplyLocation(lib, volume, columns_.Location > 0, line, result) || texts) lib.ReportFolderChanged(runVolume_);
}

void TTextImport::RecordLine(TLibRecorder& rec, const TImportLine& line, TImportResult& result) {
  // A line that cannot be recorded leaves no empty volume behind.
  CheckStorable("Name", line.Name);
  CheckStorable("Volume", std::string(line.Volume) + "/");  // also the volume's source path
  CheckStorable("VolumeSerialNo", line.Serial);
  CheckStorable("Category", line.Category);
  CheckStorable("Comments", line.Comments);
  CheckStorable("Location", line.Location);
  if (line.Name.empty() && line.Path.empty() && !line.Volume.empty()) {
    if (!inRun_ || line.Volume != prevVolume_) StartVolume(rec, line);
    ApplyToVolume(rec.Library(), line, result);
    return;
  }
  // "." is no file's name: the export's line for a folder that holds nothing.
  const bool folderLine = line.Name == ".";
  if (!folderLine) CheckComponent(std::string(line.Name));
  if (line.Path != checkedPath_) {
    if (line.Path.find('\0') != std::string::npos) throw EError("errImpNul", {"Path"});
    // Taken on only once every part passed: a refused path must not leave
    // its parts behind for the next line whose path matches the old one.
    std::vector<std::string> parts = PathParts(line.Path);
    for (const std::string& part : parts) {
      CheckStorable("Path", part);
      CheckComponent(part);
    }
    checkedParts_ = std::move(parts);
    checkedPath_ = line.Path;
  }
  if (!inRun_ || line.Volume != prevVolume_) {
    StartVolume(rec, line);
  } else {
    // Lines of a run stay in its volume, whatever older node has its name.
    rec.CurVolumeNode = runVolume_;
  }
  // The first line of a run always builds its chain, so an empty path
  // never leaves the previous volume's folder current.
  if (!haveChain_ || line.Path != prevPath_) BuildFolderChain(rec, line, checkedParts_, result);
  prevPath_ = line.Path;
  if (folderLine) return;
  rec.AddEntry(chainSources_.back(), std::string(line.Name), line.Size, line.Date, false, false);
  ApplyColumns(rec, line, result);
}

TImportResult TTextImport::Import(TLibObj& lib, TOperation& op) {
  TImportResult result;
  const std::string& file = options_.FileName;
  inRun_ = false;
  haveChain_ = false;
  runVolume_ = nullptr;
  checkedPath_.clear();
  checkedParts_.clear();
  currentLine_ = 0;
  // The lines name files of the medium the text was written from, never
  // files of this machine: the recording reads no file.
  const TRecording recording{.Op = &op};
  std::optional<TLibRecorder> recorder(std::in_place, lib, recording);
  const TLibObj::TBusyScope busy(lib);
  try {
    try {
      if (file.empty()) throw EError("errFileEmpty", {});
      TStaging st;
      ReadFile(st, op);
      st.slots = {};
      st.folderIndex = {};
      const std::vector<uint32_t> order = SortedRows(st);
      result.Lines = static_cast<int>(order.size());
      op.Begin(op.Text("msgsImporting", {file}), result.Lines);
      for (size_t q = 0; q < order.size(); ++q) {
        op.Step(std::string(), static_cast<int64_t>(q));
        op.CheckStop();
        const TStaging::TRow& row = st.rows[order[q]];
        const TStaging::TFolder& folder = st.folders[row.Folder];
        currentLine_ = row.Line;
        const std::string key = st.FullKey(row);
        try {
          if (auto bad = st.rejected.find(order[q]); bad != st.rejected.end()) throw EError(bad->second);
          const TImportLine line{st.volumes[folder.Volume],        folder.Path,
                                 st.Text(row, TStaging::tName),     st.Text(row, TStaging::tSerial),
                                 st.Text(row, TStaging::tCategory), st.Text(row, TStaging::tComments),
                                 st.Text(row, TStaging::tLocation), row.Size,
                                 row.Date,                          key};
          RecordLine(*recorder, line, result);
          ++result.Recorded;
        } catch (const std::bad_alloc&) {
          throw;
        } catch (const std::exception& e) {
          // A stop ends the recording of this line too: no fault of the line.
          if (op.StopRequested()) throw ECanceled("infoCancel", {});
          ++result.Errors;
          op.Log(op.Text("msgsImpErr", {ShownKey(key) + ": " + TextOf(e, op.Texts())}));
        }
      }
    } catch (const std::bad_alloc&) {
      // Said with the line it happened at: the reason, not only the failure.
      throw EError("errImpMemory", {std::to_string(currentLine_)});
    }
  } catch (const std::exception& e) {
    result.Failed = true;
    result.Error = TextOf(e, op.Texts());
    op.Show(result.Error);
    if (!dynamic_cast<const ECanceled*>(&e)) op.Log(result.Error);
    op.Log(op.Text("msgsImportFailed", {file}));
  }
  result.Volume = runVolume_;
  // The walk's cursor and path index end here, before the closing steps.
  recorder.reset();
  // The summary counts the library with what was recorded.
  lib.RecountTotals();
  lib.Modified = true;
  op.End(op.Text("msgsImported", {file}));
  return result;
}

TImportResult RunTextImport(TGlobalData& globals, const TImportOptions& options, TOperation& op) {
  TImportOutcome outcome = TextImportCommand(*globals.Document.Library, {options, globals.Options.SortVolumes}, op);
  MergeImportLists(globals, outcome.Result);
  return std::move(outcome.Result);
}

TImportResult RunTextImport(TGlobalData& globals, const TImportOptions& options) {
  TGlobalOperation run(globals);
  return RunTextImport(globals, options, run);
}

}  // namespace tw
