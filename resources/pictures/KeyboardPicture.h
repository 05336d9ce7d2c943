#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <vector>

namespace tindral {

// One octave of a piano keyboard drawn black on white with square pixels: a border, seven white
// keys parted by lines, five black keys centred on the lines they stand on. All sizes in pixels.
struct KeyboardGeometry {
  int line = 1;         // thickness of the border and of the lines between white keys
  int whiteKey = 6;     // inner width of a white key, between two lines
  int height = 32;      // whole height, border included
  int blackHeight = 16; // black keys run from just under the top border this far down
  int blackWidth = 5;   // must have the parity of `line` so a key sits centred on its line
};

// The main window's picture, 50 x 32.
inline constexpr KeyboardGeometry kMainWindowKeys{};

// The symbolic icon's keyboard, on a square of 32 units shown at 16 pixels: the 32-pixel icon's
// (IconKeys(32)), whose black keys stand apart.
inline constexpr KeyboardGeometry kSymbolicKeys{1, 3, 20, 10, 3};

// The keyboard for an icon of `size` x `size` pixels (32, 48, 64, 128 or 256).
KeyboardGeometry IconKeys(int size);

// What is black of the keyboard: the border, the lines between white keys and the black keys,
// from its top left corner. The rest of its 8 * line + 7 * whiteKey by height is white.
std::vector<QRect> KeyboardInk(const KeyboardGeometry& g);

// The keyboard alone, 8 * line + 7 * whiteKey pixels wide.
QImage KeyboardPicture(const KeyboardGeometry& g);

// The scalable icon (SVG): the keyboard of IconKeys(256) drawn as KeyboardIcon(256) draws it,
// on a transparent square of 256 units.
QByteArray KeyboardSvg();
// The symbolic icon (SVG): the keyboard of kSymbolicKeys in one colour, the white keys left
// open, on a transparent square of 32 units shown at 16 pixels; a theme paints it in its own
// colour.
QByteArray KeyboardSymbolicSvg();

// The keyboard centred on a transparent square of `size` pixels.
QImage KeyboardIcon(int size);

}  // namespace tindral
