#pragma once

#include <atomic>
#include <cstdint>

namespace tindral {

// What a row's player reads at every event: written by the window (user-interface thread)
// whenever the user changes the row's controls, read by the player thread without a lock.
struct RowSettings {
  std::atomic<std::uint8_t> instrument{0};   // General MIDI program 0-127
  std::atomic<std::uint8_t> velocity{127};   // 0-127, from the volume slider
  std::atomic<std::int8_t> transpose{0};     // semitones every note of the row moves
};

}  // namespace tindral
