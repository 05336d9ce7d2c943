#include "NotationPicture.h"

#include <QPainter>

#include "EngravingPainter.h"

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

QImage NotationPicture(std::string_view scoreBytes, QSize size) {
  const WrittenScore score = ReadWrittenScore(scoreBytes);
  const Engraving engraving = NotationPictureLayout(score, size);
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintOptions options;
  options.marks = false;
  PaintEngraving(painter, engraving, QRectF(QPointF(0, 0), QSizeF(size)), options);
  return image;
}

}  // namespace tindral
