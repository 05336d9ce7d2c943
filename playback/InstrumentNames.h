#pragma once

#include <array>

// The display names of the instrument list, also the names of printed parts; UTF-8, indexed
// by General MIDI program number.
extern const std::array<const char*, 128> InstrumentNames;
