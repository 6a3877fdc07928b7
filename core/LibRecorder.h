// Recording into a library what a walk over a medium, an update or an
// import finds: volumes, folders, entries and archive members, and the
// marks and defaults of a volume update. The library only keeps the trees;
// where a walk stands and how it looks folders up live here, for one walk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/Operation.h"
#include "base/StringList.h"
#include "core/LibClasses.h"

namespace tw {

class THandlerList;
class TZip;
class TRAR;
struct TDFRARHeaderData;

// What recording a walk or an import into a library takes besides the
// library, for the time of one run (TLibRecorder): the operation that
// reports and can be stopped, the handler table that reads files, where
// the names of read tags go, and the add parameters.
struct TRecording {
  TOperation* Op = nullptr;                // none: silent and never stopped
  const THandlerList* Handlers = nullptr;  // none: no file is read (entries from text)
  TSortedStrings* TagNames = nullptr;      // none: the names are not collected
  // With Adding, the new volume takes category, comments and location, and
  // new folders and files take category and comments as the flags say.
  bool Adding = false;
  std::string Category;
  std::string Comments;
  std::string Location;
  bool ApplyToFolders = false;
  bool ApplyToFiles = false;
};

// A recording without operation or handlers: silent, never stopped, reads no file.
inline const TRecording kNoRecording{};

// Records one walk (a scan, an update or an import) into a library.
// Owns, for the time of that walk, the scan cursor (the current volume,
// folder and archive), the path index of the volume being recorded into and
// the reference to the recording context, which the caller keeps alive; the
// library is the caller's, held by reference. The path index ends with the
// recorder, so it is freed on the thread that made the walk.
//
// Threads: used only by the thread that changes the library for the walk;
// meanwhile no other thread reads the library (see TLibObj).
class TLibRecorder {
 public:
  explicit TLibRecorder(TLibObj& lib, const TRecording& recording = kNoRecording);
  TLibRecorder(const TLibRecorder&) = delete;
  TLibRecorder& operator=(const TLibRecorder&) = delete;

  TLibObj& Library() const { return lib_; }
  const TRecording& Recording() const { return recording_; }

  // The cursor: where the next entries go.
  TFolderNode* CurFolderNode = nullptr;
  TFolderNode* CurVolumeNode = nullptr;
  TFolderNode* CurArchiveNode = nullptr;

  // --- recording a scan, an update or an import ---
  // A new volume from a folder on the medium; it becomes CurVolumeNode.
  void NewVolume(const std::string& sourcePath, const std::string& title, const std::string& serial);
  TFolderNode* AddVolumeNode(const std::string& title, const std::string& sourcePath);
  // Makes CurFolderNode the folder of `path`, creating it when missing.
  void AddFolderPath(const std::string& path, TDateTime date);
  // A folder record for `path` below the folder of its parent path.
  TFolderNode* AddFolderNode(TFolderNode* start, std::string path);
  // Records one entry of `directory` in the current folder; never throws.
  // Without a current volume and folder it records nothing.
  void AddEntry(std::string directory, const std::string& name, int64_t size, TDateTime date, bool isFolder,
                bool progress);
  // The member list of a ZIP reader into CurArchiveNode.
  void AddZipMembers(const TZip& zip);
  // One member a RAR reader reported, into CurArchiveNode.
  void AddRarMember(const TDFRARHeaderData& header, const TRAR& rar);
  // Lists an archive into CurArchiveNode as a scan does, logging what fails;
  // `onRarHeader` also sees every header record a RAR archive reports.
  void ListArchive(const std::string& file, bool isRar,
                   const std::function<void(const TDFRARHeaderData&)>& onRarHeader = {});

  // --- update ---
  int MarkItems(TFolderNode* node, bool value);
  // Marks found what lies at a path on the medium that a walk into `volume`
  // could not read, so that no update deletes it: the entry there and, for
  // a folder, every entry of its record and of the records below.
  void KeepUnreadable(TFolderNode* volume, const std::string& path);
  int RemoveUnmarkedItems(TFolderNode* node);
  void ApplyAddDefaults(TFolderNode* node, bool force);

  // --- lookups ---
  // While a walk records into one volume, folder lookups from that volume
  // go through an index of its paths instead of walking it. The recorder's
  // own folder records join the index; any removal from the library (its
  // generation moves on) drops it.
  void BeginPathIndex(TFolderNode* volume);
  void EndPathIndex();
  // The library's FindFolderNode, through the index where it holds.
  TFolderNode* FindFolderNode(TFolderNode* start, const std::string& path);

 private:
  // A folder record for `path` as the last child of `parent`.
  TFolderNode* AddChildFolder(TFolderNode* parent, const std::string& path);
  // The library's AddFolderRecord, the new node indexed when it belongs to
  // the indexed volume.
  TFolderNode* AddFolderRecord(TFolderNode* parent, std::unique_ptr<TLibFolder> folder);
  // The library's DeleteFolderNode; the cursor lets go of what goes.
  void DeleteFolderNode(TFolderNode* node);

  // The recording's reports: nothing when it has no operation.
  void Log(const std::string& line) const;
  std::string Text(const std::string& key, std::initializer_list<std::string> values = {}) const;
  bool StatusDue() const;
  void Status(const std::string& status, int64_t position = -1) const;
  void CheckStop() const;
  void IndexFolderNode(TFolderNode* node);
  TFolderNode* FindIndexed(TFolderNode* start, const std::string& path) const;

  TLibObj& lib_;
  const TRecording& recording_;
  // Folder nodes of the indexed volume by source path and by library path,
  // good while the library's generation is the one they were made at.
  TFolderNode* indexRoot_ = nullptr;
  uint64_t indexGeneration_ = 0;
  // Keyed by the hashes of the paths: the paths themselves would take the
  // square of a deep tree's depth.
  using TPathIndex = std::unordered_multimap<size_t, TFolderNode*>;
  TPathIndex sourceIndex_;
  TPathIndex pathIndex_;
};

}  // namespace tw
