/*
 * Sets up each library test in a fresh temporary folder, which holds its settings and data. Each
 * test also gets a TGlobalData built on the test host. The builders add records straight to the
 * program's library. LoadLibraryNow reads a library file under a global operation and then fills
 * the global lists.
 */
#include "tests/Fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/LibraryFile.h"
#include "tests/ByteWriter.h"

namespace tw::test {

std::string ReadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void TLibraryTest::SetUp() {
  // mkdtemp fills in the X's in place and returns the created folder's path.
  std::string tmpl = (std::filesystem::temp_directory_path() / "tarnwex-test-XXXXXX").string();
  dir = ::mkdtemp(tmpl.data());
  // The settings store of every test lives in its own folder.
  ::setenv("TARNWEX_CONFIG_DIR", (dir + "/config").c_str(), 1);
  g = std::make_unique<TGlobalData>(host, dir + "/data/");
  g->Progress.PumpInterval = std::chrono::milliseconds(0);
  host.Globals = g.get();
}

void TLibraryTest::TearDown() {
  // The globals go first, before the folder they write into is removed.
  g.reset();
  std::filesystem::remove_all(dir);
}

void LoadLibraryNow(TGlobalData& g, const std::string& file, bool merge) {
  TGlobalOperation run(g);
  // This object is destroyed before run, so the lists are merged while the operation is still
  // open, even when Load throws.
  struct TLists {
    TGlobalData& G;
    ~TLists() { MergeLibraryLists(G, *G.Document.Library); }
  } lists{g};
  TLibraryFile::Load(*g.Document.Library, file, merge, run, g.Options.SortVolumes);
}

TFolderNode* TLibraryTest::AddVolume(const std::string& name, const std::string& serial, const std::string& source) {
  auto v = std::make_unique<TLibFolder>();
  v->Name = name;
  v->Serial = serial;
  v->SourcePath = source;
  // With no parent the record becomes a volume.
  return Lib().AddFolderRecord(nullptr, std::move(v));
}

TFolderNode* TLibraryTest::AddFolder(TFolderNode* parent, const std::string& name, int64_t entrySize) {
  auto entry = std::make_unique<TLibFolderItem>();
  entry->Name = name;
  entry->IsFolder = true;
  entry->Size = entrySize;
  // A folder needs both an entry in its parent's item list and its own folder record.
  Lib().AddItem(parent->Data(), std::move(entry));
  auto f = std::make_unique<TLibFolder>();
  f->Name = name;
  f->IsFolder = 1;
  return Lib().AddFolderRecord(parent, std::move(f));
}

TLibFolderItem* TLibraryTest::AddFile(TFolderNode* folder, const std::string& name, int64_t size, double date) {
  auto item = std::make_unique<TLibFolderItem>();
  item->Name = name;
  item->Size = size;
  item->Date = date;
  return Lib().AddItem(folder->Data(), std::move(item));
}

}  // namespace tw::test
