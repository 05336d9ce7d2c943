/*
 * Lays a melody out as MIDI messages timed in milliseconds from its start, each note beginning
 * where the one before ends.
 */
#include "PlaySchedule.h"

#include <algorithm>

#include "MidiMessage.h"

namespace tindral {

namespace {
constexpr int kMaxVolumePosition = 10;  // the rows' volume sliders run 0-10
}

std::uint8_t VelocityForVolume(int position) {
  position = std::clamp(position, 0, kMaxVolumePosition);
  // Multiplying before dividing keeps the fraction until the end: with 127 as the highest data
  // byte, position 5 gives 635 / 10 = 63.
  return static_cast<std::uint8_t>(position * midi::kMaxDataByte / kMaxVolumePosition);
}

std::vector<TimedMessage> PlaySchedule(const TMusicBook& book, std::uint8_t channel,
                                       std::uint8_t program, std::uint8_t velocity) {
  if (channel == midi::kPercussionChannel) program = 0;
  std::vector<TimedMessage> out;
  out.reserve(book.Melody.size() * 3);
  std::int64_t start = 0;
  for (const TNote& note : book.Melody) {
    // A negative duration counts as 0, so `start` never runs backwards; PlayLengthMs clamps alike
    // to give the same end.
    const std::int64_t dur = std::max<std::int32_t>(note.dur, 0);
    out.push_back({start, ChangeProgram(channel, program)});
    // Any other tune is silent but still takes up its time.
    if (note.tune != 0 && note.tune <= midi::kMaxDataByte) {
      out.push_back({start, NoteOn(channel, note.tune, velocity)});
      out.push_back({start + dur, NoteOff(channel, note.tune, velocity)});
    }
    start += dur;
  }
  return out;
}

std::int64_t PlayLengthMs(const TMusicBook& book) {
  std::int64_t total = 0;
  for (const TNote& note : book.Melody) total += std::max<std::int32_t>(note.dur, 0);
  return total;
}

}  // namespace tindral
