// Moving a whole library between memory and its file: open, merge, save,
// the save-changes question and the serial check of a new volume.
#include <sys/stat.h>

#include <optional>
#include <unordered_map>

#include "base/Error.h"
#include "base/Messages.h"
#include "base/Operation.h"
#include "core/LibClasses.h"
#include "core/LibFile.h"
#include "core/LibraryFile.h"

namespace tw {
namespace {

bool FileExists(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0;
}

// The node under which a record of level `level` goes, after `last` (the
// node placed last): nullptr for the top level. Raises EDamagedFile for a
// level that no writer produces.
template <class Node>
Node* ParentForLevel(Node* last, int32_t level, int64_t at) {
  if (!last) return nullptr;
  if (level < 0) throw EDamagedFile(at, "a negative level " + std::to_string(level));
  if (level == last->Level()) return last->Parent();
  if (level == last->Level() + 1) return last;
  if (level > last->Level())
    throw EDamagedFile(at, "a level jump from " + std::to_string(last->Level()) + " to " + std::to_string(level));
  Node* p = last->Parent();
  while (p->Level() > level) p = p->Parent();
  return p->Parent();
}

void CheckCount(int64_t at, int32_t count, const char* what) {
  if (count < 0) throw EDamagedFile(at, "a count of " + std::to_string(count) + " " + what);
}

// Counts are never trusted: each record must fit in the bytes left.
void CheckRoom(const TLibFile& f, int64_t minSize, int64_t index, int64_t count, const char* what) {
  if (f.Remaining() < minSize)
    throw EDamagedFile(f.Position(), "the file ends before " + std::string(what) + " " + std::to_string(index + 1) +
                                         " of " + std::to_string(count));
}

}  // namespace

bool TLibraryFile::Exists(const std::string& file) { return FileExists(file); }

void TWriterLock::Lock(const std::string& file) {
  const std::string target = ResolveLinks(file);
  if (Holds(target)) return;
  lock_.reset();
  lock_ = std::make_unique<TFileLock>(target, file, TFileLock::kDefaultWait);
}

void TLibraryFile::StartNew(TLibObj& lib, const std::string& file) {
  lib.FileName = file;
  lib.stampedFile_ = ResolveLinks(file);
  lib.stamp_ = TFileStamp::Of(lib.stampedFile_);
}

void TLibraryFile::Open(TLibObj& lib, const std::string& file, bool merge, TOperation& op, bool sortVolumes) {
  if (!Exists(file)) throw EError("errFNF", {file});
  TLibObj header("");
  std::string why;
  {
    TLibFile f(file, TLibFile::TMode::Read);
    try {
      f.ReadHeader(header);
    } catch (const EDamagedFile& e) {
      // The version string read, the rest of the header not: a library cut short.
      why = f.FileSize() == 0 ? "an empty file" : std::to_string(f.FileSize()) + " bytes, " + e.what();
    }
  }
  // Every library starts with its version, "Tarnwex" and a number: a file
  // that does not is some other file, and its bytes mean nothing to the user.
  if (header.Version.rfind(kLibraryVersionPrefix, 0) != 0) {
    std::string text = op.Text("errNotLibrary", {file});
    if (why == "an empty file") text += " (" + why + ")";
    throw EError(text);
  }
  if (!why.empty() || (header.Version != lib.Version && header.Version != kLibraryVersion22)) {
    std::string text = file + ": " + op.Text("errUnknownFile");
    if (!why.empty()) text += " (" + why + ")";
    throw EError(text);
  }
  Load(lib, file, merge, op, sortVolumes);
}

// Holds back the listener's calls while a load adds records one by one:
// the load reports them in one block when it ends.
class TQuietLoad {
 public:
  explicit TQuietLoad(TLibObj& lib) : lib_(lib) { ++lib_.quiet_; }
  ~TQuietLoad() { --lib_.quiet_; }
  TQuietLoad(const TQuietLoad&) = delete;
  TQuietLoad& operator=(const TQuietLoad&) = delete;

 private:
  TLibObj& lib_;
};

void TLibraryFile::Load(TLibObj& lib, const std::string& file, bool merge, TOperation& op, bool sortVolumes) {
  if (!Exists(file)) throw EError("errFNF", {file});
  TLibFile f(file, TLibFile::TMode::Read);
  const TLibObj::TBusyScope busy(lib);
  TLibraryListener* events = lib.Events();
  const int firstVolume = merge ? lib.Folders.TopCount() : 0;
  const int firstCollection = merge ? lib.Collections.TopCount() : 0;
  if (events && !merge) events->OnResetting();
  std::optional<TQuietLoad> quiet(std::in_place, lib);
  // What a merge changes besides appending nodes: a merge that fails puts
  // it back, so that the open library never holds half of another file.
  struct TBeforeMerge {
    TSortedStrings Categories, Locations;
    int32_t FolderRecordCount, CollectionRecordCount, CategoryCount;
    bool Modified;
  };
  std::optional<TBeforeMerge> before;
  if (merge)
    before = TBeforeMerge{lib.Categories,        lib.Locations,     lib.FolderRecordCount,
                          lib.CollectionRecordCount, lib.CategoryCount, lib.Modified};
  if (!merge) {
    lib.Clear();
    lib.FileName = file;
    lib.Categories.Clear();
    lib.Locations.Clear();
    lib.stampedFile_ = ResolveLinks(file);
    lib.stamp_ = f.Stamp();
  }
  TLibObj header("");
  bool began = false;
  std::exception_ptr failure;
  try {
    f.ReadHeader(header);
    if (header.Version != lib.Version && header.Version != kLibraryVersion22)
      throw EError(file + ": " + op.Text("errWrongFile"));
    op.Begin(op.Text("msgsLoading", {file}), f.FileSize());
    began = true;
    if (!merge) {
      lib.Comments = header.Comments;
      lib.Category = header.Category;
    }
    lib.FolderRecordCount = header.FolderRecordCount;
    lib.CollectionRecordCount = header.CollectionRecordCount;
    lib.CategoryCount = header.CategoryCount;
    LoadRecords(lib, f, merge, header.Version == kLibraryVersion22, op);
    // Counts lower than the records written: what follows would be lost
    // by the next save.
    if (f.Remaining() > 0)
      throw EDamagedFile(f.Position(), std::to_string(f.Remaining()) + " bytes after the last record");
  } catch (...) {
    failure = std::current_exception();
  }
  lib.relinkIndex_.clear();
  const bool undoMerge = merge && failure;
  if (undoMerge) {
    // The merged nodes are the last top-level ones (nothing is sorted yet);
    // collections first, so that no freed folder is met through a link.
    while (lib.Collections.TopCount() > firstCollection)
      lib.DeleteCollectionNode(lib.Collections.Top(lib.Collections.TopCount() - 1));
    while (lib.Folders.TopCount() > firstVolume) lib.DeleteFolderNode(lib.Folders.Top(lib.Folders.TopCount() - 1));
    lib.Categories = std::move(before->Categories);
    lib.Locations = std::move(before->Locations);
    lib.FolderRecordCount = before->FolderRecordCount;
    lib.CollectionRecordCount = before->CollectionRecordCount;
    lib.CategoryCount = before->CategoryCount;
  }
  quiet.reset();
  // What was read, also before a failure, as one block.
  if (events && !merge) events->OnReset();
  if (events && merge) {
    const TLibraryChange volumes{
        .Kind = TLibraryChange::TKind::Folders, .First = firstVolume, .Count = lib.Folders.TopCount() - firstVolume};
    const TLibraryChange collections{.Kind = TLibraryChange::TKind::Collections,
                                     .First = firstCollection,
                                     .Count = lib.Collections.TopCount() - firstCollection};
    for (const TLibraryChange& block : {volumes, collections}) {
      if (block.Count == 0) continue;
      events->OnInserting(block);
      events->OnInserted(block);
    }
  }
  if (sortVolumes && !undoMerge) lib.SortVolumes();
  lib.RecountTotals();
  bool canceled = false;
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const ECanceled&) {
    canceled = true;
  } catch (...) {
    // Only told apart here; thrown on below.
  }
  // A file that failed is not reported as loaded.
  if (began) op.End(op.Text(failure && !canceled ? "msgsLoadFailed" : "msgsLoaded", {file}));
  lib.Modified = undoMerge ? before->Modified : merge || header.Version != lib.Version;
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const EDamagedFile& e) {
    throw EError("errDamagedFile", {file, std::to_string(e.Offset()), e.what()});
  }
}

void TLibraryFile::LoadRecords(TLibObj& lib, TLibFile& f, bool merge, bool is22, TOperation& op) {
  // A merged file's folder indexes count from the first folder it adds, so
  // its collection links find its own folders.
  int64_t offset = 0;
  if (merge) {
    lib.Folders.ForEach([](TFolderNode* n) { n->Data()->StoreTreePosition(); });
    offset = static_cast<int64_t>(lib.Folders.Count());
  }
  const int64_t minItem = is22 ? kMinItemRecord22 : kMinItemRecord23;
  CheckCount(f.Position(), lib.FolderRecordCount, "folder records");
  CheckCount(f.Position(), lib.CollectionRecordCount, "collection records");
  CheckCount(f.Position(), lib.CategoryCount, "categories");

  TFolderNode* last = nullptr;
  for (int32_t i = 0; i < lib.FolderRecordCount; ++i) {
    int64_t at = f.Position();
    CheckRoom(f, kMinFolderRecord, i, lib.FolderRecordCount, "folder record");
    auto folder = std::make_unique<TLibFolder>();
    f.ReadFolder(*folder);
    if (folder->IsFolder != 0 && folder->IsFolder != 1)
      throw EDamagedFile(at, "a folder record of kind " + std::to_string(folder->IsFolder));
    op.Step(op.StepDue() ? folder->Name + "\\" : std::string(), f.Position());
    op.CheckStop();

    if (folder->IsFolder == 0) last = nullptr;  // a volume always starts a new top-level node
    TFolderNode* parent = ParentForLevel(last, folder->Level, at);
    if (!parent && folder->IsFolder == 1) throw EDamagedFile(at, "a folder record outside any volume");
    if (merge) folder->AbsIndex = static_cast<int32_t>(folder->AbsIndex + offset);
    TLibFolder* record = folder.get();
    last = lib.AddFolderRecord(parent, std::move(folder));

    if (!record->Location.empty()) lib.Locations.Add(record->Location);
    CheckCount(at, record->ItemCount, "file entries");
    for (int32_t j = 0; j < record->ItemCount; ++j) {
      op.CheckStop();
      CheckRoom(f, minItem, j, record->ItemCount, "file entry");
      auto item = std::make_unique<TLibFolderItem>();
      if (is22)
        f.ReadEntry22(*item);
      else
        f.ReadEntry23(*item);
      lib.AddItem(record, std::move(item));
    }
  }

  lib.Folders.ForEach([&](TFolderNode* n) { lib.relinkIndex_.emplace(n->Data()->AbsIndex, n->Data()); });
  TColNode* lastCol = nullptr;
  for (int32_t i = 0; i < lib.CollectionRecordCount; ++i) {
    int64_t at = f.Position();
    CheckRoom(f, kMinColRecord, i, lib.CollectionRecordCount, "collection record");
    auto item = std::make_unique<TLibColItem>(std::string());
    f.ReadColItem(*item);
    // Only indexes a writer produces are moved: a damaged negative one must
    // not come to name a folder that was there before the merge.
    if (merge && item->FolderIndex >= 0) item->FolderIndex = static_cast<int32_t>(item->FolderIndex + offset);
    TColNode* parent = ParentForLevel(lastCol, item->Level, at);
    TLibColItem* c = item.get();
    lastCol = lib.AddCollectionRecord(parent, std::move(item));
    op.Step(op.StepDue() ? op.Text("msgsLoadingCol", {c->Caption}) : std::string(), f.Position());
    lib.Relink(*c);
    c->AttachNode(lastCol);
    op.CheckStop();
  }

  for (int32_t i = 0; i < lib.CategoryCount; ++i) {
    CheckRoom(f, kMinCategory, i, lib.CategoryCount, "category");
    std::string category = f.ReadStr();
    lib.Categories.Add(category);
    op.Step(op.StepDue() ? op.Text("msgsLoadingCat", {category}) : std::string(), f.Position());
    op.CheckStop();
  }
}

TSavedLibrary TLibraryFile::Write(const TLibObj& lib, const std::string& file, TOperation& op,
                                  const TWriterLock* lock) {
  TSavedLibrary saved;
  saved.FileName = file;
  saved.Totals = lib.CountTotals();
  const std::string target = ResolveLinks(file);
  std::unique_ptr<TFileLock> ownLock;
  if (!lock || !lock->Holds(target))
    ownLock = std::make_unique<TFileLock>(target, file, TFileLock::kDefaultWait);
  RemoveStaleTemporaries(target);
  // A file that is gone holds nothing to lose: the save writes it again.
  if (const TFileStamp now = TFileStamp::Of(target); target == lib.stampedFile_ && now.Exists && now != lib.stamp_)
    throw EError("errFileChanged", {file});

  TProgressScope progress(op, op.Text("msgsSaving", {file}), saved.Totals.Folders);
  try {
    // The new file is written beside the old one and replaces it only when
    // complete and on disk: a failed or stopped save leaves the old file as it was.
    TAtomicFile out(target, file);
    {
      TLibFile f(out.TempName(), TLibFile::TMode::Create, file);
      saved.FolderRecords = static_cast<int32_t>(lib.Folders.Count());
      saved.CollectionRecords = static_cast<int32_t>(lib.Collections.Count());
      saved.Categories = lib.Categories.Count();
      f.WriteHeader(lib, saved.FolderRecords, saved.CollectionRecords, saved.Categories);
      WriteRecords(lib, f, op);
      f.Commit();
    }
    saved.Stamp = out.Commit();
    saved.StampedFile = target;
  } catch (const EValueTooLong& e) {
    throw EError("errValueTooLong", {e.Record(), std::to_string(e.Length())});
  }
  progress.Close(op.Text("msgsSaved", {file}));
  return saved;
}

void TLibObj::ApplySave(const TSavedLibrary& saved) {
  FileName = saved.FileName;
  VolumeCount = saved.Totals.Volumes;
  FolderCount = saved.Totals.Folders;
  FileCount = saved.Totals.Files;
  TotalSize = saved.Totals.Size;
  CountsValid = true;
  FolderRecordCount = saved.FolderRecords;
  CollectionRecordCount = saved.CollectionRecords;
  CategoryCount = saved.Categories;
  stampedFile_ = saved.StampedFile;
  stamp_ = saved.Stamp;
  Modified = false;
}

void TLibraryFile::WriteRecords(const TLibObj& lib, TLibFile& f, TOperation& op) {
  // Positions are counted here rather than stored in the records: the
  // writer only reads the library. Collection links name their folder by
  // its position, so the positions of linked folders are kept on the way.
  std::unordered_map<const TLibFolder*, int32_t> linkedIndex;
  for (const TColNode* n = lib.Collections.GetFirstNode(); n; n = n->GetNext())
    if (const TLibFolder* folder = n->Data()->Folder) linkedIndex.emplace(folder, -1);
  int64_t written = 0;
  int32_t absIndex = 0;
  for (const TFolderNode* n = lib.Folders.GetFirstNode(); n; n = n->GetNext(), ++absIndex) {
    const TLibFolder& folder = *n->Data();
    if (auto it = linkedIndex.find(&folder); it != linkedIndex.end()) it->second = absIndex;
    try {
      f.WriteFolder(folder, n->Level(), absIndex);
    } catch (const EValueTooLong& e) {
      throw EValueTooLong(folder.GetPath(), e.Length());
    }
    ++written;
    op.Step(op.StepDue() ? folder.GetPath() : std::string(), written);
    op.CheckStop();
    for (const auto& item : folder.Items) {
      try {
        f.WriteEntry(*item);
      } catch (const EValueTooLong& e) {
        throw EValueTooLong(item->GetItemPath(), e.Length());
      }
      op.CheckStop();
    }
  }
  written = 0;
  for (const TColNode* n = lib.Collections.GetFirstNode(); n; n = n->GetNext()) {
    const TLibColItem& c = *n->Data();
    const int32_t folderIndex = c.Folder ? linkedIndex.at(c.Folder) : -1;
    try {
      f.WriteColItem(c, n->Level(), folderIndex);
    } catch (const EValueTooLong& e) {
      throw EValueTooLong(c.Caption, e.Length());
    }
    ++written;
    op.Step(op.StepDue() ? op.Text("msgsSavingCol", {c.Caption}) : std::string(), written);
    op.CheckStop();
  }
  written = 0;
  for (const auto& category : lib.Categories) {
    try {
      f.WriteStr(category);
    } catch (const EValueTooLong& e) {
      throw EValueTooLong(category.substr(0, 64), e.Length());
    }
    ++written;
    op.Step(op.StepDue() ? op.Text("msgsSavingCat", {category}) : std::string(), written);
    op.CheckStop();
  }
}

TSerialCheck TLibObj::CheckSerialDuplicates(const std::string& serial, const std::string& path,
                                             const TMessageTable& texts) const {
  TSerialCheck result;
  if (Folders.TopCount() == 0 || serial.empty()) return result;
  result.Message = Format(texts.GetText("confSerDup"), {serial}) + "\r\n";
  int found = 0;
  for (int i = 0; i < Folders.TopCount(); ++i) {
    TFolderNode* node = Folders.Top(i);
    const TLibFolder* volume = node->Data();
    // Paths on the medium are case-sensitive: compared exactly.
    if (volume->Serial != serial || volume->SourcePath != path) continue;
    result.Unique = false;
    if (++found == 1) result.FirstDuplicate = node;
    if (found <= 9)
      result.Message += volume->Name + "\r\n";
    else if (found == 10)
      result.Message += "..\r\n";
  }
  result.Message += "\r\n" + texts.GetText("confContinue");
  return result;
}

}  // namespace tw
