#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Song.h"

namespace tindral {

// Flags of a PerformedNote.
enum PerformedFlag : std::uint8_t {
  kPerformedGrace = 1 << 0,      // a grace note
  kPerformedFermata = 1 << 1,    // under a fermata: the window's player holds it longer
  kPerformedBeat = 1 << 2,       // a percussion beat (x): sounds the row's drum, `key` is a stand-in
  kPerformedArpeggio = 1 << 3,   // a note of a rolled chord
};

// One sounding note of a part, in milliseconds from the start of the piece.
struct PerformedNote {
  double onsetMs = 0;
  double lengthMs = 0;
  std::uint8_t key = 60;        // MIDI key 0-127
  std::uint8_t velocity = 90;   // MIDI velocity 1-127
  std::uint8_t flags = 0;       // PerformedFlag
  std::uint32_t event = 0;      // the written event it comes from (SongPart::events)
};

struct PartPerformance {
  std::vector<PerformedNote> notes;  // by onset; the keys of a chord one after another
  double endMs = 0;                  // where the part's last event ends
};

struct SongPerformance {
  std::vector<PartPerformance> parts;  // one per SongPart, same index
  std::vector<SongFinding> findings;   // ExpansionBounded, at most one per part
};

struct PerformanceOptions {
  // The bound on repeats and jumps: a part plays at most this many written events (expanded);
  // past it the rest is left out, with a finding.
  std::size_t maxEvents = std::size_t{1} << 22;
  std::uint8_t beatKey = 38;  // the key a percussion beat x is given (acoustic snare)
  std::string_view text;      // the score text, to give findings their line and column
  // Hold every fermata (kFermata) as the window's player does: the note, chord, beat or rest
  // under it lasts twice its written length, and everything in every part of the same score
  // (SongPart::score) that comes after its written end starts that much later, so the parts
  // stay together: a note sounding across that moment in another part is held on with it.
  // Fermatas of several parts that end at one moment hold once, by the longest of them; every
  // fermata note ending there is held to the end of that hold. The notes keep
  // kPerformedFermata. Off, fermatas are only flagged, as LilyPond's MIDI plays them.
  bool holdFermatas = false;
};

// Grace notes as LilyPond plays them: a grace sounds for 11/48 of its written length (a
// semiquaver grace at 100 crotchets a minute: 34.4 ms), less a gap of 1/384 crotchet, and the
// group ends where its note begins (before) or at three quarters of its note (after), cutting
// short the note that sounds up to it.
inline constexpr Fraction kGraceShare{11, 48};
inline constexpr Fraction kGraceGap{1, 1536};
inline constexpr Fraction kAfterGracePlace{3, 4};

// The velocity a dynamic mark sets (LilyPond's MIDI: ppp 53 ... fff 107); 90 before any.
std::uint8_t DynamicVelocity(SongDynamic dynamic);
inline constexpr std::uint8_t kDefaultVelocity = 90;

// The sounding notes of every part of `song`, repeats, endings and jumps expanded in playing
// order, ties joined, tuplets exact, graces placed, dynamics and hairpins as velocities, tempo
// changes followed. Parts of the same score (NextPart) play together from 0; each later score
// (NextScore) is timed from 0 too.
SongPerformance PerformSong(const Song& song, const PerformanceOptions& options = {});

// The written events of part `part` in playing order: repeats, endings and D.C./D.S. al Fine /
// al Coda expanded. `bounded` is set when the expansion stopped at options.maxEvents.
std::vector<std::uint32_t> PlayingOrder(const SongPart& part, const PerformanceOptions& options, bool& bounded);

}  // namespace tindral
