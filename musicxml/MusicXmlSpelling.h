#pragma once

// How the MusicXML exports spell MIDI keys: letters, alterations and key signatures.
namespace tindral::musicxml_spelling {

inline constexpr char kSteps[] = "CDEFGAB";
inline constexpr int kStepPitch[] = {0, 2, 4, 5, 7, 9, 11};
inline constexpr int kStepFifths[] = {0, 2, 4, -1, 1, 3, 5};  // C D E F G A B on the circle of fifths
// Key signature of a tonic pitch class when its spelling has none (fewest accidentals).
inline constexpr int kPitchClassFifths[] = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};

inline int StepIndex(char letter) {
  for (int i = 0; i < 7; ++i)
    if (kSteps[i] == letter) return i;
  return 0;
}

// a mod 12 as -6..5.
inline int NearestSemitones(int a) {
  int m = ((a % 12) + 12) % 12;
  return m >= 6 ? m - 12 : m;
}

struct Spelling {
  int step = 0;  // index into kSteps
  int alter = 0;
  int octave = 4;
};

// The usual spelling of a MIDI key: sharps in sharp keys, flats in flat keys.
inline Spelling PlainSpelling(int key, bool flats) {
  static constexpr int kSharpSteps[] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
  static constexpr int kFlatSteps[] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
  const int pc = key % 12;
  Spelling s;
  s.step = flats ? kFlatSteps[pc] : kSharpSteps[pc];
  s.alter = pc - kStepPitch[s.step];
  s.octave = key / 12 - 1;
  return s;
}

}  // namespace tindral::musicxml_spelling
