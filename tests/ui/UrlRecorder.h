// Addresses the desktop is asked to open, recorded instead of opened: while
// a recorder lives, it is the desktop's handler of its scheme.
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace tw::test {

class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  explicit TUrlRecorder(const QString& scheme) : scheme_(scheme) { QDesktopServices::setUrlHandler(scheme, this, "Open"); }
  ~TUrlRecorder() override { QDesktopServices::unsetUrlHandler(scheme_); }
  QList<QUrl> Opened;
 public slots:
  void Open(const QUrl& url) { Opened << url; }

 private:
  QString scheme_;
};

}  // namespace tw::test
