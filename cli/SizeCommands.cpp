// du: the sizes the properties dialog shows, summed by the same workers.
#include <cstdint>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Utf8.h"
#include "cli/CliHost.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "core/LibClasses.h"
#include "core/SizeThreads.h"

namespace tw::cli {
namespace {

using nlohmann::json;

// Indexed by the number ParseUnit returns: 0 bytes, 1 kb, 2 mb. FormatSize gets that number and
// the JSON output prints the name back.
const char* const kUnitNames[] = {"bytes", "kb", "mb"};

int ParseUnit(const std::string& name) {
  // Only the exact lowercase spellings match; "KB" or an empty name raises EUsage, which main
  // turns into exit status 2.
  for (int i = 0; i < 3; ++i)
    if (name == kUnitNames[i]) return i;
  throw EUsage("unknown unit " + name + " (bytes, kb or mb)");
}

// One sum on its worker.
class TSum {
 public:
  // The library total passes the whole folder tree and no start node; a volume or folder passes
  // only its node.
  TSum(const TTree<TLibFolder>* tree, const TFolderNode* start)
      : worker_(std::make_unique<TFolderFileSizeThread>(nullptr, tree, start)) {}

  // Row calls this before reading Size, so each sum is read only after its worker has been waited
  // for.
  void Wait() { worker_->WaitFor(); }
  // After Wait(): the join orders the worker's last write before this read.
  int64_t Size() const { return worker_->Total(); }

 private:
  std::unique_ptr<TFolderFileSizeThread> worker_;
};


// One printed size.
struct TRow {
  // Kind is "library", "volume" or "folder" and decides where Print puts the row in JSON; Name has
  // already been through DisplayUtf8.
  std::string Kind, Name;
  int64_t Size;
  std::string Text;
};

// Blocks on the sum, so the order of Row calls decides the order of the waits, not the order in
// which the workers run.
TRow Row(std::string kind, const std::string& name, TSum& s, int unit, const TTextFormat& format) {
  s.Wait();
  return {std::move(kind), DisplayUtf8(name), s.Size(), FormatSize(unit, static_cast<double>(s.Size()), format)};
}

void Print(const TLibObj& lib, int unit, const std::vector<TRow>& rows, bool asJson) {
  if (!asJson) {
    // Text mode keeps the rows' order: library first, then volumes or the volume and folder of
    // PATH.
    for (const auto& r : rows) std::cout << r.Kind << '\t' << r.Size << '\t' << r.Text << '\t' << Field(r.Name) << '\n';
    return;
  }
  // The volumes array is present even when empty, as for a library with no volumes.
  json out = {{"file", lib.FileName}, {"unit", kUnitNames[unit]}, {"volumes", json::array()}};
  for (const auto& r : rows) {
    json j = {{"size", r.Size}, {"text", r.Text}};
    // Any kind other than volume or folder is taken as the library row.
    if (r.Kind == "volume") {
      j["name"] = r.Name;
      // Without PATH every volume is listed, with PATH only its own.
      out["volumes"].push_back(std::move(j));
    } else if (r.Kind == "folder") {
      j["path"] = r.Name;
      out["folder"] = std::move(j);
    } else {
      out["library"] = std::move(j);
    }
  }
  PrintJson(out);
}

int CmdDu(TGlobalData& g, TCliHost& host, const TArgs& a) {
  const auto& pos = a.Positional();
  if (pos.empty()) throw EUsage("missing arguments");
  if (pos.size() > 2) throw EUsage("too many arguments");
  const int unit = ParseUnit(a.Value("--unit", "bytes"));

  TLibObj& lib = OpenForReading(g, host, pos[0]);
  const TTextFormat format = g.TextFormat();
  std::vector<TRow> rows;

  if (pos.size() == 1) {
    // The library total beside one volume at a time: two threads at most.
    TSum total(&lib.Folders, nullptr);
    // Volume rows finish before the total is waited for, yet the library row must print first, so
    // they are held apart and appended after it.
    std::vector<TRow> volumes;
    for (int i = 0; i < lib.Folders.TopCount(); ++i) {
      TSum s(nullptr, lib.Folders.Top(i));
      volumes.push_back(Row("volume", lib.Folders.Top(i)->Data()->Name, s, unit, format));
    }
    rows.push_back(Row("library", lib.FileName, total, unit, format));
    rows.insert(rows.end(), volumes.begin(), volumes.end());
  } else {
    TFolderNode* folder = RequireLibraryPath(lib, pos[1]);
    // RootOf climbs to the top-level node, the volume holding PATH. When PATH names a volume,
    // volume and folder are one node and both rows show its size.
    TFolderNode* volume = TLibObj::RootOf(folder);
    // As the properties dialog: three workers at once.
    TSum total(&lib.Folders, nullptr), vol(nullptr, volume), dir(nullptr, folder);
    rows.push_back(Row("library", lib.FileName, total, unit, format));
    rows.push_back(Row("volume", volume->Data()->Name, vol, unit, format));
    rows.push_back(Row("folder", folder->Data()->GetPath(), dir, unit, format));
  }
  // The return is always 0 here; failures leave through exceptions that main maps to exit
  // statuses.
  Print(lib, unit, rows, a.Has("--json"));
  return 0;
}

}  // namespace

const TCommand kDuCommand = {
    "du",
    "usage: tarnwex-cli du LIB [PATH] [--json] [--unit bytes|kb|mb]\n"
    "  Sums the file sizes as the properties dialog does: archive files and folder entries are\n"
    "  left out, archive members counted. Without PATH: the library total and each volume. With a\n"
    "  library path such as 'CD 1\\Music\\': the library, the volume of PATH and PATH itself.\n"
    "  One line each: KIND (library, volume, folder), size in bytes, the size as text in --unit\n"
    "  (default bytes), then the library file, volume name or library path; tab-separated.\n"
    "  --json: {file, unit, library: {size, text}, volumes: [{name, size, text}], and with PATH\n"
    "  folder: {path, size, text}}; with PATH, volumes holds only the volume of PATH.\n",
    {"--json"},
    {"--unit"},
    CmdDu};

}  // namespace tw::cli
