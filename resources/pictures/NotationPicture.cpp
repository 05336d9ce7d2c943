#include "NotationPicture.h"

#include <QPainter>
#include <cmath>

#include "EngravingPainter.h"
#include "JlyReader.h"
#include "SongWritten.h"

namespace tindral {

Engraving NotationPictureLayout(const WrittenScore& score, QSize size) {
  EngravingStyle style;
  style.width = size.width();
  // Three bars of the example to a line, as its text has them.
  style.digitSize = 15;
  style.margin = 8;
  style.height = size.height();  // the lines spread down the whole picture
  const EngravingRow part{&score, -1, {}, {}};
  return Engrave({&part, 1}, style);
}

namespace {

// `engraving` painted on white, `size` large, without the marks of likely mistakes.
QImage PaintedPicture(const Engraving& engraving, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintOptions options;
  options.marks = false;
  PaintEngraving(painter, engraving, QRectF(QPointF(0, 0), QSizeF(size)), options);
  return image;
}

}  // namespace

QImage NotationPicture(std::string_view scoreBytes, QSize size) {
  const WrittenScore score = ReadWrittenScore(scoreBytes);
  return PaintedPicture(NotationPictureLayout(score, size), size);
}

QImage SongPicture(std::string_view songBytes, int width) {
  const SongReading reading = ReadJianpuLy(songBytes);
  if (reading.song.parts.empty()) return {};
  const WrittenScore score = SongPartWritten(reading.song, 0, songBytes, reading.findings);
  EngravingRow part;
  part.score = &score;
  SetSong(part, &reading, 0);
  EngravingStyle style;
  style.width = width;
  style.digitSize = 16;
  style.margin = 10;
  for (const SongHeader& header : reading.song.headers)
    if (header.name == "title") style.title = QString::fromStdString(header.value);
  const Engraving engraving = Engrave({&part, 1}, style);
  return PaintedPicture(engraving, QSize(width, static_cast<int>(std::ceil(engraving.size.height()))));
}

}  // namespace tindral
