#pragma once

#include <cstdint>
#include <vector>

#include "TMusicBook.h"

namespace tindral {

// One MIDI short message (packed as in MidiMessage.h) at its moment, in milliseconds from the
// start of the piece.
struct TimedMessage {
  std::int64_t ms = 0;
  std::uint32_t message = 0;
};

// The velocity that a row's volume slider gives: position 0-10 -> 0, 12, 25, ..., 127
// (position / 10 * 127, truncated).
std::uint8_t VelocityForVolume(int position);

// Everything the window's Play sends for one row, in the order it sends it, timed as the
// player would send it with no lateness: before every event a program change; for a note a
// note on at the event's start and a note off at start + dur. A rest only takes its time. A
// negative dur counts as 0. Keys above 127 send no note on or off but still take their time.
// The percussion channel always gets program 0.
std::vector<TimedMessage> PlaySchedule(const TMusicBook& book, std::uint8_t channel,
                                       std::uint8_t program, std::uint8_t velocity);

// The moment the row's player ends: the sum of its events' durations (negative ones as 0), ms.
std::int64_t PlayLengthMs(const TMusicBook& book);

}  // namespace tindral
