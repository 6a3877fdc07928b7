// The Options, Tags, Handlers and About commands of the main window and
// their dialogs.
#include <QAction>
#include <QTreeView>

#include "ui/AboutBox.h"
#include "ui/HandlersDialog.h"
#include "ui/MainWindow.h"
#include "ui/OptionsDialog.h"
#include "ui/TagListEditor.h"
#include "ui/CollectionsPane.h"

namespace tw {

void TMainWindow::BuildOptionsCommands() {
  const auto bind = [this](const QStringList& names, void (TMainWindow::*run)()) {
    BindWhenIdle(names, [this, run] { (this->*run)(); });
  };
  bind({"miOptions", "tbOptions"}, &TMainWindow::EditOptions);
  bind({"miTags"}, &TMainWindow::EditTags);
  bind({"miHandlers"}, &TMainWindow::EditHandlers);
  bind({"miAbout", "tbAbout"}, &TMainWindow::ShowAbout);
}

TfrmOptions& TMainWindow::OptionsDialog() {
  if (!optionsDialog_) optionsDialog_ = new TfrmOptions(g_, this);
  return *optionsDialog_;
}

TfrmTags& TMainWindow::TagsEditor() {
  if (!tagsEditor_) tagsEditor_ = new TfrmTags(g_.Host(), g_.Messages(), g_.Registry(), this);
  return *tagsEditor_;
}

TfrmHandlers& TMainWindow::HandlersDialog() {
  if (!handlersDialog_) handlersDialog_ = new TfrmHandlers(g_.Registry(), g_.Handlers, this);
  return *handlersDialog_;
}

TfrmAbout& TMainWindow::AboutBox() {
  if (!aboutBox_) aboutBox_ = new TfrmAbout(this);
  return *aboutBox_;
}

void TMainWindow::EditOptions() {
  if (OptionsDialog().Run() != QDialog::Accepted) return;
  // The word lists stay as loaded: a new favorites file is written at the
  // next save, and the menu is built from the favorites in memory.
  Libraries().RebuildFavoritesMenu();
  pictures_.LoadCollectionImages();
  collections_->Tree()->viewport()->update();
}

void TMainWindow::EditTags() {
  // The information panel shows tags under their captions.
  if (TagsEditor().Edit(g_.Lists.TagsList)) UpdateInfoPanel();
}

void TMainWindow::EditHandlers() { HandlersDialog().Run(); }

void TMainWindow::ShowAbout() { AboutBox().exec(); }

}  // namespace tw
