// The export and import dialogs end to end through the real window: the
// dialog's choices against the request the command-line tool makes from its
// options, the remembered choices, and a volume exported and imported back
// into a new library.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>

#include "exchange/Export.h"
#include "state/Commands.h"
#include "state/Language.h"
#include "tests/ui/DialogDriver.h"
#include "tests/ui/LibraryBuilder.h"
#include "tests/ui/WindowFixture.h"
#include "ui/ExportDialog.h"
#include "ui/ImportDialog.h"
#include "ui/ExchangeController.h"
#include "ui/MainWindow.h"
#include "ui/Text.h"
#include "ui/Translator.h"

using namespace tw;
using namespace tw::test;

namespace {

// Parent folders are made first, since opening a file does not create them. The file holds size
// bytes of 'x', so its size on disk is exactly the size asked for, and the test stops if it cannot
// be written.
void WriteFile(const QString& path, int size) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(QByteArray(size, 'x'));
}

// A scanned volume "Small": a.txt, b,c.txt, sub/c.txt, sub/deep/d.txt.
TFolderNode* AddSmallVolume(TWindowFixture& f) {
  // Sizes 3, 1536, 7 and 11 bytes give the size units distinct values, and "b,c.txt" puts a comma
  // inside a name, so separators and qualifiers change the output. The view is refreshed so the
  // window's tree and commands see the new volume before a test selects in it or triggers a
  // command.
  const QString root = f.Path("small");
  WriteFile(root + "/a.txt", 3);
  WriteFile(root + "/b,c.txt", 1536);
  WriteFile(root + "/sub/c.txt", 7);
  WriteFile(root + "/sub/deep/d.txt", 11);
  TAddVolumeRequest request;
  request.Folder = S(root);
  request.Title = "Small";
  TFolderNode* volume = AddVolumeCommand(*f.g, request);
  f.window->RefreshView();
  return volume;
}

// The options the command-line tool makes of --fields and the switches.
TExportOptions CliOptions(const std::string& file, const QStringList& names, const QString& separator,
                          const QString& qualifier, int unit, int levels, const QStringList& flags) {
  // Named fields go first, checked, in the order given; the remaining defaults follow in their
  // default order with their default checked state. For example, {"Name", "Size"} gives Name and
  // Size, both checked, then the rest. Each name must appear once among the default fields,
  // because the match is erased from rest and used without a check.
  TExportOptions o;
  o.FileName = file;
  std::vector<TExportField> rest = DefaultExportFields();
  o.Fields.clear();
  for (const QString& name : names) {
    auto it = std::find_if(rest.begin(), rest.end(), [&](const TExportField& f) { return f.Name == S(name); });
    o.Fields.push_back({it->Name, true});
    rest.erase(it);
  }
  o.Fields.insert(o.Fields.end(), rest.begin(), rest.end());
  o.Separator = S(separator);
  o.TextQualifier = S(qualifier);
  o.SizeUnit = unit;
  // Levels 0 turns levels off and still stores 1 as the level count; for example, levels 2 gives
  // UseLevels true and Levels 2.
  o.UseLevels = levels > 0;
  o.Levels = levels > 0 ? levels : 1;
  // The flag strings are the same ones the dialog step reads to set its check boxes, so one table
  // row drives both sides.
  o.Indent = flags.contains("indent");
  o.Folders = flags.contains("folders");
  o.FolderTotals = flags.contains("totals");
  o.OnlyFolders = flags.contains("only-folders");
  o.Archives = flags.contains("archives");
  return o;
}

// An unreadable file reads as a marker text rather than as empty bytes, so a missing file is told
// apart from an empty one.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every folder path and every file entry as path, name and size.
QStringList Contents(const TLibObj& lib) {
  // Only file entries are listed, with path and size but no date. Sorting makes the comparison
  // independent of the order in which folders and items are walked.
  QStringList lines;
  for (TFolderNode* node = lib.Folders.GetFirstNode(); node; node = node->GetNext()) {
    lines << "folder " + Q(node->Data()->GetPath());
    for (const auto& item : node->Data()->Items)
      if (!item->IsFolder) lines << QString("file %1 %2").arg(Q(item->GetItemPath())).arg(item->Size);
  }
  lines.sort();
  return lines;
}

// Every volume with its category and comments, every folder, and every
// entry with its kind, size, date, category and comments.
QStringList Everything(const TLibObj& lib) {
  // Category and comments are added only for folders without a parent, which are the volumes.
  // Dates print with six decimals, so fractional values such as 44000.5 survive the comparison.
  QStringList lines;
  for (TFolderNode* node = lib.Folders.GetFirstNode(); node; node = node->GetNext()) {
    const TLibFolder* f = node->Data();
    lines << "folder " + Q(f->GetPath()) + (f->Parent ? QString() : " | " + Q(f->Category) + " | " + Q(f->Comments));
    for (const auto& item : f->Items)
      lines << QString("%1 %2 %3 %4 | %5 | %6")
                   .arg(item->IsFolder ? "D" : "F", Q(item->GetItemPath()))
                   .arg(item->Size)
                   .arg(item->Date, 0, 'f', 6)
                   .arg(Q(item->Category), Q(item->Comments));
  }
  lines.sort();
  return lines;
}

}  // namespace

// Each slot builds its own window fixture, so no library or remembered choice leaks between slots
// except through what a fixture restart keeps.
class ExchangeDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void ExportChoicesMakeTheToolsRequest_data();
  void ExportChoicesMakeTheToolsRequest();
  void ExportChoicesAreRemembered();
  void ImportChoicesAreRemembered();
  void ExportThenImportRoundTrips();
  void ExportWithTheDefaultsImportsBackTheSameLibrary();
  void ExportRefusesTheLibraryFile();
  void OnlyFoldersIsSpelledRightInEveryLanguage();
};

// Separators are given as the dialog's combo text, either a name such as "Comma", "Tab" or "New
// Line" or literal text such as ";" or " | ". The unit is a combo index, and levels 0 means levels
// are off. Each flag checks one box.
void ExchangeDialogsTest::ExportChoicesMakeTheToolsRequest_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QStringList>("fields");
  QTest::addColumn<QString>("separator");
  QTest::addColumn<QString>("qualifier");
  QTest::addColumn<int>("unit");
  QTest::addColumn<int>("levels");
  QTest::addColumn<QStringList>("flags");
  QTest::newRow("name and size in KB") << "miExport" << QStringList{"Name", "Size"} << "Comma" << "\"" << 1 << 0
                                       << QStringList{};
  QTest::newRow("reordered, tab, apostrophe")
      << "miExport" << QStringList{"FilePath", "Volume", "Size", "Comments", "Type"} << "Tab" << "'" << 0 << 0
      << QStringList{};
  QTest::newRow("folders with totals, indented, two levels")
      << "miExport" << QStringList{"Path", "Name", "Size"} << ";" << "" << 2 << 2
      << QStringList{"indent", "folders", "totals"};
  QTest::newRow("only folders, new line") << "miExport" << QStringList{"Name", "Location"} << "New Line" << "\"" << 0
                                          << 0 << QStringList{"folders", "only-folders"};
  QTest::newRow("selected folder from the toolbar")
      << "tbExport" << QStringList{"Volume", "Path", "Name"} << "Comma" << "\"" << 0 << 0 << QStringList{"archives"};
  QTest::newRow("selected folder from the tree's menu")
      << "pmTVExport" << QStringList{"Name", "Date"} << " | " << "\"" << 0 << 1 << QStringList{"indent"};
}

// The same choices go into the real dialog and into CliOptions, and the two output files must
// match byte for byte.
void ExchangeDialogsTest::ExportChoicesMakeTheToolsRequest() {
  QFETCH(QString, command);
  QFETCH(QStringList, fields);
  QFETCH(QString, separator);
  QFETCH(QString, qualifier);
  QFETCH(int, unit);
  QFETCH(int, levels);
  QFETCH(QStringList, flags);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TFolderNode* volume = AddSmallVolume(f);
  QVERIFY(volume);
  // The first subfolder of the volume is the selection that the toolbar and tree-menu commands
  // export.
  TFolderNode* sub = volume->Count() > 0 ? volume->Item(0) : nullptr;
  QVERIFY(sub);
  // Only miExport exports the whole library; every other command in the table exports the selected
  // folder.
  const bool selection = command != "miExport";
  if (selection) w.SelectFolderNode(sub);
  QVERIFY(w.Command(command)->isEnabled());

  const QString out = f.Path("dialog.txt");
  // The step is registered before the trigger because the trigger runs the dialog modally. The
  // driver's timer then fills it in from inside that event loop.
  WhenShown<TfrmExport>([&](TfrmExport* d) {
    // The title tells a selection export from a library export.
    QCOMPARE(d->windowTitle(), Q(f.g->GetText(selection ? "expCaptVol" : "expCaptLib")));
    d->edfile->setText(out);
    ChooseFields(d->lbFields, d->btnUp, fields);
    d->cbSep->setEditText(separator);
    d->cbTxtQ->setEditText(qualifier);
    d->cbK->setCurrentIndex(unit);
    d->cbLev->setChecked(levels > 0);
    if (levels > 0) d->seLev->setValue(levels);
    d->cbIndent->setChecked(flags.contains("indent"));
    d->cbFolders->setChecked(flags.contains("folders"));
    d->cbFldProp->setChecked(flags.contains("totals"));
    d->cbOnlyFld->setChecked(flags.contains("only-folders"));
    d->cbArch->setChecked(flags.contains("archives"));
    d->OKBtn->click();
  });
  w.Command(command)->trigger();
  f.Wait();
  f.host.FlushLog();
  // The command must still be enabled after the export has run.
  QVERIFY(w.Command(command)->isEnabled());

  const QString expected = f.Path("tool.txt");
  TExportSourceData source;
  // Without a selection the source stays default-constructed; with one, it is the same subfolder
  // the window had selected.
  if (selection) source = {esSelection, {sub}, {}};
  TExport tool(*f.g, CliOptions(S(expected), fields, separator, qualifier, unit, levels, flags), source);
  QVERIFY(tool.Export());
  f.g->Progress.End({});
  const QByteArray written = ReadAll(out);
  QCOMPARE(written, ReadAll(expected));
  // The request wrote something worth comparing.
  QVERIFY(written.size() > 2);
}

// The choices are made and then cancelled, yet they must be kept across a restart of the fixture.
// Export returns false when cancelled.
void ExchangeDialogsTest::ExportChoicesAreRemembered() {
  TWindowFixture f;
  const QString out = f.Path("kept.txt");
  WhenShown<TfrmExport>([&](TfrmExport* d) {
    d->edfile->setText(out);
    ChooseFields(d->lbFields, d->btnUp, {"Size", "Name"});
    d->cbSep->setEditText("Tab");
    d->cbK->setCurrentIndex(2);
    d->cbLev->setChecked(true);
    d->seLev->setValue(7);
    d->cbFolders->setChecked(true);
    d->cbOnlyFld->setChecked(true);
    d->CancelBtn->click();
  });
  QVERIFY(!f.window->Exchange().Export(esLibrary));
  QVERIFY(f.Restart());

  TExportOptions seen;
  WhenShown<TfrmExport>([&](TfrmExport* d) {
    // On reopening, OK and the only-folders box are expected to be enabled along with the
    // remembered choices.
    QVERIFY(d->OKBtn->isEnabled());
    QVERIFY(d->cbOnlyFld->isEnabled());
    seen = d->Options();
    d->CancelBtn->click();
  });
  f.window->Exchange().Export(esLibrary);
  QCOMPARE(Q(seen.FileName), out);
  // Volume is expected third: ChooseFields cleared it, and it is the first default field not moved
  // up.
  QCOMPARE(Q(seen.Fields[0].Name + seen.Fields[1].Name + seen.Fields[2].Name), QString("SizeNameVolume"));
  // FolderTotals was never touched in the first dialog, so it must come back unchecked.
  QVERIFY(seen.Fields[0].Checked && seen.Fields[1].Checked && !seen.Fields[2].Checked);
  QCOMPARE(Q(seen.Separator), QString("Tab"));
  QCOMPARE(seen.SizeUnit, 2);
  QVERIFY(seen.UseLevels);
  QCOMPARE(seen.Levels, 7);
  QVERIFY(seen.Folders && seen.OnlyFolders && !seen.FolderTotals);
}

// The same holds for the import dialog: after cancel and restart, its file, separator, qualifier
// and the five checked fields, in order, must come back.
void ExchangeDialogsTest::ImportChoicesAreRemembered() {
  TWindowFixture f;
  const QString in = f.Path("lines.txt");
  WhenShown<TfrmImport>([&](TfrmImport* d) {
    d->edfile->setText(in);
    ChooseFields(d->lb, d->btnUp, {"Size", "Volume", "Path", "Name", "Comments"});
    d->cbSep->setEditText(";");
    d->cbTxtQ->setEditText("'");
    d->CancelBtn->click();
  });
  QVERIFY(!f.window->Exchange().ImportText());
  QVERIFY(f.Restart());

  TImportOptions seen;
  WhenShown<TfrmImport>([&](TfrmImport* d) {
    QVERIFY(d->OKBtn->isEnabled());
    seen = d->Options();
    d->CancelBtn->click();
  });
  f.window->Exchange().ImportText();
  QCOMPARE(Q(seen.FileName), in);
  // Only the checked fields are collected, so the comparison also fails if an extra field comes
  // back checked.
  QStringList checked;
  for (const auto& field : seen.Fields)
    if (field.Checked) checked << Q(field.Name);
  QCOMPARE(checked, (QStringList{"Size", "Volume", "Path", "Name", "Comments"}));
  QCOMPARE(Q(seen.Separator), QString(";"));
  QCOMPARE(Q(seen.TextQualifier), QString("'"));
}

// Nine fields are exported and imported back in the same order, and the file list of the new
// library must equal the original.
void ExchangeDialogsTest::ExportThenImportRoundTrips() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QVERIFY(AddSmallVolume(f));
  const QStringList before = Contents(w.Library());
  const QString out = f.Path("round.txt");
  const QStringList nine = {"Volume", "VolumeSerialNo", "Path", "Name", "Size", "Date", "Category", "Comments",
                            "Location"};
  WhenShown<TfrmExport>([&](TfrmExport* d) {
    d->edfile->setText(out);
    ChooseFields(d->lbFields, d->btnUp, nine);
    // Names are written unqualified: a comma in one needs another separator.
    d->cbSep->setEditText("Tab");
    d->cbK->setCurrentIndex(0);
    d->cbLev->setChecked(false);
    d->cbFolders->setChecked(false);
    d->cbArch->setChecked(false);
    d->cbIndent->setChecked(false);
    d->OKBtn->click();
  });
  w.Command("miExport")->trigger();
  f.Wait();
  QVERIFY(QFileInfo(out).size() > 0);

  // Modified is cleared before New, and the new library must start with no volumes, so every entry
  // found later comes from the import.
  w.Library().Modified = false;
  w.Libraries().New();
  QCOMPARE(w.Library().Folders.TopCount(), 0);
  WhenShown<TfrmImport>([&](TfrmImport* d) {
    // The size unit is an export choice and is expected to be disabled in the import dialog.
    QVERIFY(!d->cbK->isEnabled());
    d->edfile->setText(out);
    ChooseFields(d->lb, d->btnUp, nine);
    // Volume, Path and Name cannot be left out.
    d->lb->item(0)->setCheckState(Qt::Unchecked);
    // After ChooseFields, item 0 is Volume, so the dialog must put its check back.
    QCOMPARE(d->lb->item(0)->checkState(), Qt::Checked);
    d->cbSep->setEditText("Tab");
    d->cbTxtQ->setEditText("\"");
    d->OKBtn->click();
  });
  QVERIFY(w.Command("miImpText")->isEnabled());
  w.Command("miImpText")->trigger();
  f.Wait();

  TLibObj& lib = w.Library();
  QCOMPARE(Contents(lib), before);
  // An imported library counts as changed.
  QVERIFY(lib.Modified);
  // The volume the import recorded into is the one selected.
  QVERIFY(w.SelectedFolderNode());
  QVERIFY(w.SelectedFolderNode()->IsTopLevel());
  QCOMPARE(Q(w.SelectedFolderNode()->Text), QString("Small"));
}

// Nothing chosen but the file: the import dialog opens with the export's
// choices, and what it reads back is the library that was written, names
// with commas, sizes, dates, categories, comments, folders and archive
// members alike.
void ExchangeDialogsTest::ExportWithTheDefaultsImportsBackTheSameLibrary() {
  // The library is built directly and holds a volume name with a comma, comments with quotes and
  // CRLF, a size above the 32-bit range, fractional dates, an archive folder with a member and an
  // empty folder.
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& built = w.Library();
  TFolderNode* disc = Volume(built, "Disc, one");
  disc->Data()->Category = "Music";
  disc->Data()->Comments = "box \"A\"";
  File(built, disc, "rockchip,es8316-codec.conf", 1234567, 45000.25, "Work")->Comments = "said \"twice\",\r\nreally";
  TFolderNode* sub = Folder(built, disc, "sub");
  disc->Data()->Items.FindExact("sub")->Date = 44000.5;
  File(built, sub, "inner.txt", 3000000000LL, 44001);
  TFolderNode* pack = Folder(built, sub, "pack.zip");
  // The archive folder is given a size of its own, so that its entry's size is also compared.
  sub->Data()->Items.FindExact("pack.zip")->Size = 4096;
  File(built, pack, "member.txt", 5);
  Folder(built, sub, "empty");
  sub->Data()->Items.FindExact("empty")->Date = 44002;
  // Totals are recounted after the direct edits so that the snapshot and the export see consistent
  // folder sizes.
  built.RecountTotals();
  w.RefreshView();
  const QStringList before = Everything(built);

  const QString out = f.Path("defaults.txt");
  WhenShown<TfrmExport>([&](TfrmExport* d) {
    d->edfile->setText(out);
    d->OKBtn->click();
  });
  w.Command("miExport")->trigger();
  f.Wait();
  // With the defaults, a name containing a comma is quoted, while the size is written bare between
  // commas.
  QVERIFY(ReadAll(out).contains("\"rockchip,es8316-codec.conf\""));
  QVERIFY(ReadAll(out).contains(",1234567,"));

  w.Library().Modified = false;
  w.Libraries().New();
  WhenShown<TfrmImport>([&](TfrmImport* d) {
    // The import dialog starts from the file and separator the export just used.
    QCOMPARE(d->edfile->text(), out);
    QCOMPARE(d->cbSep->currentText(), QString("Comma"));
    d->OKBtn->click();
  });
  w.Command("miImpText")->trigger();
  f.Wait();
  QCOMPARE(Everything(w.Library()), before);
}

// Exporting onto the open library's own file must fail, leave that file byte for byte as saved and
// give exactly one message naming it.
void ExchangeDialogsTest::ExportRefusesTheLibraryFile() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QVERIFY(AddSmallVolume(f));
  const QString file = f.Path("lib.tlb");
  w.Libraries().SaveAs(file);
  f.Wait();
  const QByteArray saved = ReadAll(file);
  QVERIFY(saved.size() > 0);
  WhenShown<TfrmExport>([&](TfrmExport* d) {
    d->edfile->setText(file);
    ChooseFields(d->lbFields, d->btnUp, {"Name"});
    d->OKBtn->click();
  });
  // Messages are cleared here, so the count covers only this export.
  f.Messages.clear();
  QVERIFY(!w.Exchange().Export(esLibrary));
  f.Wait();
  QCOMPARE(ReadAll(file), saved);
  QCOMPARE(f.Messages.size(), size_t{1});
  QCOMPARE(Q(f.Messages.front().first), file + " is the open library itself; give another file to write");
}

void ExchangeDialogsTest::OnlyFoldersIsSpelledRightInEveryLanguage() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  w.LoadLanguage();
  // The dialog is reached through the exchange controller, so its text can be checked without
  // showing it.
  QCheckBox* onlyFolders = w.Exchange().ExportDialog().cbOnlyFld;
  QCOMPARE(onlyFolders->text(), QString("&Only Folders"));
  // Language files address the box by its component name, which stays.
  const std::vector<std::string> builtIn =
      TLanguageFile::Load(w.Translator().UserFolder() + "OriginalLanguage.bab").Lines();
  // The built-in language file must still address the box by the name cbOnlyFld.
  QVERIFY(std::find(builtIn.begin(), builtIn.end(), "frmExport.cbOnlyFld=&Only Folders") != builtIn.end());
  QAction* german = LanguageEntry(w, "Deutsch");
  QVERIFY(german);
  german->trigger();
  // Switching to German must retranslate the same box that already exists.
  QCOMPARE(onlyFolders->text(), QString("&Nur Ordner"));
}

QTEST_MAIN(ExchangeDialogsTest)
#include "ExchangeDialogsTest.moc"
