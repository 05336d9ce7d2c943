#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ExportOptions.h"
#include "TMusicBook.h"

namespace tindral {

// How one event of a score was written: its length in beats as the signs mean it (before the
// reader rounds it to whole milliseconds) and the semitone and octave signs on its digit.
struct EventShape {
  std::int64_t beatsNum = 1;  // length = beatsNum / 2^beatsShift beats; exact for - + .
  int beatsShift = 0;
  bool exact = true;          // false when the signs went beyond what 64 bits hold
  int semitones = 0;          // # minus b
  int octaves = 0;            // ^ minus v
};

// One row of an export read with everything the MusicXML export needs to engrave it.
struct ShapedRow {
  int row = 0;       // index 0-15
  std::string name;  // the file name without its folder
  TMusicBook book;
  char keyLetter = 0;                 // the key line's letter, 0 when it names none
  std::vector<EventShape> shapes;     // one per event of book.Melody
  std::vector<std::size_t> barLines;  // events before each bar line "|", in file order
};

// Reads every row of the options that has a file, in row order, through the reader.
// Throws ExportError for a missing or unreadable file.
std::vector<ShapedRow> LoadShapedRows(const ExportOptions& options);

}  // namespace tindral
