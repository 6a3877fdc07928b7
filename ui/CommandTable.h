// The main window's commands as one table: each row makes one action. A
// command shown in the menu bar, on the toolbar and in a context menu still
// has a row per place ("miVDelete", "tbDel", "pmTVDelete"), because the
// language files give each place's text under its own name.
#pragma once

namespace tw {

class TMainWindow;

// One row of the table: plain data, read from any thread.
struct TCommandSpec {
  // The action's object name: the key of its text in the language files and
  // the name Command() finds it by.
  const char* Name;
  const char* Caption;
  // Empty: no key.
  const char* Shortcut;
  // Usable while an operation runs (Stop, Exit, the view marks); the others
  // do nothing then.
  bool WhileRunning;
  // What the command does; none when a dialog's feature binds it later
  // (BindWhenIdle), or when the action only drops a menu down.
  void (*Run)(TMainWindow&);
  // Disabled until the feature that runs it binds it.
  bool BoundLater;
};

}  // namespace tw
