#pragma once

#include <string>
#include <vector>

#include "MusicXmlImport.h"
#include "ScoreCheck.h"

namespace tindral {

// What an import wrote: the plan (its rows and findings), the files the folder held before,
// what was written (the rows and the song), the folder without a trailing "/", and the song.
struct ImportResult {
  ImportPlan plan;
  std::vector<std::string> before;
  ImportPlan written;
  std::string folder;
  std::string songFile;
};

// An import's work, for the command line and the window: reads the MusicXML `score`, writes
// its rows and the song NAME.tindral into `dir` (made when missing), all or none; a folder that
// holds score files is refused unless `force`. Findings in `language`. Throws ExportError.
ImportResult ImportScore(const std::string& score, const std::string& dir, bool force,
                         CheckLanguage language);

// The same, writing the score as one jianpu-ly song NAME.jly (SongImport.h) and the song
// NAME.tindral whose rows play its parts (`part` = its part). The plan's rows are the song's
// parts, each naming the one .jly file; `written` holds the .jly and the song.
ImportResult ImportScoreAsJianpuLy(const std::string& score, const std::string& dir, bool force,
                                   CheckLanguage language);

}  // namespace tindral
