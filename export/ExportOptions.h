#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ExportSettings.h"
#include "PlayRules.h"
#include "UsageError.h"

namespace tindral {

// Standard input as a score file's name: a pipe, read as it comes (ReadScoreBytes).
inline constexpr const char* kStandardInput = "/dev/stdin";

// Rows named by their files, with their instruments and volumes, and the export's settings:
// what LoadRows reads, as the command line's row options give it (and tests and benchmarks).
struct ExportOptions : ExportSettings {
  std::vector<std::string> files;  // index = row index 0-15; "" for an empty row
  // Which part of its file each row plays (from 0; a classic score has one part, 0).
  std::array<std::size_t, kRowCount> parts{};
  // Whether `files` are already one a row, each playing its part in `parts` (a song's rows,
  // PlaceParts' result). Until then they are files as the command line names them: PlaceParts
  // gives a file of several parts (jianpu-ly) as many rows from its own, and moves the files
  // after it down. `chosenParts[i]`, when there is one, is the one part files[i] plays (from 0).
  bool rowsPlaced = false;
  std::vector<std::optional<std::size_t>> chosenParts;
  std::array<std::uint8_t, kRowCount> programs{};  // General MIDI 0-127, default 0
  std::array<std::uint8_t, kRowCount> volumes{};   // slider position 0-kMaxVolume
  // The one FILE when it is a song (NAME.tindral): LoadRows takes the rows from it, and the
  // instruments and volumes except those that --instrument and --volume gave (marked here).
  std::string song;
  std::array<bool, kRowCount> programGiven{};
  std::array<bool, kRowCount> volumeGiven{};
  // The name that stands among `files` for the score read from standard input (--stdin): a
  // row of this file reads standard input (kStandardInput), and goes by this name (its
  // language by its extension, its track and heading); empty: no row reads it but by its name.
  std::string standardInputName;
  // Hears, one line each, what a song holds that this program does not know (kept unread).
  std::function<void(const std::string&)> warn;

  ExportOptions() { volumes.fill(kMaxVolume); }
};

// The output must not be one of the inputs (the scores, the song): RequireNoInputWritten, as a
// UsageError. For the names as given, before any row is read.
void RequireOutputIsNoInput(const ExportOptions& options);

}  // namespace tindral
