// Search, duplicates, export and import on the library of a million file
// entries, each timed beside the time of loading that library in the same run;
// the import's peak memory against the size of the file it reads.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "base/Operation.h"
#include "bench/BenchSupport.h"
#include "bench/LibraryGenerator.h"
#include "core/LibClasses.h"
#include "core/LibraryFile.h"
#include "exchange/Export.h"
#include "exchange/Import.h"
#include "exchange/Search.h"
#include "state/Globals.h"
#include "state/Host.h"

namespace {

using namespace tw;
using namespace tw::bench;

constexpr double kNameSearchLimit = 0.3;  // seconds
constexpr double kAllRowsLimit = 1.5;
constexpr double kDuplicatesLimit = 2.0;
constexpr double kExportLimit = 1.5;
constexpr double kImportLimit = 5.0;
// The import's peak memory, besides what the program holds before it, as a
// multiple of the size of the file it reads.
constexpr double kImportMemoryFactor = 3.0;

// A name text that about 1% of the generated entries contain.
constexpr const char* kOnePercentName = "2011";
// The five fields of the export, read back by the import.
constexpr const char* kExchangeFields[] = {"Volume", "Path", "Name", "Size", "Date"};
// The nine fields an export writes and an import reads by default: the
// file the import's memory is measured on, as users' exports are.
constexpr const char* kDefaultFields[] = {"Volume", "VolumeSerialNo", "Path",     "Name",    "Size",
                                          "Date",   "Category",       "Comments", "Location"};

const char* kUsage =
    "usage: bench_exchange [DIR]   time find, dupes, export and import on DIR/lib1m.twl\n"
    "DIR defaults to $TARNWEX_BENCH_DIR, else $TMPDIR/tarnwex-bench; the library is made when missing.\n"
    "TARNWEX_BENCH_ONLY=find|dupes|export|import times one part.\n";

struct TSearchFigures {
  double Seconds = 0;
  size_t Rows = 0;
  size_t Duplicates = 0;
};

TSearchFigures TimeSearch(TGlobalData& g, const TSearchCriteria& c) {
  TSearchFigures f;
  f.Seconds = BestOf(3, [&] {
    TSearch search(g, *g.Document.Library);
    const double start = Now();
    TSearchResult r = search.Run(c);
    const double seconds = Now() - start;
    if (r.Error) throw std::runtime_error("the search failed: " + *r.Error);
    f.Rows = r.Rows.size();
    f.Duplicates = r.Duplicates.size();
    return seconds;
  });
  return f;
}

// TARNWEX_BENCH_ONLY=find|dupes|export|import times one part (import
// includes the export it reads); for profiling.
bool Wanted(const char* part) {
  const char* only = std::getenv("TARNWEX_BENCH_ONLY");
  if (!only || !*only) return true;
  return std::string(only) == part || (std::string(only) == "import" && std::string(part) == "export");
}

void TimeFind(TGlobalData& g, TReport& report) {
  TSearchCriteria name;
  name.Name = kOnePercentName;
  TSearchFigures f = TimeSearch(g, name);
  std::printf("  (name search '%s': %zu rows)\n", kOnePercentName, f.Rows);
  report.Time("find: name matching about 1%", f.Seconds, kNameSearchLimit);

  f = TimeSearch(g, TSearchCriteria{});
  std::printf("  (all rows: %zu)\n", f.Rows);
  report.Time("find: every criterion empty", f.Seconds, kAllRowsLimit);
}

void TimeDupes(TGlobalData& g, TReport& report) {
  TSearchCriteria dupes;
  dupes.FindDuplicates = true;
  const TSearchFigures f = TimeSearch(g, dupes);
  std::printf("  (duplicates over %zu matches: %zu rows)\n", f.Rows, f.Duplicates);
  report.Time("dupes: over every entry", f.Seconds, kDuplicatesLimit);
}

int64_t CountLines(const std::string& text) {
  std::ifstream in(text, std::ios::binary);
  return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
}

// Returns the number of lines written.
int64_t TimeExport(TGlobalData& g, TReport& report, const std::string& text) {
  TExportOptions options;
  options.FileName = text;
  options.Fields.clear();
  for (const char* field : kExchangeFields) options.Fields.push_back({field, true});
  const double seconds = BestOf(3, [&] {
    TExport exporter(g, options);
    const double start = Now();
    if (!exporter.Export()) throw std::runtime_error("the export failed: " + exporter.ErrorText());
    return Now() - start;
  });
  const int64_t lines = CountLines(text);
  std::printf("  (export: %lld lines, %.1f MB)\n", static_cast<long long>(lines),
              static_cast<double>(FileSize(text)) / 1e6);
  report.Time("export: whole library, five fields", seconds, kExportLimit);
  return lines;
}

// The import of a text with the five fields, or with the nine.
TImportOptions ImportOptions(const std::string& text, bool nine = false) {
  TImportOptions in;
  in.FileName = text;
  for (TImportField& field : in.Fields)
    field.Checked = nine || std::find(std::begin(kExchangeFields), std::end(kExchangeFields), field.Name) !=
                                std::end(kExchangeFields);
  return in;
}

// The library exported with the nine default fields.
void ExportNine(TGlobalData& g, const std::string& text) {
  TExportOptions options;
  options.FileName = text;
  options.Fields.clear();
  for (const char* field : kDefaultFields) options.Fields.push_back({field, true});
  TExport exporter(g, options);
  if (!exporter.Export()) throw std::runtime_error("the export failed: " + exporter.ErrorText());
}

// The child of MeasureImportMemory: imports the text into an empty library
// and prints its peak resident set before and after the import, in KB. The
// peak the parent learns from wait4 will not do: it keeps the parent's
// resident set at the fork, the library loaded there included.
int ImportForMemory(const std::string& text, bool nine) {
  TNullHost host;
  TGlobalData g(host, "/nonexistent/");
  std::printf("%lld\n", static_cast<long long>(PeakRssKb()));
  const TImportResult r = RunTextImport(g, ImportOptions(text, nine));
  std::printf("%lld\n", static_cast<long long>(PeakRssKb()));
  std::fflush(stdout);
  std::_Exit(r.Failed ? 1 : 0);
}

// The import's peak memory against the size of its input, in a process of
// its own so that the library loaded here does not count.
// Measured on the nine-field export (about 140 bytes a line); the line
// beside it gives the five-field file's figure, whose shorter lines leave
// less room beside the records the library needs for them anyway.
double ImportPeakMb(const std::string& text, bool nine) {
  const TChildResult child = RunChild({SelfPath(), nine ? "--import-memory-nine" : "--import-memory", text}, true);
  if (child.Status != 0) throw std::runtime_error("the import for the memory figure failed");
  long long beforeKb = 0, peakKb = 0;
  if (std::sscanf(child.Output.c_str(), "%lld %lld", &beforeKb, &peakKb) != 2 || peakKb <= 0)
    throw std::runtime_error("the import for the memory figure told no peak");
  return static_cast<double>(peakKb - beforeKb) / 1024.0;
}

void MeasureImportMemory(TGlobalData& g, TReport& report, const std::string& fiveText, const std::string& nineText) {
  ExportNine(g, nineText);
  const double five = ImportPeakMb(fiveText, false);
  const double fiveInput = static_cast<double>(FileSize(fiveText)) / (1024.0 * 1024.0);
  std::printf("  (import of the five-field file, %.0f bytes a line: %.1f MB, %.2fx the file)\n",
              static_cast<double>(FileSize(fiveText)) / static_cast<double>(CountLines(fiveText)), five, five / fiveInput);
  const double input = static_cast<double>(FileSize(nineText)) / (1024.0 * 1024.0);
  std::printf("  (nine-field export: %.0f bytes a line)\n",
              static_cast<double>(FileSize(nineText)) / static_cast<double>(CountLines(nineText)));
  report.Memory("import: peak memory against the input", ImportPeakMb(nineText, true), input, kImportMemoryFactor * input);
}

void TimeImport(TGlobalData& g, TReport& report, const std::string& text, int64_t lines) {
  const TImportOptions in = ImportOptions(text);
  TImportResult imported;
  const double seconds = BestOf(2, [&] {
    g.Document.Reset(true);
    const double start = Now();
    imported = RunTextImport(g, in);
    return Now() - start;
  });
  if (imported.Failed || imported.Errors || imported.Lines != lines)
    throw std::runtime_error("the import recorded " + std::to_string(imported.Lines) + " of " +
                             std::to_string(lines) + " lines: " + imported.Error);
  std::printf("  (import: %d lines, %d files, %d folders)\n", imported.Lines, g.Document.Library->FileCount,
              g.Document.Library->FolderCount);
  report.Time("import: that export into a new library", seconds, kImportLimit);
}

int Run(const std::string& dir) {
  MakeDirs(dir);
  TNullHost host;
  TGlobalData g(host, dir + "/");
  const TLibraryShape shape;
  const std::string file = dir + "/" + LibraryFileName(shape);
  EnsureLibrary(*g.Document.Library, file, shape);

  // The reference: loading the library, best of 3 (the last load stays).
  const double load = BestOf(3, [&] {
    g.Document.Reset(true);
    const double start = Now();
    TQuietOperation quiet;
    TLibraryFile::Load(*g.Document.Library, file, false, quiet, g.Options.SortVolumes);
    return Now() - start;
  });
  const TLibObj& lib = *g.Document.Library;
  std::printf("exchange benchmark: %s, %d files, %d folders; best of 3 (import: of 2)\n", file.c_str(),
              lib.FileCount, lib.FolderCount);
  TReport report(load, "load");
  report.Reference("load: LoadLibrary");

  if (Wanted("find")) TimeFind(g, report);
  if (Wanted("dupes")) TimeDupes(g, report);
  if (Wanted("export")) {
    const std::string text = dir + "/export-test.txt";
    const int64_t lines = TimeExport(g, report, text);
    if (Wanted("import")) {
      TimeImport(g, report, text, lines);
      const std::string nine = dir + "/export-nine.txt";
      MeasureImportMemory(g, report, text, nine);
      ::unlink(nine.c_str());
    }
    ::unlink(text.c_str());
  }

  std::fflush(stdout);
  std::_Exit(report.Failed() ? 1 : 0);  // freeing a million entries would only cost time
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--import-memory") return ImportForMemory(argv[2], false);
  if (argc == 3 && std::string(argv[1]) == "--import-memory-nine") return ImportForMemory(argv[2], true);
  return BenchMain(argc, argv, "bench_exchange", kUsage, Run);
}
