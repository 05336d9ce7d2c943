/*
 * Builds short MIDI messages and takes them apart again, all usable at compile time. The message
 * builders merge a channel into the status byte and leave the layout to Pack, which Status, Data1
 * and Data2 undo.
 */
#pragma once

#include <cstdint>

// MIDI channel short messages packed into 32 bits: status byte in bits 0-7, first data byte in
// bits 8-15, second data byte in bits 16-23, bits 24-31 zero.
namespace tindral::midi {

inline constexpr std::uint8_t kNoteOffStatus = 0x80;
inline constexpr std::uint8_t kNoteOnStatus = 0x90;
inline constexpr std::uint8_t kProgramChangeStatus = 0xC0;
inline constexpr std::uint8_t kChannelMask = 0x0F;
inline constexpr std::uint8_t kStatusMask = 0xF0;
inline constexpr std::uint8_t kMaxDataByte = 127;

constexpr std::uint32_t Pack(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  // Data bytes go in unmasked, so one past 127 would carry the bit that marks a status byte;
  // MessagesOfEvent limits them beforehand.
  return std::uint32_t{status} | (std::uint32_t{data1} << 8) | (std::uint32_t{data2} << 16);
}

constexpr std::uint8_t Status(std::uint32_t message) { return message & 0xFF; }
constexpr std::uint8_t Data1(std::uint32_t message) { return (message >> 8) & 0xFF; }
constexpr std::uint8_t Data2(std::uint32_t message) { return (message >> 16) & 0xFF; }

constexpr std::uint32_t NoteOn(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) {
  // The mask keeps a channel past 15 from changing the kind of message. NoteOn(9, 38, 100) gives
  // 0x642699.
  return Pack(kNoteOnStatus + (channel & kChannelMask), key, velocity);
}

constexpr std::uint32_t NoteOff(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) {
  return Pack(kNoteOffStatus + (channel & kChannelMask), key, velocity);
}

constexpr std::uint32_t ChangeProgram(std::uint8_t channel, std::uint8_t program) {
  return Pack(kProgramChangeStatus + (channel & kChannelMask), program, 0);
}

}  // namespace tindral::midi
