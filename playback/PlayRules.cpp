/*
 * Turns volume positions, solo and mute, instruments, speed and transposition into the velocities,
 * times and packed messages that playing needs. No function keeps state; each result depends only
 * on its arguments. Velocities, programs and percentages are clamped before use, and EventSounds
 * decides whether MessagesOfEvent adds note messages to the program change.
 */
#include "PlayRules.h"

#include <algorithm>
#include <cmath>

#include "MidiMessage.h"

namespace tindral {

std::uint8_t VelocityForVolume(int position) {
  position = std::clamp(position, 0, kMaxVolume);
  return static_cast<std::uint8_t>(position * midi::kMaxDataByte / kMaxVolume);
}

std::uint8_t NoteVelocity(std::uint8_t rowVelocity, std::uint8_t noteVelocity) {
  rowVelocity = std::min(rowVelocity, midi::kMaxDataByte);
  noteVelocity = std::min(noteVelocity, midi::kMaxDataByte);
  if (rowVelocity == 0) return 0;
  // The product is an int, so it does not overflow a byte. Row 12 with note 5 gives 60 / 127 = 0,
  // raised to 1 because MIDI reads a note on at velocity 0 as a note off.
  return static_cast<std::uint8_t>(std::max(1, rowVelocity * noteVelocity / int{midi::kMaxDataByte}));
}

int MixPercent(bool solo, bool mute, bool anySolo, int accompanimentPercent) {
  // Tested before solo, so mute wins when both are set.
  if (mute) return 0;
  if (anySolo && !solo) return std::clamp(accompanimentPercent, 0, 100);
  return 100;
}

std::uint8_t MixedVelocity(int position, int mixPercent) {
  return static_cast<std::uint8_t>(VelocityForVolume(position) * std::clamp(mixPercent, 0, 100) / 100);
}

std::uint8_t ProgramForRow(int row, int instrument) {
  if (row == kPercussionRow) return 0;
  return static_cast<std::uint8_t>(std::clamp(instrument, 0, int{midi::kMaxDataByte}));
}

std::int64_t EventLengthMs(const TNote& note) { return std::max<std::int32_t>(note.dur, 0); }

bool EventSounds(const TNote& note) { return note.tune != 0 && note.tune <= midi::kMaxDataByte; }

EventMessages MessagesOfEvent(int row, const TNote& note, std::uint8_t program,
                              std::uint8_t velocity) {
  const auto channel = static_cast<std::uint8_t>(row);
  program = std::min(program, midi::kMaxDataByte);
  velocity = std::min(velocity, midi::kMaxDataByte);
  EventMessages messages{midi::ChangeProgram(channel, program), std::nullopt, std::nullopt};
  if (EventSounds(note)) {
    messages.noteOn = midi::NoteOn(channel, note.tune, velocity);
    messages.noteOff = midi::NoteOff(channel, note.tune, velocity);
  }
  return messages;
}

std::int64_t AtSpeedMs(std::int64_t ms, int speedPercent) {
  if (speedPercent == 100 || speedPercent <= 0) return ms;
  // 1000 ms at 150 percent gives 667.
  return static_cast<std::int64_t>(std::llround(static_cast<double>(ms) * 100.0 / speedPercent));
}

TNote Transposed(const TNote& note, int row, int semitones) {
  if (note.tune == 0 || row == kPercussionRow || semitones == 0) return note;
  TNote moved = note;
  // The cast wraps: key 3 moved by -5 becomes 254, which EventSounds rejects.
  moved.tune = static_cast<std::uint8_t>(note.tune + semitones);
  return moved;
}

}  // namespace tindral
