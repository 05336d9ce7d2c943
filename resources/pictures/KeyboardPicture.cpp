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

int KeyboardWidth(const KeyboardGeometry& g) { return 8 * g.line + 7 * g.whiteKey; }

std::vector<QRect> KeyboardInk(const KeyboardGeometry& g) {
  const int width = KeyboardWidth(g), inner = g.height - 2 * g.line;
  std::vector<QRect> ink{{0, 0, width, g.line},
                         {0, g.height - g.line, width, g.line},
                         {0, g.line, g.line, inner},
                         {width - g.line, g.line, g.line, inner}};
  // The six lines between the seven white keys.
  const int pitch = g.whiteKey + g.line;
  for (int i = 0; i < 6; ++i) ink.emplace_back(g.line + i * pitch + g.whiteKey, g.line, g.line, inner);
  for (int i : kLinesUnderBlackKeys) {
    const int lineLeft = g.line + i * pitch + g.whiteKey;
    ink.emplace_back(lineLeft + (g.line - g.blackWidth) / 2, g.line, g.blackWidth, g.blackHeight);
  }
  return ink;
}

QImage KeyboardPicture(const KeyboardGeometry& g) {
  QImage image(KeyboardWidth(g), g.height, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  for (const QRect& r : KeyboardInk(g)) p.fillRect(r, Qt::black);
  return image;
}

namespace {

// The keyboard of `g` centred on a square of `size` units as SVG: `white` under it unless
// empty, the ink in `ink`; shown at `shown` pixels.
QByteArray Svg(const KeyboardGeometry& g, int size, int shown, const char* white, const char* ink) {
  const int left = (size - KeyboardWidth(g)) / 2, top = (size - g.height) / 2;
  QByteArray svg = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") +
                   QByteArray::number(shown) + "\" height=\"" + QByteArray::number(shown) +
                   "\" viewBox=\"0 0 " + QByteArray::number(size) + ' ' + QByteArray::number(size) +
                   "\">\n";
  const auto rect = [&](const QRect& r, const char* fill) {
    svg += "  <rect x=\"" + QByteArray::number(left + r.x()) + "\" y=\"" + QByteArray::number(top + r.y()) +
           "\" width=\"" + QByteArray::number(r.width()) + "\" height=\"" + QByteArray::number(r.height()) +
           "\" fill=\"" + fill + "\"/>\n";
  };
  if (*white) rect({0, 0, KeyboardWidth(g), g.height}, white);
  for (const QRect& r : KeyboardInk(g)) rect(r, ink);
  return svg + "</svg>\n";
}

}  // namespace

QByteArray KeyboardSvg() { return Svg(IconKeys(256), 256, 256, "#ffffff", "#000000"); }

// Symbolic icons are drawn in a grey that themes replace by their own foreground colour.
QByteArray KeyboardSymbolicSvg() { return Svg(kSymbolicKeys, 32, 16, "", "#2e3436"); }

QImage KeyboardIcon(int size) {
  const QImage keys = KeyboardPicture(IconKeys(size));
  QImage icon(size, size, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.drawImage((size - keys.width()) / 2, (size - keys.height()) / 2, keys);
  return icon;
}

}  // namespace tindral
