// The main window: the open library in its three views (collections tree,
// volume tree with the file list, information panel), every command as
// menus, toolbar, context menus and keys, and the progress of the long
// operation that runs on the worker.
//
// Owns its frame (toolbar, tabs, splitters), its regions (TVolumeBrowser,
// TCollectionsPane, TInfoPanel, TStatusBars), the actions made from the
// command table, the shortcut dispatcher, the volume views' models, the
// feature controllers (library, volumes, collections, exchange) and the
// operation runner; tests find the widgets by their object names. The
// program state and its host are the caller's and outlive the window. Used
// on the window's thread only; the library is read here only while no
// operation has it busy.
#pragma once

#include <QDesktopServices>
#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "base/ReleaseThread.h"
#include "core/LibClasses.h"
#include "core/VolumeScan.h"
#include "state/Globals.h"
#include "ui/LibraryController.h"
#include "ui/OperationRunner.h"
#include "ui/Pictures.h"
#include "ui/StatusBars.h"
#include "ui/VolumeController.h"

class QAction;
class QMenu;
class QSplitter;
class QTabBar;
class QToolBar;
class QAbstractItemView;

namespace tw {

class TfrmOptions;
class TfrmTags;
class TfrmHandlers;
class TfrmAbout;
class TFolderTreeModel;
class TFileListModel;
class TCollectionsController;
class TExchangeController;
class TWindowHost;
class TLibraryViews;
class TVolumeBrowser;
class TCollectionsPane;
class TInfoPanel;
class TStatusBars;
class TShortcutDispatcher;
class TfrmProperties;
class TLibraryListener;

class TTranslator;
struct TCommandSpec;

class TMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  TMainWindow(TGlobalData& g, TWindowHost& host);
  ~TMainWindow() override;

  TGlobalData& Globals() { return g_; }
  TLibObj& Library() { return *g_.Document.Library; }
  TPictures& Pictures() { return pictures_; }
  TOperationRunner& Runner() { return *runner_; }
  // Frees large leftovers (rows of an old order, a drop's makings) off the
  // window's thread.
  TReleaseThread& Releaser() { return releaser_; }

  // A command by its object name ("miNew", "tbAdd", "pmLVDelete").
  QAction* Command(const QString& name) const { return commands_.value(name); }
  const QHash<QString, QAction*>& Commands() const { return commands_; }
  QMenu* Menu(const QString& name) const { return menus_.value(name); }
  // The table row a command was made from; none for the view and arrange
  // commands the menus make in pairs.
  const TCommandSpec* CommandSpec(const QString& name) const { return specs_.value(name); }
  // Enables or disables commands and menus by name, leaving alone those
  // whose windows are not part of the program yet; every change of a
  // command's state goes through here. Throws std::invalid_argument for a
  // name that is neither a command nor a menu.
  void EnableCommands(const QStringList& names, bool enabled);

  // Start-up steps of the window after the program state is loaded: the
  // favorites menu, the collection pictures, the layout, the view marks.
  void ApplyLoadedSettings();

  // The library commands (new, open, save, close, import a library, the
  // start library, the Favorites and Reopen menus) and the volume commands
  // (add, update, the word-list editors), also run by the tests.
  TLibraryController& Libraries() { return *libraryController_; }
  TVolumeController& Volumes() { return *volumeController_; }

  // --- the frame the library and volume commands work in ---
  // The views let go of the open library before it is replaced, and take
  // the one now current.
  void ClearViews(bool collections);
  void AttachLibrary();
  // The title names the library's file and shows its unsaved-changes mark;
  // skipped while an operation changes the library (it ends with a call).
  void UpdateTitle();
  // The main bar names the library's file; the volume tree's bar counts its
  // volumes; ClearBars empties the bars about a selection.
  void ShowLibraryName();
  void ShowVolumeCount();
  void ClearBars();
  bool VolumeTreeHasFocus() const;

  void StopOperation();
  void ApplyViewMarks();
  void SelectTab(int tab);

  // --- volume tree, file list, information panel ---
  // Selects a node of the volume tree (none: clears the selection); the list
  // and bars follow.
  void SelectFolderNode(TFolderNode* node);
  TFolderNode* SelectedFolderNode() const;
  std::vector<TFolderNode*> SelectedFolderNodes() const;
  std::vector<TLibFolderItem*> SelectedItems() const;
  // The selected row that has the focus, else the first selected; none
  // without a selection.
  TLibFolderItem* CurrentItem() const;
  void FillList();
  // The bars about the selected folder: its path, location, entries, sizes.
  void UpdateFolderBars();
  void UpdateInfoPanel();
  void DeleteSelected();
  void RefreshView();
  void OpenRealSource();
  void OpenSelectedRow();
  void SelectAllRows();
  void InvertSelection();
  void SetViewStyle(int style);  // 0 large icons, 1 small icons, 2 list, 3 details
  void ArrangeBy(int column);
  void ExpandNode(int how);      // 0 one level, 1 collapse one, 2 all levels, 3 collapse all
  void RenameVolume(TFolderNode* node, const QString& text);
  void SetAutoResizeColumns(bool on);

  // --- collections tree: its model, commands, drops and following the
  // other views ---
  TCollectionsController& Collections() { return *collectionsController_; }
  // One more view told of the library's changes (it lives as long as the
  // window).
  void AddLibraryView(TLibraryListener* view);

  // Runs `work` on the worker with the library busy (the views show it so
  // and read nothing); `done` runs on the window's thread afterwards.
  // False when an operation runs already.
  using TWork = TOperationRunner::TWork;
  using TDone = TOperationRunner::TDone;
  bool RunBusy(TWork work, TDone done);
  // Runs `work` on the worker without making the library busy: the work
  // must not touch the library (an add scans a volume of its own).
  bool RunDetached(TWork work, TDone done);
  // RunBusy with `before` run once the views have noted where the user
  // was, before the library is made busy (it may put another one in place).
  bool RunBusy(TWork work, TDone done, const std::function<void()>& before);
  bool OperationRunning() const;
  // The views stay usable during the running operation (it leaves the
  // library alone), whatever the option to disable them says.
  bool ViewsStayEnabled() const { return browsable_; }

  // Shows an error the way the window shows every failed command.
  void ShowError(const QString& text);

  // Refuses commands while an operation runs.
  bool Idle() const;

  // A key is first tried on the context menu of the focused control and its
  // parents, then on the menu bar in menu order; false when no menu takes
  // it. Qt's shortcuts come here too (TShortcutDispatcher).
  bool DispatchShortcut(const QKeySequence& key);

  // Commands whose windows are not part of the program yet: they stay
  // disabled whatever the operation state.
  bool Unavailable(const QString& name) const { return later_.contains(name); }
  void MakeAvailable(const QString& name);
  // Makes the commands `names` run `run` when triggered while no operation
  // runs, and available from now on.
  void BindWhenIdle(const QStringList& names, std::function<void()> run);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class TWindowHost;
  void BuildActions();
  void BuildMenus();
  void BuildToolbar();
  void BuildRegions();
  void BuildCollections();
  void Connect();
  QAction* MakeCommand(const QString& name, const QString& caption, const QString& shortcut = {},
                       std::function<void()> run = {});
  // One action per row; a row's command runs when triggered while no
  // operation runs, or always when the row allows it.
  void MakeCommands(const std::vector<TCommandSpec>& table);
  static const std::vector<TCommandSpec>& CommandTable();
  static const std::vector<TCommandSpec>& CollectionCommandTable();
  // The collections model follows the library now current.
  void AttachCollections();
  // The collections tree lets go of the library about to be replaced.
  void DetachCollections();
  void LayoutTab();
  bool CloseQuery();
  void OnTreeSelectionChanged();
  void OnListCurrentChanged();
  void ShowContextMenu(QMenu* menu, QAbstractItemView* view, const QPoint& pos);
  void ReadColumnWidths();
  void SaveWindowLayout();
  void SavePlacements();
  void RestorePlacements();
  // Gives the splitters the remembered panel sizes; only right once they
  // have their final extent, so a hidden window waits for its first show.
  void ApplyPanelSizes();
  void RestoreWindowLayout();

  TGlobalData& g_;
  TWindowHost& host_;
  TPictures pictures_;
  TGlobalSink display_;
  TReleaseThread releaser_;
  std::unique_ptr<TOperationRunner> runner_;
  std::unique_ptr<TLibraryViews> views_;
  std::unique_ptr<TLibraryController> libraryController_;
  std::unique_ptr<TVolumeController> volumeController_;
  TFolderTreeModel* treeModel_ = nullptr;
  TFileListModel* listModel_ = nullptr;

  QHash<QString, QAction*> commands_;
  QHash<QString, const TCommandSpec*> specs_;
  QHash<QString, QMenu*> menus_;
  QSet<QString> later_;
  // The context menus by their controls and the menus' enabling rules.
  TShortcutDispatcher* shortcuts_ = nullptr;

 public:
  // The file list's style: 0 large icons, 1 small icons, 2 list, 3 details.
  int ViewStyle = 3;
  // The file list's view that shows the rows now.
  QAbstractItemView* ListView() const;
  void FocusVolumeTree();

 private:
  // The window's frame, by the component names: the toolbar, the tabs over
  // the trees and the splitters between the regions.
  QToolBar* tb = nullptr;
  QWidget* panTree = nullptr;
  QTabBar* tab = nullptr;
  QSplitter* Spt = nullptr;
  QSplitter* spltInfo = nullptr;
  QSplitter* SpltCol = nullptr;
  QSplitter* spltMsgs = nullptr;
  // The regions in the frame.
  TVolumeBrowser* volumes_ = nullptr;
  TCollectionsPane* collections_ = nullptr;
  TInfoPanel* info_ = nullptr;
  TStatusBars* status_ = nullptr;

 private:
  bool StartWork(TWork work, TDone done, bool browsable);
  bool browsable_ = false;
  int lastTabShown_ = -1;
  bool fitColumnsOnce_ = false;
  bool panelSizesPending_ = false;

  // The collections tree's feature; made with the regions, it lives as
  // long as the window.
  std::unique_ptr<TCollectionsController> collectionsController_;

  // --- properties dialog (MainWindowProperties.cpp) ---
 public:
  // The dialog, created on first use and kept.
  TfrmProperties& PropertiesDialog();
  // The file page for the selected rows. With `open` (the toolbar's
  // Properties, a double click, Open) a folder entry's folder is entered
  // instead.
  void FileProperties(bool open);
  // The volume or folder page for the selected volume-tree nodes.
  void TreeProperties();
  // The library page, the library's records not editable.
  void LibraryProperties();

 private:
  void BuildPropertiesCommands();
  // Shows the dialog on `page` for the selection; after OK the list is
  // filled again (with the row `row` selected again when not -1) and the
  // library is marked modified when something differed.
  void ShowProperties(int page, bool libraryOnly, int row);
  TfrmProperties* propertiesDialog_ = nullptr;

  // --- options, tags, handlers, about box (MainWindowOptions.cpp) ---
 public:
  // The dialogs, created on first use and kept.
  TfrmOptions& OptionsDialog();
  TfrmTags& TagsEditor();
  TfrmHandlers& HandlersDialog();
  TfrmAbout& AboutBox();
  // The Options command: on OK the favorites menu and the collection
  // pictures follow the new options.
  void EditOptions();
  // The Tags command: the global tag list through the tag list editor.
  void EditTags();
  void EditHandlers();
  void ShowAbout();

 private:
  // Binds the commands of these dialogs.
  void BuildOptionsCommands();
  TfrmOptions* optionsDialog_ = nullptr;
  TfrmTags* tagsEditor_ = nullptr;
  TfrmHandlers* handlersDialog_ = nullptr;
  TfrmAbout* aboutBox_ = nullptr;

  // --- export, import text and the search window ---
 public:
  TExchangeController& Exchange() { return *exchangeController_; }
  // Shows an entry in the views: a folder entry by entering its folder, a
  // file by selecting its row in its folder's list.
  void LocateEntry(TLibFolderItem* item);

 private:
  // Made with the regions, it lives as long as the window.
  std::unique_ptr<TExchangeController> exchangeController_;
  // The bars about the shown folder are to be said again once the event
  // loop turns.
  bool barsDue_ = false;

  // --- languages and help (MainWindowLanguages.cpp) ---
 public:
  TTranslator& Translator() { return *translator_; }
  // At start, once every window exists: writes the built-in texts out and
  // applies the language the settings name.
  void LoadLanguage();
  // Makes every window the program makes on demand, so that the translator
  // reaches all texts.
  void MakeWindows();
  // Export Current Language..: the texts to a file the user picks.
  void ExportLanguageCommand();
  // Load Original Language: the built-in texts again.
  void RestoreLanguageCommand();
  // Help > Contents: the manual page of the language in the browser; the
  // log names the page, and a box does too when the desktop cannot open it.
  void ShowHelp();
  // Hands an address to the desktop; false when no program took it. Tests
  // put a desktop of their own here.
  std::function<bool(const QUrl&)> OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

 private:
  // The translator, the Languages menu and the language and help commands.
  void BuildLanguageCommands();
  TTranslator* translator_ = nullptr;

  // --- windows of the layers above the windows (cover printing) ---
 public:
  // The program installs such a window: `make` creates it (the translator
  // reaches its texts through MakeWindows), `run` is what its commands do;
  // the commands become available.
  void InstallWindow(const QStringList& commands, std::function<void()> make, std::function<void()> run);
  // The entries of the file list, in the order it shows them.
  std::vector<TLibFolderItem*> ListItems() const;

 private:
  std::vector<std::function<void()>> installedMakers_;
};

}  // namespace tw
