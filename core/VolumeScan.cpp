#include "core/VolumeScan.h"

#include <algorithm>
#include <unordered_set>

#include "base/DateTime.h"
#include "base/Error.h"
#include "base/FileUtils.h"
#include "core/FileFind.h"
#include "tags/HandlerClasses.h"

namespace tw {
namespace {

// Times as the file system keeps them, in UTC, field by field.
TDateTime DateOf(const TSearchRec& rec) {
  TDateTime date = 0;
  return TryUnixToDateTimeUtc(static_cast<std::time_t>(rec.MTime), rec.MTimeNsec, date) ? date : NowDateTime();
}

class TPathIndexScope {
 public:
  TPathIndexScope(TLibRecorder& recorder, TFolderNode* volume) : recorder_(recorder) {
    recorder_.BeginPathIndex(volume);
  }
  ~TPathIndexScope() { recorder_.EndPathIndex(); }

 private:
  TLibRecorder& recorder_;
};

// What a walk limited by levels or to folders never looked at is not
// missing: the entries below the level limit, and files when only folders
// were walked, count as found.
void KeepUnwalked(TFolderNode* selected, int32_t levels, bool foldersOnly) {
  if (levels <= 0 && !foldersOnly) return;
  TFolderNode* end = selected->GetNextSkippingChildren();
  for (TFolderNode* n = selected; n != end; n = n->GetNext()) {
    const bool belowLimit = levels > 0 && n->Level() - selected->Level() >= levels;
    for (const auto& item : n->Data()->Items)
      if (belowLimit || (foldersOnly && !item->IsFolder)) item->Found = true;
  }
}

// Adds the mark to a folder entry; false when it had it already.
bool MarkUnscanned(TLibFolderItem& entry) {
  if (IsUnscanned(entry)) return false;
  entry.TagInfo.Tags.emplace_back(kUnscannedLine);
  return true;
}

// The entry of a folder record in its parent's listing; none for a volume.
TLibFolderItem* EntryOf(const TLibFolder& folder) {
  return folder.Parent ? folder.Parent->Items.FindExact(folder.Name) : nullptr;
}

// The walk reads this folder now: its entry is no longer unknown.
void ClearUnscanned(TLibObj& lib, TFolderNode* node) {
  if (!node) return;
  TLibFolderItem* entry = EntryOf(*node->Data());
  if (!entry || !IsUnscanned(*entry)) return;
  std::erase_if(entry->TagInfo.Tags, [](const std::string& line) { return line == kUnscannedLine; });
  lib.ReportItemChanged(entry);
}

// After a stopped walk of `root`: marks every folder below it that the walk
// would have read but did not get to (a folder entry without a folder record
// within the level limit, unless it could not be read), and the folder whose
// listing the stop cut short. Logs the count with the first paths.
void MarkUnreadFolders(TLibRecorder& recorder, const std::string& root, int32_t levels, const std::string& cutShort,
                       const std::vector<std::string>& unreadable) {
  TLibObj& lib = recorder.Library();
  TFolderNode* start = recorder.FindFolderNode(recorder.CurVolumeNode, root);
  if (!start) return;
  const std::unordered_set<std::string> skipped(unreadable.begin(), unreadable.end());
  std::vector<std::string> paths;
  auto mark = [&](TLibFolderItem& entry, const std::string& path) {
    if (MarkUnscanned(entry)) lib.ReportItemChanged(&entry);
    paths.push_back(path);
  };
  TFolderNode* end = start->GetNextSkippingChildren();
  for (TFolderNode* n = start; n != end; n = n->GetNext()) {
    // Folders the level limit keeps the walk out of are not missed.
    if (levels > 0 && n->Level() - start->Level() + 1 >= levels) continue;
    TLibFolder* folder = n->Data();
    const std::string base = folder->GetSourcePath();
    for (const auto& item : folder->Items) {
      if (!item->IsFolder || item->GetTargetFolder() != folder) continue;
      const std::string path = base + item->Name + "/";
      if (skipped.contains(path) || skipped.contains(base + item->Name)) continue;
      mark(*item, path);
    }
  }
  if (TFolderNode* cut =
          cutShort.empty() ? nullptr : recorder.FindFolderNode(recorder.CurVolumeNode, AddSlash(cutShort))) {
    // A volume has no entry to carry the mark: the log line names it.
    if (TLibFolderItem* entry = EntryOf(*cut->Data()))
      mark(*entry, cut->Data()->GetSourcePath());
    else
      paths.push_back(cut->Data()->GetSourcePath());
  }
  TOperation* op = recorder.Recording().Op;
  if (paths.empty() || !op) return;
  constexpr size_t kNamed = 5;
  std::string list;
  for (size_t i = 0; i < paths.size() && i < kNamed; ++i) list += (i ? ", " : "") + paths[i];
  if (paths.size() > kNamed) list += ", ...";
  op->Log(op->Text("msgsUnscanned", {std::to_string(paths.size()), list}));
}

}  // namespace

bool IsUnscanned(const TLibFolderItem& item) {
  const auto& tags = item.TagInfo.Tags;
  return std::find(tags.begin(), tags.end(), kUnscannedLine) != tags.end();
}

std::vector<std::string> ScanFolder(TLibRecorder& recorder, const std::string& root, int32_t levels,
                                    bool foldersOnly) {
  TLibObj& lib = recorder.Library();
  TOperation* op = recorder.Recording().Op;
  auto stopped = [op] { return op && op->StopRequested(); };
  TPathIndexScope index(recorder, recorder.CurVolumeNode);
  TFileSearch finder;
  // The scan uses the events only, and walks its folder however deep it lies.
  finder.CollectNames = false;
  finder.SpecLimit = std::string::npos;
  // The folder whose listing a stop cut short.
  std::string cutShort;
  finder.OnDirectory = [&](const std::string& dir, const TSearchRec& rec) {
    if (stopped()) {
      finder.Aborted = true;
      return;
    }
    recorder.AddFolderPath(dir, DateOf(rec));
    ClearUnscanned(lib, recorder.CurFolderNode);
  };
  finder.OnFile = [&](const std::string& dir, const TSearchRec& rec) {
    if (stopped()) {
      if (!finder.Aborted) cutShort = dir;
      finder.Aborted = true;
    }
    recorder.AddEntry(dir, rec.Name, rec.Size, DateOf(rec), rec.IsDirectory(), true);
    // A stop that came while the entry was in hand may have kept it out.
    if (cutShort.empty() && stopped() &&
        !(recorder.CurFolderNode && recorder.CurFolderNode->Data()->Items.FindExact(rec.Name)))
      cutShort = dir;
  };
  std::vector<std::string> unreadable;
  // What could not be read may still be there: an update must not take it
  // for gone.
  finder.OnUnreadable = [&](const std::string& path, const std::string& error) {
    if (op) op->Log(op->Text("errReadFolder", {path, error}));
    recorder.KeepUnreadable(recorder.CurVolumeNode, path);
    unreadable.push_back(path);
  };
  finder.OnIdle = [&] {
    if (op) op->Step(std::string(), -1);
  };
  finder.Start(AddSlash(root) + "*.*", levels, foldersOnly);
  if (stopped()) MarkUnreadFolders(recorder, AddSlash(root), levels, cutShort, unreadable);
  return unreadable;
}

std::unique_ptr<TLibObj> ScanVolume(const TAddVolumeRequest& request, TOperation& op, TScanResult& result) {
  const std::string root = AddSlash(request.Folder);
  auto scanned = std::make_unique<TLibObj>();
  const TRecording recording{.Op = &op,
                             .Handlers = request.Handlers.get(),
                             .TagNames = &result.TagNames,
                             .Adding = true,
                             .Category = request.Category,
                             .Comments = request.Comments,
                             .Location = request.Location,
                             .ApplyToFolders = request.ApplyToFolders,
                             .ApplyToFiles = request.ApplyToFiles};
  {
    TLibRecorder recorder(*scanned, recording);
    recorder.NewVolume(root, request.Title, request.Serial);
    result.Unreadable = ScanFolder(recorder, root, request.Levels, request.FoldersOnly);
    // The walk's path index goes here with its recorder, on the scanning
    // thread, not when the volume is spliced into the library the window shows.
  }
  return scanned;
}

TFolderNode* SpliceVolume(TLibObj& lib, TLibObj& scanned, bool sortVolumes) {
  TFolderNode* volume = lib.AdoptVolume(scanned, 0);
  if (sortVolumes) lib.SortVolumes();
  lib.RecountTotals();
  lib.Modified = true;
  return volume;
}

TFolderNode* AddVolume(TLibObj& lib, const TAddVolumeRequest& request, TOperation& op, bool sortVolumes,
                       TScanResult* result) {
  const std::string root = AddSlash(request.Folder);
  TScanResult own;
  TScanResult& r = result ? *result : own;
  TProgressScope progress(op, op.Text("msgsAdding", {root}), ScanTotal(root));
  TFolderNode* volume = SpliceVolume(lib, *ScanVolume(request, op, r), sortVolumes);
  // The closing summary counts the library with the new volume.
  progress.Close(op.Text("msgsAdded", {lib.FileName}));
  return volume;
}

void UpdateVolume(TLibObj& lib, TFolderNode* selected, const TUpdateRequest& request, TOperation& op,
                  TScanResult* result) {
  if (!selected) return;
  TScanResult own;
  TScanResult& r = result ? *result : own;
  struct TClose {
    TLibObj& Lib;
    ~TClose() { Lib.Modified = true; }
  } close{lib};
  // Views wait while the library changes in place.
  const TLibObj::TBusyScope busy(lib);
  const TRecording recording{.Op = &op,
                             .Handlers = request.Handlers.get(),
                             .TagNames = &r.TagNames,
                             .Adding = true,
                             .Category = request.Category,
                             .Comments = request.Comments,
                             .ApplyToFolders = request.ApplyToFolders,
                             .ApplyToFiles = request.ApplyToFiles};
  TLibRecorder recorder(lib, recording);

  if (request.Folder.empty()) {
    recorder.ApplyAddDefaults(selected, true);
    return;
  }

  const std::string root = AddSlash(request.Folder);
  TFolderNode* volumeNode = TLibObj::RootOf(selected);
  TLibFolder* volume = volumeNode->Data();
  // A folder keeps its place in its volume: the volume's own source is the
  // update folder without the folder's path below the volume.
  std::string volumeRoot = root;
  if (selected != volumeNode) {
    std::string below = selected->Data()->GetSourcePath().substr(volume->SourcePath.size());
    if (root.size() < below.size() || root.compare(root.size() - below.size(), below.size(), below) != 0 ||
        root.size() == below.size())
      throw EError("errUpdateSource", {selected->Data()->GetPath(), root});
    volumeRoot = root.substr(0, root.size() - below.size());
  }

  op.Log(op.Text("msgsUpdating", {root}));
  // The update runs without a bar: an empty caption.
  TProgressScope progress(op, std::string(), 0);
  if (request.DeleteMissing) {
    op.Log(op.Text("msgsAnalyzing", {root}));
    const int n = recorder.MarkItems(selected, false);
    op.Log(op.Text("msgsAnalyzed", {std::to_string(n)}));
  }
  recorder.CurVolumeNode = volumeNode;
  if (volume->Serial.empty()) volume->Serial = request.Serial;
  volume->SourcePath = volumeRoot;
  lib.ReportFolderChanged(volumeNode);
  r.Unreadable = ScanFolder(recorder, root, request.Levels, request.FoldersOnly);
  if (request.DeleteMissing) {
    KeepUnwalked(selected, request.Levels, request.FoldersOnly);
    op.Log(op.Text("msgsDeleting", {root}));
    const int n = recorder.RemoveUnmarkedItems(selected);
    op.Log(op.Text("msgsDeleted", {std::to_string(n)}));
  }
  lib.RecountTotals();
  progress.Close(op.Text("msgsUpdated", {root}));
  lib.RecountTotals();
}

}  // namespace tw
