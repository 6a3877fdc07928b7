// How the commands reach their library files: readers open, writers lock
// first and save last, outputs never land on inputs, and a library path that
// is not found comes with the one that would be.
#include <sys/stat.h>

#include "base/AtomicFile.h"
#include "base/CaseFold.h"
#include "base/Error.h"
#include "cli/CliHost.h"
#include "cli/Commands.h"
#include "core/LibClasses.h"
#include "core/LibraryFile.h"
#include "state/Commands.h"

namespace tw::cli {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A path of the library that the given one names but for its separators or
// letter case; empty when there is none.
std::string NearestLibraryPath(const TLibObj& lib, std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.empty() || path.back() != '\\') path += '\\';
  if (TFolderNode* exact = FindLibraryPath(lib, path)) return exact->Data()->GetPath();
  std::string found;
  lib.Folders.ForEach([&](TFolderNode* n) {
    if (found.empty() && SameText(n->Data()->GetPath(), path)) found = n->Data()->GetPath();
  });
  return found;
}

// Open or merge: "File not found" is shown and ends the tool; the names
// the file brought go into the global lists, also when the read failed.
void ReadLibraryFile(TGlobalData& g, TCliHost& host, const std::string& file, bool merge) {
  TLibObj& lib = *g.Document.Library;
  TOpenOutcome outcome;
  {
    TGlobalOperation run(g);
    const TOpenRequest request{.File = file, .Confirm = merge, .SortVolumes = g.Options.SortVolumes};
    outcome = merge ? MergeCommand(lib, request, run) : OpenCommand(lib, request, run);
  }
  if (outcome.NotFound) {
    host.ShowMessage(outcome.Error, TMsgKind::Error);
    throw EReported{};
  }
  if (outcome.Started) MergeLibraryLists(g, lib);
  outcome.Raise();
  if (host.ErrorShown) throw EReported{};
}

}  // namespace

TLibObj& OpenForReading(TGlobalData& g, TCliHost& host, const std::string& file) {
  ReadLibraryFile(g, host, file, false);
  return *g.Document.Library;
}

void MergeLibraryFile(TGlobalData& g, TCliHost& host, const std::string& file) { ReadLibraryFile(g, host, file, true); }

TLibObj& OpenForWriting(TGlobalData& g, TCliHost& host, const std::string& file, bool create) {
  TLibObj& lib = *g.Document.Library;
  g.Document.Lock.Lock(file);
  if (create && !Exists(file)) {
    TLibraryFile::StartNew(lib, file);
    return lib;
  }
  return OpenForReading(g, host, file);
}

void SaveLibraryFile(TGlobalData& g, TCliHost& host, const std::string& file) {
  // The work a Ctrl+C could stop is done: from here on it would only lose it.
  host.IgnoreStop = true;
  TLibObj& lib = *g.Document.Library;
  TSaveOutcome outcome;
  {
    TGlobalOperation run(g);
    outcome = SaveCommand(lib, {.File = file, .Lock = &g.Document.Lock}, run);
  }
  if (outcome.Done()) lib.ApplySave(outcome.Saved);
  host.IgnoreStop = false;
  outcome.Raise();
  if (host.ErrorShown) throw EReported{};
}

void RefuseInputAsOutput(const std::string& output, const std::string& input) {
  const TFileStamp in = TFileStamp::Of(input), out = TFileStamp::Of(output);
  if (in.Exists && out.Exists && in.Device == out.Device && in.Inode == out.Inode)
    throw EError(output + " is the library " + input + " itself; give another file to write");
}

TFolderNode* RequireLibraryPath(const TLibObj& lib, const std::string& path) {
  if (TFolderNode* node = FindLibraryPath(lib, path)) return node;
  const std::string nearest = NearestLibraryPath(lib, path);
  throw EError("No such folder in the library: " + path + (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)"));
}

}  // namespace tw::cli
