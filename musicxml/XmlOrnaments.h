#pragma once

// Ornaments and tremolos as the notes a score editor plays for them (MuseScore 3's speeds).
// Used by the part reader only.

#include <vector>

#include "XmlScore.h"

namespace tindral::xmlread {

struct Ornament {
  enum class Kind { None, Trill, Mordent, InvertedMordent, Turn, InvertedTurn };
  Kind kind = Kind::None;
  int upperKey = 0, lowerKey = 0;  // MIDI keys of the neighbouring notes in the key
  int upperStep = -1, lowerStep = -1;
  int strokes = 0;  // a single-note tremolo: notes of 1/2^strokes quarters
};

// Quarters of each note of a trill, mordent or turn: a 32nd.
inline constexpr double kOrnamentNote = 0.125;

// The notes that play `note` with `ornament`, in time order; the note itself when none.
std::vector<XmlNote> Realise(const XmlNote& note, const Ornament& ornament);

// A two-note tremolo: `first` and `second` alternating in notes of 1/2^strokes quarters over
// both their lengths, from where `first` starts.
std::vector<XmlNote> Alternate(const XmlNote& first, const XmlNote& second, int strokes);

// The alteration (-1, 0, 1) of letter C=0 ... B=6 in a key of `fifths` sharps (flats below 0).
int KeySignatureAlter(int fifths, int letter);

}  // namespace tindral::xmlread
