#include "KeyboardPicture.h"

#include <QPainter>
#include <array>

namespace tindral {

namespace {

// White-key lines that have a black key centred on them: after C, D, F, G and A.
constexpr std::array<int, 5> kLinesUnderBlackKeys{0, 1, 3, 4, 5};

}  // namespace

KeyboardGeometry IconKeys(int size) {
  // Hand-picked so that the lines fall on whole pixels and the keyboard keeps roughly the
  // 50:32 shape of the main window's picture.
  switch (size) {
    case 32: return {1, 3, 20, 10, 3};
    case 48: return {1, 5, 28, 14, 3};
    case 64: return {1, 7, 36, 18, 5};
    case 128: return {2, 14, 74, 37, 8};
    default: return {4, 28, 148, 74, 16};
  }
}

QImage KeyboardPicture(const KeyboardGeometry& g) {
  const int width = 8 * g.line + 7 * g.whiteKey;
  QImage image(width, g.height, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  // Seven white key faces; the black left between and around them is the border and the lines.
  const int pitch = g.whiteKey + g.line;
  for (int k = 0; k < 7; ++k)
    p.fillRect(g.line + k * pitch, g.line, g.whiteKey, g.height - 2 * g.line, Qt::white);
  for (int i : kLinesUnderBlackKeys) {
    const int lineLeft = g.line + i * pitch + g.whiteKey;
    const int left = lineLeft + (g.line - g.blackWidth) / 2;
    p.fillRect(left, g.line, g.blackWidth, g.blackHeight, Qt::black);
  }
  return image;
}

QImage KeyboardIcon(int size) {
  const QImage keys = KeyboardPicture(IconKeys(size));
  QImage icon(size, size, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.drawImage((size - keys.width()) / 2, (size - keys.height()) / 2, keys);
  return icon;
}

}  // namespace tindral
