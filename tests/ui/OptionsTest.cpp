// The options dialog, the tag list editor, the pick list, the handler dialog
// and the about box, opened through the main window's commands where they
// have one.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <map>

#include "base/RegUtils.h"
#include "tests/ui/DialogDriver.h"
#include "tests/ui/UrlRecorder.h"
#include "tests/ui/WindowFixture.h"
#include "ui/AboutBox.h"
#include "ui/ExtensionEditor.h"
#include "ui/HandlersDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/PickList.h"
#include "ui/TagListEditor.h"
#include "ui/Text.h"

using namespace tw;
using namespace tw::test;

namespace {

// One option with the control that edits it, both read and written as
// text: a check box as "1" or "0", the size list as its position, a text
// box as its text.
struct TProbe {
  std::function<QString(TGlobalData&)> Get;
  std::function<void(TGlobalData&, const QString&)> Set;
};

// Builds a probe over a bool member of TOptions. Get gives "1" or "0"; Set stores true only for
// the exact text "1", so any other text, such as "" or "true", clears the flag.
TProbe Flag(bool TOptions::*option) {
  return {[option](TGlobalData& g) { return QString(g.Options.*option ? "1" : "0"); },
          [option](TGlobalData& g, const QString& v) { g.Options.*option = v == "1"; }};
}

// Builds a probe over a string member of TWordLists, converting with Q when read and with S when
// written.
TProbe Path(std::string TWordLists::*option) {
  return {[option](TGlobalData& g) { return Q(g.Lists.*option); },
          [option](TGlobalData& g, const QString& v) { g.Lists.*option = S(v); }};
}

const std::map<QString, TProbe>& Probes() {
  // The table is built on the first call and shared by every test row. Its keys are also the
  // object names that Child looks up in the dialog, so a data row whose control has no entry here
  // makes Probes().at throw. For cbK, Set converts with toInt, so non-numeric text stores 0, and
  // the uint8_t cast keeps only the low byte: "257" becomes 1.
  static const std::map<QString, TProbe> probes = {
      {"cbSave", Flag(&TOptions::SaveSettingsOnExit)},
      {"cbOpen", Flag(&TOptions::LoadLast)},
      {"cbMulti", Flag(&TOptions::MultiApps)},
      {"cbAddLoc", Flag(&TOptions::AddLocationsToGlobals)},
      {"cbAddCat", Flag(&TOptions::AddCategoriesToGlobals)},
      {"cbAddTag", Flag(&TOptions::AddTagsToGlobals)},
      {"cbSer", Flag(&TOptions::CheckSerial)},
      {"cbFoldersOnly", Flag(&TOptions::FoldersOnly)},
      {"cbShow", Flag(&TOptions::ShowIcons)},
      {"cbSort", Flag(&TOptions::SortVolumes)},
      {"cbDisableCtrls", Flag(&TOptions::DisableControls)},
      {"cb_msg", Flag(&TOptions::ActionEndBeep)},
      {"cb_findLocate", Flag(&TOptions::LocateMain)},
      {"cb_confDelfile", Flag(&TOptions::ConfirmDeleteFile)},
      {"cb_confDelfolder", Flag(&TOptions::ConfirmDeleteFolder)},
      {"cb_confDelvol", Flag(&TOptions::ConfirmDeleteVolume)},
      {"cb_confSave", Flag(&TOptions::ConfirmSaveChanges)},
      {"cb_confExit", Flag(&TOptions::ConfirmExit)},
      {"cb_confNew", Flag(&TOptions::ConfirmNew)},
      {"cb_confRep", Flag(&TOptions::ConfirmReplace)},
      {"cb_confReload", Flag(&TOptions::ConfirmReload)},
      {"cb_confClose", Flag(&TOptions::ConfirmClose)},
      {"cb_confDelCol", Flag(&TOptions::ConfirmDeleteCollection)},
      {"cbK", {[](TGlobalData& g) { return QString::number(g.Options.SizeUnit); },
               [](TGlobalData& g, const QString& v) { g.Options.SizeUnit = static_cast<uint8_t>(v.toInt()); }}},
      {"edImg", Path(&TWordLists::ImagesFile)},
      {"edFav", Path(&TWordLists::FavoritesFile)},
      {"edLoc", Path(&TWordLists::LocationsFile)},
      {"edCat", Path(&TWordLists::CategoriesFile)},
      {"edTag", Path(&TWordLists::TagsFile)},
  };
  return probes;
}

// Takes a snapshot of every probed option, plus NewLineSeparator, which no probe covers. Comparing
// two snapshots catches an OK that changes any option besides the one edited, the separator
// included.
std::map<QString, QString> OptionValues(TGlobalData& g) {
  std::map<QString, QString> values;
  for (const auto& [name, probe] : Probes()) values[name] = probe.Get(g);
  values["NewLineSeparator"] = Q(g.Options.NewLineSeparator);
  return values;
}

// Reads a control in the same text form the probes use. A check box gives "1" or "0" and a combo
// box gives its index as a number; any other widget is read as a QLineEdit.
QString ControlValue(QWidget* control) {
  if (auto* box = qobject_cast<QCheckBox*>(control)) return box->isChecked() ? "1" : "0";
  if (auto* list = qobject_cast<QComboBox*>(control)) return QString::number(list->currentIndex());
  return qobject_cast<QLineEdit*>(control)->text();
}

// Does the reverse of ControlValue: "1" checks a box and any other text unchecks it. A combo box
// takes the index from toInt, so "2" selects the third entry.
void SetControl(QWidget* control, const QString& value) {
  if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(value == "1");
  else if (auto* list = qobject_cast<QComboBox*>(control)) list->setCurrentIndex(value.toInt());
  else qobject_cast<QLineEdit*>(control)->setText(value);
}

// The page that holds a control, as the tab's caption.
QString PageOf(TfrmOptions* d, QWidget* control) {
  // Walks the tabs in order and returns the caption of the first tab whose page contains the
  // control. If no tab contains it, the result is empty, which fails any page comparison.
  for (int i = 0; i < d->pcOptions->count(); ++i)
    if (d->pcOptions->widget(i)->isAncestorOf(control)) return d->pcOptions->tabText(i);
  return {};
}

// Collects the miFavorites menu captions from the fourth action on, leaving out separators. An
// empty result means the menu has no favorite entries.
QStringList FavoriteCaptions(TMainWindow& w) {
  QStringList captions;
  const QList<QAction*> all = w.Menu("miFavorites")->actions();
  for (qsizetype i = 3; i < all.size(); ++i)
    if (!all[i]->isSeparator()) captions << all[i]->text();
  return captions;
}

// Copies the list in its own iteration order. The tag test relies on this order: Title is added
// before Artist, yet Artist comes first.
QStringList Lines(const TSortedStrings& list) {
  QStringList lines;
  for (const std::string& line : list) lines << Q(line);
  return lines;
}

}  // namespace

// Each *_data slot feeds rows to the slot of the same name without the suffix. Each test builds
// its own TWindowFixture, so no state carries over between rows.
class OptionsTest : public QObject {
  Q_OBJECT
 private slots:
  void CommandsAreBound_data();
  void CommandsAreBound();
  void ControlsRoundTripTheirOptions_data();
  void ControlsRoundTripTheirOptions();
  void SeparatorConversions_data();
  void SeparatorConversions();
  void DefaultsThenCancelKeepsTheDefaults();
  void OkRebuildsFavoritesAndPictures();
  void HandlerDefaults_data();
  void HandlerDefaults();
  void TagListEditor_data();
  void TagListEditor();
  void PickListGivesTheCheckedNames();
  void AboutBoxTexts();
  void PlacementKept_data();
  void PlacementKept();
};

// The options and about dialogs each have both a menu command and a toolbar command, so two rows
// name the same window.
void OptionsTest::CommandsAreBound_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("window");
  for (const auto& [command, window] :
       {std::pair{"miOptions", "frmOptions"}, std::pair{"tbOptions", "frmOptions"}, std::pair{"miTags", "frmTags"},
        std::pair{"miHandlers", "frmHandlers"}, std::pair{"miAbout", "frmAbout"}, std::pair{"tbAbout", "frmAbout"}})
    QTest::newRow(command) << command << window;
}

// The handler is registered before the trigger because the dialog is shown and closed within the
// trigger call, before the comparison runs. It rejects the dialog so that trigger can return. If
// no dialog appears, shown stays empty and the comparison fails.
void OptionsTest::CommandsAreBound() {
  QFETCH(QString, command);
  QFETCH(QString, window);
  TWindowFixture f;
  QAction* action = f.window->Command(command);
  QVERIFY(action->isEnabled());
  QVERIFY(!f.window->Unavailable(command));
  QString shown;
  WhenShown<QDialog>([&](QDialog* d) {
    shown = d->objectName();
    d->reject();
  });
  action->trigger();
  QCOMPARE(shown, window);
}

// The stored value is the opposite of the default, so a control that shows it proves the dialog
// read the option and did not fall back to the default. A row with an empty caption skips the
// caption check.
void OptionsTest::ControlsRoundTripTheirOptions_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("page");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("stored");  // set before the dialog opens
  QTest::addColumn<QString>("chosen");  // put into the control before OK
  const QString conf = "&Confirmations";
  struct TRow {
    const char* control;
    const char* page;
    const char* caption;
  };
  for (const TRow& row : std::initializer_list<TRow>{
           {"cbSave", "&General", "&Save Settings On Exit"},
           {"cbOpen", "&General", "&Open Last Library"},
           {"cbMulti", "&General", "&Allow Multiple Application Instances"},
           {"cbAddLoc", "&General", "Add &Location to Globals"},
           {"cbAddCat", "&General", "Add &Category to Globals"},
           {"cbAddTag", "&General", "Add &Tag to Globals"},
           {"cbSer", "New &Volumes", "&Check for duplicate Serials"},
           {"cbShow", "V&iew", "&Show Real File Icons"},
           {"cbSort", "V&iew", "&Alpha Sort Volumes"},
           {"cbDisableCtrls", "V&iew", "&Disable Visual Controls on Action"},
           {"cb_msg", "V&iew", "&Beep After Long Operations"},
           {"cb_findLocate", "&Find", "Focus Main Window on &Locate"},
           {"cb_confDelfile", "&Confirmations", "Confirm &File Deletion"},
           {"cb_confDelfolder", "&Confirmations", "Confirm F&older Deletion"},
           {"cb_confDelvol", "&Confirmations", "Confirm &Volume Deletion"},
           {"cb_confSave", "&Confirmations", "Confirm &Save Changes"},
           {"cb_confExit", "&Confirmations", "Confirm &Exit"},
           {"cb_confNew", "&Confirmations", "Confirm &New"},
           {"cb_confRep", "&Confirmations", "Confirm &Replace "},
           {"cb_confReload", "&Confirmations", "Confirm Re&load"},
           {"cb_confClose", "&Confirmations", "Confirm &Close"},
           {"cb_confDelCol", "&Confirmations", "Confirm &Collection Deletion"}})
    // Each of these is on by default: off, shown, switched on again.
    QTest::newRow(row.control) << row.control << row.page << row.caption << "0" << "1";
  // The one check box that is off by default, so its values run the other way from the loop's
  // rows.
  QTest::newRow("cbFoldersOnly") << "cbFoldersOnly" << "New &Volumes" << "&Folders Only" << "1" << "0";
  // The size list is compared by position: it opens at entry 2 and OK is clicked with entry 1
  // selected. It has no caption because it is not a check box.
  QTest::newRow("cbK") << "cbK" << "V&iew" << "" << "2" << "1";
  // The image path sits on the View page, while the list file paths below are on the Files page.
  QTest::newRow("edImg") << "edImg" << "V&iew" << "" << "/pics/set.ico" << "/pics/other.png";
  QTest::newRow("edFav") << "edFav" << "&Files" << "" << "/lists/fav.txt" << "/other/Favorites.txt";
  QTest::newRow("edLoc") << "edLoc" << "&Files" << "" << "/lists/loc.txt" << "/other/Locations.txt";
  QTest::newRow("edCat") << "edCat" << "&Files" << "" << "/lists/cat.txt" << "/other/Categories.txt";
  QTest::newRow("edTag") << "edTag" << "&Files" << "" << "/lists/tag.txt" << "/other/Tags.txt";
}

// Flow: store the row's value, open the dialog and check what it shows, change the control, press
// OK, and compare the whole snapshot. Then the dialog is reopened and Cancel is pressed, and the
// snapshot must still match.
void OptionsTest::ControlsRoundTripTheirOptions() {
  QFETCH(QString, control);
  QFETCH(QString, page);
  QFETCH(QString, caption);
  QFETCH(QString, stored);
  QFETCH(QString, chosen);
  TWindowFixture f;
  TGlobalData& g = *f.g;
  // Probes().at throws for a control name without a probe.
  const TProbe& probe = Probes().at(control);
  probe.Set(g, stored);
  // The expected snapshot is the current one with only this control's entry replaced. For cbK,
  // that means {"cbK"="1"} with every other value as stored.
  std::map<QString, QString> expected = OptionValues(g);
  expected[control] = chosen;

  QString shown, shownPage, shownCaption;
  bool othersAsStored = true;
  WhenShown<TfrmOptions>([&](TfrmOptions* d) {
    // The checks run while the dialog is open and before OK, so g still holds the stored values
    // that every control is compared against.
    QWidget* widget = Child<QWidget>(d, control);
    shown = ControlValue(widget);
    shownPage = PageOf(d, widget);
    if (auto* box = qobject_cast<QCheckBox*>(widget)) shownCaption = box->text();
    // Every other control shows its option too.
    for (const auto& [name, other] : Probes())
      if (name != control) othersAsStored = othersAsStored && ControlValue(Child<QWidget>(d, name)) == other.Get(g);
    // The control is changed only after all the reads, so the other controls are compared against
    // an untouched dialog.
    SetControl(widget, chosen);
    d->OKBtn->click();
  });
  f.window->Command("miOptions")->trigger();
  QCOMPARE(shown, stored);
  QCOMPARE(shownPage, page);
  // Combo boxes and edit boxes have no caption to compare.
  if (!caption.isEmpty()) QCOMPARE(shownCaption, caption);
  QVERIFY(othersAsStored);
  // The control's option changed, and no other.
  QCOMPARE(OptionValues(g), expected);

  // Cancel leaves the options as they are.
  WhenShown<TfrmOptions>([&](TfrmOptions* d) {
    // The stored value is put back into the control before Cancel. If Cancel wrote the controls
    // back, the option would return to stored and the snapshot would no longer match.
    SetControl(Child<QWidget>(d, control), stored);
    d->CancelBtn->click();
  });
  // The second opening goes through the toolbar command, so the same flow also covers tbOptions.
  f.window->Command("tbOptions")->trigger();
  QCOMPARE(OptionValues(g), expected);
}

// Judging from the rows, the entries are ";", ",", "-", "Tab" and "New Line". Tab stands for "\t"
// and New Line for "\r\n"; -1 means the separator matches no entry.
void OptionsTest::SeparatorConversions_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<int>("shownEntry");   // -1: shown as typed text
  QTest::addColumn<QString>("shownText");
  QTest::addColumn<int>("choose");       // an entry, or -1 to type `typed`
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("after");
  QTest::addColumn<int>("reopenEntry");
  QTest::addColumn<QString>("reopenText");
  QTest::newRow("Tab chosen") << ";" << 0 << ";" << 3 << "" << "\t" << 3 << "Tab";
  QTest::newRow("New Line chosen") << "\t" << 3 << "Tab" << 4 << "" << "\r\n" << 4 << "New Line";
  QTest::newRow("comma chosen") << "\r\n" << 4 << "New Line" << 1 << "" << "," << 1 << ",";
  QTest::newRow("dash chosen") << "," << 1 << "," << 2 << "" << "-" << 2 << "-";
  // Blanks around the bar are stored exactly as typed, so " | " stays " | ".
  QTest::newRow("bar typed with blanks") << ";" << 0 << ";" << -1 << " | " << " | " << -1 << " | ";
  // Typing an entry's caption counts as choosing that entry: "Tab" is stored as "\t", and the
  // reopened dialog shows entry 3.
  QTest::newRow("entry caption typed") << " | " << -1 << " | " << -1 << "Tab" << "\t" << 3 << "Tab";
  QTest::newRow("other separator kept") << "//" << -1 << "//" << -1 << "//" << "//" << -1 << "//";
}

// The dialog opens twice. The first showing records what it shows, chooses or types a separator,
// and presses OK; the second records what it shows and cancels.
void OptionsTest::SeparatorConversions() {
  QFETCH(QString, before);
  QFETCH(int, shownEntry);
  QFETCH(QString, shownText);
  QFETCH(int, choose);
  QFETCH(QString, typed);
  QFETCH(QString, after);
  QFETCH(int, reopenEntry);
  QFETCH(QString, reopenText);
  TWindowFixture f;
  f.g->Options.NewLineSeparator = S(before);
  // The values start at -2, a value no row expects, so a handler that never runs cannot pass for
  // the -1 "typed text" case.
  int entry = -2, entryAgain = -2;
  QString text, textAgain;
  // The handlers serve successive showings in list order, one each.
  WhenShownInTurn<TfrmOptions>({[&](TfrmOptions* d) {
                                  entry = d->cbSep->currentIndex();
                                  text = d->cbSep->currentText();
                                  if (choose >= 0) {
                                    d->cbSep->setCurrentIndex(choose);
                                  } else {
                                    // Selecting all first makes the typed text replace the current
                                    // text. Without it, typing " | " over ";" would give "; | ".
                                    d->cbSep->lineEdit()->selectAll();
                                    QTest::keyClicks(d->cbSep->lineEdit(), typed);
                                  }
                                  d->OKBtn->click();
                                },
                                [&](TfrmOptions* d) {
                                  entryAgain = d->cbSep->currentIndex();
                                  textAgain = d->cbSep->currentText();
                                  d->CancelBtn->click();
                                }});
  f.window->EditOptions();
  QCOMPARE(entry, shownEntry);
  QCOMPARE(text, shownText);
  QCOMPARE(Q(f.g->Options.NewLineSeparator), after);
  f.window->EditOptions();
  QCOMPARE(entryAgain, reopenEntry);
  QCOMPARE(textAgain, reopenText);
  // Cancel on the second opening leaves the separator as the first OK stored it.
  QCOMPARE(Q(f.g->Options.NewLineSeparator), after);
}

// The reset writes the defaults straight into the options, so the Cancel that follows does not
// undo them. Every value set below differs from its default, except the print font and the
// favorites file, which the reset must leave alone.
void OptionsTest::DefaultsThenCancelKeepsTheDefaults() {
  TWindowFixture f;
  TGlobalData& g = *f.g;
  g.Options.ConfirmExit = false;
  g.Options.ConfirmDeleteCollection = false;
  g.Options.SizeUnit = 2;
  g.Options.FoldersOnly = true;
  g.Options.NewLineSeparator = " | ";
  g.Options.LanguageName = "Deutsch";
  g.Options.PrintFontName = "Serif";
  g.Lists.FavoritesFile = "/lists/fav.txt";
  bool shownDefaults = false;
  WhenShown<TfrmOptions>([&](TfrmOptions* d) {
    QCOMPARE(d->cbK->currentIndex(), 2);
    // cbSave is unchecked before the reset, so seeing it checked afterwards proves that the reset
    // rewrites the controls and not only the options.
    Child<QCheckBox>(d, "cbSave")->setChecked(false);  // an edit the reset overrides
    d->btnReset->click();
    // edFav still shows the stored path after the reset, matching the list file that the reset
    // leaves unchanged.
    shownDefaults = Child<QCheckBox>(d, "cb_confExit")->isChecked() && d->cbK->currentIndex() == 0 &&
                    !Child<QCheckBox>(d, "cbFoldersOnly")->isChecked() && Child<QCheckBox>(d, "cbSave")->isChecked() &&
                    d->cbSep->currentIndex() == 0 && d->edFav->text() == "/lists/fav.txt";
    d->CancelBtn->click();
  });
  f.window->EditOptions();
  QVERIFY(shownDefaults);
  QVERIFY(g.Options.ConfirmExit);
  QVERIFY(g.Options.ConfirmDeleteCollection);
  QCOMPARE(g.Options.SizeUnit, uint8_t(0));
  QVERIFY(!g.Options.FoldersOnly);
  QCOMPARE(g.Options.NewLineSeparator, std::string(";"));
  QVERIFY(g.Options.LanguageName.empty());
  // Neither the print settings nor the list files set already.
  QCOMPARE(g.Options.PrintFontName, std::string("Serif"));
  QCOMPARE(g.Lists.FavoritesFile, std::string("/lists/fav.txt"));
}

void OptionsTest::OkRebuildsFavoritesAndPictures() {
  TWindowFixture f;
  TGlobalData& g = *f.g;
  // Another favorites file, and a strip of three square pictures.
  const QString otherFavorites = f.Path("other/Favorites.txt");
  QDir().mkpath(f.Path("other"));
  QFile file(otherFavorites);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("Elsewhere=/lib/elsewhere.twl\r\n");
  file.close();
  // The strip is 48 by 16, which makes three 16 by 16 squares, so loading it as the images file
  // should give three collections.
  QImage strip(48, 16, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter(&strip).fillRect(0, 0, 48, 16, QColor(0, 0, 0, 128));
  const QString images = f.Path("pictures.png");
  QVERIFY(strip.save(images));
  // This precondition ensures that the final count of 3 can only come from the OK rebuilding the
  // pictures.
  QVERIFY(f.window->Pictures().CollectionCount() != 3);

  // The favorites file in use, in a folder of its own.
  QDir().mkpath(f.Path("lists"));
  // The empty favorites file in its own folder gives the file dialog a known folder to open in.
  g.Lists.FavoritesFile = S(f.Path("lists/Favorites.txt"));
  QFile(f.Path("lists/Favorites.txt")).open(QIODevice::WriteOnly);
  // A favorite reached the list but not the menu yet.
  g.Lists.FavoritesList.Add("Music=/lib/music.twl");
  QVERIFY(!FavoriteCaptions(*f.window).contains("Music"));

  bool browsedFromCheckBox = false;
  QString startedWith;
  // Only one file dialog is handled. If F4 on the check box also browsed, this handler would take
  // that dialog and change edFav, which browsedFromCheckBox would detect.
  WhenShownInTurn<QFileDialog>({[&](QFileDialog* d) {
                                  // The dialog opens in the folder of the box's file (its
                                  // selection fills in later, as the folder is listed).
                                  startedWith = d->directory().absolutePath();
                                  d->selectFile(otherFavorites);
                                  static_cast<QDialog*>(d)->accept();
                                }});
  WhenShown<TfrmOptions>([&](TfrmOptions* d) {
    // The first tab is selected and cbSave is focused, so F4 goes to a control that has nothing to
    // browse.
    d->pcOptions->setCurrentIndex(0);
    QCheckBox* save = Child<QCheckBox>(d, "cbSave");
    save->setFocus();
    QTest::keyClick(save, Qt::Key_F4);
    browsedFromCheckBox = d->edFav->text() != Q(g.Lists.FavoritesFile);
    // The sixth tab is selected and edFav is focused, so this F4 browses for the favorites file.
    d->pcOptions->setCurrentIndex(5);
    d->edFav->setFocus();
    QTest::keyClick(d->edFav, Qt::Key_F4);
    d->edImg->setText(images);
    d->OKBtn->click();
  });
  f.window->EditOptions();
  // F4 on the check box left edFav unchanged.
  QVERIFY(!browsedFromCheckBox);
  // The file dialog opened in the folder of the previous favorites file, not in the folder of the
  // file chosen in it.
  QCOMPARE(startedWith, f.Path("lists"));
  QCOMPARE(Q(g.Lists.FavoritesFile), otherFavorites);
  // The menu comes from the favorites in memory, not from the new file.
  QCOMPARE(FavoriteCaptions(*f.window), QStringList{"Music"});
  // The list itself keeps only Music, so the Elsewhere line in the new file is not read by OK.
  QCOMPARE(Lines(g.Lists.FavoritesList), QStringList{"Music=/lib/music.twl"});
  QCOMPARE(f.window->Pictures().CollectionCount(), 3);
}

// Both buttons must leave the same result, since the defaults take effect before the dialog
// closes.
void OptionsTest::HandlerDefaults_data() {
  QTest::addColumn<QString>("button");
  QTest::newRow("OK") << "OKBtn";
  QTest::newRow("Cancel") << "CancelBtn";
}

// MP3 is switched off, OGG gets an extra extension, and the table is saved so the Ext key exists.
// In the dialog, unchecking ZIP changes the table at once, and Defaults refills 15 checked rows
// and removes the stored key.
void OptionsTest::HandlerDefaults() {
  QFETCH(QString, button);
  TWindowFixture f;
  THandlerList& handlers = f.g->Handlers;
  handlers.Find("MP3")->Active = false;
  handlers.Find("OGG")->Extensions.Add(".OGA");
  handlers.SaveToRegistry(f.g->Registry());
  // This is the registry key that SaveToRegistry must have written and that Defaults must remove.
  const std::string extKey = std::string(kRegRoot) + "Ext";
  QVERIFY(f.g->Registry().RegKeyExists(extKey));

  bool mp3ShownOff = false, zipOffAtOnce = false, allChecked = false, storedGone = false;
  QStringList titles;
  WhenShown<TfrmHandlers>([&](TfrmHandlers* d) {
    QTreeWidget* list = Child<QTreeWidget>(d, "lv_ext");
    mp3ShownOff = list->findItems("MP3", Qt::MatchExactly, 0).value(0)->checkState(0) == Qt::Unchecked;
    list->findItems("ZIP", Qt::MatchExactly, 0).value(0)->setCheckState(0, Qt::Unchecked);
    // The table is read while the dialog is still open, so this proves the change applies as soon
    // as the box is unchecked.
    zipOffAtOnce = !handlers.Find("ZIP")->Active;
    Child<QPushButton>(d, "btnDefaults")->click();
    // allChecked can stay true only if exactly 15 rows are listed.
    allChecked = list->topLevelItemCount() == 15;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      titles << list->topLevelItem(i)->text(0);
      allChecked = allChecked && list->topLevelItem(i)->checkState(0) == Qt::Checked;
    }
    storedGone = !f.g->Registry().RegKeyExists(extKey);
    Child<QPushButton>(d, button)->click();
  });
  f.window->Command("miHandlers")->trigger();
  QVERIFY(mp3ShownOff);
  QVERIFY(zipOffAtOnce);
  QVERIFY(allChecked);
  QCOMPARE(titles, (QStringList{"AAC", "APE", "CDA", "FLAC", "MP3", "MPG", "MPP", "OFR", "OGG", "RAR", "VQF", "WAV",
                                "WMA", "WPA", "ZIP"}));
  QVERIFY(storedGone);
  // Closing undoes nothing: the table keeps its defaults.
  QCOMPARE(handlers.Count(), 15);
  QVERIFY(handlers.Find("MP3")->Active);
  QVERIFY(handlers.Find("ZIP")->Active);
  // OGG is back to its single extension, so the ".OGA" added above is gone.
  QCOMPARE(handlers.Find("OGG")->Extensions.Items(), std::vector<std::string>{".OGG"});

  // F2 edits the extensions of the current row.
  QString editorCaption;
  // Both handlers are registered before EditHandlers. The editor's handler runs inside the F2 key
  // click, and the handlers dialog is rejected after it.
  WhenShown<TExtensionEditor>([&](TExtensionEditor* d) {
    editorCaption = d->windowTitle();
    d->reject();
  });
  WhenShown<TfrmHandlers>([&](TfrmHandlers* d) {
    d->lv_ext->setCurrentItem(d->lv_ext->findItems("APE", Qt::MatchExactly).value(0));
    QTest::keyClick(d->lv_ext, Qt::Key_F2);
    d->reject();
  });
  f.window->EditHandlers();
  QCOMPARE(editorCaption, QString("APE File"));
}

// Columns: typed is the key added with F3 (empty skips adding), caption is the caption entered for
// it, deleteFirst presses F4 on the first row, and refused expects OK to be refused before the
// second OK.
void OptionsTest::TagListEditor_data() {
  QTest::addColumn<QString>("typed");     // the key added with F3
  QTest::addColumn<QString>("caption");   // its caption edited in place (empty: left)
  QTest::addColumn<bool>("deleteFirst");  // F4 on the first row before OK
  QTest::addColumn<bool>("refused");      // OK refused, the new row deleted, OK again
  QTest::addColumn<QStringList>("after");
  const QStringList before{"Artist=Interpret", "Title=Titel"};
  QTest::newRow("key added") << "Genre" << "" << false << false
                             << QStringList{"Artist=Interpret", "Genre=Genre", "Title=Titel"};
  QTest::newRow("caption edited in place") << "Genre" << "Musikstil" << false << false
                                           << QStringList{"Artist=Interpret", "Genre=Musikstil", "Title=Titel"};
  QTest::newRow("row deleted") << "" << "" << true << false << QStringList{"Title=Titel"};
  // "title=TITEL" differs from the existing Title=Titel only in case, and this row expects it to
  // be refused.
  QTest::newRow("equal line refused") << "title" << "TITEL" << false << true << before;
}

// The list starts as Title then Artist, and both the dialog and Lines show it as Artist, Title.
void OptionsTest::TagListEditor() {
  QFETCH(QString, typed);
  QFETCH(QString, caption);
  QFETCH(bool, deleteFirst);
  QFETCH(bool, refused);
  QFETCH(QStringList, after);
  TWindowFixture f;
  TGlobalData& g = *f.g;
  g.Lists.TagsList.Clear();
  g.Lists.TagsList.Add("Title=Titel");
  g.Lists.TagsList.Add("Artist=Interpret");
  const QStringList before = Lines(g.Lists.TagsList);

  QStringList shown, added;
  bool keyFixed = false, stayedOpen = false, listKept = false;
  WhenShown<TfrmTags>([&](TfrmTags* d) {
    // Each table row is read back as key=caption so it can be compared with Lines.
    shown = [&] {
      QStringList rows;
      for (int r = 0; r < d->vle->rowCount(); ++r) rows << d->vle->item(r, 0)->text() + "=" + d->vle->item(r, 1)->text();
      return rows;
    }();
    if (!typed.isEmpty()) {
      // The input dialog's handler is registered before F3. It records the title, the label and
      // the initial text, then answers with typed.
      WhenShown<QInputDialog>([&](QInputDialog* input) {
        added << input->windowTitle() << input->labelText() << input->textValue();
        input->setTextValue(typed);
        input->accept();
      });
      QTest::keyClick(d->vle, Qt::Key_F3);
      // The added row is the last one, and its key column must be read-only so that only the
      // caption can be edited.
      const int last = d->vle->rowCount() - 1;
      keyFixed = !(d->vle->item(last, 0)->flags() & Qt::ItemIsEditable);
      if (!caption.isEmpty()) d->vle->item(last, 1)->setText(caption);
    }
    // The first row is Artist, so F4 there leaves only Title.
    if (deleteFirst) {
      d->vle->setCurrentCell(0, 0);
      QTest::keyClick(d->vle, Qt::Key_F4);
    }
    Child<QPushButton>(d, "OKBtn")->click();
    if (refused) {
      // After a refused OK the dialog stays visible and the list is unchanged.
      stayedOpen = d->isVisible();
      listKept = Lines(g.Lists.TagsList) == before;
      // The refused row is the current one. (The offscreen platform gives
      // the activation back only when asked.)
      QApplication::setActiveWindow(d);
      QTest::keyClick(d->vle, Qt::Key_F4);
      Child<QPushButton>(d, "OKBtn")->click();
    }
  });
  f.window->Command("miTags")->trigger();
  QCOMPARE(shown, before);
  if (!typed.isEmpty()) {
    QCOMPARE(added, (QStringList{"Add", "Key", ""}));
    QVERIFY(keyFixed);
  }
  if (refused) {
    QVERIFY(stayedOpen);
    QVERIFY(listKept);
    // The refusal produces exactly one error message, and that message names the clashing line.
    QCOMPARE(f.Messages.size(), size_t(1));
    QCOMPARE(f.Messages[0].second, TMsgKind::Error);
    QVERIFY(Q(f.Messages[0].first).contains("title=TITEL"));
  } else {
    QVERIFY(f.Messages.empty());
  }
  QCOMPARE(Lines(g.Lists.TagsList), after);

  // Cancel takes nothing back.
  WhenShown<TfrmTags>([&](TfrmTags* d) {
    // Every row is cleared before Cancel, so an empty list afterwards would show that Cancel had
    // applied the edit.
    d->vle->setRowCount(0);
    Child<QPushButton>(d, "CancelBtn")->click();
  });
  f.window->EditTags();
  QCOMPARE(Lines(g.Lists.TagsList), after);
}

// Pick returns true on OK and false on Cancel. On OK it replaces checked with the names that are
// checked, in list order. The sentinel entry in checked proves that the list is replaced and not
// appended to.
void OptionsTest::PickListGivesTheCheckedNames() {
  TWindowFixture f;
  TfrmPickList pick(f.window.get());
  QCOMPARE(pick.objectName(), QString("frmPickList"));
  QCOMPARE(pick.windowTitle(), QString("Pick List"));
  const QStringList names{"Album", "Artist", "Title"};
  QStringList checked{"left as it was"};
  bool startedUnchecked = false;
  WhenShownInTurn<TfrmPickList>({[](TfrmPickList* d) {
                                   // Items are checked in the order 2 then 1, yet the result is
                                   // Artist, Title, which follows list order and not click order.
                                   d->clbKeys->item(2)->setCheckState(Qt::Checked);
                                   d->clbKeys->item(1)->setCheckState(Qt::Checked);
                                   Child<QPushButton>(d, "OKBtn")->click();
                                 },
                                 [&](TfrmPickList* d) {
                                   // A new showing starts with nothing checked.
                                   startedUnchecked = d->clbKeys->item(1)->checkState() == Qt::Unchecked &&
                                                      d->clbKeys->item(2)->checkState() == Qt::Unchecked;
                                   d->clbKeys->item(0)->setCheckState(Qt::Checked);
                                   Child<QPushButton>(d, "CancelBtn")->click();
                                 }});
  // The first call uses the first handler in the turn list; the second Pick call below uses the
  // second.
  QVERIFY(pick.Pick(names, checked));
  QCOMPARE(checked, QStringList({"Artist", "Title"}));
  // Cancel leaves the caller's list alone.
  QVERIFY(!pick.Pick(names, checked));
  QVERIFY(startedUnchecked);
  QCOMPARE(checked, QStringList({"Artist", "Title"}));
}

void OptionsTest::AboutBoxTexts() {
  TWindowFixture f;
  TUrlRecorder catcher("https");
  QString title, product, database, href;
  bool lit = false, closedByEscape = false;
  // Hovering the link must light it, with underline in its text. A click must open its Link, and
  // Escape must close the box.
  WhenShown<TfrmAbout>([&](TfrmAbout* d) {
    title = d->windowTitle();
    product = d->lblProduct->text();
    database = d->lblDBVersion->text();
    auto* link = Child<TLinkLabel>(d, "lblCredit0");
    href = link->Link();
    // Enter and leave events are not synthesized here, so the enter event is sent directly.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(link, &enter);
    lit = link->Lit() && link->text().contains("underline");
    // The click lands about one character in from the left and halfway down, so it falls on the
    // link text.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->fontMetrics().averageCharWidth(), link->height() / 2));
    QTest::keyClick(d, Qt::Key_Escape);
    closedByEscape = !d->isVisible();
  });
  f.window->Command("tbAbout")->trigger();
  QCOMPARE(title, QString("Credits:"));
  QCOMPARE(product, QString("Tarnwex 2.0 (Build: 50)"));
  QCOMPARE(database, QString("DB Version 2.3"));
  QVERIFY(lit);
  // Exactly one URL was opened, and it is the link's own href.
  QCOMPARE(catcher.Opened, QList<QUrl>{QUrl(href)});
  QVERIFY(closedByEscape);
}

void OptionsTest::PlacementKept_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("window");
  QTest::newRow("options") << "miOptions" << "frmOptions";
  QTest::newRow("tags") << "miTags" << "frmTags";
  QTest::newRow("handlers") << "miHandlers" << "frmHandlers";
}

void OptionsTest::PlacementKept() {
  QFETCH(QString, command);
  QFETCH(QString, window);
  TWindowFixture f;
  const QRect placed(90, 70, 720, 560);
  QRect reopened;
  WhenShownInTurn<QDialog>({[&](QDialog* d) {
                              d->setGeometry(placed);
                              d->reject();
                            },
                            [&](QDialog* d) {
                              reopened = d->geometry();
                              d->reject();
                            }});
  f.window->Command(command)->trigger();
  TPlacement stored;
  QVERIFY(f.g->Registry().ReadPlacement(std::string(kRegRoot) + "Pos\\" + S(window), stored));
  // The stored right and bottom are one past the last pixel. For QRect(90,70,720,560), right() is
  // 809 and NormPosRight is 810, so subtracting 1 gives back 809.
  QCOMPARE(QRect(QPoint(stored.NormPosLeft, stored.NormPosTop), QPoint(stored.NormPosRight - 1, stored.NormPosBottom - 1)),
           placed);
  f.window->Command(command)->trigger();
  QCOMPARE(reopened, placed);
}

// QTEST_MAIN supplies main. The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(OptionsTest)
#include "OptionsTest.moc"
