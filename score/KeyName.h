#pragma once

namespace tindral {

// A key by the name keys usually have when it is not written out: flats, but for F sharp (C,
// D flat, D, E flat, E, F, F sharp, G, A flat, A, B flat, B).
struct KeyName {
  char letter;     // 'C' to 'B'
  int accidental;  // -1 flat, 0 natural, 1 sharp
};

// The name of the key whose 1 is MIDI key `key` (any octave; any int).
constexpr KeyName UsualKeyName(int key) {
  constexpr KeyName kNames[12] = {{'C', 0}, {'D', -1}, {'D', 0}, {'E', -1}, {'E', 0}, {'F', 0},
                                  {'F', 1}, {'G', 0},  {'A', -1}, {'A', 0}, {'B', -1}, {'B', 0}};
  return kNames[(key % 12 + 12) % 12];
}

}  // namespace tindral
