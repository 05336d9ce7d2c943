#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SongPerformance.h"
#include "TMusicBook.h"

namespace tindral {

// One line of a part as a monophonic row player plays it: notes and rests back to back.
struct PlayLine {
  TMusicBook book;                        // Melody: TNote{key, dur ms}; a gap is a rest (tune 0);
                                          // beat = tempo (beats a minute, rounded), midTune = the part's first tonic,
                                          // beatMs = 60000 / beat rounded; ptr = Melody.size()
  std::vector<std::uint8_t> velocities;   // per Melody event: the note's velocity 1-127 (a rest's: 0)
  std::vector<std::uint32_t> events;      // per Melody event: the written event (SongPart::events index)
                                          // it sounds, kNoEvent for a rest that fills a gap
};

// The sounding notes of one part (PartEventsOf of its performance: ties joined, same-key overlaps
// resolved) as few lines as hold them: each note goes to the first line free at its onset (so a
// melody without chords is one line, a three-key chord takes three). Every onset and end is the
// performance's ms rounded to the nearest whole ms (lengths are differences of rounded moments, so
// nothing drifts). Every line ends with the part (a rest up to PartPerformance::endMs rounded)
// so all lines have one length. A percussion beat (kPerformedBeat) plays `beatKey`. A part that
// sounds nothing is one line of one rest of its length (or no events when its length is 0).
//
// More precisely: a note of no length (one that its graces took all the time of) is kept, a
// TNote of 0 ms; a note on MIDI key 0 cannot be played by a row player (tune 0 is a rest) and
// sounds nothing, a rest in its place. Moments before 0 count as 0, and a line runs to the later
// of the part's end and its last note's end, so lines still have one length where a note sounds
// past the part's end. A part holds at most 128 lines (one key sounds once at a time). Durations
// saturate at kMaxMs. `tempoBpm` at or below 0 (or not a number) counts as 120; beat is at least 1.
std::vector<PlayLine> PartLines(const PartPerformance& part, std::uint8_t beatKey, double tempoBpm,
                                std::uint8_t tonic);

// The same for part `part` of `song` performed as `performance`, with the part's first tempo
// (SongChangeKind::Tempo, in crotchets a minute: 4.=60 is 90) and its first key's tonic (84 and
// 60 when it has none).
std::vector<PlayLine> PartLines(const Song& song, const SongPerformance& performance, std::size_t part,
                                std::uint8_t beatKey);

// A part's tempo in crotchets a minute from its first tempo change (84 when none), and the
// tonic of its first key change (60 when none): what its rows' books and the written notation
// (SongPartWritten) give as the part's beat and midTune.
double PartCrotchetsPerMinute(const SongPart& part);
std::uint8_t PartTonic(const SongPart& part);

// The beat and beatMs a book takes from a tempo of `crotchetsPerMinute`: rounded to a whole
// number at least 1 (120 for none), and 60000 / beat to the nearest ms.
void SetBookTempo(TMusicBook& book, double crotchetsPerMinute);

}  // namespace tindral
