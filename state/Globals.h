// The program state: the open library, the options, the word lists, the
// handler table, the layout and the running operation's display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Messages.h"
#include "base/Operation.h"
#include "base/RegUtils.h"
#include "base/StringList.h"
#include "base/TextUtils.h"
#include "state/Document.h"
#include "state/Host.h"
#include "state/Options.h"
#include "state/ProgressDisplay.h"
#include "state/Settings.h"
#include "state/WordLists.h"
#include "tags/HandlerClasses.h"

namespace tw {

// The program state, in parts each owned here once: the options, the word
// lists, the handler table, the main window's layout, the open document and
// the progress display. Code takes the part it needs, not the whole. Used
// on the thread that owns it (the window's, the tool's); an operation on a
// worker gets copies of what it needs when it starts.
class TGlobalData {
  // First: the parts below refer to them.
  THost& host_;
  std::string programDir_;
  std::unique_ptr<TRegStore> registry_;
  TMessageTable messages_;

 public:
  TGlobalData(THost& host, std::string programDir = {});
  ~TGlobalData();
  TGlobalData(const TGlobalData&) = delete;
  TGlobalData& operator=(const TGlobalData&) = delete;

  TOptions Options;
  TWordLists Lists;
  THandlerList Handlers;
  // The main window's View marks, placements, column widths and Reopen menu.
  TMainLayout Layout;
  TDocument Document;
  TProgressDisplay Progress{host_, messages_, Document, Options};

  // The folder that holds the user's word lists and language files, with a
  // trailing "/".
  const std::string& ProgramDir() const { return programDir_; }
  THost& Host() const { return host_; }
  // The per-user settings store.
  TRegStore& Registry() { return *registry_; }
  TMessageTable& Messages() { return messages_; }
  const TMessageTable& Messages() const { return messages_; }
  // No settings were stored before this run.
  bool FirstRun() const { return firstRun_; }

  // The options as they are on a first start.
  void SetDefaults();
  std::string DefaultListFile(int kind) const { return TWordLists::DefaultFile(programDir_, kind); }

  // --- settings and word lists ---
  void LoadSettings();
  void SaveSettings();
  void LoadLayout();
  void SaveLayout();
  // At shut-down: the options when SaveSettingsOnExit is on, the layout always.
  void SaveOnExit();
  void LoadWordLists();
  void SaveWordLists();
  // "Add to Favorites" for the open library.
  void AddFavorite();
  // After a library was opened or saved under a new name.
  void AddRecentFile(const std::string& fileName) { tw::AddRecentFile(Layout.Recent, fileName, Options.RecentLimit); }

  // --- message table and log ---
  std::string GetText(const std::string& key) const;
  // Unit names and line separator for the texts of sizes and comments.
  TTextFormat TextFormat() const { return TextFormatOf(messages_, Options); }
  void UpperCaseMessageKeys();
  void AddMessage(const std::string& text) { Progress.Log(text); }

 private:
  bool firstRun_ = false;
  TGlobalData* previous_ = nullptr;
};

// The program's own progress display as an operation sink: the bracket,
// steps, statuses and log lines go to the progress display, questions to
// the host. Used on the
// thread that owns the program state; an operation on a worker reaches it
// through a sink that hands each call over to that thread.
class TGlobalSink : public TOperationSink {
 public:
  explicit TGlobalSink(TGlobalData& g) : g_(g) {}

  void OnBegin(const std::string& caption, int64_t total) override;
  void OnStep(const std::string& status, int64_t position) override;
  void OnStatus(const std::string& status) override;
  void OnLog(const std::string& line) override;
  void OnEnd(const std::string& text) override;
  TMsgAnswer OnAsk(const std::string& text, TMsgButtons buttons, TMsgKind kind) override;

 private:
  TGlobalData& g_;
};

// An operation run on the caller's thread with the program's own progress
// display; the Stop command reaches its stop request. For the command-line
// tool and the tests, which run operations where they are called.
class TGlobalOperation : public TGlobalSink {
 public:
  explicit TGlobalOperation(TGlobalData& g);
  ~TGlobalOperation() override;
  TGlobalOperation(const TGlobalOperation&) = delete;
  TGlobalOperation& operator=(const TGlobalOperation&) = delete;

  TOperation& Op() { return op_; }
  operator TOperation&() { return op_; }

 private:
  TGlobalData& g_;
  TOperation op_;
  TOperation* previous_;
};

// The program-wide instance: the one created last that still lives.
TGlobalData* GlobalData();

// A message text from the program-wide table, or from the built-in one when
// no global state exists.
std::string GetTextOrDefault(const std::string& key);

}  // namespace tw
