// Which command a key runs in the main window. Qt finds the actions whose
// shortcut contexts hold (a context menu's actions while the focus is in
// its control, the menu bar's in the whole window); where several hold the
// same key, or a menu's opening rule decides what is enabled, this decides.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace tw {

// Owns no widget: holds which menu belongs to which control and each menu's
// enabling rule, and watches the shortcut events of the actions it is given.
// Used on the window's thread only.
class TShortcutDispatcher : public QObject {
  Q_OBJECT
 public:
  TShortcutDispatcher(QMenuBar* bar, QObject* owner);

  // `menu` is `control`'s context menu: its keys work while the focus is in
  // the control, before the menu bar's.
  void AddContextMenu(QWidget* control, QMenu* menu);
  // `rule` sets the enabled states of `menu`'s commands; it runs when the
  // menu opens and before a key runs one of them.
  void SetMenuRule(QMenu* menu, std::function<void()> rule);
  // Qt's shortcut events of `action` come here.
  void Watch(QAction* action);

  // The command `key` runs with the focus on `focus`: the first one in the
  // context menus of the control and its parents (none when it is
  // disabled), else the first enabled one in the menu bar in menu order
  // (a disabled one ends the search of its menu). `taken`: a menu took the
  // key, even when its command is disabled.
  QAction* Resolve(const QKeySequence& key, QWidget* focus, bool* taken = nullptr) const;
  // Runs that command; false when no menu took the key.
  bool Dispatch(const QKeySequence& key, QWidget* focus);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyRule(QMenu* menu) const;
  QAction* FindIn(QMenu* menu, const QKeySequence& key) const;
  QMenuBar* bar_;
  QHash<QWidget*, QMenu*> contextMenus_;
  QHash<QMenu*, std::function<void()>> rules_;
};

}  // namespace tw
