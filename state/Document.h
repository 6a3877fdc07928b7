// The open document: the library the program shows and saves.
#pragma once

#include <memory>

#include "core/LibClasses.h"

namespace tw {

// Owns the open library (its file name and modified mark are the library's
// own). Used on the thread that owns the program state; while an operation
// runs on a worker, the library is that operation's until it ends.
struct TDocument {
  TDocument() : Library(std::make_unique<TLibObj>(kLibraryVersion)) {}

  // An empty library in place of the open one; `isNew` marks it modified.
  void Reset(bool isNew) {
    Library.reset();
    Library = std::make_unique<TLibObj>(kLibraryVersion);
    Library->Modified = isNew;
  }

  std::unique_ptr<TLibObj> Library;
};

}  // namespace tw
