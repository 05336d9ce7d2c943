#include "CliProgram.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "OutputFile.h"

namespace tindral {

int RunCliProgram(int argc, char** argv, std::span<Subcommand* const> commands,
                  std::string_view programHelp) {
  // The terminal's character set, for messages that quote a score's text.
  std::setlocale(LC_CTYPE, "");
  RemoveTemporaryFilesOnSignals();
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  errno = 0;
  int status = RunCommandLine(commands, arguments, std::cout, std::cerr, programHelp);
  // A full disk or a closed pipe behind standard output must not pass for success.
  if (!std::cout.flush()) {
    std::cerr << "tindral-cli: cannot write the output"
              << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
    if (status == kExitOk) status = kExitFailed;
  }
  return status;
}

}  // namespace tindral
