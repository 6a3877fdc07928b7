// The pictures: one file-type lookup per extension, the fixed pictures of
// the rules, and collection pictures read from the user's images file.
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "state/Globals.h"
#include "ui/Pictures.h"

using namespace tw;

class PicturesTest : public QObject {
  Q_OBJECT
 private slots:
  void FileTypesAreLookedUpOncePerExtension();
  void ImagesFileGivesTheCollectionPictures_data();
  void ImagesFileGivesTheCollectionPictures();
};

// Looks types up by extension regardless of case, so the two .txt paths leave one cached type;
// .exe and .com map to Program, and turning ShowIcons off gives PlainFile even for an extension
// already seen.
void PicturesTest::FileTypesAreLookedUpOncePerExtension() {
  QTemporaryDir dir;
  // Points TARNWEX_CONFIG_DIR into the temporary directory before the globals are built on the
  // lines below.
  qputenv("TARNWEX_CONFIG_DIR", dir.filePath("config").toUtf8());
  TNullHost host;
  TGlobalData g(host, dir.path().toStdString() + "/");
  TPictures pictures(g.Options, g.Lists);
  const int txt = pictures.FileIconIndex("CD\\docs\\a.txt");
  QVERIFY(txt > TPictures::Program);
  QCOMPARE(pictures.FileIconIndex("CD\\other\\B.TXT"), txt);  // the extension, whatever its case
  QCOMPARE(pictures.CachedTypes(), size_t(1));
  const int mp3 = pictures.FileIconIndex("song.mp3");
  QVERIFY(mp3 != txt);
  QCOMPARE(pictures.FileIconIndex("SETUP.EXE"), int(TPictures::Program));
  QCOMPARE(pictures.FileIconIndex("run.com"), int(TPictures::Program));
  QVERIFY(!pictures.Icon(mp3).isNull());
  // Changed after the mp3 lookup, so the PlainFile answer comes even though mp3 is already cached.
  g.Options.ShowIcons = false;
  QCOMPARE(pictures.FileIconIndex("song.mp3"), int(TPictures::PlainFile));
}

// Each row gives the file's format and how many pictures reading it must yield; an empty format
// writes no file at all.
void PicturesTest::ImagesFileGivesTheCollectionPictures_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<int>("images");
  QTest::newRow("strip of three") << "png" << 3;
  QTest::newRow("icon file of two") << "ico" << 2;
  QTest::newRow("missing file") << "" << 0;
}

void PicturesTest::ImagesFileGivesTheCollectionPictures() {
  QFETCH(QString, format);
  QFETCH(int, images);
  QTemporaryDir dir;
  qputenv("TARNWEX_CONFIG_DIR", dir.filePath("config").toUtf8());
  // With an empty format the path still ends in .png, but nothing is written there.
  const QString file = dir.filePath("images." + (format.isEmpty() ? QString("png") : format));
  if (format == "png") {
    QImage strip(48, 16, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    // A 48 by 16 strip, read as three 16-pixel pictures, whose middle square alone is black, so
    // picture 1 is black at (8, 8).
    QPainter(&strip).fillRect(16, 0, 16, 16, Qt::black);
    QVERIFY(strip.save(file));
  } else if (format == "ico") {
    // An icon file of a 16 and a 32 pixel image, each stored as PNG data.
    QByteArray images[2];
    for (int i = 0; i < 2; ++i) {
      // 16 << i gives a 16 and a 32 pixel square.
      QImage image(16 << i, 16 << i, QImage::Format_ARGB32);
      image.fill(i ? Qt::white : Qt::black);
      QBuffer buffer(&images[i]);
      buffer.open(QIODevice::WriteOnly);
      QVERIFY(image.save(&buffer, "PNG"));
    }
    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // ICO header: reserved 0, type 1 for an icon, then the image count of 2.
    out << quint16(0) << quint16(1) << quint16(2);
    // Image data starts after the 6-byte header and two 16-byte directory entries: 38.
    quint32 offset = 6 + 2 * 16;
    for (int i = 0; i < 2; ++i) {
      // Directory entry: width, height, colour count 0, reserved 0, one plane, 32 bits per pixel,
      // data size, data offset.
      out << quint8(16 << i) << quint8(16 << i) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
          << quint32(images[i].size()) << offset;
      offset += quint32(images[i].size());
    }
    ico += images[0] + images[1];
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ico);
  }
  TNullHost host;
  TGlobalData g(host, dir.path().toStdString() + "/");
  g.Lists.ImagesFile = file.toStdString();
  TPictures pictures(g.Options, g.Lists);
  const std::vector<QIcon> read = ReadImageList(file);
  QCOMPARE(int(read.size()), images);
  if (images > 0) {
    QCOMPARE(pictures.CollectionCount(), images);
    const QColor second = format == "ico" ? QColor(Qt::white) : QColor(Qt::black);
    // For the icon file, picture 1 is the white 32-pixel image.
    QCOMPARE(read[1].pixmap(16).toImage().pixelColor(8, 8), second);
  } else {
    QVERIFY(pictures.CollectionCount() > 0);  // the built-in set
  }
}

QTEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
