// tarnwex-cli under the conditions that lose data or mislead: two writers at
// once, a save killed or stopped half way, inputs that are no files, a full
// disk, outputs named like inputs, crafted libraries. Run on the real binary.
#include <fcntl.h>
#include <sys/file.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/AtomicFile.h"
#include "base/DateTime.h"
#include "base/FileLock.h"
#include "core/LibraryFile.h"
#include "tests/CliRun.h"
#include "tests/Fixture.h"

// Passed to posix_spawn so the child gets the test process's own environment, including any
// variables a test sets with setenv.
extern char** environ;

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// A running tarnwex-cli whose stderr can be read while it runs.
class TProcess {
 public:
  // Spawns TARNWEX_CLI with `args` after the program name. The child's stderr is the write end of
  // a pipe whose read end stays with the test, and stdout goes to /dev/null, since only stderr is
  // inspected. The EXPECTs record a failed pipe or spawn without stopping the constructor.
  explicit TProcess(const std::vector<std::string>& args) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The child must not hold the read end, or it would keep its own stderr pipe open for reading.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> all = {TARNWEX_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Each argv entry points into `all`, so `all` must outlive the posix_spawn call;
    // std::string::data() gives a writable char* since C++17.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid_, TARNWEX_CLI, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    err_ = pipeFds[0];
  }
  // A child still running when the test ends, for example after a failed ASSERT, is killed and
  // reaped so that no process outlives the test. The pipe is closed first, so the read inside Wait
  // fails at once and only waitpid remains.
  ~TProcess() {
    if (err_ >= 0) ::close(err_);
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }

  // Reads stderr until `text` appears or it ends; true when it appeared.
  bool WaitFor(const std::string& text) {
    char buf[4096];
    // The search runs over everything gathered so far. That finds text split across two reads, and
    // a second call for text already seen returns true without reading.
    while (err.find(text) == std::string::npos) {
      const ssize_t n = ::read(err_, buf, sizeof buf);
      // End of file (0) or a read error (-1) both end the wait with false.
      if (n <= 0) return false;
      err.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  void Signal(int sig) { ::kill(pid_, sig); }
  // The exit status, -signal when killed; the rest of stderr is read.
  int Wait() {
    // A single NUL byte is the text, so unless stderr carries one, WaitFor keeps reading until the
    // pipe ends. That drains stderr into `err` and keeps the child from blocking on a full pipe
    // before waitpid.
    WaitFor(std::string(1, '\0'));  // to the end
    int st = 0;
    ::waitpid(pid_, &st, 0);
    waited_ = true;
    // For example, exit(1) gives 1, and death by SIGKILL gives -9, which the tests compare with
    // -SIGKILL.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
  }

  // Everything read from the child's stderr so far; it is complete only after Wait.
  std::string err;

 private:
  // -1 until posix_spawn fills it; the destructor acts only on a positive pid.
  pid_t pid_ = -1;
  int err_ = -1;
  // Set by Wait, so the destructor neither kills nor reaps a child twice.
  bool waited_ = false;
};

class CliSafetyTest : public TLibraryTest {
 protected:
  // Every run sends the tool's stderr to stderr.txt through RunCli; what RunCli does with it
  // beyond that is not shown here, but tests read it back as TRun::err.
  TRun Cli(const std::string& args) { return RunCli(args, Path("stderr.txt")); }

  // A folder of a few files to scan.
  std::string Medium(const std::string& name, int files = 3) {
    const std::string root = Path(name);
    fs::create_directories(root + "/sub");
    for (int i = 0; i < files; ++i) std::ofstream(root + "/sub/f" + std::to_string(i) + ".txt") << std::string(i, 'x');
    return root;
  }

  // Loads `lib` into a separate TGlobalData, so the fixture's own library stays as it was. The
  // top-level folder names come back sorted, which lets tests compare them without regard to the
  // order the volumes were added.
  std::vector<std::string> Volumes(const std::string& lib) {
    TTestHost h;
    TGlobalData other(h, dir + "/data/");
    OpenLibraryCommand(other, lib, false, false);
    std::vector<std::string> names;
    for (int i = 0; i < other.Document.Library->Folders.TopCount(); ++i)
      names.push_back(other.Document.Library->Folders.Top(i)->Data()->Name);
    std::sort(names.begin(), names.end());
    return names;
  }

  // A library of `volumes` volumes with `files` file entries each.
  std::string BigLibrary(const std::string& name, int volumes, int files) {
    TTestHost h;
    TGlobalData other(h, dir + "/data/");
    TLibObj& lib = *other.Document.Library;
    for (int v = 0; v < volumes; ++v) {
      auto vol = std::make_unique<TLibFolder>();
      vol->Name = "Disc " + std::to_string(v);
      TFolderNode* node = lib.AddFolderRecord(nullptr, std::move(vol));
      for (int f = 0; f < files; ++f) {
        auto item = std::make_unique<TLibFolderItem>();
        item->Name = "file " + std::to_string(f) + ".dat";
        item->Size = f;
        lib.AddItem(node->Data(), std::move(item));
      }
    }
    TQuietOperation quiet;
    TLibraryFile::Save(lib, Path(name), quiet);
    return Path(name);
  }

  std::vector<std::string> Temporaries(const std::string& file) {
    std::vector<std::string> found;
    // For out.twl the prefix is ".out.twl.tarnwex-"; rfind(prefix, 0) == 0 is a starts-with test,
    // so only names beginning with it are collected.
    const std::string prefix = "." + fs::path(file).filename().string() + ".tarnwex-";
    for (const auto& e : fs::directory_iterator(fs::path(file).parent_path()))
      if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().string());
    return found;
  }
};

// In each of ten rounds both writers start before either is waited for, so their runs overlap. At
// the end the library must hold exactly the volumes whose add reported success: none lost to an
// overwrite, and none added by a run that was refused.
TEST_F(CliSafetyTest, TwoWritersAtOnceLoseNoVolume) {
  const std::string lib = Path("lib.twl");
  const std::string a = Medium("a"), b = Medium("b");
  std::vector<std::string> expected;
  for (int round = 0; round < 10; ++round) {
    const std::string ta = "A" + std::to_string(round), tb = "B" + std::to_string(round);
    TProcess first({"add", lib, a, "--title", ta, "--allow-duplicate-serial"});
    TProcess second({"add", lib, b, "--title", tb, "--allow-duplicate-serial"});
    // Each either added its volume or said the library was busy.
    for (auto [p, title] : {std::pair{&first, ta}, std::pair{&second, tb}}) {
      const int status = p->Wait();
      if (status == 0)
        expected.push_back(title);
      else
        EXPECT_NE(p->err.find("is being changed by another program"), std::string::npos) << p->err;
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Volumes(lib), expected);
  // At least ten of the twenty runs must succeed, so that a tool refusing every overlapping writer
  // cannot pass by that alone.
  EXPECT_GE(expected.size(), 10u);
}

TEST_F(CliSafetyTest, AWriterThatFindsTheLibraryLockedWaitsThenFails) {
  const std::string lib = Path("lib.twl");
  ASSERT_EQ(Cli("add " + Q(lib) + " " + Q(Medium("a")) + " --title A -q").status, 0);
  // The stamp taken before the run is compared after it, to show that the refused add wrote
  // nothing.
  const TFileStamp before = TFileStamp::Of(lib);
  // The lock is held by the test process for the whole of the following Cli call, which must give
  // up with exit status 1 rather than wait forever.
  TFileLock held(lib, lib, TFileLock::kDefaultWait);
  const TRun r = Cli("add " + Q(lib) + " " + Q(Medium("b")) + " --title B");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(lib + " is being changed by another program"), std::string::npos) << r.err;
  EXPECT_EQ(TFileStamp::Of(lib), before);
}

TEST_F(CliSafetyTest, AKilledSaveLeavesAWholeLibraryAndItsTemporariesGoNextTime) {
  const std::string big = BigLibrary("big.twl", 20, 15000);
  const std::string out = Path("out.twl");
  // The first resave creates out.twl, so each killed round below has an existing whole file to
  // protect.
  ASSERT_EQ(Cli("resave " + Q(big) + " " + Q(out)).status, 0);
  // A fixed seed gives the same delays, 0 to 39 ms after "Saving", on every run of the test.
  std::mt19937 random(7);
  int killed = 0;
  for (int round = 0; round < 8; ++round) {
    TProcess p({"resave", big, out, "--force"});
    ASSERT_TRUE(p.WaitFor("Saving"));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
    p.Signal(SIGKILL);
    // A run that finished before the signal arrived exits 0 and is not counted as killed.
    killed += p.Wait() == -SIGKILL;
    // The file is the old one or the new one, never a part.
    EXPECT_EQ(Cli("info -q " + Q(out)).status, 0) << round;
  }
  // At least one kill must land while the tool still runs, or the rounds proved nothing.
  EXPECT_GT(killed, 0);
  // A complete write to the same folder must sweep away the temporaries the killed runs left
  // behind, and must leave no lock file.
  ASSERT_EQ(Cli("resave --force " + Q(big) + " " + Q(out) + " -q").status, 0);
  EXPECT_TRUE(Temporaries(out).empty()) << ::testing::PrintToString(Temporaries(out));
  EXPECT_FALSE(fs::exists(LockFileOf(out)));
}

TEST_F(CliSafetyTest, ACtrlCAfterTheWalkDoesNotThrowTheScanAway) {
  // A large library takes its time to save; the walk of a small folder is over at once.
  const std::string lib = BigLibrary("lib.twl", 20, 15000);
  // Medium("a") holds three tiny files, so by the time "Saving" appears the walk is long over.
  TProcess p({"add", lib, Medium("a"), "--title", "New"});
  ASSERT_TRUE(p.WaitFor("Saving"));
  p.Signal(SIGINT);
  EXPECT_EQ(p.Wait(), 0) << p.err;
  EXPECT_EQ(p.err.find("Operation Canceled"), std::string::npos) << p.err;
  const auto volumes = Volumes(lib);
  EXPECT_NE(std::find(volumes.begin(), volumes.end(), "New"), volumes.end());
}

// A replace is all or none: Ctrl+C during the search leaves the file as it
// was, and a replace that was let finish rewrote every match.
TEST_F(CliSafetyTest, ACtrlCDuringAReplaceSavesNothing) {
  // 300,000 entries, so the search-and-replace runs long enough for a SIGINT 0 to 19 ms after
  // "Loaded" to land mid-run in some rounds.
  const std::string lib = BigLibrary("lib.twl", 20, 15000);
  std::mt19937 random(11);
  int canceled = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // A different category in each round, so a count of replaced entries cannot be met by an
    // earlier round's replace.
    const std::string category = "Gone " + std::to_string(round);
    const TFileStamp before = TFileStamp::Of(lib);
    TProcess p({"find", lib, "--replace-category", category});
    ASSERT_TRUE(p.WaitFor("Loaded"));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
    p.Signal(SIGINT);
    const int status = p.Wait();
    // Status 1 means the run was canceled, and a canceled run must leave the file's stamp
    // unchanged.
    if (status == 1) {
      ++canceled;
      EXPECT_NE(p.err.find("Operation Canceled"), std::string::npos) << p.err;
      EXPECT_EQ(TFileStamp::Of(lib), before);
      continue;
    }
    ASSERT_EQ(status, 0) << p.err;
    TTestHost h;
    TGlobalData other(h, dir + "/data/");
    OpenLibraryCommand(other, lib, false, false);
    int replaced = 0;
    other.Document.Library->Folders.ForEach([&](TFolderNode* n) {
      for (const auto& item : n->Data()->Items) replaced += item->Category == category;
    });
    // A finished replace must have touched all 20 × 15000 entries, not only some of them.
    EXPECT_EQ(replaced, 20 * 15000);
  }
  EXPECT_GT(canceled, 0);
}

// SIGTERM and SIGHUP stop an export as Ctrl+C does: the tool ends on its
// own, and the half-written temporary file goes with it.
TEST_F(CliSafetyTest, AnExportEndedBySigtermOrSighupLeavesNoTemporary) {
  // 30 × 20000 = 600,000 entries, so the export is still running when the signal arrives.
  const std::string lib = BigLibrary("lib.twl", 30, 20000);
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    // A separate output name for each signal, so one round's leftovers cannot hide or fake the
    // other's.
    const std::string out = Path("out" + std::to_string(sig) + ".txt");
    TProcess p({"export", lib, out});
    ASSERT_TRUE(p.WaitFor("Exporting"));
    p.Signal(sig);
    EXPECT_EQ(p.Wait(), 1) << p.err;
    EXPECT_NE(p.err.find("Operation Canceled"), std::string::npos) << p.err;
    EXPECT_TRUE(Temporaries(out).empty()) << ::testing::PrintToString(Temporaries(out));
    // A canceled export leaves neither its temporary nor a final output file.
    EXPECT_FALSE(fs::exists(out));
  }
}

// A writer in a folder removes the temporaries of dead writers of any file
// there, and none of a writer that still runs.
TEST_F(CliSafetyTest, TemporariesOfDeadWritersGoWithTheNextWriteInTheirFolder) {
  const std::string lib = Path("lib.twl");
  ASSERT_EQ(Cli("add -q " + Q(lib) + " " + Q(Medium("a")) + " --title A").status, 0);
  // `dead` has the temporary-name pattern for a file with no writer, and `live` is the pattern for
  // another file whose writer is simulated by the lock below.
  const std::string dead = Path(".report.txt.tarnwex-Ab12Cd"), live = Path(".other.twl.tarnwex-Xy34Zw");
  // Its suffix is eight characters where the others have six, and it must survive every sweep.
  const std::string unlike = Path(".report.txt.tarnwex-toolong1");
  for (const std::string& f : {dead, live, unlike}) std::ofstream(f) << std::string(1000, 'x');
  // O_CLOEXEC keeps the tool from inheriting this descriptor; a flock lock belongs to the open
  // file, so an inherited copy would make the child hold the lock too.
  const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Both an export and a resave must sweep. `dead` is written again before each one, so each
  // command is checked on its own.
  for (const std::string& args : {"export -q " + Q(lib) + " " + Q(Path("new.txt")), "resave -q --force " + Q(lib) + " " + Q(Path("copy.twl"))}) {
    SCOPED_TRACE(args);
    std::ofstream(dead) << "left by a killed export";
    ASSERT_EQ(Cli(args).status, 0);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(unlike));
  }
  ::close(held);
  ASSERT_EQ(Cli("export -q " + Q(lib) + " " + Q(Path("new.txt"))).status, 0);
  EXPECT_FALSE(fs::exists(live));
}

// An import that runs out of memory says so, with the line it was at,
// instead of failing without a reason.
TEST_F(CliSafetyTest, AnImportOutOfMemoryNamesTheCauseAndTheLine) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
#endif
#endif
  const std::string in = Path("big.txt");
  {
    std::ofstream out(in, std::ios::binary);
    // 300,000 comma-separated lines ending in CRLF, spread over 15 volumes (i / 20000 runs from 0
    // to 14), with backslash paths matching --fields Volume,Path,Name,Size.
    for (int i = 0; i < 300000; ++i)
      out << "\"Disc " << i / 20000 << "\",\\Music\\Artist " << i % 37 << "\\Album " << i / 50
          << "\\,Track " << i << " - a title of some length.flac," << i << "\r\n";
  }
  // About 60 MB of address space: the tool starts, the import cannot finish.
  const std::string cmd = "ulimit -v 60000; " + std::string(TARNWEX_CLI) + " import " + Q(Path("lib.twl")) + " " +
                          Q(in) + " --separator Comma --fields Volume,Path,Name,Size 2>" + Q(Path("err.txt"));
  // The limit is set inside the sh subshell, so only the tool runs under it and the test process
  // does not.
  const int st = std::system(("sh -c " + Q(cmd)).c_str());
  // The tool must exit on its own with status 1, not be killed by a signal.
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  const std::string err = ReadFile(Path("err.txt"));
  EXPECT_NE(err.find("Not enough memory to import the file (at line "), std::string::npos) << err;
  EXPECT_NE(err.find("Import failed: " + in), std::string::npos) << err;
}

TEST_F(CliSafetyTest, InputsThatAreNoFilesAreRefusedAtOnce) {
  const std::string lib = Path("lib.twl");
  ASSERT_EQ(Cli("new " + Q(lib)).status, 0);
  const std::string fifo = Path("pipe");
  // Reading this FIFO would block, since nothing writes to it, so a tool that opened it as a file
  // would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // `timeout` turns a read that blocks into a failure instead of a hang.
  const std::string t = "-k 5 20 ";
  const std::string cli = std::string("timeout ") + t + TARNWEX_CLI;
  auto run = [&](const std::string& args) {
    const int st = std::system((cli + " " + args + " >/dev/null 2>" + Q(Path("err.txt"))).c_str());
    return std::pair{WIFEXITED(st) ? WEXITSTATUS(st) : -1, ReadFile(Path("err.txt"))};
  };
  // Three commands read the FIFO as an input, and "info" of the test folder reads a folder; each
  // must be refused with "not a file but".
  for (const std::string& args : {"info " + Q(fifo), "find " + Q(lib) + " --load-search " + Q(fifo),
                                  "import " + Q(lib) + " " + Q(fifo), "info " + Q(dir)}) {
    SCOPED_TRACE(args);
    const auto [status, err] = run(args);
    EXPECT_EQ(status, 1) << err;
    EXPECT_TRUE(err.find("not a file but") != std::string::npos) << err;
  }
}

TEST_F(CliSafetyTest, ASavedSearchThatCannotBeReadFailsBeforeTheLibraryIsTouched) {
  const std::string lib = Path("lib.twl");
  ASSERT_EQ(Cli("add " + Q(lib) + " " + Q(Medium("a")) + " --title A -q").status, 0);
  const TFileStamp before = TFileStamp::Of(lib);
  // A readable INI file whose only section is not a saved search.
  std::ofstream(Path("other.ini")) << "[Other]\r\nfile=x\r\n";
  // A missing search file and one of the wrong kind must both fail, naming the file, printing
  // nothing on stdout and leaving the library's stamp unchanged.
  for (const std::string& search : {Path("missing.tws"), Path("other.ini")}) {
    const TRun r = Cli("find " + Q(lib) + " --load-search " + Q(search) + " --replace-category Gone");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(search), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  EXPECT_EQ(TFileStamp::Of(lib), before);
}

TEST_F(CliSafetyTest, NoCommandWritesItsOutputOverItsLibrary) {
  const std::string lib = Path("lib.twl");
  ASSERT_EQ(Cli("add " + Q(lib) + " " + Q(Medium("a")) + " --title A -q").status, 0);
  // A relative link target resolves against the link's folder, so alias.twl names lib.twl by
  // another path.
  fs::create_symlink("lib.twl", Path("alias.twl"));
  const TFileStamp before = TFileStamp::Of(lib);
  // Export onto the library directly and through the link, saving a search onto it, and importing
  // it into itself must all be refused with a message that contains "itself".
  for (const std::string& args : {"export " + Q(lib) + " " + Q(lib), "export " + Q(lib) + " " + Q(Path("alias.twl")),
                                  "find " + Q(lib) + " --name x --save-search " + Q(lib),
                                  "import " + Q(lib) + " " + Q(lib)}) {
    SCOPED_TRACE(args);
    const TRun r = Cli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("itself"), std::string::npos) << r.err;
  }
  EXPECT_EQ(TFileStamp::Of(lib), before);
  EXPECT_EQ(Volumes(lib), std::vector<std::string>{"A"});
}

TEST_F(CliSafetyTest, AFullDiskNamesTheLibraryAndKeepsTheOldFile) {
  // 2 × 2000 entries; the resave below is expected to pass the 8 KB file size limit.
  const std::string big = BigLibrary("big.twl", 2, 2000);
  const std::string out = Path("out.twl");
  ASSERT_EQ(Cli("new " + Q(out)).status, 0);
  const std::string before = ReadFile(out);
  // A file size limit of 8 KB stands for the full disk; the signal it sends is ignored.
  const std::string cmd = "bash -c \"trap '' XFSZ; ulimit -f 8; " + std::string(TARNWEX_CLI) + " resave --force " +
                          Q(big) + " " + Q(out) + "\" 2>" + Q(Path("err.txt"));
  const int st = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 1);
  const std::string err = ReadFile(Path("err.txt"));
  EXPECT_NE(err.find("Cannot write " + out + ": File too large"), std::string::npos) << err;
  // The message must name the library, not the temporary it was writing.
  EXPECT_EQ(err.find(".tarnwex-"), std::string::npos) << err;
  // Byte for byte the empty library made by "new", so the old file survived the failed save.
  EXPECT_EQ(ReadFile(out), before);
  EXPECT_TRUE(Temporaries(out).empty());
}

TEST_F(CliSafetyTest, ASettingsWriteThatFailsIsReported) {
  std::ofstream(Path("not-a-folder")) << "x";
  ::setenv("TARNWEX_CONFIG_DIR", (Path("not-a-folder") + "/config").c_str(), 1);
  const TRun r = Cli("handlers --disable MP3");
  ::setenv("TARNWEX_CONFIG_DIR", (dir + "/config").c_str(), 1);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("did not reach the settings file"), std::string::npos) << r.err;
}

TEST_F(CliSafetyTest, ImportOfAnUnreadableFileCreatesNoLibraryAndStopsNothing) {
  const std::string lib = Path("lib.twl");
  // An input that cannot be read must not leave an empty library behind.
  EXPECT_EQ(Cli("import " + Q(lib) + " " + Q(Path("missing.txt"))).status, 1);
  EXPECT_FALSE(fs::exists(lib));
  std::ofstream(Path("in.txt")) << "CD\t\\\t\tf.txt\t7\n";
  const TRun r = Cli("import " + Q(lib) + " " + Q(Path("in.txt")));
  EXPECT_EQ(r.status, 0) << r.err;
  // A normal import must not be reported as stopped by the user.
  EXPECT_EQ(r.err.find("Stopped by user."), std::string::npos) << r.err;
  // The summary counts what was imported.
  EXPECT_NE(r.err.find("Imported: " + Path("in.txt") + " Volumes: 1 Folders: 0 Files: 1"), std::string::npos) << r.err;
}

TEST_F(CliSafetyTest, CommandLineConventions) {
  const std::string lib = Path("lib.twl");
  // rfind(…, 0) == 0 checks that the output starts with this text.
  EXPECT_EQ(Cli("--version").out.rfind("tarnwex-cli 2.0 (Build: 50), library files Tarnwex 2.3\n", 0), 0u);
  ASSERT_EQ(Cli("-q add " + Q(lib) + " " + Q(Medium("Music")) + " --title 'CD 1'").status, 0);
  // A usage error: its line and where to read more, not the whole help.
  TRun usage = Cli("ls");
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "tarnwex-cli ls: missing arguments\nsee tarnwex-cli ls --help\n");
  // resave replaces only with --force.
  ASSERT_EQ(Cli("new " + Q(Path("other.twl"))).status, 0);
  // Without --force, resave refuses to replace an existing library.
  EXPECT_EQ(Cli("resave " + Q(lib) + " " + Q(Path("other.twl"))).status, 1);
  EXPECT_EQ(Cli("resave --force " + Q(lib) + " " + Q(Path("other.twl"))).status, 0);
  // tags of what is no file.
  TRun tags = Cli("tags " + Q(Path("missing.mp3")) + " " + Q(dir));
  EXPECT_EQ(tags.status, 1);
  EXPECT_NE(tags.err.find("missing.mp3: No such file or directory"), std::string::npos) << tags.err;
  EXPECT_NE(tags.err.find(dir + ": not a file but a folder"), std::string::npos) << tags.err;
  // A path written with "/" or in another case gets a hint.
  for (const char* path : {"CD 1/sub", "cd 1\\SUB\\"}) {
    TRun ls = Cli("ls " + Q(lib) + " " + Q(path));
    EXPECT_EQ(ls.status, 1);
    EXPECT_NE(ls.err.find("did you mean 'CD 1\\sub\\'?"), std::string::npos) << ls.err;
  }
}

TEST_F(CliSafetyTest, TabSeparatedFieldsStayOnTheirLine) {
  const std::string medium = Path("m");
  fs::create_directories(medium);
  std::ofstream(medium + "/tab\there") << "x";
  std::ofstream(medium + "/line\nbreak") << "x";
  const std::string lib = Path("lib.twl");
  ASSERT_EQ(Cli("-q add " + Q(lib) + " " + Q(medium) + " --title V").status, 0);
  // A tab and a newline inside names are written as \t and \n, so each of the two entries stays on
  // a single line.
  const TRun ls = Cli("ls -q " + Q(lib) + " 'V\\'");
  EXPECT_NE(ls.out.find("\tline\\nbreak\t"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("\ttab\\there\t"), std::string::npos) << ls.out;
  EXPECT_EQ(std::count(ls.out.begin(), ls.out.end(), '\n'), 2);
  const TRun find = Cli("find -q " + Q(lib) + " --name a");
  // Both names contain an 'a', so find also prints exactly two lines.
  EXPECT_EQ(std::count(find.out.begin(), find.out.end(), '\n'), 2) << find.out;
}

TEST_F(CliSafetyTest, ExportThenImportWithoutOptionsRoundTrips) {
  const std::string medium = Medium("Disc");
  // A comma inside a name checks that exported fields keep commas from splitting them.
  std::ofstream(medium + "/a, b.txt") << "comma";
  std::ofstream(medium + "/sub/deeper.bin") << std::string(3000, 'z');
  const std::string lib = Path("lib.twl"), copy = Path("copy.twl");
  ASSERT_EQ(Cli("-q add " + Q(lib) + " " + Q(medium) + " --title 'Disc 1' --category Music --apply-files").status, 0);
  ASSERT_EQ(Cli("-q export " + Q(lib) + " " + Q(Path("out.txt"))).status, 0);
  ASSERT_EQ(Cli("-q import " + Q(copy) + " " + Q(Path("out.txt"))).status, 0);
  ASSERT_EQ(Cli("-q export " + Q(copy) + " " + Q(Path("again.txt"))).status, 0);
  // The second export must equal the first byte for byte, so the import lost nothing the export
  // writes.
  EXPECT_EQ(ReadFile(Path("again.txt")), ReadFile(Path("out.txt")));
  // The volume's own category comes back too, on a line of its own.
  {
    TTestHost h;
    TGlobalData other(h, dir + "/data/");
    OpenLibraryCommand(other, copy, false, false);
    ASSERT_EQ(other.Document.Library->Folders.TopCount(), 1);
    EXPECT_EQ(other.Document.Library->Folders.Top(0)->Data()->Category, "Music");
  }
  // Too many columns for the fields named is said on the first such line.
  const TRun r = Cli("import " + Q(Path("third.twl")) + " " + Q(Path("out.txt")) + " --fields Volume,Path,Name");
  EXPECT_NE(r.err.find("Line 1 has 9 columns; the import reads the first 3"), std::string::npos) << r.err;
}

TEST_F(CliSafetyTest, JsonIsForProgramsAndNamesAreFoundAsShown) {
  const std::string lib = Path("lib.twl");
  {
    TTestHost h;
    TGlobalData other(h, dir + "/data/");
    auto vol = std::make_unique<TLibFolder>();
    vol->Name = "V";
    TFolderNode* v = other.Document.Library->AddFolderRecord(nullptr, std::move(vol));
    auto item = std::make_unique<TLibFolderItem>();
    item->Name = "caf\xE9.txt";  // written on Windows in Windows-1252
    item->Size = 1234567;
    item->Date = EncodeDateTime(2026, 12, 11, 10, 20, 30, 0);
    other.Document.Library->AddItem(v->Data(), std::move(item));
    SaveLibraryCommand(other, lib);
  }
  // ls --json gives the date in ISO 8601 form and the size as a number.
  const auto ls = nlohmann::json::parse(Cli("ls -q --json " + Q(lib) + " V").out);
  EXPECT_EQ(ls[0]["date"], "2026-12-11T10:20:30");
  EXPECT_EQ(ls[0]["size"], 1234567);
  // An upper-case search with the accented letter finds the name stored in Windows-1252. JSON
  // carries the name in UTF-8, which is why the expected bytes differ from the stored ones.
  const auto found = nlohmann::json::parse(Cli("find -q --json " + Q(lib) + " --name 'CAFÉ'").out);
  ASSERT_EQ(found["rows"].size(), 1u);
  EXPECT_EQ(found["rows"][0]["name"], "caf\xC3\xA9.txt");
  EXPECT_EQ(found["rows"][0]["size"], 1234567);
  EXPECT_EQ(found["rows"][0]["date"], "2026-12-11T10:20:30");
}

// Folders nested 100,000 deep: every command that walks the library costs
// in proportion to its size, not to the square of its depth.
TEST_F(CliSafetyTest, DeeplyNestedLibrariesAreSearchedAndExported) {
  const std::string lib = Path("deep.twl");
  {
    TTestHost h;
    TGlobalData other(h, dir + "/data/");
    TLibObj& l = *other.Document.Library;
    auto vol = std::make_unique<TLibFolder>();
    vol->Name = "V";
    TFolderNode* node = l.AddFolderRecord(nullptr, std::move(vol));
    // Each level adds a folder entry named "d" to the parent's items, then the matching child
    // folder record. The chain ends 100,000 levels below the volume with a single leaf file.
    for (int depth = 0; depth < 100000; ++depth) {
      auto entry = std::make_unique<TLibFolderItem>();
      entry->Name = "d";
      entry->IsFolder = true;
      l.AddItem(node->Data(), std::move(entry));
      auto folder = std::make_unique<TLibFolder>();
      folder->Name = "d";
      folder->IsFolder = 1;
      node = l.AddFolderRecord(node, std::move(folder));
    }
    auto leaf = std::make_unique<TLibFolderItem>();
    leaf->Name = "leaf.txt";
    l.AddItem(node->Data(), std::move(leaf));
    TQuietOperation quiet;
    TLibraryFile::Save(l, lib, quiet);
  }
  // Five minutes allows for a walk that is linear in the library's size; a walk that grows with
  // the square of the depth would run past it and fail.
  const std::string cli = std::string("timeout -k 5 300 ") + TARNWEX_CLI;
  auto run = [&](const std::string& args) {
    const int st = std::system((cli + " -q " + args + " >" + Q(Path("out.txt")) + " 2>&1").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  // On failure, only the first 500 characters of the output are shown.
  EXPECT_EQ(run("find " + Q(lib) + " --name leaf"), 0) << ReadFile(Path("out.txt")).substr(0, 500);
  EXPECT_EQ(run("export " + Q(lib) + " " + Q(Path("deep.txt")) + " --fields Name"), 0);
  EXPECT_NE(ReadFile(Path("deep.txt")).find("leaf.txt"), std::string::npos);
}

}  // namespace
}  // namespace tw::test
