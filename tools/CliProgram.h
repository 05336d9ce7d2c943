#pragma once

#include <span>
#include <string_view>

#include "Subcommand.h"

namespace tindral {

// A tindral-cli program from main's arguments to its exit status, over `commands` (see
// RunCommandLine; `programHelp` likewise): the terminal's character set, temporary files
// removed on signals, and a failed write of standard output reported as a failure.
int RunCliProgram(int argc, char** argv, std::span<Subcommand* const> commands,
                  std::string_view programHelp = {});

}  // namespace tindral
