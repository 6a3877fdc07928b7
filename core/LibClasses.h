// The library model: volumes, folders and their entries in the folder tree,
// the user's collections in the collection tree. The library owns both trees;
// views only mirror them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/AtomicFile.h"
#include "base/FileLock.h"
#include "base/Operation.h"
#include "base/StringList.h"
#include "core/LibraryListener.h"
#include "core/NodeTree.h"
#include "tags/TagClasses.h"

namespace tw {

class THandlerList;
class TMessageTable;
class TLibFolder;
class TLibFolderItem;
class TLibColItem;

using TDateTime = double;
using TFolderNode = TTreeNode<TLibFolder>;
using TColNode = TTreeNode<TLibColItem>;

// Size totals saturate: a damaged file may claim sizes whose sum overflows.
inline int64_t AddSizes(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}
inline int64_t SubtractSizes(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
  return r;
}

inline constexpr const char* kLibraryVersion = "Tarnwex 2.3";
inline constexpr const char* kLibraryVersion22 = "Tarnwex 2.2";
// How the version of every library file, known or newer, begins.
inline constexpr const char* kLibraryVersionPrefix = "Tarnwex ";

// Folder-tree pictures.
enum TFolderImage { fiFolder = 0, fiFolderOpen = 1, fiFolderSelected = 2, fiVolume = 3, fiVolumeSelected = 4, fiArchive = 5 };

// Collection item kinds.
enum TColKind : int32_t { ckMemo = -1, ckVolume = 0, ckFolder = 1, ckFile = 2, ckArchive = 3 };

// The entries of one folder: sorted by folded name, then raw name. Names are
// unique byte for byte; two names that differ only in case are two entries.
class TItemList {
 public:
  // Adds the item unless an entry of the same name exists; returns the
  // entry that holds the name afterwards and whether it is the new one.
  std::pair<TLibFolderItem*, bool> Add(std::unique_ptr<TLibFolderItem> item);
  // The entry of exactly this name, else the first one equal without regard to case.
  TLibFolderItem* Find(std::string_view name) const;
  TLibFolderItem* FindExact(std::string_view name) const;
  int IndexOf(const TLibFolderItem* item) const;
  // The row a new entry of this name would take; -1 when the name is taken.
  int PositionFor(std::string_view name) const;
  // Inserts at the row PositionFor gave.
  TLibFolderItem* InsertAt(int row, std::unique_ptr<TLibFolderItem> item);
  // Detaches the entry at `index` and hands it to the caller.
  std::unique_ptr<TLibFolderItem> Extract(int index);
  void Clear() { items_.clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  TLibFolderItem* operator[](int i) const { return items_[i].get(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  size_t LowerBound(std::string_view name) const;
  std::vector<std::unique_ptr<TLibFolderItem>> items_;
};

class TLibFolder {
 public:
  TLibFolder() = default;
  // Name from the path's last component ("E:\MUSIC\" gives MUSIC, "E:\" gives "").
  explicit TLibFolder(const std::string& path);

  std::string Name;
  std::string Serial;
  TDateTime Date = 0;
  std::string Category;
  std::string Comments;
  int32_t IsFolder = 0;  // 0 volume, 1 folder
  std::string Location;
  int32_t ItemCount = 0;
  std::string SourcePath;
  TItemList Items;
  TLibFolder* Parent = nullptr;
  TFolderNode* Node = nullptr;
  int64_t KeptSize = 0;
  bool DeletePending = false;
  int32_t Level = 0;
  TColNode* ColNode = nullptr;
  int32_t AbsIndex = -1;

  std::string GetPath() const;
  std::string GetSourcePath() const;
  std::string GetDisplayPath() const;
  TLibFolder* GetVolume();
  bool IsVolume() const { return Parent == nullptr; }
  bool IsArchiveFolder() const;
  int64_t GetFilesSize() const;
  // The size of the entries this folder lists, counted as CountsInSize
  // says: its file entries, and each archive it lists by its members.
  int64_t GetListedSize() const;
  // The size of everything in this folder's branch, counted as CountsInSize
  // says; a walk, so it is current after any change to the entries.
  int64_t GetSize() const;
  void PropagateToChildren(bool overwrite);
  void StoreTreePosition();
  // The child folder record named `name` (exact, first in child order).
  TLibFolder* ChildFolder(std::string_view name) const;
};

class TLibFolderItem {
 public:
  // A file entry and a folder entry made from a path on the medium.
  static std::unique_ptr<TLibFolderItem> CreateFile(const std::string& path, int64_t size, TDateTime date);
  static std::unique_ptr<TLibFolderItem> CreateFolder(const std::string& path, TDateTime date);

  std::string Name;
  TDateTime Date = 0;
  int64_t Size = 0;
  std::string Category;
  std::string Comments;
  bool IsFolder = false;
  bool Found = false;
  TColNode* ColNode = nullptr;
  TLibFolder* Folder = nullptr;
  // A folder entry's own folder record, linked when the record is added
  // below the entry's folder and cleared when it is deleted.
  TLibFolder* Target = nullptr;
  TTagInfo TagInfo;

  // A folder entry's folder record (the linked one, else the first child
  // record of its name), else the entry's own folder.
  TLibFolder* GetTargetFolder() const;
  TLibFolder* GetVolume() const;
  std::string GetItemPath() const;
  std::string GetItemSourcePath() const;
  std::string GetExtension() const;
  bool IsArchive() const;
};

// The one rule for what a size total counts, wherever a folder's or a
// volume's size is shown (tree, properties, search counters, cover, du,
// export totals): every file entry once, archive members included. Folder
// entries add nothing of their own: a listed archive counts through its
// members, never its packed bytes as well; an archive whose members were
// not listed is a file entry and counts with its own bytes.
inline bool CountsInSize(const TLibFolderItem& item) { return !item.IsFolder; }

class TLibColItem {
 public:
  explicit TLibColItem(std::string caption) : Caption(std::move(caption)) {}

  TLibFolder* Folder = nullptr;
  TLibFolderItem* Item = nullptr;
  int32_t Kind = ckMemo;
  std::string Path;
  std::string Memo;
  std::string Url;
  std::string Caption;
  TColNode* Node = nullptr;
  int32_t Level = 0;
  int32_t ImageIndex = -1;
  int32_t FolderIndex = -1;

  void AttachNode(TColNode* node);
  void StoreTreePosition();
  // Links to what was dropped on the collection tree: a file-list entry of
  // `folder` (item given), or a folder-tree node (item nullptr).
  void LinkTo(TLibFolder* folder, TLibFolderItem* item, TColNode* node);
  // The same in two steps: SetTarget makes the link know what it links to
  // (`path` as LinkPath gives it) and reads the records only, so it may be
  // made on another thread; Attach then gives the records and the node the
  // link (the node's text is the caption).
  void SetTarget(TLibFolder* folder, TLibFolderItem* item, std::string path);
  void Attach(TColNode* node);
  // The path and the node text a link to these takes.
  static std::string LinkPath(const TLibFolder* folder, const TLibFolderItem* item);
  static const std::string& LinkText(const TLibFolder* folder, const TLibFolderItem* item);
};

// The statistics RecountTotals keeps in the library.
struct TLibTotals {
  int32_t Volumes = 0;
  int32_t Folders = 0;  // folder entries, archives included
  int32_t Files = 0;    // file entries, archive members included
  int64_t Size = 0;     // of the file entries
};

// What a save wrote, for the library to take on afterwards (ApplySave):
// the save itself changes nothing in the library it writes.
struct TSavedLibrary {
  std::string FileName;
  TLibTotals Totals;
  int32_t FolderRecords = 0;
  int32_t CollectionRecords = 0;
  int32_t Categories = 0;
  std::string StampedFile;  // links resolved
  TFileStamp Stamp;
};

// What CheckSerialDuplicates found.
// A collection link to make: to a folder record (Entry nullptr) or to an
// entry of Folder, on a node first captioned Caption.
struct TColLink {
  TLibFolder* Folder = nullptr;
  TLibFolderItem* Entry = nullptr;
  std::string Caption;
};

// Links made beforehand as nodes of no tree yet, with the collation keys
// of their texts and their sorted order. Made by PrepareCollectionLinks,
// which only reads the records it links: a thread may make them while
// nobody changes the library, so that putting them in (AddCollectionLinks)
// is quick.
struct TPreparedLinks {
  std::vector<std::unique_ptr<TColNode>> Nodes;
  std::vector<std::string> Keys;
  // Indexes into Nodes in the order of Keys, equal keys in Nodes' order.
  std::vector<uint32_t> Sorted;
};
TPreparedLinks PrepareCollectionLinks(std::vector<TColLink> links);

struct TSerialCheck {
  bool Unique = true;
  std::string Message;
  TFolderNode* FirstDuplicate = nullptr;
};

// The open library: both trees, the header fields and the lists. It owns
// every record; nodes, entries and collection items link each other with
// raw pointers that the library keeps valid.
//
// Threads: one thread at a time changes a library; while it does, no other
// thread reads it (the desktop program shows it busy, see
// TLibraryListener). Threads may read it side by side while nobody changes
// it. A library being built apart (a scan of a new volume) is read by
// nobody but its builder until it is spliced in.
class TLibObj {
 public:
  // `version` empty makes a detached object that only reads a file header.
  explicit TLibObj(std::string version = kLibraryVersion);
  ~TLibObj();
  TLibObj(const TLibObj&) = delete;
  TLibObj& operator=(const TLibObj&) = delete;

  std::string Version;
  std::string FileName;
  std::string Comments;
  std::string Category;
  TSortedStrings Categories;
  TSortedStrings Locations;
  // Whether the library holds changes its file does not. Setting it tells
  // the listener when it turns (OnModified), so a window shows it at once.
  // Owns only the flag; set by the thread that changes the library, which
  // is also the thread the listener hears it on.
  class TModifiedFlag {
   public:
    explicit TModifiedFlag(const TLibObj& lib) : lib_(lib) {}
    TModifiedFlag(const TModifiedFlag&) = delete;
    TModifiedFlag& operator=(const TModifiedFlag&) = delete;
    TModifiedFlag& operator=(bool modified);
    operator bool() const { return modified_; }

   private:
    const TLibObj& lib_;
    bool modified_ = false;
  };
  TModifiedFlag Modified{*this};
  int32_t FolderRecordCount = 0;
  int32_t VolumeCount = 0;
  int32_t FolderCount = 0;
  int32_t FileCount = 0;
  int64_t TotalSize = 0;
  int32_t CategoryCount = 0;
  int32_t CollectionRecordCount = 0;
  bool CountsValid = false;

  TTree<TLibFolder> Folders;
  TTree<TLibColItem> Collections;

  // --- tree upkeep ---
  // Appends a folder record as a node (top level when parent is nullptr).
  TFolderNode* AddFolderRecord(TFolderNode* parent, std::unique_ptr<TLibFolder> folder);
  TColNode* AddCollectionRecord(TColNode* parent, std::unique_ptr<TLibColItem> item);
  // Records an entry in `folder` with the kept-size rule; nullptr when the
  // name is taken (the new entry is then dropped).
  TLibFolderItem* AddItem(TLibFolder* folder, std::unique_ptr<TLibFolderItem> item);
  // Inserts an entry at its sorted row and tells the listener; nullptr when
  // the name is taken (the entry is then dropped). The kept sizes are the
  // caller's (KeepSize): a walk applies the rule once the entry is filled.
  TLibFolderItem* InsertItem(TLibFolder* folder, std::unique_ptr<TLibFolderItem> item);
  // The kept-size rule for an entry just recorded.
  void KeepSize(TLibFolderItem* item);
  // Frees an entry: kept sizes shrink and its collection node goes.
  void DeleteItem(TLibFolderItem* item);
  // Frees a folder node with its subtree, entries and linked collection nodes.
  void DeleteFolderNode(TFolderNode* node);
  // Frees a collection node with its subtree; linked records lose their link.
  void DeleteCollectionNode(TColNode* node);
  // Moves a collection node with its subtree to the front of the children
  // of `parent` (of the top level for nullptr), reported as the removal of
  // its row and the insertion of the new one. False, and nothing moved,
  // when `parent` is the node itself or lies below it.
  bool MoveCollectionNode(TColNode* node, TColNode* parent);
  // Sorts the node and its siblings by their texts, in the collation of the
  // locale.
  void SortCollectionSiblings(TColNode* node);
  // Appends one linked node per link below `parent` (the top level for
  // nullptr), then sorts those siblings as SortCollectionSiblings does.
  // However many links, the listener hears of one block of inserted rows
  // (already linked and captioned) and one reorder, none when the new rows
  // come in sorted after the older ones: a drop of many files is one change
  // for the views. Returns the new nodes in the links' order.
  std::vector<TColNode*> AddCollectionLinks(TColNode* parent, const std::vector<TColLink>& links);
  // The same for links made beforehand: takes their nodes; the rest (the
  // keys) stays in `links` for the caller to free where it suits.
  std::vector<TColNode*> AddCollectionLinks(TColNode* parent, TPreparedLinks& links);
  void Clear();
  void SortVolumes();
  // Moves volume `index` of another library, with everything below it, after
  // the volumes of this one and returns its node. The volume must have no
  // collection links (a new scan's has none).
  TFolderNode* AdoptVolume(TLibObj& from, int index);

  void RecountTotals();
  TLibTotals CountTotals() const;
  TFolderNode* FindFolderNode(TFolderNode* start, const std::string& path) const;
  TFolderNode* FindNodeByText(const std::string& text) const;
  static TFolderNode* RootOf(TFolderNode* node);
  void Relink(TLibColItem& item);

  // --- file ---
  // Reading and writing are TLibraryFile's (core/LibraryFile.h).
  // Takes on a completed save: file name, stamp, header counts and totals,
  // and Modified false.
  void ApplySave(const TSavedLibrary& saved);
  // The volumes of this serial and source folder, and the question that
  // names them in the texts given.
  TSerialCheck CheckSerialDuplicates(const std::string& serial, const std::string& path,
                                     const TMessageTable& texts) const;

  // --- views ---
  // The one listener told about changes (nullptr: none); not owned.
  void SetListener(TLibraryListener* listener) { listener_ = listener; }
  TLibraryListener* Listener() const { return listener_; }
  // Counts removals and resets: pointers to entries and folder records kept
  // from before (search rows) are good while it stays the same.
  uint64_t Generation() const { return generation_; }
  // Marks the library busy for the listener until the matching EndBusy;
  // nested pairs are told once. A window calls BeginBusy on its own thread
  // before it starts an operation on a worker, and EndBusy after.
  void BeginBusy();
  void EndBusy();
  class TBusyScope {
   public:
    explicit TBusyScope(TLibObj& lib) : lib_(lib) { lib_.BeginBusy(); }
    ~TBusyScope() { lib_.EndBusy(); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

   private:
    TLibObj& lib_;
  };
  // For callers that edit records in place: tells the listener.
  void ReportItemChanged(const TLibFolderItem* item);
  void ReportFolderChanged(TFolderNode* node);
  void ReportCollectionChanged(TColNode* node);
  // Every entry of the folder's listing changed in place.
  void ReportItemsChanged(TFolderNode* node);
  // After `folder` was renamed from `oldName`: the collection links to it
  // that still carry the old name (nobody captioned them otherwise) take
  // the new one, their siblings sorted again.
  void FollowFolderRename(const TLibFolder* folder, const std::string& oldName);

 private:
  void FreeFolderRecord(TLibFolder& folder);
  void UnlinkColItem(TLibColItem& item);
  // The file format reads and writes the bookkeeping behind the records:
  // quiet loads, the relink index and the stamp of the file read.
  friend class TLibraryFile;

  // The listener to tell now: none while a load reports in one block.
  TLibraryListener* Events() const { return quiet_ == 0 ? listener_ : nullptr; }
  friend class TQuietLoad;
  TLibraryListener* listener_ = nullptr;
  int busy_ = 0;
  int quiet_ = 0;
  uint64_t generation_ = 0;
  // The file the library was last read from or saved to (links resolved),
  // and its stamp then.
  std::string stampedFile_;
  TFileStamp stamp_;
  // Folder records by AbsIndex while collection records are relinked.
  std::unordered_map<int32_t, TLibFolder*> relinkIndex_;
};

}  // namespace tw
