// The collections tree's feature of the main window: its model, its
// commands, drops from the other views onto it, the memo editor, and how
// its selection and theirs follow each other.
#pragma once

#include <QtGlobal>
#include <vector>

#include "core/LibClasses.h"

class QMimeData;

namespace tw {

class TMainWindow;
class TWindowHost;
class TGlobalData;
class TCollectionsPane;
class TVolumeBrowser;
class TFolderTreeModel;
class TFileListModel;
class TCollectionTreeModel;
class TfrmMemo;

// Owns the collections model and the memo editor (both children of the
// window, so they go with its widgets), and the state of a drop being made
// and of a selection being followed. Shows the model in the collections
// pane's tree. From the window it uses only its public functions: Globals,
// Pictures, Idle, RunDetached, Releaser, AddLibraryView, the volume views'
// selection (SelectFolderNode, SelectedFolderNode(s), ListItems, ListView)
// and the properties (TreeProperties, FileProperties); the regions and
// models it works on are handed in. The window owns it and outlives it. Used on the
// window's thread only; the library is read here only while no operation
// has it busy.
class TCollectionsController {
 public:
  TCollectionsController(TMainWindow& window, TWindowHost& host, TCollectionsPane& pane, TVolumeBrowser& volumes,
                         TFolderTreeModel& folders, TFileListModel& list);

  TCollectionTreeModel* Model() const { return model_; }
  TfrmMemo* MemoEditor() const { return frmMemo_; }
  // The model follows the library now current.
  void Attach();
  // The collections tree lets go of the library about to be replaced.
  void Detach();

  // --- selection ---
  TColNode* SelectedCollectionNode() const;
  // The selected collection nodes, none of them below another.
  std::vector<TColNode*> SelectedCollectionNodes() const;
  void SelectCollectionNode(TColNode* node);
  void UpdateCollectionBars();

  // --- commands ---
  void NewCollection();
  void NewSubCollection();
  void NewMemoItem();
  void CollectionProperties();
  void RenameCollectionItem();
  void DeleteCollectionItems();
  void OpenCollectionLink();
  void ExpandCollectionNode(int how);  // as the window's ExpandNode
  // One link below `parent` per selected volume-tree node (the add-volume
  // dialog's collection picker).
  void LinkVolumeTreeSelection(TColNode* parent);

  // A drop of this many file-list entries or more is made ready on the
  // worker (finding the entries, their paths and caption order) and put in
  // when that is done, as one change like any drop.
  int DropOnWorkerFrom = 5000;

 private:
  void SetUpTree();
  bool DropOnCollections(const QMimeData* data, TColNode* target);
  bool DropEntriesOnWorker(std::vector<quintptr> pointers, TColNode* target);
  void OnCollectionSelectionChanged();
  // A collection just made becomes the selected node with its caption's
  // editor open.
  void NameNewCollection(TColNode* node);
  TLibObj& Library() const;

  TMainWindow& window_;
  TGlobalData& g_;
  TWindowHost& host_;
  TCollectionsPane& pane_;
  TVolumeBrowser& volumes_;
  TFolderTreeModel& folders_;
  TFileListModel& list_;
  TCollectionTreeModel* model_ = nullptr;
  TfrmMemo* frmMemo_ = nullptr;
  // A drop onto the collections tree is being made: its selection changes
  // are not followed meanwhile.
  bool droppingOnCollections_ = false;
  // The collections tree's selection is being followed by the other views:
  // they do not lead it back meanwhile.
  bool followingCollections_ = false;
};

}  // namespace tw
