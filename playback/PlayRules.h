#pragma once

#include <cstdint>
#include <optional>

#include "TNote.h"

// What the program decides about playing, written once and used by the row players, the
// window's session and every export.
namespace tindral {

// Sixteen rows, row i on MIDI channel i; the tenth row (index 9) is the percussion channel,
// whose sounds are picked by key, not by program.
inline constexpr int kRowCount = 16;
inline constexpr int kPercussionRow = 9;

// The rows' volume sliders run 0 to kMaxVolume.
inline constexpr int kMaxVolume = 10;

// The note velocity of a volume position: position / kMaxVolume * 127, truncated (0, 12, 25,
// 38, ..., 114, 127). Positions outside 0-kMaxVolume count as the nearest end.
std::uint8_t VelocityForVolume(int position);

// The velocity a note sounds at whose own velocity is `noteVelocity` (1-127: a part's dynamics;
// 127 full, as every classic note is) on a row whose volume gives `rowVelocity`: the row's
// velocity scaled by the note's, truncated, at least 1 where the row sounds (0 where it does not).
std::uint8_t NoteVelocity(std::uint8_t rowVelocity, std::uint8_t noteVelocity);

// Solo and mute: a muted row is silent (its notes still go by, at velocity 0, so that it sounds
// again from its next note once unmuted); while any row is soloed, every row that is not sounds
// at `accompanimentPercent` (0-100) of its volume, the soloed ones at their own. A row both
// soloed and muted is silent. The share of its volume, in percent, that a row sounds at.
inline constexpr int kDefaultAccompanimentPercent = 30;
int MixPercent(bool solo, bool mute, bool anySolo, int accompanimentPercent);
// The note velocity of a volume position at `mixPercent` (0-100, held to it) of it: the
// position's velocity (VelocityForVolume) scaled and truncated; at 100 that velocity itself.
std::uint8_t MixedVelocity(int position, int mixPercent);

// The program a row plays with the instrument chosen for it: the percussion row always
// plays program 0; other rows the instrument, at most 127.
std::uint8_t ProgramForRow(int row, int instrument);

// How long an event takes in milliseconds: its duration, a negative one counting as none.
std::int64_t EventLengthMs(const TNote& note);

// Whether an event sounds: a note of a key 1-127. A rest (key 0, also a key that wrapped to
// 0) and a key past 127 only take their time. The player, every export and the engraved
// MusicXML ask this.
bool EventSounds(const TNote& note);

// The messages of one event of row `row`, in the order they are sent: the program change at
// the event's start, then, for a note that sounds (EventSounds), its note on at the start
// and its note off once the event's length has passed. A rest, and a key past 127, only take
// their time.
struct EventMessages {
  std::uint32_t programChange;
  std::optional<std::uint32_t> noteOn;
  std::optional<std::uint32_t> noteOff;
};
EventMessages MessagesOfEvent(int row, const TNote& note, std::uint8_t program,
                              std::uint8_t velocity);

// Practice: every row plays at a speed of kMinSpeedPercent-kMaxSpeedPercent of its tempo, and
// every pitched row may be moved up to kMaxTranspose semitones up or down.
inline constexpr int kMinSpeedPercent = 25;
inline constexpr int kMaxSpeedPercent = 200;
inline constexpr int kMaxTranspose = 12;

struct Practice {
  int speedPercent = 100;
  int transpose = 0;  // semitones
  bool AsWritten() const { return speedPercent == 100 && transpose == 0; }
};

// A moment `ms` into the score as it passes at `speedPercent`, to the nearest ms.
std::int64_t AtSpeedMs(std::int64_t ms, int speedPercent);

// The event of row `row` moved `semitones`: a note's key changes as the reader changes keys
// (modulo 256, so a key pushed below 1 or past 127 does not sound, as a written one would
// not); a rest stays a rest, and the percussion row, whose keys pick its drums, never moves.
TNote Transposed(const TNote& note, int row, int semitones);

}  // namespace tindral
