#pragma once

// The classic score two ways: the old path (TMusicBook's events, played by the player's rules in
// PlayRules.h) and the new one (ReadWrittenScore -> ClassicSong -> PerformSong). Both must give
// the same notes: for every event that sounds, its key, its onset (the sum of the lengths of the
// events before it, a negative length counting as none) and its length in ms; no note for a
// rest or a key the player does not sound; the model keeps every classic key. What only one
// side can say (velocity, which the row's volume sets; the model's written lengths) is not
// compared. Used by the differential fuzzer and the table test.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "ClassicSong.h"
#include "PlayRules.h"
#include "SongPerformance.h"
#include "TMusicBook.h"
#include "WrittenScore.h"

namespace tindral::test {

// Doubles of the performance against whole milliseconds summed: a length is its own product
// (relative error about 1e-16), an onset a sum of thousands of them, so onsets may drift by
// rounding as far as the text is long; lengths must agree to far less than a millisecond.
inline bool SameMs(double performed, std::int64_t classic, double relative) {
  const double want = static_cast<double>(classic);
  return std::fabs(performed - want) <= 1e-6 + relative * std::fabs(want);
}

// Empty when both paths give the same notes, else the first difference.
inline std::string CompareClassicWithSong(std::string_view bytes) {
  TMusicBook book;
  book.LoadText(bytes);
  const WrittenScore written = ReadWrittenScore(bytes);
  const Song song = ClassicSong(written, bytes);
  if (song.parts.size() != 1) return "not one part";
  const SongPart& part = song.parts[0];
  if (part.events.size() != book.Melody.size()) return "event count differs";
  PerformanceOptions options;
  options.maxEvents = std::max(options.maxEvents, part.events.size());
  options.text = bytes;
  const SongPerformance perf = PerformSong(song, options);
  if (perf.parts.size() != 1 || !perf.findings.empty()) return "not one part played whole";
  const auto& notes = perf.parts[0].notes;

  std::size_t k = 0;
  std::int64_t onset = 0;
  const double onsetSlack = 1e-15 * static_cast<double>(book.Melody.size() + 1);
  for (std::size_t i = 0; i < book.Melody.size(); ++i) {
    const TNote& note = book.Melody[i];
    const SongEvent& ev = part.events[i];
    const std::string at = "event " + std::to_string(i) + ": ";
    // The model keeps the classic key of every note, sounding or not.
    if ((ev.kind == SongEventKind::Rest) != (ev.pitchCount == 0)) return at + "rest with a key";
    if (ev.kind != SongEventKind::Rest && part.pitches[ev.firstPitch].key != note.tune) return at + "key not kept";
    if (ev.kind == SongEventKind::Rest && note.tune != 0) return at + "a sounding key taken for a rest";
    const std::int64_t length = EventLengthMs(note);
    if (EventSounds(note)) {
      if (k >= notes.size()) return at + "missing from the performance";
      const PerformedNote& p = notes[k++];
      if (p.event != i || p.key != note.tune) {
        return at + "key " + std::to_string(note.tune) + " played as " + std::to_string(p.key) + " of event " +
               std::to_string(p.event);
      }
      if (!SameMs(p.onsetMs, onset, onsetSlack)) {
        return at + "onset " + std::to_string(onset) + " played at " + std::to_string(p.onsetMs);
      }
      if (!SameMs(p.lengthMs, length, 1e-15)) {
        return at + "length " + std::to_string(length) + " played as " + std::to_string(p.lengthMs);
      }
    }
    onset += length;
  }
  if (k != notes.size()) return "the performance plays " + std::to_string(notes.size() - k) + " notes more";
  if (!SameMs(perf.parts[0].endMs, onset, onsetSlack)) {
    return "ends at " + std::to_string(perf.parts[0].endMs) + " instead of " + std::to_string(onset);
  }
  return {};
}

}  // namespace tindral::test
