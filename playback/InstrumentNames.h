#pragma once

#include <array>

// The display names of the instrument list, also the names of printed parts; UTF-8, indexed
// by General MIDI program number.
extern const std::array<const char*, 128> InstrumentNames;
// Beside each name, the first letters of its Chinese characters' pinyin, lower case, one a
// character ("dtq" for 大提琴; "" for a name of none): what the instrument box's search takes.
extern const std::array<const char*, 128> InstrumentInitials;

namespace tindral {

// A row's instrument as captions and printed parts name it: the percussion row's sounds are
// picked by key, so it is "打击乐器" whatever its program; other rows the program's name
// (0-127, clamped). UTF-8.
const char* RowInstrumentName(int row, int program);

}  // namespace tindral
