#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "PlayRules.h"
#include "PlayStretch.h"
#include "SongLines.h"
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
// `velocities` (one per event, NoteVelocity's; empty: all full) as a line of a part has them.
template <class Put>
void EachScheduled(const TMusicBook& book, int row, int instrument, std::uint8_t velocity, Put&& put,
                   const std::vector<std::uint8_t>& velocities = {}) {
  const std::uint8_t program = ProgramForRow(row, instrument);
  std::int64_t start = 0;
  for (std::size_t i = 0; i < book.Melody.size(); ++i) {
    const TNote& note = book.Melody[i];
    const std::uint8_t played = velocities.empty() ? velocity : NoteVelocity(velocity, velocities[i]);
    const EventMessages messages = MessagesOfEvent(row, note, program, played);
    const std::int64_t end = start + EventLengthMs(note);
    put(TimedMessage{start, messages.programChange});
    if (messages.noteOn) {
      put(TimedMessage{start, *messages.noteOn});
      put(TimedMessage{end, *messages.noteOff});
    }
    start = end;
  }
}

// What every player of a row sends for its lines (RowReading::Lines), merged in time order: at
// one moment the note offs of the notes that end then first, then program changes, note ons,
// and the note offs of notes of no length, each line's in its order, lines in order. One line is
// EachScheduled's, message for message, none held; several are gathered first (a part of a song:
// thousands of notes, not millions).
void EachRowScheduled(const std::vector<PlayLine>& lines, int row, int instrument, std::uint8_t velocity,
                      const std::function<void(const TimedMessage&)>& put);
std::vector<TimedMessage> RowLinesSchedule(const std::vector<PlayLine>& lines, int row, int instrument,
                                           std::uint8_t velocity);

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
// at 100 %. (A row's reading so: RowReading::Stretched.) With `sources`, the index in `book`
// of the event each event written out plays, kNoEvent for a rest put in.
TMusicBook StretchBook(const TMusicBook& book, const PlayStretch& stretch, int passes,
                       std::vector<std::uint32_t>* sources = nullptr);

// The moment the row's player ends: the sum of its events' lengths, ms.
std::int64_t PlayLengthMs(const TMusicBook& book);

// The moment event `event` starts, ms from the score's start: the lengths of the events
// before it (the score's length for an index past its end).
std::int64_t EventStartMs(const TMusicBook& book, std::size_t event);

// The event that sounds (or rests) at `ms` from the score's start: the one whose start <= ms <
// its end. None before the start, after the end, or in a score of no events.
std::optional<std::size_t> EventAt(const TMusicBook& book, std::int64_t ms);

}  // namespace tindral
