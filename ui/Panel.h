// A plain panel the window's regions are laid out in.
#pragma once

#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace tw {

// A widget named `name` whose children stack top to bottom without margins
// or spacing; owned by `parent`. Window's thread only.
inline QWidget* NewPanel(const QString& name, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return panel;
}

}  // namespace tw
