#pragma once

#include <QImage>

namespace tindral {

// One octave of a piano keyboard, black on white, 50 x 32 pixels: the picture that opens the
// help window, also used for the program's icons.
QImage PianoKeysImage();

}  // namespace tindral
