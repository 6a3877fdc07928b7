// The writer's lock of a library file, held by whoever opens a library to
// change and save it.
#pragma once

#include <memory>
#include <string>

#include "base/FileLock.h"

namespace tw {

// The writer's lock on one library file (links resolved). Owns the file
// lock; taken by whoever opens a library to change and save it, before
// the file is read, and kept until Release, the lock of another file or
// its own end: every save of that file then works from what was read under
// the lock.
// Threads: taken and released on one thread; a save on a worker only reads it.
class TWriterLock {
 public:
  // Locks `file`; nothing changes when it is locked already.
  void Lock(const std::string& file);
  void Release() { lock_.reset(); }
  // Whether the lock held is that of `target` (links resolved).
  bool Holds(const std::string& target) const { return lock_ && lock_->Target() == target; }

 private:
  std::unique_ptr<TFileLock> lock_;
};

}  // namespace tw
