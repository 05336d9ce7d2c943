#pragma once

#include <cstdint>

// One event of a score: a note (MIDI key number) or a rest (tune 0), with its length.
struct TNote {
  std::uint8_t tune = 0;  // MIDI key 0-255 (8 bits; changes wrap modulo 256); 0 is a rest
  std::int32_t dur = 0;   // milliseconds; may be 0 or negative (negative tempo)
};
