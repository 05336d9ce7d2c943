#pragma once

#include <string>
#include <vector>

#include "ScoreCheck.h"
#include "XmlScore.h"

namespace tindral {

// One score file the import writes, and the row it belongs on.
struct ImportedRow {
  int row = 0;           // index 0-15; 9 is the percussion row
  std::string fileName;  // safe as a file name: no '/', no leading '.', no control characters
  std::string text;      // the score file, UTF-8
  int program = 0;       // General MIDI 0-127
};

struct ImportPlan {
  std::vector<ImportedRow> rows;      // in row order
  std::vector<std::string> findings;  // one line each, in part and measure order
};

// Turns a MusicXML score into numbered-notation rows: every voice of every part on a row of
// its own, the lower notes of chords on further rows while rows are free (percussion parts on
// row 10), the first key and tempo on the key and tempo lines, lengths in the signs whose
// reader lengths come nearest the score's timing. `source` names the file in the findings.
ImportPlan PlanImport(const XmlScore& score, const std::string& source, CheckLanguage language);

// Writes every row's file into `dir` (made when missing), all or nothing: when one cannot be
// written, the files it would have replaced are left as they were. Only files: a name that is
// a pipe or a device is refused (OutputRefused). Throws ExportError.
void WriteImport(const ImportPlan& plan, const std::string& dir);

// The score files (*.txt) and song files (*.tindral) in `dir`, sorted by name: what an earlier
// import wrote there, or the user's own scores. None when `dir` does not exist.
std::vector<std::string> ScoreFilesIn(const std::string& dir);

// The name of the import's outputs besides the rows (the song, the suggested audio file): the
// score's file name without its folder and extension, safe as a file name.
std::string ImportName(const std::string& scorePath);

// A part's name made safe as the name of a file inside a folder.
std::string SafeFileName(const std::string& name);

}  // namespace tindral
