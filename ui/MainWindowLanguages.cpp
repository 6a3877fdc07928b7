// The language commands of the main window (the Languages menu, Export
// Current Language, Load Original Language), the language applied at start,
// and the manual behind Help > Contents and F1.
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include "base/Error.h"
#include "base/Messages.h"
#include "ui/AddVolumeDialog.h"
#include "ui/CollectionsController.h"
#include "ui/ExchangeController.h"
#include "ui/ExtensionEditor.h"
#include "ui/MainWindow.h"
#include "ui/SearchWindow.h"
#include "ui/Text.h"
#include "ui/TextEditor.h"
#include "ui/Translator.h"
#include "ui/UpdateDialog.h"
#include "ui/WindowHost.h"

namespace tw {

void TMainWindow::BuildLanguageCommands() {
  translator_ = new TTranslator(g_.Messages(), g_.Options, g_.ProgramDir(), this);
  translator_->MakeWindows = [this] { MakeWindows(); };
  // What the program state hands the translator before the menu is filled.
  translator_->BuiltInFile = g_.Lists.BuiltInLanguageFile;
  for (const char* name : {"frmAbout", "frmRichEdit", "miLanguages", "miReopen"})
    translator_->SkipList.insert(QString::fromLatin1(name).toLower());
  translator_->BuildLanguageMenu(Menu("miLanguages"));
  // The bars and the information panel say their texts again in the new
  // language.
  connect(translator_, &TTranslator::Applied, this, [this] {
    UpdateTitle();
    if (!Idle()) return;
    FillList();
    Collections().UpdateCollectionBars();
    // The last operation's status was said in the language before: a
    // search says its results again, anything else goes.
    TfrmSearch* search = Exchange().MadeSearchWindow();
    const QString again = search ? search->StatusAgain(status_->MainBar()->Text(1)) : QString();
    status_->MainBar()->SetText(1, again);
  });

  const auto bind = [this](const QStringList& names, void (TMainWindow::*run)()) {
    BindWhenIdle(names, [this, run] { (this->*run)(); });
  };
  bind({"miExpLng"}, &TMainWindow::ExportLanguageCommand);
  bind({"miLoadOriginalLanguage"}, &TMainWindow::RestoreLanguageCommand);
  // Help opens while an operation runs, too.
  for (const char* name : {"miContents", "tbHelp"}) {
    const QString key = QString::fromLatin1(name);
    connect(Command(key), &QAction::triggered, this, [this] { ShowHelp(); });
    later_.remove(key);
    EnableCommands({key}, true);
  }
}

void TMainWindow::MakeWindows() {
  Volumes().AddDialog().findChild<THandlerListView*>()->Editor();
  Volumes().UpdateDialog().findChild<THandlerListView*>()->Editor();
  Volumes().TextEditor();
  PropertiesDialog();
  OptionsDialog();
  TagsEditor();
  HandlersDialog();
  AboutBox();
  Exchange().ExportDialog();
  Exchange().ImportDialog();
  Exchange().SearchWindow();
  for (const auto& make : installedMakers_) make();
}

void TMainWindow::InstallWindow(const QStringList& commands, std::function<void()> make,
                                std::function<void()> run) {
  installedMakers_.push_back(std::move(make));
  BindWhenIdle(commands, std::move(run));
}

void TMainWindow::LoadLanguage() {
  g_.UpperCaseMessageKeys();
  try {
    translator_->WriteBuiltInTexts();
  } catch (const std::exception& e) {
    // The program works on without the file; only Load Original Language
    // then relies on the texts it keeps.
    g_.AddMessage(TextOf(e, g_.Messages()));
  }
  translator_->SelectLanguage(g_.Options.LanguageName);
}

void TMainWindow::ExportLanguageCommand() {
  QString file = QFileDialog::getSaveFileName(this, Command("miExpLng")->text().remove('&').remove(QLatin1String("..")),
                                              Q(translator_->UserFolder()), QStringLiteral("Language files (*.bab)"));
  if (file.isEmpty()) return;
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".bab");
  try {
    translator_->ExportLanguage(S(file));
  } catch (const std::exception& e) {
    ShowError(Q(TextOf(e, g_.Messages())));
  }
}

void TMainWindow::RestoreLanguageCommand() { translator_->RestoreBuiltInTexts(); }

void TMainWindow::ShowHelp() {
  const QString page = translator_->HelpPage();
  if (!QFileInfo(page).isFile()) {
    ShowError(Q(Format(g_.GetText("errFNF"), {S(page)})));
    return;
  }
  // The desktop may take the page and still show nothing (no browser behind
  // its opener): the log names the page in every case.
  g_.AddMessage(Format(g_.GetText("msgsManual"), {S(page)}));
  if (!OpenUrl(QUrl::fromLocalFile(page))) ShowError(Q(Format(g_.GetText("errManualNotOpened"), {S(page)})));
}

}  // namespace tw
