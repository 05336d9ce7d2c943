#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "ScoreImport.h"
#include "Subcommand.h"

namespace tindral {

// The commands `musicxml` and `import` of tindral-cli.
std::unique_ptr<Subcommand> MakeMusicXmlCommand();
std::unique_ptr<Subcommand> MakeImportCommand();

// Each run with the arguments after its name; returns the exit status (0 done, 1 a file could
// not be used, 2 wrong usage).
int MusicXmlCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int ImportCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// The full help of each, as `tindral-cli help NAME` prints it.
std::string MusicXmlHelp();
std::string ImportHelp();

}  // namespace tindral
