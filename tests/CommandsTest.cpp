// The command layer's outcomes: how each command says it was done, canceled
// (a declined question, the user's Stop) or failed, with the text the user
// is shown, and whether it hands its caller an exception to raise.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "exchange/ExchangeCommands.h"
#include "tests/Fixture.h"
#include "tests/ScanTree.h"

namespace tw::test {
namespace {

// Answers every question of an operation with one answer; used on the
// test's thread only.
class TAnswerSink : public TOperationSink {
 public:
  // Returned for every question whatever its text, buttons or kind; each case sets it before
  // building its operation.
  TMsgAnswer Answer = TMsgAnswer::Yes;
  TMsgAnswer OnAsk(const std::string&, TMsgButtons, TMsgKind) override { return Answer; }
};

using TEnd = TCommandOutcome::TEnd;

// Lib and Path are made public so the table's lambdas, which get the fixture by reference, can
// call them.
class CommandsTest : public TLibraryTest {
 public:
  // For the table's cases.
  using TLibraryTest::Lib;
  using TLibraryTest::Path;

 protected:
  // Every case starts from one volume V, serial ABCD0001, read from a disc folder of 3 + 5 bytes,
  // saved as lib.twl, with a zero-byte empty.twl beside it.
  void SetUp() override {
    TLibraryTest::SetUp();
    MakeFile(Path("disc/a.txt"), 3);
    MakeFile(Path("disc/sub/b.txt"), 5);
    MakeFile(Path("empty.twl"), 0);
    AddVolumeCommand(*g, {.Folder = Path("disc"), .Title = "V", .Serial = "ABCD0001"});
    SaveLibraryCommand(*g, Path("lib.twl"));
  }

 public:
  // A second volume W from the same folder; passing ABCD0001 repeats V's serial and makes the add
  // ask about a known serial.
  TAddRequest Add(const std::string& serial) const {
    return {.Volume = {.Folder = Path("disc"), .Title = "W", .Serial = serial}, .SortVolumes = true};
  }
  // An export of the Name column alone, in the host's text format.
  TExportRequest Export(const std::string& file) const {
    TExportRequest request;
    request.Options.FileName = file;
    request.Options.Fields = {{"Name", true}};
    request.Format = g->TextFormat();
    return request;
  }

 protected:
  TAnswerSink sink;
};

struct TCase {
  std::string Name;
  TMsgAnswer Answer;
  bool Stop;  // the user's Stop before the command starts
  std::function<TCommandOutcome(CommandsTest&, TOperation&)> Run;
  // The outcome's End must equal this.
  TEnd End;
  // The text ("" when none); "*": any text.
  std::string Error;
  // Whether the outcome holds a Cause, and so whether Raise throws.
  bool Raises;
};

TEST_F(CommandsTest, OutcomesSayDoneCanceledOrFailedWithTheirText) {
  const std::string dirPath = dir;
  // The cases contrast the endings: a declined open or save-as cancels with no text and nothing to
  // raise, a declined add cancels with "Operation Canceled" and raises, and a stopped add or
  // export cancels without raising.
  const std::vector<TCase> cases = {
      {"open", TMsgAnswer::OK, false,
       [](CommandsTest& t, TOperation& op) { return OpenCommand(t.Lib(), {.File = t.Path("lib.twl")}, op); },
       TEnd::Done, "", false},
      {"open declined", TMsgAnswer::Cancel, false,
       [](CommandsTest& t, TOperation& op) {
         // Confirm makes the open ask first; the Cancel answer ends it before the file is read.
         return OpenCommand(t.Lib(), {.File = t.Path("lib.twl"), .Confirm = true}, op);
       },
       TEnd::Canceled, "", false},
      {"open a missing file", TMsgAnswer::OK, false,
       [](CommandsTest& t, TOperation& op) { return OpenCommand(t.Lib(), {.File = t.Path("none.twl")}, op); },
       TEnd::Failed, "File not found: " + dirPath + "/none.twl", true},
      {"open an empty file", TMsgAnswer::OK, false,
       [](CommandsTest& t, TOperation& op) { return OpenCommand(t.Lib(), {.File = t.Path("empty.twl")}, op); },
       TEnd::Failed, dirPath + "/empty.twl is not a Tarnwex library (an empty file)", true},
      {"merge stopped", TMsgAnswer::OK, true,
       [](CommandsTest& t, TOperation& op) { return MergeCommand(t.Lib(), {.File = t.Path("lib.twl")}, op); },
       TEnd::Canceled, "Operation Canceled", true},
      {"save", TMsgAnswer::OK, false,
       [](CommandsTest& t, TOperation& op) { return SaveCommand(t.Lib(), {.File = t.Path("copy.twl")}, op); },
       TEnd::Done, "", false},
      {"save into a missing folder", TMsgAnswer::OK, false,
       [](CommandsTest& t, TOperation& op) { return SaveCommand(t.Lib(), {.File = t.Path("no/such/a.twl")}, op); },
       TEnd::Failed, "Cannot write " + dirPath + "/no/such/a.twl: No such file or directory", true},
      {"save as over a file declined", TMsgAnswer::Cancel, false,
       [](CommandsTest& t, TOperation& op) { return SaveAsCommand(t.Lib(), {.File = t.Path("lib.twl")}, op); },
       TEnd::Canceled, "", false},
      {"add", TMsgAnswer::Yes, false,
       [](CommandsTest& t, TOperation& op) { return AddCommand(t.Lib(), t.Add("FFFF0002"), op); }, TEnd::Done,
       "", false},
      {"add of a known serial declined", TMsgAnswer::No, false,
       [](CommandsTest& t, TOperation& op) { return AddCommand(t.Lib(), t.Add("ABCD0001"), op); },
       TEnd::Canceled, "Operation Canceled", true},
      {"add stopped", TMsgAnswer::Yes, true,
       [](CommandsTest& t, TOperation& op) { return AddCommand(t.Lib(), t.Add("FFFF0002"), op); },
       TEnd::Canceled, "Operation Canceled", false},
      {"update", TMsgAnswer::Yes, false,
       [](CommandsTest& t, TOperation& op) {
         // Updates the first top-level node, volume V, from the same folder.
         return UpdateCommand(t.Lib(), t.Lib().Folders.GetFirstNode(), {.Folder = t.Path("disc")}, op);
       },
       TEnd::Done, "", false},
      {"import a missing file", TMsgAnswer::Yes, false,
       [](CommandsTest& t, TOperation& op) {
         // Only the file name is set; the missing file fails with its text but no Cause, so
         // nothing is raised.
         TImportRequest request;
         request.Options.FileName = t.Path("none.txt");
         return TextImportCommand(t.Lib(), request, op);
       },
       TEnd::Failed, "File not found: " + dirPath + "/none.txt", false},
      {"export", TMsgAnswer::Yes, false,
       [](CommandsTest& t, TOperation& op) { return TextExportCommand(t.Lib(), t.Export(t.Path("out.txt")), op); },
       TEnd::Done, "", false},
      {"export into a missing folder", TMsgAnswer::Yes, false,
       [](CommandsTest& t, TOperation& op) {
         // Fails on the missing folder with the system's message, again without a Cause.
         return TextExportCommand(t.Lib(), t.Export(t.Path("no/such/out.txt")), op);
       },
       TEnd::Failed, "Cannot write " + dirPath + "/no/such/out.txt: No such file or directory", false},
      {"export stopped", TMsgAnswer::Yes, true,
       [](CommandsTest& t, TOperation& op) { return TextExportCommand(t.Lib(), t.Export(t.Path("out2.txt")), op); },
       TEnd::Canceled, "*", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    sink.Answer = c.Answer;
    // A fresh operation per case, so one case's Stop or answer never carries into the next.
    TOperation op(sink, g->Messages());
    // Requesting the stop before the call behaves like the user pressing Stop as the command
    // starts.
    if (c.Stop) op.RequestStop();
    const TCommandOutcome outcome = c.Run(*this, op);
    EXPECT_EQ(outcome.End, c.End);
    // "*" only requires some text, for a cancel whose wording is not fixed here.
    if (c.Error == "*") EXPECT_FALSE(outcome.Error.empty());
    else EXPECT_EQ(outcome.Error, c.Error);
    EXPECT_EQ(outcome.Cause != nullptr, c.Raises);
    if (c.Raises) EXPECT_ANY_THROW(outcome.Raise());
    else EXPECT_NO_THROW(outcome.Raise());
  }
}

// Stopped before it starts, the add still returns the volume W it recorded and leaves it in the
// library: 2 top-level nodes, V and W.
TEST_F(CommandsTest, AStoppedAddKeepsWhatItRecorded) {
  TOperation op(sink, g->Messages());
  op.RequestStop();
  const TAddOutcome outcome = AddCommand(Lib(), Add("FFFF0002"), op);
  EXPECT_TRUE(outcome.Canceled());
  ASSERT_NE(outcome.Volume, nullptr);
  EXPECT_EQ(outcome.Volume->Data()->Name, "W");
  EXPECT_EQ(Lib().Folders.TopCount(), 2);
}

// Merge with a Cancel answer: a declined confirm and a missing file both leave the library at one
// top-level node; only the missing file sets NotFound.
TEST_F(CommandsTest, ADeclinedOrMissingOpenLeavesTheLibraryAlone) {
  for (const TOpenRequest& request :
       {TOpenRequest{.File = Path("lib.twl"), .Confirm = true}, TOpenRequest{.File = Path("none.twl")}}) {
    sink.Answer = TMsgAnswer::Cancel;
    TOperation op(sink, g->Messages());
    const TOpenOutcome outcome = MergeCommand(Lib(), request, op);
    EXPECT_FALSE(outcome.Started);
    EXPECT_EQ(outcome.NotFound, !request.Confirm);
    EXPECT_EQ(Lib().Folders.TopCount(), 1);
  }
}

// SaveCommand writes the file but leaves Modified and FileName to ApplySave, which takes them from
// outcome.Saved.
TEST_F(CommandsTest, SaveLeavesTheLibraryToItsOwner) {
  Lib().Modified = true;
  TOperation op(sink, g->Messages());
  const TSaveOutcome outcome = SaveCommand(Lib(), {.File = Path("copy.twl")}, op);
  ASSERT_TRUE(outcome.Done());
  // What was written is taken on only when the owner applies it.
  EXPECT_TRUE(Lib().Modified);
  EXPECT_EQ(outcome.Saved.FileName, Path("copy.twl"));
  Lib().ApplySave(outcome.Saved);
  EXPECT_FALSE(Lib().Modified);
  EXPECT_EQ(Lib().FileName, Path("copy.twl"));
}

}  // namespace
}  // namespace tw::test
