#include "PianoKeys.h"

#include <QPainter>

namespace tindral {

QImage PianoKeysImage() {
  constexpr int kWidth = 50;
  constexpr int kHeight = 32;
  constexpr int kBlackKeyBottom = 16;  // black keys cover rows 1-16
  constexpr int kKeyBottom = 30;       // the last row inside the border

  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::black);
  p.drawRect(0, 0, kWidth - 1, kHeight - 1);  // a pen rectangle covers its right and bottom edge

  // Lines between the white keys: x = 21 (E|F, no black key there) runs the whole height, the
  // others only below the black keys.
  for (int x : {7, 14, 28, 35, 42}) p.drawLine(x, kBlackKeyBottom + 1, x, kKeyBottom);
  p.drawLine(21, 1, 21, kKeyBottom);

  for (int left : {5, 12, 26, 33, 40}) p.fillRect(left, 1, 5, kBlackKeyBottom, Qt::black);
  return image;
}

}  // namespace tindral
