// The desktop program never loses the user's data: a damaged library file is
// refused however it is opened, a save that fails on exit keeps the window
// open, the update dialog starts from the record's own values, file names
// keep their bytes, and word lists that did not load are not written over.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "base/Operation.h"
#include "core/LibraryFile.h"
#include "state/Commands.h"
#include "state/WordLists.h"
#include "tests/ui/DialogDriver.h"
#include "tests/ui/LibraryBuilder.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Text.h"
#include "ui/AddVolumeDialog.h"
#include "ui/UpdateDialog.h"

using namespace tw;
using namespace tw::test;

namespace {

// `volumes` volumes named "<prefix> n", each with two folders of files:
// a file of some ten kilobytes per dozen volumes.
void WriteLibrary(const QString& file, const std::string& prefix, int volumes) {
  TLibObj lib;
  for (int v = 0; v < volumes; ++v) {
    TFolderNode* volume = Volume(lib, prefix + " " + std::to_string(v), "Shelf");
    for (int d = 0; d < 2; ++d) {
      TFolderNode* folder = Folder(lib, volume, "folder" + std::to_string(d));
      for (int i = 0; i < 8; ++i) File(lib, folder, "file" + std::to_string(i) + ".txt", 100 + i);
    }
  }
  lib.Categories.Add("Docs");
  lib.RecountTotals();
  TQuietOperation op;
  TLibraryFile::Save(lib, S(file), op);
}

QByteArray ReadAll(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return {};
  return in.readAll();
}

void WriteAll(const QString& file, const QByteArray& bytes) {
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(file));
  out.write(bytes);
}

// Cut in half, or 4 KB of garbage in the middle.
void Damage(const QString& file, const QString& how) {
  QByteArray bytes = ReadAll(file);
  if (how == "cut") {
    bytes.truncate(bytes.size() / 2);
  } else {
    QRandomGenerator random(23);
    for (qsizetype i = bytes.size() / 2 - 2048; i < bytes.size() / 2 + 2048; ++i)
      bytes[i] = static_cast<char>(random.bounded(256));
  }
  WriteAll(file, bytes);
}

QStringList VolumeNames(TLibObj& lib) {
  QStringList names;
  for (int i = 0; i < lib.Folders.TopCount(); ++i) names << Q(lib.Folders.Top(i)->Text);
  return names;
}

QString Log(TWindowFixture& f) {
  f.host.FlushLog();
  return Part<QPlainTextEdit>(*f.window, "msgs")->toPlainText();
}

QStringList ErrorsShown(const TWindowFixture& f) {
  QStringList errors;
  for (const auto& [text, kind] : f.Messages)
    if (kind == TMsgKind::Error) errors << Q(text);
  return errors;
}

// The file dialog's answer as the user gives it: the file's path typed
// into the name box, then Enter.
void ChooseFile(const QString& file) {
  WhenShown<QFileDialog>([file](QFileDialog* d) {
    auto* name = Child<QLineEdit>(d, "fileNameEdit");
    name->setText(file);
    QTest::keyClick(name, Qt::Key_Return);
  });
}

}  // namespace

class KeepDataTest : public QObject {
  Q_OBJECT
 private slots:
  void DamagedLibraryIsRefused_data();
  void DamagedLibraryIsRefused();
  void FailedSaveOnExitKeepsTheWindow_data();
  void FailedSaveOnExitKeepsTheWindow();
  void FailedSaveBeforeOpenKeepsTheLibrary();
  void UpdateStartsFromTheRecord_data();
  void UpdateStartsFromTheRecord();
  void UnreadListIsNotWritten_data();
  void UnreadListIsNotWritten();
  void NamesKeepTheirBytes();
};

void KeepDataTest::DamagedLibraryIsRefused_data() {
  QTest::addColumn<QString>("way");
  QTest::addColumn<QString>("damage");
  for (const char* way : {"start", "open", "reopen", "reload", "import"})
    for (const char* damage : {"cut", "garbage"})
      QTest::newRow(qPrintable(QString("%1, %2").arg(way, damage))) << QString(way) << QString(damage);
}

void KeepDataTest::DamagedLibraryIsRefused() {
  QFETCH(QString, way);
  QFETCH(QString, damage);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  const QString good = f.Path("good.twl"), bad = f.Path("bad.twl");
  WriteLibrary(good, "Good", 2);
  WriteLibrary(bad, "Big", 24);
  // The library open before the damaged file is tried: none at start, the
  // damaged file itself (as read while it was whole) for Reload, else
  // another one; Reopen needs the file on its menu.
  if (way == "reopen" || way == "reload") {
    w.Libraries().LoadFile(S(bad), false, false, true);
    f.Wait();
  }
  if (way != "start" && way != "reload") f.Open(good);
  const QStringList volumesBefore = VolumeNames(w.Library());
  const std::string fileBefore = w.Library().FileName;
  Damage(bad, damage);
  const QByteArray damaged = ReadAll(bad);
  f.Messages.clear();
  f.host.FlushLog();
  Part<QPlainTextEdit>(w, "msgs")->clear();

  if (way == "start") {
    w.Libraries().OpenStart(bad);
  } else if (way == "open") {
    ChooseFile(bad);
    w.Command("miOpen")->trigger();
  } else if (way == "reopen") {
    QAction* entry = nullptr;
    for (QAction* a : w.Menu("miReopen")->actions())
      if (a->text().endsWith(bad)) entry = a;
    QVERIFY(entry);
    entry->trigger();
  } else if (way == "reload") {
    w.Command("miReload")->trigger();
  } else {
    ChooseFile(bad);
    w.Command("miImpLibrabry")->trigger();
  }
  f.Wait();

  // Refused with the file and the offset, as the command-line tool does.
  const QStringList errors = ErrorsShown(f);
  QCOMPARE(errors.size(), 1);
  QVERIFY2(errors[0].startsWith("Damaged library file " + bad + " at byte "), qPrintable(errors[0]));
  QVERIFY(!Log(f).contains("Loaded " + bad));
  // The library open before stays, whole and as it was.
  QCOMPARE(VolumeNames(w.Library()), volumesBefore);
  QCOMPARE(Part<QTreeView>(w, "tvNodes")->model()->rowCount(), volumesBefore.size());
  QCOMPARE(w.Library().FileName, fileBefore);
  QCOMPARE(w.Library().Modified, false);
  QCOMPARE(Part<TBar>(w, "sb_main")->Text(0), Q(fileBefore));
  if (way == "start") QCOMPARE(w.Library().Folders.TopCount(), 0);
  // Save never writes a part of the damaged file over it.
  if (!fileBefore.empty()) {
    w.Library().Modified = true;
    w.Command("miSave")->trigger();
    f.Wait();
  }
  QCOMPARE(ReadAll(bad), damaged);
}

void KeepDataTest::FailedSaveOnExitKeepsTheWindow_data() {
  QTest::addColumn<QString>("cause");
  QTest::addColumn<QString>("error");
  QTest::newRow("changed by another program") << "changed" << "was changed by another program";
  QTest::newRow("disk full") << "full" << "Cannot write";
  QTest::newRow("folder gone") << "gone" << "";
  QTest::newRow("read-only folder") << "readonly" << "";
}

void KeepDataTest::FailedSaveOnExitKeepsTheWindow() {
  QFETCH(QString, cause);
  QFETCH(QString, error);
  if (cause == "readonly" && ::geteuid() == 0) QSKIP("the superuser writes into a read-only folder");
  TWindowFixture f;
  TMainWindow& w = *f.window;
  f.g->Options.ConfirmExit = false;
  QVERIFY(QDir().mkpath(f.Path("lib")));
  const QString file = f.Path("lib/music.twl");
  WriteLibrary(file, "Disc", 12);
  f.Open(file);
  // A volume renamed as the user renames it: F2 in the volume tree.
  w.SelectTab(1);
  w.SelectFolderNode(w.Library().Folders.Top(0));
  QApplication::setActiveWindow(&w);
  Part<QTreeView>(w, "tvNodes")->setFocus();
  QTest::keyClick(Part<QTreeView>(w, "tvNodes"), Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY(editor);
  editor->selectAll();
  QTest::keyClicks(editor, "Renamed");
  QTest::keyClick(editor, Qt::Key_Return);
  // The editor commits after it has seen the key.
  QApplication::processEvents();
  QVERIFY(VolumeNames(w.Library()).contains("Renamed"));
  QVERIFY(w.Library().Modified);

  struct rlimit limit {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  const struct rlimit unlimited = limit;
  if (cause == "changed") WriteLibrary(file, "Other", 1);
  if (cause == "full") {
    // Writes beyond 1 KB fail as on a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  if (cause == "gone") QVERIFY(QDir(f.Path("lib")).removeRecursively());
  if (cause == "readonly") QVERIFY(QFile::setPermissions(f.Path("lib"), QFile::ReadOwner | QFile::ExeOwner));
  const QByteArray onDisk = ReadAll(file);

  // Exit, Yes to saving the changes: the save fails, its error is shown,
  // and No to Save As keeps the window open with the change.
  f.Answers = {TMsgAnswer::Yes, TMsgAnswer::No};
  w.Command("miExit")->trigger();
  f.Wait();
  ::setrlimit(RLIMIT_FSIZE, &unlimited);
  QVERIFY(w.isVisible());
  const QStringList errors = ErrorsShown(f);
  QCOMPARE(errors.size(), 1);
  QVERIFY2(errors[0].contains(error), qPrintable(errors[0]));
  QCOMPARE(f.QuestionTexts(), (std::vector<std::string>{
                                  "Save changes to \"music.twl\"?",
                                  "The changes were not saved. Save the library as another file?"}));
  QVERIFY(VolumeNames(w.Library()).contains("Renamed"));
  QVERIFY(w.Library().Modified);
  QCOMPARE(ReadAll(file), onDisk);

  // Exit again, Yes to Save As: the changes go to the file chosen and the
  // window closes.
  if (cause == "full") QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  f.Questions.clear();
  f.Answers = {TMsgAnswer::Yes, TMsgAnswer::Yes};
  const QString other = f.Path("saved.twl");
  WhenShown<QFileDialog>([&](QFileDialog* d) {
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    auto* name = Child<QLineEdit>(d, "fileNameEdit");
    name->setText(other);
    QTest::keyClick(name, Qt::Key_Return);
  });
  w.Command("miExit")->trigger();
  f.Wait();
  ::setrlimit(RLIMIT_FSIZE, &unlimited);
  QFile::setPermissions(f.Path("lib"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QVERIFY(!w.isVisible());
  QCOMPARE(f.Questions.size(), size_t(2));
  TLibObj saved;
  TQuietOperation op;
  TLibraryFile::Load(saved, S(other), false, op, false);
  QCOMPARE(saved.Folders.TopCount(), 12);
  QVERIFY(VolumeNames(saved).contains("Renamed"));
}

void KeepDataTest::FailedSaveBeforeOpenKeepsTheLibrary() {
  // Yes to "Save changes?" before another library opens: when that save
  // fails the other library does not replace the changes.
  TWindowFixture f;
  TMainWindow& w = *f.window;
  const QString file = f.Path("music.twl"), other = f.Path("other.twl");
  WriteLibrary(file, "Disc", 3);
  WriteLibrary(other, "Other", 1);
  f.Open(file);
  w.Library().Folders.Top(0)->Data()->Comments = "changed";
  w.Library().Modified = true;
  WriteLibrary(file, "Changed", 1);
  f.Answers = {TMsgAnswer::Yes};
  ChooseFile(other);
  w.Command("miOpen")->trigger();
  f.Wait();
  QCOMPARE(ErrorsShown(f).size(), 1);
  QCOMPARE(w.Library().FileName, S(file));
  QCOMPARE(w.Library().Folders.Top(0)->Data()->Comments, std::string("changed"));
  QVERIFY(w.Library().Modified);
}

void KeepDataTest::UpdateStartsFromTheRecord_data() {
  QTest::addColumn<bool>("sourceThere");
  QTest::addColumn<bool>("folder");  // the volume's folder selected instead of the volume
  QTest::newRow("volume, medium there") << true << false;
  QTest::newRow("volume, medium gone") << false << false;
  QTest::newRow("folder, medium there") << true << true;
  QTest::newRow("folder, medium gone") << false << true;
}

void KeepDataTest::UpdateStartsFromTheRecord() {
  QFETCH(bool, sourceThere);
  QFETCH(bool, folder);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  const QString tree = f.Path("tree");
  QVERIFY(QDir().mkpath(tree + "/sub"));
  WriteAll(tree + "/a.txt", "aaa");
  WriteAll(tree + "/sub/b.txt", "bb");
  TAddVolumeRequest request;
  request.Folder = S(tree);
  request.Title = "Disc";
  request.Category = "Audio";
  request.Comments = "first pressing";
  request.ApplyToFolders = request.ApplyToFiles = true;
  AddVolumeCommand(*f.g, request);
  TFolderNode* volume = lib.Folders.Top(0);
  TFolderNode* selected = folder ? volume->Item(0) : volume;
  selected->Data()->Category = "Own category";
  selected->Data()->Comments = "own comments";
  QVERIFY(volume->Data()->Items.Find("a.txt"));
  if (!sourceThere) QVERIFY(QDir(tree).removeRecursively());

  w.SelectTab(1);
  w.SelectFolderNode(selected);
  Part<QTreeView>(w, "tvNodes")->setFocus();
  QTRY_VERIFY(QApplication::focusWidget() == Part<QTreeView>(w, "tvNodes"));
  QString category, comments;
  bool real = !sourceThere;
  WhenShown<TUpdateDialog>([&](TUpdateDialog* d) {
    category = Child<QComboBox>(d, "filecat")->currentText();
    comments = Child<QLineEdit>(d, "filecom")->text();
    real = Child<QCheckBox>(d, "cbReal")->isChecked();
    QCOMPARE(Child<QLineEdit>(d, "edFolder")->isEnabled(), real);
    QTest::keyClick(d, Qt::Key_Return);
  });
  QTest::keyClick(Part<QTreeView>(w, "tvNodes"), Qt::Key_U, Qt::ControlModifier);
  f.Wait();
  QCOMPARE(category, QString("Own category"));
  QCOMPARE(comments, QString("own comments"));
  QCOMPARE(real, sourceThere);
  // OK on the dialog as it opened changed nothing the medium did not.
  QCOMPARE(Q(selected->Data()->Category), QString("Own category"));
  QCOMPARE(Q(selected->Data()->Comments), QString("own comments"));
  const TLibFolderItem* a = volume->Data()->Items.Find("a.txt");
  QVERIFY(a);
  QCOMPARE(Q(a->Category), QString("Audio"));
  QCOMPARE(Q(a->Comments), QString("first pressing"));
  QVERIFY(volume->Item(0)->Data()->Items.Find("b.txt"));
}

void KeepDataTest::UnreadListIsNotWritten_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<QString>("cause");
  QTest::newRow("categories, too large") << "categories" << "large";
  QTest::newRow("categories, a folder") << "categories" << "folder";
  QTest::newRow("categories, a FIFO") << "categories" << "fifo";
  QTest::newRow("categories, unreadable") << "categories" << "unreadable";
  QTest::newRow("locations, too large") << "locations" << "large";
  QTest::newRow("favorites, too large") << "favorites" << "large";
  QTest::newRow("favorites, unreadable") << "favorites" << "unreadable";
}

void KeepDataTest::UnreadListIsNotWritten() {
  QFETCH(QString, list);
  QFETCH(QString, cause);
  if (cause == "unreadable" && ::geteuid() == 0) QSKIP("the superuser reads a file without read permission");
  TWindowFixture f;
  std::string TWordLists::*setting = list == "categories"  ? &TWordLists::CategoriesFile
                                     : list == "locations" ? &TWordLists::LocationsFile
                                                           : &TWordLists::FavoritesFile;
  const QString file = Q(f.g->Lists.*setting);
  // The program closes, the list file goes bad, the program starts again.
  QVERIFY(f.window->close());
  f.window.reset();
  f.g.reset();
  QFile::remove(file);
  const QByteArray lines = "Jazz\r\nRock\r\n";
  if (cause == "large") {
    WriteAll(file, lines);
    QVERIFY(QFile(file).resize(kMaxListFileSize + 1));
  } else if (cause == "folder") {
    QVERIFY(QDir().mkpath(file));
  } else if (cause == "fifo") {
    QCOMPARE(::mkfifo(file.toLocal8Bit().constData(), 0600), 0);
  } else {
    WriteAll(file, lines);
    QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));
  }
  auto kind = [&] {
    struct stat st {};
    ::stat(file.toLocal8Bit().constData(), &st);
    return std::pair{st.st_mode & S_IFMT, static_cast<int64_t>(st.st_size)};
  };
  const auto before = kind();
  f.Start();
  TMainWindow& w = *f.window;
  QVERIFY2(Log(f).contains("The word list " + file + " was not loaded ("), qPrintable(Log(f)));

  if (list == "favorites") {
    // Add to Favorites would write the list at once.
    const QString library = f.Path("music.twl");
    WriteLibrary(library, "Disc", 1);
    f.Open(library);
    f.Messages.clear();
    w.Command("miAddFavorites")->trigger();
    const QStringList errors = ErrorsShown(f);
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].startsWith("The word list " + file + " was not loaded"));
  } else {
    // A word added to the list in memory; the exit writes the lists.
    (list == "categories" ? f.g->Lists.CategoriesList : f.g->Lists.LocationsList).Add("Blues");
  }
  QVERIFY(w.close());
  QCOMPARE(kind(), before);
  if (cause == "large" || cause == "unreadable") {
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(ReadAll(file).left(lines.size()), lines);
  }
  // The other lists were written as always.
  QVERIFY(QFileInfo::exists(Q(list == "categories" ? f.g->Lists.LocationsFile : f.g->Lists.CategoriesFile)));
}

void KeepDataTest::NamesKeepTheirBytes() {
  // Names as an older system wrote them: bytes that are no UTF-8, in the
  // folder added and in what lies below it.
  TWindowFixture f;
  TMainWindow& w = *f.window;
  const std::string top = S(f.dir.path()) + "/disc\xFE";
  const std::string bad = "bad\xFF\xFE", folder = "dir\xE9";
  QCOMPARE(::mkdir(top.c_str(), 0700), 0);
  // QTemporaryDir cannot name what lies below a folder of such a name.
  const std::shared_ptr<void> cleanup(nullptr, [top](void*) { std::filesystem::remove_all(top); });
  QCOMPARE(::mkdir((top + "/" + folder).c_str(), 0700), 0);
  for (const std::string& file : {top + "/" + bad, top + "/" + folder + "/x.txt", top + "/good.txt"})
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  auto names = [](TFolderNode* node) {
    std::vector<std::string> found;
    for (const auto& item : node->Data()->Items) found.push_back(item->Name);
    std::sort(found.begin(), found.end());
    return found;
  };

  // Added: the folder's path as the window shows it, then OK.
  WhenShown<TAddVolumeDialog>([&](TAddVolumeDialog* d) {
    Child<QLineEdit>(d, "edFolder")->setText(QPath(top));
    Child<QLineEdit>(d, "edTitle")->setText("Disc");
    Child<QPushButton>(d, "OKBtn")->click();
  });
  w.Volumes().Add();
  f.Wait();
  QCOMPARE(w.Library().Folders.TopCount(), 1);
  TFolderNode* volume = w.Library().Folders.Top(0);
  QCOMPARE(volume->Data()->SourcePath, top + "/");
  QCOMPARE(names(volume), (std::vector<std::string>{bad, folder, "good.txt"}));
  QCOMPARE(volume->Count(), 1);
  QCOMPARE(volume->Item(0)->Data()->Name, folder);

  // Updated from the same folder, the file gone from the medium: the dialog
  // hands the folder back as it got it, and only that file goes.
  QVERIFY(::unlink((top + "/good.txt").c_str()) == 0);
  w.SelectTab(1);
  w.SelectFolderNode(volume);
  QApplication::setActiveWindow(&w);
  Part<QTreeView>(w, "tvNodes")->setFocus();
  QTRY_VERIFY(QApplication::focusWidget() == Part<QTreeView>(w, "tvNodes"));
  WhenShown<TUpdateDialog>([](TUpdateDialog* d) {
    Child<QCheckBox>(d, "cbDel")->setChecked(true);
    Child<QPushButton>(d, "OKBtn")->click();
  });
  w.Volumes().Update();
  f.Wait();
  QCOMPARE(names(volume), (std::vector<std::string>{bad, folder}));
  QCOMPARE(volume->Data()->SourcePath, top + "/");

  // Saved in a folder of such a name and reopened from the Reopen menu.
  const std::string file = top + "/lib\xFF.twl";
  w.Libraries().SaveAs(QPath(file));
  f.Wait();
  QVERIFY(TLibraryFile::Exists(file));
  w.Library().Modified = false;
  w.Libraries().New();
  w.Library().Modified = false;
  QAction* entry = w.Menu("miReopen")->actions().value(0);
  QVERIFY(entry);
  entry->trigger();
  f.Wait();
  QCOMPARE(w.Library().FileName, file);
  QCOMPARE(names(w.Library().Folders.Top(0)), (std::vector<std::string>{bad, folder}));
}

QTEST_MAIN(KeepDataTest)
#include "KeepDataTest.moc"
