// Build-time tool: draws the help window's notation picture from the example score and the
// keyboard icons, as PNG files for the resource file and the desktop, and the scalable and
// symbolic icons as SVG.
// and the manual's song with its words.
// Usage: make-pictures EXAMPLE_TEXT OUTPUT_DIR [SONG_TEXT]
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>
#include <cstdio>

#include "KeyboardPicture.h"
#include "NotationPicture.h"

int main(int argc, char** argv) {
  // A build step never has a screen; fonts still come from fontconfig.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: make-pictures EXAMPLE_TEXT OUTPUT_DIR [SONG_TEXT]\n");
    return 2;
  }
  QFile example(QString::fromLocal8Bit(argv[1]));
  if (!example.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "make-pictures: %s: %s\n", argv[1], qPrintable(example.errorString()));
    return 1;
  }
  const QByteArray text = example.readAll();
  const QString dir = QString::fromLocal8Bit(argv[2]);

  auto save = [&](const QImage& image, const QString& name) {
    if (!image.save(dir + u'/' + name, "PNG")) {
      std::fprintf(stderr, "make-pictures: cannot write %s/%s\n", argv[2], qPrintable(name));
      return false;
    }
    return true;
  };
  bool ok = save(tindral::NotationPicture(std::string_view(text.constData(), text.size()), {211, 322}),
                 QStringLiteral("example-notation.png"));
  if (argc == 4) {
    QFile songFile(QString::fromLocal8Bit(argv[3]));
    if (!songFile.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "make-pictures: %s: %s\n", argv[3], qPrintable(songFile.errorString()));
      return 1;
    }
    const QByteArray song = songFile.readAll();
    const QImage picture = tindral::SongPicture(std::string_view(song.constData(), song.size()), 560);
    if (picture.isNull()) {
      std::fprintf(stderr, "make-pictures: %s: no part to draw\n", argv[3]);
      return 1;
    }
    ok = save(picture, QStringLiteral("song-notation.png")) && ok;
  }
  for (int size : {32, 48, 64, 128, 256})
    ok = save(tindral::KeyboardIcon(size), QStringLiteral("tindral-%1.png").arg(size)) && ok;
  const auto write = [&](const QByteArray& svg, const QString& name) {
    QFile file(dir + u'/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size() || !file.flush()) {
      std::fprintf(stderr, "make-pictures: cannot write %s/%s: %s\n", argv[2], qPrintable(name),
                   qPrintable(file.errorString()));
      return false;
    }
    return true;
  };
  ok = write(tindral::KeyboardSvg(), QStringLiteral("tindral.svg")) && ok;
  ok = write(tindral::KeyboardSymbolicSvg(), QStringLiteral("tindral-symbolic.svg")) && ok;
  return ok ? 0 : 1;
}
