#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ReadObserver.h"
#include "ReadProgress.h"
#include "ScoreReadError.h"
#include "TNote.h"

namespace tindral {

// Semitones above scale degree 1 for the digits 1 to 7 (the major scale).
inline constexpr std::array<std::uint8_t, 7> DegreeOffsets{0, 2, 4, 5, 7, 9, 11};

struct KeyLetter {
  char letter;       // capital
  std::uint8_t key;  // MIDI key of degree 1, the octave from middle C up
};
inline constexpr std::array<KeyLetter, 7> KeyLetters{{
    {'C', 60}, {'D', 62}, {'E', 64}, {'F', 65}, {'G', 67}, {'A', 69}, {'B', 71}}};

// A score never holds more events than ptr (32 bits) can count; reading stops there.
inline constexpr std::size_t kMaxEvents = INT32_MAX;

}  // namespace tindral

// The score of one row: the events read from a score text file.
// Filled once by LoadMelody right after it is made, then only read (by the row's player and
// the playing-time display).
class TMusicBook {
 public:
  TMusicBook() = default;  // an empty score: midTune 60, beat 120, no events

  // Reads the named score file into this score. Returns false and changes nothing when no
  // file of that name exists (or it names a folder or anything else that is not a regular
  // file). Throws tindral::ScoreReadError, naming the file and the system's reason, when the
  // file exists but cannot be read; the score is then unchanged. `observer`, when given, is
  // told what the reader sees (see tindral::ReadObserver).
  bool LoadMelody(const std::string& FileName, tindral::ReadObserver* observer = nullptr);

  // Reads score text already in memory, exactly as LoadMelody reads a file's bytes. `progress`,
  // when given, is told how far the reader is at every 2^18-th event (about a megabyte of
  // text), and may end the reading by throwing (the score is then partly filled: throw it away).
  void LoadText(std::string_view bytes, tindral::ReadObserver* observer = nullptr,
                tindral::ReadProgress* progress = nullptr);
  // The same with the charset chosen already (for the whole of `text`, of which this may be a
  // part).
  void LoadText(const tindral::ScoreText& text, tindral::ReadObserver* observer = nullptr,
                tindral::ReadProgress* progress = nullptr);

  std::vector<TNote> Melody;   // events in file order
  std::int32_t beat = 120;     // tempo, beats per minute (whole number)
  std::uint8_t midTune = 60;   // MIDI key of scale degree 1
  std::int32_t ptr = 0;        // number of events; always Melody.size()
  std::int32_t beatMs = 500;   // one beat in milliseconds, as the reader worked it out
};
