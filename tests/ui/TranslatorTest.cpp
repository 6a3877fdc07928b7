// The translator through the main window: the built-in texts written out, a
// language made from them and chosen in the Languages menu, Load Original
// Language, the language kept across a restart, the shipped German file, and
// the manual page a language names.
#include <set>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <fstream>
#include <regex>

#include "base/CaseFold.h"
#include "print/PrintCover.h"
#include "state/Commands.h"
#include "state/Language.h"
#include "tests/ui/DialogDriver.h"
#include "tests/ui/UrlRecorder.h"
#include "tests/ui/WindowFixture.h"
#include "ui/AddVolumeDialog.h"
#include "ui/Text.h"
#include "ui/Translator.h"

namespace tw::test {
namespace {

std::vector<std::string> ReadLines(const QString& file) { return TLanguageFile::Load(S(file)).Lines(); }

// Writes raw bytes rather than text, so a test can place exact encodings and CRLF endings; the
// parent folder is made first because QFile does not create folders. A failing QVERIFY here only
// returns from this helper, so the calling test goes on after the failure is recorded.
void WriteBytes(const QString& file, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(file).path());
  QFile out(file);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(bytes);
}

// Captions of every action in the Languages menu, in menu order, used to see which language files
// were offered.
QStringList MenuCaptions(TMainWindow& w) {
  QStringList captions;
  for (QAction* a : w.Menu("miLanguages")->actions()) captions << a->text();
  return captions;
}

// The label of a dialog's field.
QLabel* LabelOf(QWidget* dialog, const char* field) {
  for (QLabel* label : dialog->findChildren<QLabel*>())
    if (label->buddy() && label->buddy()->objectName() == QLatin1String(field)) return label;
  qFatal("no label for %s", field);
}

// The texts the test changes, as the window shows them now.
QStringList Shown(TWindowFixture& f) {
  TMainWindow& w = *f.window;
  auto* pages = Part<QTabWidget>(w, "pcInfo");
  return {w.Command("miNew")->text(),
          w.Menu("miLibrary")->title(),
          Part<QLabel>(w, "lblPB")->text(),
          Part<QTreeView>(w, "lvDetails")->model()->headerData(2, Qt::Horizontal).toString(),
          Part<QTabBar>(w, "tab")->tabText(1),
          pages->tabText(pages->indexOf(pages->findChild<QWidget*>("tsGeneral"))),
          w.Command("tbSave")->toolTip(),
          w.Volumes().AddDialog().findChild<QCheckBox*>("cbNew")->text(),
          w.Volumes().AddDialog().windowTitle(),
          LabelOf(&w.Volumes().AddDialog(), "edTitle")->text(),
          Q(f.g->GetText("infoCancel")),
          Q(f.g->GetText("confLoad"))};
}

// Counts non-overlapping "%s" occurrences; the search resumes two characters past each hit, so
// "%s%s" gives 2.
int Placeholders(const std::string& text) {
  int n = 0;
  for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2)) ++n;
  return n;
}

}  // namespace

class TranslatorTest : public QObject {
  Q_OBJECT
 private slots:
  void exportedTextsMakeALanguage();
  void shippedGermanTranslatesEveryText();
  void helpPages_data();
  void helpPages();
  void helpNamesTheManualWhenTheDesktopCannotOpenIt_data();
  void helpNamesTheManualWhenTheDesktopCannotOpenIt();
  void germanReachesQtsOwnTextsAndTheLog();
};

void TranslatorTest::exportedTextsMakeALanguage() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  // LoadLanguage writes OriginalLanguage.bab to the user folder, and the lines read next are the
  // baseline that the later checks compare against.
  w.LoadLanguage();
  const QString user = Q(w.Translator().UserFolder());
  const std::vector<std::string> builtIn = ReadLines(user + "OriginalLanguage.bab");
  // Captured before any language is applied, so Load Original Language can be checked against it
  // below.
  const QStringList original = Shown(f);

  const QString exported = f.dir.filePath("export.bab");
  w.Translator().ExportLanguage(S(exported));
  std::vector<std::string> lines = ReadLines(exported);
  QCOMPARE(lines, builtIn);
  // The exported file has no menuname line, so it is not offered in the Languages menu.
  QVERIFY(!TLanguageFile::Load(S(exported)).Offered());
  // The window's components come before its caption; a separator never
  // shows; the components of a skipped one are left out, the menu itself not.
  const auto at = [&](const std::string& line) {
    // Returns lines.size() when the line is absent, so a "< size" comparison checks that the line
    // is present.
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  QVERIFY(at("frmMain.miNew=&New") < at("frmMain.frmMain=Tarnwex"));
  QVERIFY(at("frmMain.frmMain=Tarnwex") < static_cast<long>(lines.size()));
  QVERIFY(at("frmMain.miLanguages=&Languages") < static_cast<long>(lines.size()));
  // Checks only the first "=-" in each line; a value of "-" alone would be a separator's text,
  // while "-x" passes.
  for (const auto& line : lines) QVERIFY2(line.find("=-") == std::string::npos || line.find("=-") + 2 < line.size(), line.c_str());

  // A translator's edit of the exported file.
  const std::map<std::string, std::string> changes = {
      {"frmMain.miNew", "&Nuovo"}, {"frmMain.miLibrary", "&Biblioteca"}, {"frmMain.lblPB", "Caricamento:"},
      {"frmMain.lvDetails.2", "Dimensione"}, {"frmMain.tab.1", "&Volume (it)"}, {"frmMain.tsGeneral", "&Generale"},
      {"frmMain.tbSave", "Salva"}, {"frmNewVolume.cbNew", "&Inserisci dopo"},
      {"frmNewVolume.frmNewVolume", "Nuovo volume"}, {"frmNewVolume.edTitle.Label", "&Titolo:"}, {"INFOCANCEL", "Operazione annullata"},
      {"CONFLOAD", "\"Caricare \"\"%s\"\"?\""}};
  // The menuname line gives the menu caption and the helpfile line names the manual page; both
  // come before the texts, as the first line must be menuname.
  std::vector<std::string> italian = {"menuname:Italiano", "helpfile:index.html"};
  size_t changed = 0;
  for (const auto& line : lines) {
    // The key is everything before the first '='; a line without '=' becomes a key of its own that
    // matches nothing and is copied unchanged.
    const std::string key = line.substr(0, line.find('='));
    const auto change = changes.find(key);
    if (change != changes.end()) ++changed;
    italian.push_back(change == changes.end() ? line : key + "=" + change->second);
  }
  // Each entry of changes must match exactly one line, so a key renamed in the program cannot
  // leave an edit silently unused.
  QCOMPARE(changed, changes.size());
  // Key for a window that does not exist yet; the late dialog below uses it.
  italian.push_back("frmLate.lblLate=Tardi");
  // The CONFLOAD value is quoted with doubled inner quotes; the expected text at the check after
  // triggering Italiano is the unquoted form with single quotes.
  WriteLanguageFile(S(user + "Italiano.bab"), italian);
  // Not offered without its first line; read as Windows-1252 when not UTF-8;
  // the user's copy of a shipped file wins.
  WriteBytes(user + "Plain.bab", "frmMain.miNew=Plain\r\n");
  // The literal is split after the escape because a hex escape would otherwise swallow the
  // following "a", which is a hex digit; the caption expected below is the same name written as
  // UTF-8.
  WriteBytes(user + "Latin.bab", "menuname:Fran\xE7" "ais\r\nfrmMain.miOpen=&Ouvrir\xA0\xE0\r\n");
  WriteBytes(user + "Deutsch.bab", "menuname:Deutsch (eigene)\r\nfrmMain.miNew=&Eigenes Neu\r\n");

  // Restart, followed by LoadLanguage, is what makes the files written above appear in the menu.
  QVERIFY(f.Restart());
  TMainWindow& v = *f.window;
  v.LoadLanguage();
  const QStringList captions = MenuCaptions(v);
  QVERIFY(captions.contains("Italiano"));
  QVERIFY(captions.contains(QString::fromUtf8("Fran\xC3\xA7" "ais")));
  QVERIFY(captions.contains("Deutsch (eigene)"));
  // The user's Deutsch.bab replaces the shipped one rather than adding a second entry.
  QCOMPARE(captions.filter("Deutsch").size(), 1);
  QVERIFY(!captions.contains("Plain"));
  QVERIFY(v.Command("tbLng")->isEnabled());

  LanguageEntry(v, "Italiano")->trigger();
  QCOMPARE(Shown(f), (QStringList{"&Nuovo", "&Biblioteca", QString::fromUtf8("Caricamento:"), "Dimensione",
                                  "&Volume (it)", "&Generale", "Salva", "&Inserisci dopo", "Nuovo volume", "&Titolo:",
                                  "Operazione annullata", "Caricare \"%s\"?"}));
  // The chosen language is stored under its menu name.
  QCOMPARE(f.g->Options.LanguageName, std::string("Italiano"));
  QCOMPARE(v.Translator().HelpPage(), Q(InstalledFolder("manual")) + "index.html");
  // A window made after the language was chosen gets it when it shows.
  auto* late = new QDialog(&v);
  late->setObjectName("frmLate");
  auto* label = new QLabel("Late", late);
  label->setObjectName("lblLate");
  late->show();
  QCOMPARE(label->text(), QString("Tardi"));
  delete late;

  v.Command("miLoadOriginalLanguage")->trigger();
  QCOMPARE(Shown(f), original);
  // After Load Original Language, the stored name is the built-in file's own name.
  QCOMPARE(f.g->Options.LanguageName, std::string("OriginalLanguage.bab"));

  LanguageEntry(v, QString::fromUtf8("Fran\xC3\xA7" "ais"))->trigger();
  QCOMPARE(v.Command("miOpen")->text(), QString::fromUtf8("&Ouvrir\xC2\xA0\xC3\xA0"));
  // miNew is absent from the French file, so it keeps the built-in text.
  QCOMPARE(v.Command("miNew")->text(), QString("&New"));

  // The language chosen last is the one of the next start.
  LanguageEntry(v, "Italiano")->trigger();
  // Italiano was chosen last, so after a restart LoadLanguage must bring back its texts.
  QVERIFY(f.Restart());
  f.window->LoadLanguage();
  QCOMPARE(f.window->Command("miNew")->text(), QString("&Nuovo"));
  // The built-in texts are written before the language is applied.
  QCOMPARE(ReadLines(user + "OriginalLanguage.bab"), builtIn);
}

void TranslatorTest::shippedGermanTranslatesEveryText() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  // The program's windows of the layers above the windows, as it installs them.
  InstallCoverPrinting(w);
  w.LoadLanguage();
  const std::vector<std::string> builtIn = ReadLines(Q(w.Translator().UserFolder()) + "OriginalLanguage.bab");
  const TLanguageFile german = TLanguageFile::Load(InstalledFolder("languages") + "Deutsch.bab");
  QCOMPARE(german.MenuName(), std::string("Deutsch"));
  // Every key missing or with other placeholders, named at once.
  std::string missing, placeholders;
  for (const auto& line : builtIn) {
    const auto eq = line.find('=');
    // Lines without '=' carry no text and are not checked.
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const auto text = german.Find(key);
    // An empty German text counts as missing, like an absent key.
    if (!text || text->empty()) missing += "\n  " + line;
    else if (Placeholders(*text) != Placeholders(line.substr(eq + 1))) placeholders += " " + key;
  }
  QVERIFY2(missing.empty(), ("no German text for:" + missing).c_str());
  // And no German text for a key the program does not have (a misspelt
  // name would never show).
  std::set<std::string> keys;
  // Keys are compared ASCII-uppercased, so a key written in another letter case still matches.
  for (const auto& line : builtIn) keys.insert(UpperAscii(line.substr(0, line.find('='))));
  std::string unknown;
  for (const auto& line : german.Lines()) {
    const auto eq = line.find('=');
    // rfind with position 0 is a starts-with test; the menuname and helpfile header lines are not
    // texts.
    if (eq == std::string::npos || line.rfind("menuname:", 0) == 0 || line.rfind("helpfile:", 0) == 0) continue;
    if (!keys.count(UpperAscii(line.substr(0, eq)))) unknown += "\n  " + line;
  }
  QVERIFY2(unknown.empty(), ("German text for no key:" + unknown).c_str());
  // Checked after the key checks, so missing and unknown keys are reported first.
  QVERIFY2(placeholders.empty(), ("other placeholders in:" + placeholders).c_str());
  QVERIFY(LanguageEntry(w, "Deutsch"));
  LanguageEntry(w, "Deutsch")->trigger();
  QCOMPARE(w.Command("miNew")->text(), QString("&Neu"));
  // The title keeps the program's caption beside the library it names.
  QCOMPARE(w.windowTitle(), QString("Unbenannt[*] - Tarnwex"));
  QCOMPARE(Q(f.g->GetText("infoCancel")), QString("Vorgang abgebrochen"));
  // Texts holding quotes come out of the table whole.
  QVERIFY(!Q(f.g->GetText("confLoad")).startsWith('"'));
  QVERIFY(Q(f.g->GetText("confLoad")).contains("%s"));
}

void TranslatorTest::helpPages_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("page");
  const QString manual = Q(InstalledFolder("manual"));
  QTest::newRow("none") << QByteArray("x=y") << manual + "index.html";
  QTest::newRow("page") << QByteArray("helpfile:cli.html") << manual + "cli.html";
  // Paths that climb out of the manual folder, absolute paths and pages not ending in .html all
  // fall back to index.html.
  QTest::newRow("out of the manual") << QByteArray("helpfile:../../etc/passwd.html") << manual + "index.html";
  QTest::newRow("absolute") << QByteArray("helpfile:/tmp/x.html") << manual + "index.html";
  QTest::newRow("no page") << QByteArray("helpfile:run.sh") << manual + "index.html";
}

void TranslatorTest::helpPages() {
  QFETCH(QByteArray, line);
  QFETCH(QString, page);
  TWindowFixture f;
  WriteBytes(f.dir.filePath("data/languages/Help.bab"), "menuname:Helpful\r\n" + line + "\r\n");
  QVERIFY(f.Restart());
  TMainWindow& w = *f.window;
  w.LoadLanguage();
  // The default help page exists before any language is chosen.
  QVERIFY(QFileInfo(w.Translator().HelpPage()).isFile());
  LanguageEntry(w, "Helpful")->trigger();
  QCOMPARE(w.Translator().HelpPage(), page);
  QVERIFY(QFileInfo(page).isFile());
  QVERIFY(w.Command("miContents")->isEnabled());
}

void TranslatorTest::helpNamesTheManualWhenTheDesktopCannotOpenIt_data() {
  QTest::addColumn<bool>("opens");
  QTest::newRow("a browser takes the page") << true;
  QTest::newRow("no program takes it") << false;
}

void TranslatorTest::helpNamesTheManualWhenTheDesktopCannotOpenIt() {
  QFETCH(bool, opens);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  w.LoadLanguage();
  const QString page = w.Translator().HelpPage();
  QVERIFY(QFileInfo(page).isFile());
  // The desktop records the page; without a program it takes nothing.
  TUrlRecorder desktop("file");
  if (!opens) w.OpenUrl = [](const QUrl&) { return false; };
  // Cleared so only messages caused by the F1 press are counted.
  f.Messages.clear();
  w.activateWindow();
  Part<QTreeView>(w, "tvNodes")->setFocus();
  QTest::keyClick(Part<QTreeView>(w, "tvNodes"), Qt::Key_F1);
  // FlushLog moves pending log lines into the msgs widget, which is read right after.
  f.host.FlushLog();
  // The manual's path is logged whether or not the desktop opens it.
  QVERIFY2(Part<QPlainTextEdit>(w, "msgs")->toPlainText().split('\n').contains("Manual: " + page), qPrintable(Part<QPlainTextEdit>(w, "msgs")->toPlainText()));
  if (opens) {
    QCOMPARE(desktop.Opened, QList<QUrl>{QUrl::fromLocalFile(page)});
    QCOMPARE(f.Messages.size(), size_t(0));
  } else {
    QCOMPARE(f.Messages.size(), size_t(1));
    QCOMPARE(Q(f.Messages[0].first), "The desktop could not open the manual; open " + page + " in a web browser");
  }
}

void TranslatorTest::germanReachesQtsOwnTextsAndTheLog() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  w.LoadLanguage();
  QAction* open = w.Command("miOpen");
  // The menus show a shortcut as the desktop names its keys.
  QCOMPARE(open->shortcut().toString(QKeySequence::NativeText), QString("Ctrl+O"));
  LanguageEntry(w, "Deutsch")->trigger();
  QCOMPARE(open->shortcut().toString(QKeySequence::NativeText), QString("Strg+O"));

  // A question in a real box: its buttons speak German.
  f.host.Answerer = nullptr;
  QStringList buttons;
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    for (QAbstractButton* button : box->buttons()) buttons << button->text().remove('&');
    box->button(QMessageBox::No)->click();
  });
  w.Libraries().New();
  // Sorted because the order of a message box's buttons depends on the platform's style; mnemonic
  // ampersands were removed above.
  buttons.sort();
  QCOMPARE(buttons, (QStringList{"Ja", "Nein"}));

  // The lines an update logs.
  const QString root = f.Path("medium/");
  // gone.txt is removed after the volume is added, so the update with DeleteMissing logs one
  // deleted file.
  for (const char* name : {"keep.txt", "gone.txt"}) {
    QDir().mkpath(root);
    QFile file(root + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("abc");
  }
  {
    QFile broken(root + "broken.zip");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Fifty 'x' bytes make a .zip file with no valid entries, which produces the ZIP error line
    // checked below.
    broken.write(QByteArray(50, 'x'));
  }
  TAddVolumeRequest request;
  request.Folder = S(root);
  request.Title = "CD";
  TFolderNode* volume = AddVolumeCommand(*f.g, request);
  QVERIFY(volume);
  QVERIFY(QFile::remove(root + "gone.txt"));
  TUpdateRequest update;
  update.Folder = S(root);
  update.DeleteMissing = true;
  UpdateVolumeCommand(*f.g, volume, update);
  f.host.FlushLog();
  const QStringList log = Part<QPlainTextEdit>(w, "msgs")->toPlainText().split('\n');
  QVERIFY2(log.contains(QString::fromUtf8("Gel\xC3\xB6scht: 1 Dateien")), qPrintable(log.join('\n')));
  // No English "Deleted" line may leak into the German log.
  QVERIFY2(log.filter("Deleted").isEmpty(), qPrintable(log.join('\n')));
  QVERIFY2(log.contains(QString::fromUtf8("ZIP-Fehler: ") + root +
                        QString::fromUtf8("broken.zip: Keine g\xC3\xBCltigen ZIP-Eintr\xC3\xA4ge gefunden")),
           qPrintable(log.join('\n')));
  QVERIFY2(!log.filter(QString::fromUtf8("Datentr\xC3\xA4ger: 1 ")).isEmpty(), qPrintable(log.join('\n')));

  // Back to the built-in texts: Qt's English again.
  w.Command("miLoadOriginalLanguage")->trigger();
  QCOMPARE(open->shortcut().toString(QKeySequence::NativeText), QString("Ctrl+O"));
}

}  // namespace tw::test

// The test class is declared with Q_OBJECT inside this .cpp file, so the generated moc file is
// included at the end.
QTEST_MAIN(tw::test::TranslatorTest)
#include "TranslatorTest.moc"
