/*
 * Sends the keys of watched actions through one resolver, where the focused control's context
 * menus come before the menu bar. AddContextMenu puts a menu's keyed commands on its control, so
 * Qt raises their shortcut events only while the focus is inside it. SetMenuRule stores a rule
 * that runs when the menu opens and again just before Resolve reads isEnabled, so enabled states
 * are current when a key arrives. Watch routes an action's shortcut events to eventFilter, which
 * hands them to Dispatch; Dispatch triggers whatever Resolve picks.
 */
#include "ui/ShortcutDispatcher.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>

namespace tw {

// bar may be null; Resolve then searches the context menus only.
TShortcutDispatcher::TShortcutDispatcher(QMenuBar* bar, QObject* owner) : QObject(owner), bar_(bar) {}

void TShortcutDispatcher::AddContextMenu(QWidget* control, QMenu* menu) {
  contextMenus_.insert(control, menu);
  for (QAction* a : menu->actions()) {
    // Only keyed leaf commands go on the control; WidgetWithChildrenShortcut limits their keys to
    // focus in the control or its children.
    if (a->menu() || a->shortcut().isEmpty()) continue;
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    control->addAction(a);
  }
}

void TShortcutDispatcher::SetMenuRule(QMenu* menu, std::function<void()> rule) {
  // connect takes its own copy of rule before the move below, which would otherwise hand it an
  // empty function.
  connect(menu, &QMenu::aboutToShow, this, rule);
  rules_.insert(menu, std::move(rule));
}

void TShortcutDispatcher::Watch(QAction* action) { action->installEventFilter(this); }

void TShortcutDispatcher::ApplyRule(QMenu* menu) const {
  if (const auto rule = rules_.find(menu); rule != rules_.end()) (*rule)();
}

QAction* TShortcutDispatcher::FindIn(QMenu* menu, const QKeySequence& key) const {
  // A disabled match ends the search of its own menu; a submenu's ends
  // only there.
  for (QAction* a : menu->actions()) {
    // A submenu that returns null lets the search go on with the next entry of this menu.
    if (a->menu()) {
      if (QAction* found = FindIn(a->menu(), key)) return found;
      continue;
    }
    if (!a->shortcut().isEmpty() && a->shortcut().matches(key) == QKeySequence::ExactMatch)
      return a->isEnabled() ? a : nullptr;
  }
  return nullptr;
}

QAction* TShortcutDispatcher::Resolve(const QKeySequence& key, QWidget* focus, bool* taken) const {
  if (taken) *taken = false;
  // Walks from the focus up through its parents; the nearest control whose menu holds the key
  // decides, disabled or not.
  for (QWidget* w = focus; w; w = w->parentWidget()) {
    QMenu* menu = contextMenus_.value(w);
    if (!menu) continue;
    for (QAction* a : menu->actions()) {
      if (a->menu() || a->shortcut().isEmpty() || a->shortcut().matches(key) != QKeySequence::ExactMatch) continue;
      // The control's menu has the key: the menu bar is not asked.
      if (taken) *taken = true;
      // The rule runs after the match and before isEnabled is read.
      ApplyRule(menu);
      return a->isEnabled() ? a : nullptr;
    }
  }
  if (!bar_) return nullptr;
  for (QAction* top : bar_->actions()) {
    if (!top->menu()) continue;
    // Each top menu's rule runs before its search, whether or not that menu holds the key.
    ApplyRule(top->menu());
    if (QAction* a = FindIn(top->menu(), key)) {
      if (taken) *taken = true;
      return a;
    }
  }
  return nullptr;
}

bool TShortcutDispatcher::Dispatch(const QKeySequence& key, QWidget* focus) {
  bool taken = false;
  // taken stays true for a disabled match, so the key counts as used although nothing runs.
  if (QAction* a = Resolve(key, focus, &taken)) a->trigger();
  return taken;
}

bool TShortcutDispatcher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Shortcut) return QObject::eventFilter(watched, event);
  // With no focus widget, only the menu bar is searched.
  QWidget* focus = QApplication::focusWidget();
  // An editor open in a tree keeps its keys: no command runs meanwhile.
  const bool editing = qobject_cast<QLineEdit*>(focus) && focus->parentWidget() &&
                       qobject_cast<QAbstractItemView*>(focus->parentWidget()->parentWidget());
  // An item view's editor sits in the view's viewport, so the view is the line edit's grandparent.
  if (!editing) Dispatch(static_cast<QShortcutEvent*>(event)->key(), focus);
  // Every shortcut event is consumed, so Qt never activates the action itself; Dispatch alone runs
  // commands.
  return true;
}

}  // namespace tw
