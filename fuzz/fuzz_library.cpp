// Library files come from anywhere: loading, opening and merging any bytes
// must end in a loaded library or an error, never in a crash or a leak.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "core/LibClasses.h"
#include "core/LibraryFile.h"
#include "fuzz/FuzzInput.h"
#include "state/Document.h"

namespace {

template <class F>
void Try(F&& f) {
  try {
    f();
  } catch (const std::exception&) {
    // A damaged file is reported as an error: the expected outcome.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = tw::fuzz::WriteInputFile(data, size);
  if (path.empty()) return 0;

  tw::TDocument document;
  tw::TLibObj& lib = *document.Library;
  tw::TQuietOperation quiet;
  Try([&] { tw::TLibraryFile::Load(lib, path, false, quiet, false); });
  // Merging the same file again exercises the index offsets of collection links.
  Try([&] { tw::TLibraryFile::Open(lib, path, true, quiet, true); });
  lib.RecountTotals();

  document.Reset(false);
  Try([&] { tw::TLibraryFile::Open(*document.Library, path, false, quiet, false); });
  return 0;
}
