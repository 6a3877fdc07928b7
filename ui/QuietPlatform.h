// Drops the offscreen platform's notes that say nothing about the program
// (no size hints, no runtime folder) from the output of the tools that run
// the windows without a display: benchmarks, screenshots.
#pragma once

#include <QtGlobal>

namespace tw {

// Installed once: a second handler over the first would hand every message
// to itself.
inline void QuietOffscreenNotes() {
  static QtMessageHandler previous = nullptr;
  static bool installed = false;
  if (installed) return;
  installed = true;
  previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
    for (const char* note : {"propagateSizeHints", "XDG_RUNTIME_DIR", "does not support raise()"})
      if (text.contains(QLatin1String(note))) return;
    if (previous) previous(type, context, text);
  });
}

}  // namespace tw
