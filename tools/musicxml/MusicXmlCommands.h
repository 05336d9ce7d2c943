#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "MusicXmlImport.h"
#include "ScoreCheck.h"
#include "Subcommand.h"

namespace tindral {

// The commands `musicxml` and `import` of tindral-cli.
std::unique_ptr<Subcommand> MakeMusicXmlCommand();
std::unique_ptr<Subcommand> MakeImportCommand();

// Each run with the arguments after its name; returns the exit status (0 done, 1 a file could
// not be used, 2 wrong usage).
int MusicXmlCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int ImportCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// What an import wrote: the plan (its rows and findings), the files the folder held before,
// what was written (the rows and the song), the folder without a trailing "/", and the song.
struct ImportResult {
  ImportPlan plan;
  std::vector<std::string> before;
  ImportPlan written;
  std::string folder;
  std::string songFile;
};

// `import`'s work, for the command line and the window: reads the MusicXML `score`, writes its
// rows and the song NAME.tindral into `dir` (made when missing), all or none; a folder that
// holds score files is refused unless `force`. Findings in `language`. Throws ExportError.
ImportResult ImportScore(const std::string& score, const std::string& dir, bool force,
                         CheckLanguage language);

// The full help of each, as `tindral-cli help NAME` prints it.
std::string MusicXmlHelp();
std::string ImportHelp();

}  // namespace tindral
