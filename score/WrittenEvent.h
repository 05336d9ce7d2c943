#pragma once

#include <cstddef>
#include <cstdint>

#include "ScoreText.h"

namespace tindral {

// One event of a melody as its text writes it: the digit and the signs after it, counted, for
// the tools that show or convert a score as written (the engraver, the MusicXML export, an
// editor). What the player hears is the event's TNote; this is what the writer wrote.
struct WrittenEvent {
  TextPos where;          // the digit
  std::size_t begin = 0;  // byte offset of the digit in the score text
  std::size_t end = 0;    // byte offset just past its last sign (just past the digit without)
  char digit = '0';       // '0' (a rest) to '7'

  // Each count saturates at INT32_MAX (a text of gigabytes); none ever wraps.
  std::int32_t octaves = 0;     // ^ minus v and V
  std::int32_t accidental = 0;  // # minus b and B
  std::int32_t halvings = 0;    // -
  std::int32_t dots = 0;        // .
  std::int32_t addedBeats = 0;  // +

  // The length in beats as the signs mean it, applied in the order written ("1-+" is 1.5
  // beats, "1+-" is 1): beatsNum / 2^beatsShift in lowest terms, exact while beatsNum stays
  // within 2^40 and beatsShift within 40. Past that `exact` is false for good, and
  // beatsNum / 2^beatsShift starts over from one beat.
  std::int64_t beatsNum = 1;
  int beatsShift = 0;
  bool exact = true;
  // The same length worked out in a double, sign by sign: equal to beatsNum / 2^beatsShift while
  // that is exact (every step of it is exact in a double), and it goes on where that stops.
  double floatBeats = 1;

  // The length in beats as a double (floatBeats).
  double LengthInBeats() const { return floatBeats; }
};

// Where an exact length ends (see WrittenEvent::exact).
inline constexpr int kMaxBeatsShift = 40;
inline constexpr std::int64_t kMaxBeatsNum = std::int64_t{1} << 40;

// A fresh event for digit `digit` ('0' to '7') that starts at byte `offset`, at `where`.
WrittenEvent StartWrittenEvent(char digit, std::size_t offset, TextPos where);

// What sign `sign`, written at byte `offset` after the event's digit, does to the event as
// written: the one place that knows what ^ v V # b B - + . mean on paper. Any other character
// changes nothing and returns false.
bool ApplySign(WrittenEvent& event, char sign, std::size_t offset);

// A "|" of the melody.
struct WrittenBarLine {
  TextPos where;
  std::size_t offset = 0;        // byte offset in the score text
  std::size_t eventsBefore = 0;  // events before it: it stands before event number eventsBefore
};

}  // namespace tindral
