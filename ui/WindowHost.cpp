/*
 * Passes each host call on to the attached main window's widgets. Progress, status, command and
 * view calls do nothing without a window, and the readers return empty text or zero. Log lines
 * wait in a list that a 50 ms single-shot timer writes to the messages pane as one block.
 * Questions and messages first flush that list, then go to the test hooks when they are set, else
 * to a modal message box.
 */
#include "ui/WindowHost.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTreeView>
#include <QStackedWidget>

#include "ui/CollectionsPane.h"
#include "ui/MainWindow.h"
#include "ui/Text.h"
#include "ui/VolumeBrowser.h"

namespace tw {

TWindowHost::TWindowHost() {
  // The messages pane takes its lines in batches.
  logTimer_.setSingleShot(true);
  // The timer starts with the first waiting line and is not restarted by later ones, so three
  // lines logged within 10 ms reach the pane as one append of three joined lines.
  logTimer_.setInterval(50);
  QObject::connect(&logTimer_, &QTimer::timeout, [this] { FlushLog(); });
}

void TWindowHost::Attach(TMainWindow* window) { window_ = window; }

void TWindowHost::ShowProgress(bool visible) {
  if (window_) window_->status_->ShowProgress(visible);
}

void TWindowHost::SetProgressCaption(const std::string& caption) {
  if (window_) window_->status_->SetProgressCaption(Q(caption));
}

void TWindowHost::SetProgressRange(int32_t maximum) {
  if (window_) window_->status_->SetProgressRange(maximum);
}

void TWindowHost::SetProgressPosition(int32_t position) {
  if (window_) window_->status_->SetProgressPosition(position);
}

// Dereferences window_ unchecked, so callers test it first; an enum value outside the three cases
// gives nullptr.
TBar* TWindowHost::BarOf(TStatusBar bar) const {
  switch (bar) {
    case TStatusBar::Main: return window_->status_->MainBar();
    case TStatusBar::Volumes: return window_->volumes_->TreeBar();
    case TStatusBar::Collections: return window_->collections_->CountBar();
  }
  return nullptr;
}

void TWindowHost::SetStatusText(TStatusBar bar, int panel, const std::string& text) {
  if (!window_) return;
  if (TBar* b = BarOf(bar)) b->SetText(panel, Q(text));
}

std::string TWindowHost::StatusText(TStatusBar bar, int panel) const {
  if (!window_) return {};
  TBar* b = BarOf(bar);
  return b ? S(b->Text(panel)) : std::string();
}

void TWindowHost::AppendLog(const std::string& line) {
  pendingLog_.append(Q(line));
  // Restarting an active timer would push the flush back for as long as lines keep coming.
  if (!logTimer_.isActive()) logTimer_.start();
}

void TWindowHost::FlushLog() {
  // Without a window the lines stay waiting, and a later flush after Attach writes them.
  if (!window_ || pendingLog_.isEmpty()) return;
  window_->status_->AppendMessages(pendingLog_.join(QLatin1Char('\n')));
  pendingLog_.clear();
}

TMsgAnswer TWindowHost::Ask(const std::string& text, TMsgButtons buttons, TMsgKind kind) {
  // The pane shows the lines that led up to the question before the box blocks.
  FlushLog();
  if (Answerer) return Answerer(text, buttons, kind);
  QMessageBox::StandardButtons shown;
  switch (buttons) {
    case TMsgButtons::OK: shown = QMessageBox::Ok; break;
    case TMsgButtons::OKCancel: shown = QMessageBox::Ok | QMessageBox::Cancel; break;
    case TMsgButtons::YesNo: shown = QMessageBox::Yes | QMessageBox::No; break;
    case TMsgButtons::YesNoCancel: shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
  }
  QMessageBox::Icon icon = QMessageBox::Question;
  if (kind == TMsgKind::Information) icon = QMessageBox::Information;
  if (kind == TMsgKind::Warning) icon = QMessageBox::Warning;
  if (kind == TMsgKind::Error) icon = QMessageBox::Critical;
  QMessageBox box(icon, QApplication::applicationDisplayName(), Q(text), shown, window_);
  // Escape, closing the box or any other button counts as Cancel.
  switch (box.exec()) {
    case QMessageBox::Ok: return TMsgAnswer::OK;
    case QMessageBox::Yes: return TMsgAnswer::Yes;
    case QMessageBox::No: return TMsgAnswer::No;
    default: return TMsgAnswer::Cancel;
  }
}

void TWindowHost::ShowMessage(const std::string& text, TMsgKind kind) {
  FlushLog();
  // MessageSeen wins over Answerer; Answerer gets an OK-only call and its answer is dropped.
  if (MessageSeen) {
    MessageSeen(text, kind);
    return;
  }
  if (Answerer) {
    Answerer(text, TMsgButtons::OK, kind);
    return;
  }
  // Question and Information both show the information icon here.
  QMessageBox::Icon icon = kind == TMsgKind::Error     ? QMessageBox::Critical
                           : kind == TMsgKind::Warning ? QMessageBox::Warning
                                                       : QMessageBox::Information;
  QMessageBox box(icon, QApplication::applicationDisplayName(), Q(text), QMessageBox::Ok, window_);
  box.exec();
}

void TWindowHost::EnableCommands(const std::vector<std::string>& names, bool enabled) {
  if (!window_) return;
  QStringList keys;
  for (const auto& name : names) keys.append(Q(name));
  window_->EnableCommands(keys, enabled);
}

void TWindowHost::EnableViews(bool enabled) {
  // Only disabling is held back by ViewsStayEnabled; enabling always reaches the three views.
  if (!window_ || (!enabled && window_->ViewsStayEnabled())) return;
  window_->volumes_->Tree()->setEnabled(enabled);
  window_->collections_->Tree()->setEnabled(enabled);
  window_->volumes_->ListStack()->setEnabled(enabled);
}

int TWindowHost::MenuEntryCount(const std::string& menu) const {
  if (!window_) return 0;
  QMenu* m = window_->Menu(Q(menu));
  // A menu name the window does not know counts as zero entries.
  return m ? static_cast<int>(m->actions().size()) : 0;
}

void TWindowHost::Beep() {
  if (!Quiet) QApplication::beep();
}

}  // namespace tw
