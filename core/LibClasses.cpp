/*
 * Holds the in-memory library: a tree of folder records, each with a name-sorted list of entries,
 * and a second tree of collection entries that link to records or entries by pointer and by stored
 * path. TLibObj makes every structural change to both trees. It brackets each change with the
 * listener's before and after calls and raises generation_ on each removal and on Clear. Entry
 * sizes are also kept in KeptSize on the folder record and its volume: KeepSize adds them, and
 * DeleteItem and DeleteFolderNode subtract them. Deleting a record or entry clears the links that
 * point at it, while Relink rebuilds those links from FolderIndex and Path.
 */
#include "core/LibClasses.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <unordered_set>

#include "base/CaseFold.h"
#include "base/Error.h"
#include "base/Messages.h"
#include "base/TextUtils.h"

namespace tw {
namespace {

// Name of the last component of a path on the medium: one trailing "/"
// dropped, then everything up to the last "/".
std::string SourceName(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p.back() == '/') p.pop_back();
  // For "/mnt/cd/Music/" the trailing slash goes first, so rfind finds the slash before "Music"
  // and "Music" is returned; a name with no slash comes back whole, and "/" alone gives an empty
  // name.
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The chain of records from the volume down to `f`.
std::vector<const TLibFolder*> ChainFromVolume(const TLibFolder* f) {
  std::vector<const TLibFolder*> chain;
  // Climbs Parent links from f to the record with no Parent, then reverses, so front() is the
  // volume and back() is f itself; callers pass this, so the chain is never empty.
  for (; f; f = f->Parent) chain.push_back(f);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace

// ---------------------------------------------------------------- TItemList

size_t TItemList::LowerBound(std::string_view name) const {
  // Appending in order is the common case (loading, sorted scans).
  if (items_.empty() || CompareNames(items_.back()->Name, name) < 0) return items_.size();
  // The binary search needs items_ kept in CompareNames order; Add and InsertAt at a PositionFor
  // row are what keep it. The result is the first row whose name does not sort before name.
  auto it = std::lower_bound(items_.begin(), items_.end(), name,
                             [](const std::unique_ptr<TLibFolderItem>& a, std::string_view b) {
                               return CompareNames(a->Name, b) < 0;
                             });
  return static_cast<size_t>(it - items_.begin());
}

std::pair<TLibFolderItem*, bool> TItemList::Add(std::unique_ptr<TLibFolderItem> item) {
  size_t pos = LowerBound(item->Name);
  // An exact name match returns the existing entry with false, and the passed item is destroyed
  // when its unique_ptr leaves scope.
  if (pos < items_.size() && items_[pos]->Name == item->Name) return {items_[pos].get(), false};
  auto it = items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(item));
  return {it->get(), true};
}

TLibFolderItem* TItemList::FindExact(std::string_view name) const {
  size_t pos = LowerBound(name);
  return pos < items_.size() && items_[pos]->Name == name ? items_[pos].get() : nullptr;
}

TLibFolderItem* TItemList::Find(std::string_view name) const {
  if (TLibFolderItem* exact = FindExact(name)) return exact;
  // Names equal without regard to case form one run; take its first entry.
  auto it = std::lower_bound(items_.begin(), items_.end(), name,
                             [](const std::unique_ptr<TLibFolderItem>& a, std::string_view b) {
                               return CompareText(a->Name, b) < 0;
                             });
  return it != items_.end() && CompareText((*it)->Name, name) == 0 ? it->get() : nullptr;
}

int TItemList::IndexOf(const TLibFolderItem* item) const {
  // Looks the entry up by its name, then checks pointer identity, so an entry from another list
  // gives -1 even when a same-named entry exists here.
  size_t pos = LowerBound(item->Name);
  return pos < items_.size() && items_[pos].get() == item ? static_cast<int>(pos) : -1;
}

int TItemList::PositionFor(std::string_view name) const {
  size_t pos = LowerBound(name);
  // Returns the row to insert at, or -1 when the exact name is already present; InsertItem relies
  // on this -1 to refuse duplicates.
  return pos < items_.size() && items_[pos]->Name == name ? -1 : static_cast<int>(pos);
}

TLibFolderItem* TItemList::InsertAt(int row, std::unique_ptr<TLibFolderItem> item) {
  // Does not check order: the row must come from PositionFor for this same name, or LowerBound's
  // binary search breaks for later calls.
  return items_.insert(items_.begin() + row, std::move(item))->get();
}

std::unique_ptr<TLibFolderItem> TItemList::Extract(int index) {
  // Ownership goes to the caller; DeleteItem discards the result, so the entry is freed right
  // after it leaves the list.
  auto owned = std::move(items_[index]);
  items_.erase(items_.begin() + index);
  return owned;
}

// --------------------------------------------------------------- TLibFolder

TLibFolder::TLibFolder(const std::string& path) : Name(SourceName(path)) {}

std::string TLibFolder::GetPath() const {
  auto chain = ChainFromVolume(this);
  // Example: a volume named "C:\" loses its only, final backslash and gets it back, giving "C:\",
  // and a folder Music below it gives "C:\Music\"; a volume "CD 1" gives "CD 1\Music\".
  const std::string& vol = chain.front()->Name;
  std::string path = vol;
  auto first = path.find('\\');
  if (first != std::string::npos && first + 1 == path.size()) path.pop_back();
  path += '\\';
  for (size_t i = 1; i < chain.size(); ++i) path.append(chain[i]->Name).append(1, '\\');
  return path;
}

std::string TLibFolder::GetSourcePath() const {
  auto chain = ChainFromVolume(this);
  // The volume's SourcePath is joined directly with child names, each followed by "/"; with
  // SourcePath "/mnt/cd/" and folder Music this gives "/mnt/cd/Music/".
  std::string path = chain.front()->SourcePath;
  for (size_t i = 1; i < chain.size(); ++i) path.append(chain[i]->Name).append(1, '/');
  return path;
}

std::string TLibFolder::GetDisplayPath() const {
  auto chain = ChainFromVolume(this);
  // Example: "[CD 1]\Music\" for folder Music on volume CD 1.
  std::string path = "[" + chain.front()->Name + "]\\";
  for (size_t i = 1; i < chain.size(); ++i) path.append(chain[i]->Name).append(1, '\\');
  return path;
}

TLibFolder* TLibFolder::GetVolume() {
  TLibFolder* f = this;
  while (f->Parent) f = f->Parent;
  return f;
}

bool TLibFolder::IsArchiveFolder() const { return IsArchiveName(Name); }

int64_t TLibFolder::GetFilesSize() const {
  int64_t total = 0;
  // Sums every entry's Size, folder entries included, without the CountsInSize filter that GetSize
  // and GetListedSize apply.
  for (const auto& item : Items) total = AddSizes(total, item->Size);
  return total;
}

int64_t TLibFolder::GetListedSize() const {
  int64_t total = 0;
  for (const auto& item : Items) {
    // Entries that do not count themselves but target an archive folder are replaced by that
    // folder's subtree size, so archive contents are summed in place of the archive entry.
    if (CountsInSize(*item)) {
      total = AddSizes(total, item->Size);
    } else if (const TLibFolder* target = item->Target; target && target->IsArchiveFolder()) {
      total = AddSizes(total, target->GetSize());
    }
  }
  return total;
}

int64_t TLibFolder::GetSize() const {
  auto addItems = [](int64_t total, const TLibFolder& folder) {
    for (const auto& item : folder.Items)
      if (CountsInSize(*item)) total = AddSizes(total, item->Size);
    return total;
  };
  if (!Node) return addItems(0, *this);
  // Iterative, as a damaged library may nest very deeply.
  int64_t total = 0;
  // end is the first node after this record's subtree, so the pre-order walk covers the record and
  // all its descendants exactly once; nodes without data are skipped.
  const TFolderNode* end = Node->GetNextSkippingChildren();
  for (const TFolderNode* n = Node; n != end; n = n->GetNext())
    if (n->Data()) total = addItems(total, *n->Data());
  return total;
}

TLibFolder* TLibFolder::ChildFolder(std::string_view name) const {
  if (!Node) return nullptr;
  // Linear scan over the child nodes by exact name; the first match wins, and a record not yet in
  // the tree has no children to find.
  for (int i = 0; i < Node->Count(); ++i)
    if (Node->Item(i)->Data()->Name == name) return Node->Item(i)->Data();
  return nullptr;
}

void TLibFolder::PropagateToChildren(bool overwrite) {
  // An explicit stack of records stands in for recursion; with overwrite false only empty Category
  // and Comments fields are filled.
  std::vector<TLibFolder*> pending{this};
  while (!pending.empty()) {
    TLibFolder* f = pending.back();
    pending.pop_back();
    for (const auto& item : f->Items) {
      if (item->Category.empty() || overwrite) item->Category = f->Category;
      if (item->Comments.empty() || overwrite) item->Comments = f->Comments;
      if (!item->IsFolder) continue;
      // A folder entry without a folder record of its own has nothing below.
      TLibFolder* target = item->GetTargetFolder();
      // GetTargetFolder falls back to the containing record when no child record exists, so
      // without this check f would be pushed again and the loop would never end.
      if (target == f) continue;
      if (target->Category.empty() || overwrite) target->Category = f->Category;
      if (target->Comments.empty() || overwrite) target->Comments = f->Comments;
      pending.push_back(target);
    }
  }
}

void TLibFolder::StoreTreePosition() {
  // A snapshot of tree position: TLibColItem::StoreTreePosition and AttachNode copy AbsIndex into
  // FolderIndex, so folder positions must be stored before collection positions.
  Level = Node->Level();
  AbsIndex = Node->AbsoluteIndex();
}

// ----------------------------------------------------------- TLibFolderItem

std::unique_ptr<TLibFolderItem> TLibFolderItem::CreateFile(const std::string& path, int64_t size, TDateTime date) {
  // Only the last path component is kept as Name; Folder stays unset until InsertItem attaches the
  // entry.
  auto item = std::make_unique<TLibFolderItem>();
  item->Name = SourceName(path);
  item->Size = size;
  item->Date = date;
  return item;
}

std::unique_ptr<TLibFolderItem> TLibFolderItem::CreateFolder(const std::string& path, TDateTime date) {
  auto item = std::make_unique<TLibFolderItem>();
  item->Name = SourceName(path);
  item->Date = date;
  item->IsFolder = true;
  return item;
}

TLibFolder* TLibFolderItem::GetTargetFolder() const {
  // Files and unattached entries return Folder, which may be null. Folder entries use the cached
  // Target, then a child record of the same name, and otherwise fall back to the containing record
  // itself.
  if (!IsFolder || !Folder) return Folder;
  if (Target) return Target;
  TLibFolder* child = Folder->ChildFolder(Name);
  return child ? child : Folder;
}

TLibFolder* TLibFolderItem::GetVolume() const { return Folder ? Folder->GetVolume() : nullptr; }

std::string TLibFolderItem::GetItemPath() const { return Folder ? Folder->GetPath() + Name : Name; }

std::string TLibFolderItem::GetItemSourcePath() const { return Folder ? Folder->GetSourcePath() + Name : Name; }

std::string TLibFolderItem::GetExtension() const {
  if (IsFolder) return {};
  auto dot = Name.rfind('.');
  // Takes the text after the last dot through LowerAscii: "Song.MP3" gives "mp3", "a.tar.gz" gives
  // "gz", while no dot or a trailing dot gives an empty string.
  return dot == std::string::npos ? std::string() : LowerAscii(std::string_view(Name).substr(dot + 1));
}

bool TLibFolderItem::IsArchive() const { return IsArchiveName(Name); }

// -------------------------------------------------------------- TLibColItem

void TLibColItem::AttachNode(TColNode* node) {
  Node = node;
  Level = node->Level();
  // FolderIndex -1 means no folder, which Relink treats as nothing to relink.
  FolderIndex = Folder ? Folder->AbsIndex : -1;
  switch (Kind) {
    case ckVolume: node->ImageIndex = 1, node->SelectedIndex = 2; break;
    case ckFolder: node->ImageIndex = 3, node->SelectedIndex = 4; break;
    case ckFile: node->ImageIndex = 5, node->SelectedIndex = 5; break;
    case ckArchive: node->ImageIndex = 6, node->SelectedIndex = 6; break;
    case ckMemo:
      // Memo nodes show their own image, with a negative ImageIndex replaced by 0 and stored back.
      if (ImageIndex < 0) ImageIndex = 0;
      node->ImageIndex = ImageIndex, node->SelectedIndex = ImageIndex;
      break;
    default: break;
  }
}

void TLibColItem::StoreTreePosition() {
  FolderIndex = -1;
  Level = Node->Level();
  if (Folder) FolderIndex = Folder->AbsIndex;
}

std::string TLibColItem::LinkPath(const TLibFolder* folder, const TLibFolderItem* item) {
  if (!item) return folder->GetPath();
  // Folder entries resolve to their target record, so a link to a folder entry stores the folder's
  // path rather than the entry's.
  return item->IsFolder ? item->GetTargetFolder()->GetPath() : item->GetItemPath();
}

const std::string& TLibColItem::LinkText(const TLibFolder* folder, const TLibFolderItem* item) {
  // Returns a reference into the record or entry, valid only as long as that record or entry
  // lives.
  if (!item) return folder->Name;
  return item->IsFolder ? item->GetTargetFolder()->Name : item->Name;
}

void TLibColItem::LinkTo(TLibFolder* folder, TLibFolderItem* item, TColNode* node) {
  SetTarget(folder, item, LinkPath(folder, item));
  Caption = LinkText(folder, item);
  node->Text = Caption;
  Attach(node);
}

void TLibColItem::SetTarget(TLibFolder* folder, TLibFolderItem* item, std::string path) {
  Folder = folder;
  Item = item;
  Kind = ckFolder;
  // Kind is derived step by step. A folder entry becomes a link to its target record with no Item,
  // and a file entry stays ckFile. A folder link is then raised to ckVolume or ckArchive from the
  // record.
  if (item && item->IsFolder) {
    Folder = item->GetTargetFolder();
    Item = nullptr;
  } else if (item) {
    Kind = ckFile;
  }
  Path = std::move(path);
  if (Folder && Kind != ckFile) {
    if (Folder->IsVolume())
      Kind = ckVolume;
    else if (Folder->IsArchiveFolder())
      Kind = ckArchive;
  }
}

void TLibColItem::Attach(TColNode* node) {
  // The back-pointer lets deletion of the record or entry find the collection node that belongs to
  // it.
  if (Item)
    Item->ColNode = node;
  else if (Folder)
    Folder->ColNode = node;
  AttachNode(node);
}

// ------------------------------------------------------------------ TLibObj

TLibObj::TLibObj(std::string version) : Version(std::move(version)) {}

TLibObj::TModifiedFlag& TLibObj::TModifiedFlag::operator=(bool modified) {
  // Assigning the current value does nothing, so the listener only hears real changes.
  if (modified == modified_) return *this;
  modified_ = modified;
  if (TLibraryListener* events = lib_.Events()) events->OnModified(modified);
  return *this;
}

TLibObj::~TLibObj() {
  listener_ = nullptr;
  Clear();
}

TFolderNode* TLibObj::AddFolderRecord(TFolderNode* parent, std::unique_ptr<TLibFolder> folder) {
  TLibFolder* f = folder.get();
  // Parent must be set before Folders.Add, and First is the child count before adding, since the
  // new node is appended at the end.
  f->Parent = parent ? parent->Data() : nullptr;
  const TLibraryChange change{.Kind = TLibraryChange::TKind::Folders,
                              .Folder = parent,
                              .First = parent ? parent->Count() : Folders.TopCount(),
                              .Count = 1};
  TLibraryListener* events = Events();
  if (events) events->OnInserting(change);
  TFolderNode* node = Folders.Add(parent, std::move(folder), f->Name);
  f->Node = node;
  // The entry of the folder's name in its parent stands for it from now on:
  // the first record of a name keeps it.
  if (parent)
    if (TLibFolderItem* entry = parent->Data()->Items.FindExact(f->Name); entry && !entry->Target) entry->Target = f;
  if (f->IsVolume()) {
    node->ImageIndex = fiVolume, node->SelectedIndex = fiVolumeSelected;
  } else {
    node->ImageIndex = f->IsArchiveFolder() ? fiArchive : fiFolder;
    node->SelectedIndex = fiFolderSelected;
  }
  if (events) events->OnInserted(change);
  return node;
}

TColNode* TLibObj::AddCollectionRecord(TColNode* parent, std::unique_ptr<TLibColItem> item) {
  TLibColItem* c = item.get();
  // The caption is copied before the move so the node gets its own text while the item keeps its
  // Caption.
  std::string caption = c->Caption;
  const TLibraryChange change{.Kind = TLibraryChange::TKind::Collections,
                              .Collection = parent,
                              .First = parent ? parent->Count() : Collections.TopCount(),
                              .Count = 1};
  TLibraryListener* events = Events();
  if (events) events->OnInserting(change);
  TColNode* node = Collections.Add(parent, std::move(item), std::move(caption));
  c->Node = node;
  if (events) events->OnInserted(change);
  return node;
}

TLibFolderItem* TLibObj::InsertItem(TLibFolder* folder, std::unique_ptr<TLibFolderItem> item) {
  const int row = folder->Items.PositionFor(item->Name);
  // A duplicate name returns null and the passed entry is destroyed.
  if (row < 0) return nullptr;
  item->Folder = folder;
  // A folder entry added after its record finds it once, here.
  if (item->IsFolder && !item->Target) item->Target = folder->ChildFolder(item->Name);
  const TLibraryChange change{.Kind = TLibraryChange::TKind::Items, .Folder = folder->Node, .First = row, .Count = 1};
  TLibraryListener* events = folder->Node ? Events() : nullptr;
  if (events) events->OnInserting(change);
  TLibFolderItem* entry = folder->Items.InsertAt(row, std::move(item));
  if (events) events->OnInserted(change);
  return entry;
}

TLibFolderItem* TLibObj::AddItem(TLibFolder* folder, std::unique_ptr<TLibFolderItem> item) {
  TLibFolderItem* entry = InsertItem(folder, std::move(item));
  // InsertItem alone leaves KeptSize unchanged; only AddItem counts the new entry's size.
  if (entry) KeepSize(entry);
  return entry;
}

TFolderNode* TLibObj::AdoptVolume(TLibObj& from, int index) {
  std::unique_ptr<TFolderNode> volume = from.Folders.TakeTop(index);
  // The adopted volume always lands last: First is the top count before adding.
  const TLibraryChange change{.Kind = TLibraryChange::TKind::Folders, .First = Folders.TopCount(), .Count = 1};
  TLibraryListener* events = Events();
  if (events) events->OnInserting(change);
  TFolderNode* node = Folders.AddTop(std::move(volume));
  if (events) events->OnInserted(change);
  return node;
}

void TLibObj::BeginBusy() {
  // Nested calls are counted: Begin, Begin, End, End calls OnBusy(true) once and OnBusy(false)
  // once, so calls must be balanced.
  if (busy_++ == 0 && listener_) listener_->OnBusy(true);
}

void TLibObj::EndBusy() {
  if (--busy_ == 0 && listener_) listener_->OnBusy(false);
}

void TLibObj::ReportItemChanged(const TLibFolderItem* item) {
  TLibraryListener* events = Events();
  // Silently skipped for entries not in a list, not in the tree, or with no listener.
  if (!events || !item->Folder || !item->Folder->Node) return;
  const int row = item->Folder->Items.IndexOf(item);
  if (row >= 0)
    events->OnChanged({.Kind = TLibraryChange::TKind::Items, .Folder = item->Folder->Node, .First = row, .Count = 1});
}

void TLibObj::ReportFolderChanged(TFolderNode* node) {
  if (TLibraryListener* events = Events())
    events->OnChanged(
        {.Kind = TLibraryChange::TKind::Folders, .Folder = node->Parent(), .First = node->Index(), .Count = 1});
}

void TLibObj::ReportItemsChanged(TFolderNode* node) {
  if (TLibraryListener* events = Events())
    events->OnChanged(
        {.Kind = TLibraryChange::TKind::Items, .Folder = node, .First = 0, .Count = node->Data()->Items.Count()});
}

void TLibObj::ReportCollectionChanged(TColNode* node) {
  if (TLibraryListener* events = Events())
    events->OnChanged({.Kind = TLibraryChange::TKind::Collections,
                       .Collection = node->Parent(),
                       .First = node->Index(),
                       .Count = 1});
}

void TLibObj::FollowFolderRename(const TLibFolder* folder, const std::string& oldName) {
  if (folder->Name == oldName) return;
  std::vector<TColNode*> renamed;
  // Nodes are collected first and changed afterwards, because renaming and re-sorting reorder
  // siblings while ForEach would still be walking them. Only nodes whose text and caption both
  // still equal the old name follow the rename.
  Collections.ForEach([&](TColNode* n) {
    const TLibColItem* c = n->Data();
    if (c && c->Folder == folder && !c->Item && c->Kind != ckMemo && n->Text == oldName && c->Caption == oldName)
      renamed.push_back(n);
  });
  for (TColNode* n : renamed) {
    n->Data()->Caption = n->Text = folder->Name;
    ReportCollectionChanged(n);
    SortCollectionSiblings(n);
  }
}

void TLibObj::KeepSize(TLibFolderItem* entry) {
  // Example: a 100-byte file in the volume's root has the volume as target, so the volume gains
  // 100 once; in a subfolder, both the subfolder and the volume gain 100.
  if (entry->Size == 0) return;
  TLibFolder* folder = entry->Folder;
  folder->KeptSize = AddSizes(folder->KeptSize, entry->Size);
  TLibFolder* volume = folder->GetVolume();
  if (entry->GetTargetFolder() != volume) volume->KeptSize = AddSizes(volume->KeptSize, entry->Size);
}

void TLibObj::DeleteItem(TLibFolderItem* item) {
  TLibFolder* folder = item->Folder;
  if (item->Size != 0) {
    TLibFolder* target = item->GetTargetFolder();
    TLibFolder* volume = folder->GetVolume();
    target->KeptSize = SubtractSizes(target->KeptSize, item->Size);
    if (target != volume) volume->KeptSize = SubtractSizes(volume->KeptSize, item->Size);
  }
  // The entry's own collection node is deleted; other nodes linking here only lose Item and keep
  // their stored Path.
  if (item->ColNode) DeleteCollectionNode(item->ColNode);
  // Other collection entries that point here lose their link.
  Collections.ForEach([&](TColNode* n) {
    if (n->Data()->Item == item) n->Data()->Item = nullptr;
  });
  const int index = folder->Items.IndexOf(item);
  if (index < 0) return;
  const TLibraryChange change{.Kind = TLibraryChange::TKind::Items, .Folder = folder->Node, .First = index, .Count = 1};
  TLibraryListener* events = folder->Node ? Events() : nullptr;
  if (events) events->OnRemoving(change);
  ++generation_;
  folder->Items.Extract(index);
  if (events) events->OnRemoved(change);
}

void TLibObj::UnlinkColItem(TLibColItem& c) {
  // A back-pointer is cleared only if it names this node, so another node linking the same record
  // keeps its link.
  if (c.Item && c.Item->ColNode == c.Node) c.Item->ColNode = nullptr;
  if (c.Folder && c.Folder->ColNode == c.Node) c.Folder->ColNode = nullptr;
}

void TLibObj::DeleteCollectionNode(TColNode* node) {
  // Every node in the subtree is unlinked first, so no record keeps a pointer to a node that
  // Collections.Delete frees.
  for (TColNode* n = node; n && n != node->GetNextSkippingChildren(); n = n->GetNext()) UnlinkColItem(*n->Data());
  const TLibraryChange change{
      .Kind = TLibraryChange::TKind::Collections, .Collection = node->Parent(), .First = node->Index(), .Count = 1};
  TLibraryListener* events = Events();
  if (events) events->OnRemoving(change);
  ++generation_;
  Collections.Delete(node);
  if (events) events->OnRemoved(change);
}

bool TLibObj::MoveCollectionNode(TColNode* node, TColNode* parent) {
  // Refuses a move into the node itself or any of its descendants, which would detach the subtree
  // from the tree.
  for (TColNode* p = parent; p; p = p->Parent())
    if (p == node) return false;
  TLibraryListener* events = Events();
  const TLibraryChange removal{
      .Kind = TLibraryChange::TKind::Collections, .Collection = node->Parent(), .First = node->Index(), .Count = 1};
  if (events) events->OnRemoving(removal);
  std::unique_ptr<TColNode> owned = Collections.Take(node);
  if (events) events->OnRemoved(removal);
  const TLibraryChange insertion{.Kind = TLibraryChange::TKind::Collections, .Collection = parent, .First = 0, .Count = 1};
  if (events) events->OnInserting(insertion);
  // The moved node always goes first under its new parent, with no re-sort.
  Collections.Insert(parent, 0, std::move(owned));
  if (events) events->OnInserted(insertion);
  return true;
}

namespace {

// The text's key in the collation of the locale: keys compare as bytes in
// the order strcoll gives the texts, and are made once per sibling instead
// of once per comparison.
std::string CollationKey(const std::string& text) {
  // strxfrm returns the full key length without the terminator. When that length does not fit, the
  // buffer contents are not usable, so the call is repeated with length + 1 bytes. A 10-byte text
  // starts with 36 bytes, and a 50-byte key triggers one retry with 51.
  std::string key(text.size() * 2 + 16, '\0');
  size_t length = std::strxfrm(key.data(), text.c_str(), key.size());
  if (length >= key.size()) {
    key.assign(length + 1, '\0');
    length = std::strxfrm(key.data(), text.c_str(), key.size());
  }
  key.resize(length);
  return key;
}

}  // namespace

void TLibObj::SortCollectionSiblings(TColNode* node) {
  TColNode* parent = node->Parent();
  const TLibraryChange change{.Kind = TLibraryChange::TKind::Collections,
                              .Collection = parent,
                              .First = 0,
                              .Count = parent ? parent->Count() : Collections.TopCount()};
  TLibraryListener* events = Events();
  if (events) events->OnReordering(change);
  Collections.SortChildrenByKey(parent, CollationKey);
  if (events) events->OnReordered(change);
}

TPreparedLinks PrepareCollectionLinks(std::vector<TColLink> links) {
  TPreparedLinks prepared;
  prepared.Nodes.reserve(links.size());
  prepared.Keys.reserve(links.size());
  prepared.Sorted.reserve(links.size());
  for (uint32_t i = 0; i < links.size(); ++i) {
    const TColLink& link = links[i];
    const std::string& text = TLibColItem::LinkText(link.Folder, link.Entry);
    auto item = std::make_unique<TLibColItem>(text);
    item->SetTarget(link.Folder, link.Entry, TLibColItem::LinkPath(link.Folder, link.Entry));
    // Nodes are built outside the tree, so this reads records and entries but changes nothing in
    // the library.
    prepared.Nodes.push_back(TTree<TLibColItem>::MakeNode(std::move(item), text));
    prepared.Keys.push_back(CollationKey(text));
    prepared.Sorted.push_back(i);
  }
  // Sorted holds indices into Nodes and Keys. The stable sort keeps links with equal keys in input
  // order.
  std::stable_sort(prepared.Sorted.begin(), prepared.Sorted.end(),
                   [&keys = prepared.Keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  return prepared;
}

std::vector<TColNode*> TLibObj::AddCollectionLinks(TColNode* parent, const std::vector<TColLink>& links) {
  TPreparedLinks prepared = PrepareCollectionLinks(links);
  return AddCollectionLinks(parent, prepared);
}

std::vector<TColNode*> TLibObj::AddCollectionLinks(TColNode* parent, TPreparedLinks& links) {
  const size_t count = links.Nodes.size();
  std::vector<TColNode*> nodes(count);
  // Nodes are moved out of links, so a prepared set can be added only once.
  if (count == 0) return nodes;
  const int before = parent ? parent->Count() : Collections.TopCount();
  std::vector<std::string> olderKeys;
  olderKeys.reserve(static_cast<size_t>(before));
  for (int i = 0; i < before; ++i) olderKeys.push_back(CollationKey(parent ? parent->Item(i)->Text : Collections.Top(i)->Text));
  // New nodes that all sort after the older ones, themselves in order, go
  // in sorted and need no reorder (the usual drop on a new collection).
  const bool appendSorted = std::is_sorted(olderKeys.begin(), olderKeys.end()) &&
                            (olderKeys.empty() || !(links.Keys[links.Sorted.front()] < olderKeys.back()));
  const TLibraryChange change{.Kind = TLibraryChange::TKind::Collections,
                              .Collection = parent,
                              .First = before,
                              .Count = static_cast<int>(count)};
  TLibraryListener* events = Events();
  if (events) events->OnInserting(change);
  for (size_t k = 0; k < count; ++k) {
    const size_t i = appendSorted ? links.Sorted[k] : k;
    TColNode* node = Collections.Append(parent, std::move(links.Nodes[i]));
    node->Data()->Attach(node);
    // nodes keeps the input order of links whichever order the nodes went in.
    nodes[i] = node;
  }
  if (events) events->OnInserted(change);
  if (appendSorted) return nodes;

  // The siblings in caption order as SortCollectionSiblings leaves them:
  // the older ones sorted by their keys, merged with the new ones, which
  // come sorted already; equal keys keep the older ones first.
  const TLibraryChange all{.Kind = TLibraryChange::TKind::Collections,
                           .Collection = parent,
                           .First = 0,
                           .Count = before + change.Count};
  if (events) events->OnReordering(all);
  std::vector<size_t> older(static_cast<size_t>(before));
  for (size_t i = 0; i < older.size(); ++i) older[i] = i;
  std::stable_sort(older.begin(), older.end(), [&](size_t a, size_t b) { return olderKeys[a] < olderKeys[b]; });
  std::vector<size_t> order;
  order.reserve(static_cast<size_t>(all.Count));
  size_t o = 0, n = 0;
  while (o < older.size() || n < links.Sorted.size()) {
    const bool takeNew = o == older.size() ||
                         (n < links.Sorted.size() && links.Keys[links.Sorted[n]] < olderKeys[older[o]]);
    if (takeNew)
      order.push_back(static_cast<size_t>(before) + links.Sorted[n++]);
    else
      order.push_back(older[o++]);
  }
  Collections.ArrangeChildren(parent, order);
  if (events) events->OnReordered(all);
  return nodes;
}

void TLibObj::DeleteFolderNode(TFolderNode* node) {
  std::unordered_set<const TLibFolder*> folders;
  std::unordered_set<const TLibFolderItem*> items;
  TFolderNode* end = node->GetNextSkippingChildren();
  // Records and entries of the whole subtree are gathered so collection links into any of them can
  // be found, and their kept sizes are taken back from target and volume.
  for (TFolderNode* n = node; n != end; n = n->GetNext()) {
    TLibFolder* f = n->Data();
    folders.insert(f);
    TLibFolder* volume = f->GetVolume();
    for (const auto& item : f->Items) {
      items.insert(item.get());
      if (item->Size == 0) continue;
      TLibFolder* target = item->GetTargetFolder();
      target->KeptSize = SubtractSizes(target->KeptSize, item->Size);
      if (target != volume) volume->KeptSize = SubtractSizes(volume->KeptSize, item->Size);
    }
  }
  // Collection nodes that a freed record links back to go with it; any other
  // collection entry pointing into the freed records keeps only its path.
  std::unordered_set<const TLibColItem*> doomed;
  Collections.ForEach([&](TColNode* n) {
    TLibColItem* c = n->Data();
    bool folderGone = c->Folder && folders.count(c->Folder);
    bool itemGone = c->Item && items.count(c->Item);
    // Ownership is tested before Folder and Item are cleared below, since the test reads their
    // ColNode.
    if ((folderGone && c->Folder->ColNode == n) || (itemGone && c->Item->ColNode == n)) doomed.insert(c);
    if (folderGone) c->Folder = nullptr;
    if (itemGone) c->Item = nullptr;
  });
  for (TColNode* n = Collections.GetFirstNode(); n;) {
    if (doomed.count(n->Data())) {
      // The next node is found before deletion, because DeleteCollectionNode frees n with its
      // subtree.
      TColNode* next = n->GetNextSkippingChildren();
      DeleteCollectionNode(n);
      n = next;
    } else {
      n = n->GetNext();
    }
  }
  // The entry that stood for the folder now stands for nothing.
  if (TLibFolder* parent = node->Data()->Parent)
    for (const auto& item : parent->Items)
      if (item->Target == node->Data()) item->Target = nullptr;
  const TLibraryChange change{
      .Kind = TLibraryChange::TKind::Folders, .Folder = node->Parent(), .First = node->Index(), .Count = 1};
  TLibraryListener* events = Events();
  if (events) events->OnRemoving(change);
  ++generation_;
  Folders.Delete(node);
  if (events) events->OnRemoved(change);
}

void TLibObj::Clear() {
  TLibraryListener* events = Events();
  // One reset pair covers emptying both trees and the relink index.
  if (events) events->OnResetting();
  ++generation_;
  Collections.Clear();
  Folders.Clear();
  relinkIndex_.clear();
  if (events) events->OnReset();
}

void TLibObj::SortVolumes() {
  const TLibraryChange change{.Kind = TLibraryChange::TKind::Folders, .First = 0, .Count = Folders.TopCount()};
  TLibraryListener* events = Events();
  if (events) events->OnReordering(change);
  // Top-level nodes are ordered by their text with strcoll, so the order follows the process
  // locale.
  Folders.SortTopLevel([](const std::string& a, const std::string& b) { return std::strcoll(a.c_str(), b.c_str()) < 0; });
  if (events) events->OnReordered(change);
}

void TLibObj::RecountTotals() {
  // Counts are cached in the library's fields, and CountsValid marks them as current.
  const TLibTotals totals = CountTotals();
  VolumeCount = totals.Volumes;
  FolderCount = totals.Folders;
  FileCount = totals.Files;
  TotalSize = totals.Size;
  CountsValid = true;
}

TLibTotals TLibObj::CountTotals() const {
  TLibTotals totals;
  totals.Volumes = Folders.TopCount();
  for (const TFolderNode* n = Folders.GetFirstNode(); n; n = n->GetNext()) {
    for (const auto& item : n->Data()->Items) {
      // Folders are counted as folder entries, not records. Volumes are the top-level count, and
      // Size sums every file entry without the CountsInSize filter.
      if (item->IsFolder) {
        ++totals.Folders;
      } else {
        ++totals.Files;
        totals.Size = AddSizes(totals.Size, item->Size);
      }
    }
  }
  return totals;
}

TFolderNode* TLibObj::FindFolderNode(TFolderNode* start, const std::string& path) const {
  if (!start) return nullptr;
  TFolderNode* end = start->GetNextSkippingChildren();
  for (TFolderNode* n = start; n != end; n = n->GetNext()) {
    const TLibFolder* f = n->Data();
    // A node matches by its source path or its library path. Both are rebuilt per node from the
    // volume down, so the cost grows with depth.
    if (f->GetSourcePath() == path || f->GetPath() == path) return n;
  }
  return nullptr;
}

TFolderNode* TLibObj::FindNodeByText(const std::string& text) const {
  // Returns the first node in pre-order with that text, or null.
  for (TFolderNode* n = Folders.GetFirstNode(); n; n = n->GetNext())
    if (n->Text == text) return n;
  return nullptr;
}

TFolderNode* TLibObj::RootOf(TFolderNode* node) {
  while (node && node->Parent()) node = node->Parent();
  return node;
}

void TLibObj::Relink(TLibColItem& c) {
  if (c.FolderIndex == -1) return;
  TLibFolder* folder = nullptr;
  // relinkIndex_ maps stored indices to records when filled; otherwise a pre-order scan compares
  // each record's AbsIndex.
  if (!relinkIndex_.empty()) {
    auto it = relinkIndex_.find(c.FolderIndex);
    if (it != relinkIndex_.end()) folder = it->second;
  } else {
    for (TFolderNode* n = Folders.GetFirstNode(); n && !folder; n = n->GetNext())
      if (n->Data()->AbsIndex == c.FolderIndex) folder = n->Data();
  }
  if (!folder) return;
  c.Folder = folder;
  if (c.Kind != ckFile) {
    // Folder, volume and archive links only need the record's back-pointer.
    folder->ColNode = c.Node;
    return;
  }
  // The file whose library path equals the stored path.
  std::string folderPath = folder->GetPath();
  // The stored path must start with the folder's current path. Otherwise Folder is set but Item is
  // left as it was.
  if (c.Path.compare(0, folderPath.size(), folderPath) != 0) return;
  // Example: Path "CD 1\Music\a.mp3" under folder path "CD 1\Music\" looks up "a.mp3" by exact
  // name.
  if (TLibFolderItem* item = folder->Items.FindExact(std::string_view(c.Path).substr(folderPath.size()))) {
    c.Item = item;
    item->ColNode = c.Node;
  }
}

}  // namespace tw
