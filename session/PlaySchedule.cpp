/*
 * Turns a score into the timed MIDI messages a row sends, and answers where in the score a moment
 * lies. The functions share no state and keep one clock: a running 64-bit sum of EventLengthMs
 * over the melody, so an event starts where the one before it ends. The whole-score schedules go
 * through EachScheduled, several lines being gathered and sorted into one stream. StretchSchedule
 * and StretchBook walk the melody once per pass and let AfterPass and PartPlayed decide what is
 * heard.
 */
#include "PlaySchedule.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "MidiMessage.h"
#include "PlayRules.h"

namespace tindral {

std::vector<TimedMessage> PlaySchedule(const TMusicBook& book, int row, int instrument,
                                       std::uint8_t velocity) {
  std::vector<TimedMessage> out;
  // An event gives at most three messages: a program change, a note on and a note off.
  out.reserve(book.Melody.size() * 3);
  EachScheduled(book, row, instrument, velocity, [&out](const TimedMessage& m) { out.push_back(m); });
  return out;
}

namespace {

// A message of a row of several lines, and where it goes among those at its moment.
struct LineMessage {
  TimedMessage timed;
  // Offs come first so that a note ending at 500 cannot cut one that another line starts on the
  // same key at 500. An empty note's off must follow its own on, or the note would stay sounding.
  int rank;  // 0 a note off of a note that sounded, 1 a program change, 2 a note on, 3 an empty note's off
  std::size_t line, seq;
  friend bool operator<(const LineMessage& a, const LineMessage& b) {
    return std::tie(a.timed.ms, a.rank, a.line, a.seq) < std::tie(b.timed.ms, b.rank, b.line, b.seq);
  }
};

}  // namespace

void EachRowScheduled(const std::vector<PlayLine>& lines, int row, int instrument, std::uint8_t velocity,
                      const std::function<void(const TimedMessage&)>& put) {
  if (lines.size() == 1) {
    EachScheduled(lines.front().book, row, instrument, velocity, put, lines.front().velocities);
    return;
  }
  std::vector<LineMessage> all;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    // EachScheduled puts a note's on just before its off, so onAt is the start of the very note
    // that ends. A note from 500 to 900 has its off at rank 0; an empty note at 900 then sets onAt
    // to 900 and its off gets rank 3.
    std::int64_t onAt = 0;
    EachScheduled(lines[l].book, row, instrument, velocity, [&](const TimedMessage& m) {
      const std::uint8_t status = midi::Status(m.message) & midi::kStatusMask;
      int rank = 1;
      if (status == midi::kNoteOnStatus) {
        rank = 2;
        onAt = m.ms;
      } else if (status == midi::kNoteOffStatus) {
        rank = m.ms == onAt ? 3 : 0;
      }
      // The size before the push is a unique number, so no two messages compare equal and the
      // unstable std::sort still gives one fixed order.
      all.push_back({m, rank, l, all.size()});
    }, lines[l].velocities);
  }
  std::sort(all.begin(), all.end());
  for (const LineMessage& m : all) put(m.timed);
}

std::vector<TimedMessage> RowLinesSchedule(const std::vector<PlayLine>& lines, int row, int instrument,
                                           std::uint8_t velocity) {
  std::vector<TimedMessage> out;
  EachRowScheduled(lines, row, instrument, velocity, [&out](const TimedMessage& m) { out.push_back(m); });
  return out;
}

std::vector<TimedMessage> StretchSchedule(const TMusicBook& book, int row, int instrument,
                                          std::uint8_t velocity, const PlayStretch& stretch,
                                          int passes, int speedPercent) {
  const std::uint8_t program = ProgramForRow(row, instrument);
  // Pass k's score moment `ms` is this long after the start, before scaling.
  const auto at = [&](int pass, std::int64_t ms) {
    // The lead-in counts once, before the first pass. With a lead-in of 2000, fromMs 1000 and a
    // loop length of 4000, moment 1500 of pass 1 falls at 2000 + 4000 + 1500 - 1000 = 6500 before
    // scaling.
    return AtSpeedMs(stretch.leadInMs + pass * stretch.LoopMs() + ms - stretch.fromMs, speedPercent);
  };
  std::vector<TimedMessage> out;
  for (int pass = 0; pass < (stretch.loop ? passes : 1); ++pass) {
    std::int64_t start = 0;
    for (const TNote& note : book.Melody) {
      const std::int64_t end = start + EventLengthMs(note);
      if (AfterPass(start, stretch)) break;
      if (const auto part = PartPlayed(start, end, stretch)) {
        const EventMessages messages = MessagesOfEvent(row, note, program, velocity);
        out.push_back({at(pass, part->startMs), messages.programChange});
        // The note off is read on the strength of the note on alone, so MessagesOfEvent has to
        // give both or neither.
        if (messages.noteOn) {
          out.push_back({at(pass, part->startMs), *messages.noteOn});
          out.push_back({at(pass, part->endMs), *messages.noteOff});
        }
      }
      start = end;
    }
  }
  return out;
}

TMusicBook StretchBook(const TMusicBook& book, const PlayStretch& stretch, int passes,
                       std::vector<std::uint32_t>* sources) {
  TMusicBook out = book;
  out.Melody.clear();
  // Entries are appended to sources in step with the melody, so its indices match the new book's
  // only if it comes in empty.
  const auto rest = [&out, sources](std::int64_t ms) {
    if (ms <= 0) return;
    out.Melody.push_back({0, static_cast<std::int32_t>(std::min<std::int64_t>(ms, INT32_MAX))});
    if (sources) sources->push_back(kNoEvent);
  };
  rest(stretch.leadInMs);
  for (int pass = 0; pass < (stretch.loop ? passes : 1); ++pass) {
    std::int64_t start = 0, reached = stretch.fromMs;
    for (std::size_t i = 0; i < book.Melody.size(); ++i) {
      const TNote& note = book.Melody[i];
      const std::int64_t end = start + EventLengthMs(note);
      if (AfterPass(start, stretch)) break;
      if (const auto part = PartPlayed(start, end, stretch)) {
        TNote played = note;
        played.dur = static_cast<std::int32_t>(part->endMs - part->startMs);
        out.Melody.push_back(played);
        if (sources) sources->push_back(static_cast<std::uint32_t>(i));
        reached = part->endMs;
      }
      start = end;
    }
    // With a loop from 1000 to 5000 and a score ending at 4200, this adds 800 of rest; without it
    // the next pass would start early.
    if (stretch.loop) rest(stretch.toMs - reached);
  }
  out.ptr = static_cast<std::int32_t>(out.Melody.size());
  return out;
}

std::int64_t EventStartMs(const TMusicBook& book, std::size_t event) {
  std::int64_t start = 0;
  for (std::size_t i = 0; i < event && i < book.Melody.size(); ++i)
    start += EventLengthMs(book.Melody[i]);
  return start;
}

std::optional<std::size_t> EventAt(const TMusicBook& book, std::int64_t ms) {
  if (ms < 0) return std::nullopt;
  std::int64_t start = 0;
  for (std::size_t i = 0; i < book.Melody.size(); ++i) {
    const std::int64_t end = start + EventLengthMs(book.Melody[i]);
    // An event of no length is never the answer: with lengths 500, 0 and 300, moment 500 gives
    // index 2, and 800 gives none.
    if (ms < end) return i;
    start = end;
  }
  return std::nullopt;
}

std::int64_t PlayLengthMs(const TMusicBook& book) {
  std::int64_t total = 0;
  for (const TNote& note : book.Melody) total += EventLengthMs(note);
  return total;
}

}  // namespace tindral
