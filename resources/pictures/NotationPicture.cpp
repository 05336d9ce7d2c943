#include "NotationPicture.h"

#include <QPainter>

#include "EngravingPainter.h"

namespace tindral {

Engraving NotationPictureLayout(const NotatedScore& score, QSize size) {
  EngravingStyle style;
  style.width = size.width();
  style.digitSize = 17;
  style.margin = 10;
  const EngravingPart part{&score, -1, {}, {}};
  return Engrave({&part, 1}, style);
}

QImage NotationPicture(std::string_view scoreBytes, QSize size) {
  const NotatedScore score = ReadNotatedScore(scoreBytes);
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
