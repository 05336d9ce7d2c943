#pragma once

#include <string>
#include <vector>

#include "OutputFile.h"
#include "PlayRules.h"
#include "Row.h"

namespace tindral {

// What every export of rows takes besides the rows (ExportMidi, ExportWav, ExportAudio): where
// it writes and what sounds with the rows. The window's exports and the command line's alike.
struct ExportSettings {
  std::string output;  // "-" is standard output
  // What the output may be: the command line writes devices and pipes as a shell does, the
  // window only files.
  OutputFile::Accepts accepts = OutputFile::Accepts::kAnything;
  // The speed and transposition the rows play at: the speed of the clicks (ClickSchedule).
  Practice practice;
  // The clicks the window plays with the rows, exported with them (ClickSchedule); LoadRows
  // then starts the rows a bar later for the count-in.
  bool countIn = false;
  bool metronome = false;
};

// The inputs of an export of `rows`, for RequireNoInputWritten: every row's file name.
std::vector<std::string> RowFiles(const RowSet& rows);

// An export of `rows` must not write `output` over one of their files: RequireNoInputWritten
// against RowFiles, for an output named before the export starts. Throws OutputRefused
// (Reason::kIsInput).
void RequireNoRowWritten(const std::string& output, const RowSet& rows);

}  // namespace tindral
