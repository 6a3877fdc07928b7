// Driving modal windows from a test: steps run on the windows of a type as
// they show, from a timer, while the code under test waits in their event
// loop; and helpers for the controls such steps use.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tw::test {

// Runs the steps, one per showing, on the modal windows of type T as they
// show; gives up after a few seconds (the test then fails on what the steps
// did not do). A step that leaves its dialog open has it cancelled.
template <class T>
void WhenShownInTurn(std::vector<std::function<void(T*)>> steps) {
  auto* timer = new QTimer(qApp);
  auto next = std::make_shared<size_t>(0);
  auto started = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, steps, next, started] {
    auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
    const bool late = std::chrono::steady_clock::now() - *started > std::chrono::seconds(10);
    if ((!window || !window->isVisible()) && !late) return;
    if (!window || *next + 1 >= steps.size()) {
      timer->stop();
      timer->deleteLater();
    }
    if (!window) return;
    *started = std::chrono::steady_clock::now();
    // Keys reach a window's shortcuts only while it is the active window;
    // the offscreen platform may have activated another window after
    // showing this one, and gives the activation only when asked.
    if (!window->isActiveWindow()) QApplication::setActiveWindow(window);
    steps[(*next)++](window);
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
  });
  timer->start();
}

template <class T>
void WhenShown(std::function<void(T*)> step) {
  WhenShownInTurn<T>({std::move(step)});
}

// A child widget by its object name; the test stops when there is none.
template <class W>
W* Child(QWidget* parent, const QString& name) {
  W* child = parent->findChild<W*>(name);
  if (!child) qFatal("no widget %s", qPrintable(name));
  return child;
}

// Checks the named fields in this order at the top of the list, moving
// them there with the Move Up button; the others are cleared.
inline void ChooseFields(QListWidget* list, QPushButton* up, const QStringList& names) {
  for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
  for (int k = 0; k < names.size(); ++k) {
    const auto found = list->findItems(names[k], Qt::MatchExactly);
    if (found.isEmpty()) qFatal("no field %s", qPrintable(names[k]));
    list->setCurrentRow(list->row(found.first()));
    while (list->currentRow() > k) up->click();
    list->item(k)->setCheckState(Qt::Checked);
  }
}

}  // namespace tw::test
