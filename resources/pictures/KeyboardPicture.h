#pragma once

#include <QImage>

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

// The keyboard for an icon of `size` x `size` pixels (32, 48, 64, 128 or 256).
KeyboardGeometry IconKeys(int size);

// The keyboard alone, 8 * line + 7 * whiteKey pixels wide.
QImage KeyboardPicture(const KeyboardGeometry& g);

// The keyboard centred on a transparent square of `size` pixels.
QImage KeyboardIcon(int size);

}  // namespace tindral
