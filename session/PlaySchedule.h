#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "PlayRules.h"
#include "PlayStretch.h"
#include "TMusicBook.h"

namespace tindral {

// One MIDI short message (packed as in MidiMessage.h) at its moment, in milliseconds from the
// start of the piece.
struct TimedMessage {
  std::int64_t ms = 0;
  std::uint32_t message = 0;
};

// Everything a row's player sends for the score, in the order it sends it, timed as it would
// send it with no lateness, when the row's instrument and velocity do not change: each
// event's messages (PlayRules.h) at the sum of the lengths before it.
// (A book as it plays at another speed or transposition: RowReading::Practised.)
std::vector<TimedMessage> PlaySchedule(const TMusicBook& book, int row, int instrument,
                                       std::uint8_t velocity);
// The same messages handed to `put` (a callable taking a TimedMessage) one by one, in order,
// none of them held: for a score of millions of events written out as it goes.
template <class Put>
void EachScheduled(const TMusicBook& book, int row, int instrument, std::uint8_t velocity, Put&& put) {
  const std::uint8_t program = ProgramForRow(row, instrument);
  std::int64_t start = 0;
  for (const TNote& note : book.Melody) {
    const EventMessages messages = MessagesOfEvent(row, note, program, velocity);
    const std::int64_t end = start + EventLengthMs(note);
    put(TimedMessage{start, messages.programChange});
    if (messages.noteOn) {
      put(TimedMessage{start, *messages.noteOn});
      put(TimedMessage{end, *messages.noteOff});
    }
    start = end;
  }
}

// The same for `stretch` of the score (a place played from, a lead-in, a loop) played as
// `passes` passes over it (1 without a loop), at `speedPercent` of its tempo, in ms from the
// moment the player starts: each event's part (PartPlayed) at its moment in the score, that
// of pass k k loop lengths later, after the lead-in, each moment scaled on its own (AtSpeedMs).
std::vector<TimedMessage> StretchSchedule(const TMusicBook& book, int row, int instrument,
                                          std::uint8_t velocity, const PlayStretch& stretch,
                                          int passes, int speedPercent = 100);

// The score as it plays over `stretch` in `passes` passes (1 without a loop), written out: a
// rest for the lead-in, each event's part (PartPlayed) as an event of that length, a rest to
// the loop's end where the score ends before it. Its PlaySchedule has StretchSchedule's notes,
// at 100 %. (A row's reading so: RowReading::Stretched.)
TMusicBook StretchBook(const TMusicBook& book, const PlayStretch& stretch, int passes);

// The moment the row's player ends: the sum of its events' lengths, ms.
std::int64_t PlayLengthMs(const TMusicBook& book);

// The moment event `event` starts, ms from the score's start: the lengths of the events
// before it (the score's length for an index past its end).
std::int64_t EventStartMs(const TMusicBook& book, std::size_t event);

// The event that sounds (or rests) at `ms` from the score's start: the one whose start <= ms <
// its end. None before the start, after the end, or in a score of no events.
std::optional<std::size_t> EventAt(const TMusicBook& book, std::int64_t ms);

}  // namespace tindral
