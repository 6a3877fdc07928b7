#include "state/Globals.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "base/DateTime.h"
#include "base/Error.h"
#include "base/FileUtils.h"
#include "base/TextUtils.h"
#include "core/LibClasses.h"

namespace tw {
namespace {

TGlobalData* current = nullptr;

// $TARNWEX_DATA_DIR, else $XDG_DATA_HOME/Quenmoor/Tarnwex/, else
// ~/.local/share/Quenmoor/Tarnwex/.
std::string DefaultDataDir() {
  auto withSlash = [](std::string p) { return p.empty() || p.back() == '/' ? p : p + "/"; };
  if (const char* d = std::getenv("TARNWEX_DATA_DIR"); d && *d) return withSlash(d);
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return withSlash(x) + "Quenmoor/Tarnwex/";
  const char* home = std::getenv("HOME");
  return withSlash(home && *home ? home : ".") + ".local/share/Quenmoor/Tarnwex/";
}

}  // namespace

TGlobalData* GlobalData() { return current; }

std::string GetTextOrDefault(const std::string& key) {
  if (current) return current->GetText(key);
  static const TMessageTable builtIn;
  return builtIn.GetText(key);
}

TGlobalData::TGlobalData(THost& host, std::string programDir)
    : host_(host),
      programDir_(AddSlash(programDir.empty() ? DefaultDataDir() : std::move(programDir))),
      registry_(std::make_unique<TRegStore>(TRegStore::DefaultFile())) {
  Handlers.SetDataFolder(programDir_);
  SetDefaults();
  previous_ = current;
  current = this;
}

TGlobalData::~TGlobalData() {
  Document.Library.reset();
  if (current == this) current = previous_;
}

void TGlobalData::SetDefaults() {
  Lists.FillDefaultFiles(programDir_);
  // The cover's print settings are the cover window's, not options the
  // Options dialog resets.
  TOptions defaults;
  defaults.PrintZoom = Options.PrintZoom;
  defaults.PrintFontName = Options.PrintFontName;
  defaults.PrintFontSize = Options.PrintFontSize;
  defaults.PrintFontColor = Options.PrintFontColor;
  defaults.PrintFontCharSet = Options.PrintFontCharSet;
  defaults.PrintFontStyle = Options.PrintFontStyle;
  Options = std::move(defaults);
}

std::string TGlobalData::GetText(const std::string& key) const { return messages_.GetText(key); }

void TGlobalData::UpperCaseMessageKeys() { messages_.UpperCaseKeys(); }

}  // namespace tw

namespace tw {

TGlobalOperation::TGlobalOperation(TGlobalData& g)
    : TGlobalSink(g), g_(g), op_(*this, g.Messages()), previous_(g.Progress.Operation()) {
  g.Progress.SetOperation(&op_);
  op_.StepInterval = g.Progress.PumpInterval;
}

TGlobalOperation::~TGlobalOperation() { g_.Progress.SetOperation(previous_); }

void TGlobalSink::OnBegin(const std::string& caption, int64_t total) {
  // Without a caption the operation runs without the progress panel.
  if (!caption.empty()) {
    g_.Progress.Begin(caption, total);
    return;
  }
  g_.Progress.BeginWithoutBar();
}

void TGlobalSink::OnStep(const std::string& status, int64_t position) { g_.Progress.Step(status, position); }

void TGlobalSink::OnStatus(const std::string& status) { g_.Progress.ShowStatus(status, std::string(), false); }

void TGlobalSink::OnLog(const std::string& line) { g_.Progress.Log(line); }

void TGlobalSink::OnEnd(const std::string& text) { g_.Progress.End(text); }

TMsgAnswer TGlobalSink::OnAsk(const std::string& text, TMsgButtons buttons, TMsgKind kind) {
  return g_.Host().Ask(text, buttons, kind);
}

}  // namespace tw
