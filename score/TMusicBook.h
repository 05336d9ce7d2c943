#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TNote.h"

// The score of one row: the events read from a score text file.
// Filled once by LoadMelody right after it is made, then only read (by the row's player and
// the playing-time display).
class TMusicBook {
 public:
  TMusicBook() = default;  // an empty score: midTune 60, beat 120, no events

  // Reads the named score file into this score. Returns false and changes nothing when no
  // file of that name exists (or it names a folder). Throws tindral::ScoreReadError, naming
  // the file and the system's reason, when the file exists but cannot be read.
  bool LoadMelody(const std::string& FileName);

  // Reads score text already in memory, exactly as LoadMelody reads a file's bytes.
  void LoadText(std::string_view bytes);

  std::vector<TNote> Melody;   // events in file order
  std::int32_t beat = 120;     // tempo, beats per minute (whole number)
  std::uint8_t midTune = 60;   // MIDI key of scale degree 1
  std::int32_t ptr = 0;        // number of events; always Melody.size()
  std::int32_t beatMs = 500;   // one beat in milliseconds, as the reader worked it out
};
