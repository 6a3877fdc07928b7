// Moving a whole library between memory and its file: open, merge, save,
// and the writer's lock that keeps other writers out meanwhile.
#pragma once

#include <string>

#include "base/Operation.h"
#include "core/LibClasses.h"
#include "core/WriterLock.h"

namespace tw {

// Reading and writing library files. The writer takes a const library: it
// only reads it, so a worker may write it while the window's thread reads
// it too; the thread that owns the library then takes on the outcome
// (TLibObj::ApplySave).
// Threads: a load changes the library and runs on the one thread that
// changes it (see TLibObj); a write only reads it.
class TLibraryFile {
 public:
  static bool Exists(const std::string& file);
  // A library to be saved as `file`, which does not exist yet: a file that
  // appears there meanwhile is not replaced by the save.
  static void StartNew(TLibObj& lib, const std::string& file);
  // Reads `file` after checking its header, into `lib` or (merge) beside
  // what it holds. Raises EError "errFNF" for a missing file,
  // "errUnknownFile" for one of another format, "errDamagedFile" for damage.
  // A merge that fails or is stopped takes back all it added; a load that
  // is not a merge keeps what it read before the failure.
  static void Open(TLibObj& lib, const std::string& file, bool merge, TOperation& op, bool sortVolumes);
  static void Load(TLibObj& lib, const std::string& file, bool merge, TOperation& op, bool sortVolumes);
  // Replaces `file` (the file a link there points to) by the library,
  // holding its writer's lock meanwhile (the one in `lock` when that is of
  // this file, else one of its own) and removing the temporary files killed
  // saves left. Refuses with "errFileChanged" when the file the library was
  // read from changed since.
  static void Save(TLibObj& lib, const std::string& file, TOperation& op, const TWriterLock* lock = nullptr) {
    lib.ApplySave(Write(lib, file, op, lock));
  }
  // The save without its outcome.
  static TSavedLibrary Write(const TLibObj& lib, const std::string& file, TOperation& op,
                             const TWriterLock* lock = nullptr);

 private:
  static void LoadRecords(TLibObj& lib, class TLibFile& file, bool merge, bool is22, TOperation& op);
  static void WriteRecords(const TLibObj& lib, class TLibFile& file, TOperation& op);
};

}  // namespace tw
