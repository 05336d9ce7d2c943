#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ScoreText.h"
#include "WrittenEvent.h"

namespace tindral {

// Told what the reader saw while it fills a TMusicBook, for tools that explain a score to its
// author. Every method has a default that does nothing; none changes how the score is read.
// Called on the reading thread, in file order, except that KeyOutOfRange and
// DurationNotPositive come once an event is finished (after the signs that follow it).
// string_views point into the text being read; they and the written events and bar lines
// passed by reference live only for the call.
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;

  virtual void CharsetChosen(Charset) {}

  // The key line names no key: it has fewer than three characters, or its third is not one of
  // the key letters. `where` is that third character, or the end of the key line. midTune 60.
  virtual void NoKey(TextPos /*where*/) {}

  // The end of the file (or a Ctrl-Z) came where the tempo was sought: tempo 0, 500 ms a beat.
  virtual void TempoMissing(TextPos /*where*/) {}

  // The tempo token does not convert as a number (or lies beyond the double range): 120.
  virtual void TempoNotNumber(TextPos /*where*/, std::string_view /*token*/) {}

  // The tempo token as written: bytes `begin` to `end` of the text (whether it converts or not).
  virtual void TempoWritten(std::size_t /*begin*/, std::size_t /*end*/) {}

  // A character that is not a note or a rest came first in the melody and ended the reading
  // (not reported for the end of the file or a Ctrl-Z). `character` holds its bytes.
  virtual void ReadingEnded(TextPos /*where*/, std::string_view /*character*/) {}

  // A "b", "B", "v" or "V" next to another ASCII letter (so most likely inside a word) changed
  // the last event.
  virtual void SignInWord(TextPos /*where*/, char /*letter*/) {}

  // A finished event whose key is above 127 (MIDI keys end there), or whose key wrapped
  // below 0 or above 255 on the way. `note` is where its digit stands.
  virtual void KeyOutOfRange(TextPos /*note*/, std::uint8_t /*tune*/, bool /*wrapped*/) {}

  // A finished event whose duration is 0 or negative (milliseconds).
  virtual void DurationNotPositive(TextPos /*note*/, std::int32_t /*dur*/) {}

  // For tools that show or convert the score as written (the engraver, the MusicXML export),
  // not for finding mistakes:

  // The key line names its key by `letter` (capital, one of tindral::KeyLetters) at `where`.
  virtual void KeyNamed(TextPos /*where*/, char /*letter*/) {}

  // A finished event: Melody[index] as its text writes it (its digit, where it stands, the
  // signs after it); comes right before KeyOutOfRange and DurationNotPositive of the event.
  virtual void EventWritten(std::size_t /*index*/, const WrittenEvent& /*event*/) {}

  // A bar line "|" in the melody, after `bar.eventsBefore` events (so before event number
  // eventsBefore, counted from 0; the signs of the last of them may still follow it). The
  // reader itself ignores it.
  virtual void BarLine(const WrittenBarLine& /*bar*/) {}
};

}  // namespace tindral
