#pragma once

#include <ostream>
#include <span>
#include <string>

namespace tindral {

// The subcommands `musicxml` and `import` of tindral-cli: the arguments after the name in,
// the exit status out (0 done, 1 a file could not be used, 2 wrong usage).
int MusicXmlCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int ImportCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

const char* MusicXmlHelp();
const char* ImportHelp();
const char* MusicXmlSummary();
const char* ImportSummary();

}  // namespace tindral
