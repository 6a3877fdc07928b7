// The open document: the library the program shows and saves.
#pragma once

#include <memory>

#include "core/LibClasses.h"
#include "core/WriterLock.h"

namespace tw {

// Owns the open library (its file name and modified mark are the library's
// own) and the writer's lock of the file it is to be saved to, if taken. Used on the thread that owns the program state; while an operation
// runs on a worker, the library is that operation's until it ends.
struct TDocument {
  TDocument() : Library(std::make_unique<TLibObj>(kLibraryVersion)) {}

  // An empty library in place of the open one; `isNew` marks it modified.
  void Reset(bool isNew) {
    Lock.Release();
    Library.reset();
    Library = std::make_unique<TLibObj>(kLibraryVersion);
    Library->Modified = isNew;
  }

  std::unique_ptr<TLibObj> Library;
  // Goes with the library: Reset releases it.
  TWriterLock Lock;
};

}  // namespace tw
