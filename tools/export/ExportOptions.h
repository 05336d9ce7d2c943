#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "PlayRules.h"

namespace tindral {

// A command line that does not follow the usage (exit status 2).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The command line of `midi` and `wav`: rows are files in row order, "-" leaves a row empty.
struct ExportOptions {
  bool help = false;   // -h / --help: print the help and do nothing else
  std::string output;  // -o
  std::vector<std::string> files;  // index = row index 0-15; "" for an empty row
  std::array<std::uint8_t, kRowCount> programs{};  // General MIDI 0-127, default 0
  std::array<std::uint8_t, kRowCount> volumes{};   // slider position 0-kMaxVolume

  ExportOptions() { volumes.fill(kMaxVolume); }
};

// Parses the arguments after the subcommand's name. Throws UsageError.
ExportOptions ParseExportOptions(std::span<const std::string> args);

// The arguments of `check`: the file names. Sets `help` for -h / --help. Throws UsageError.
std::vector<std::string> ParseCheckArguments(std::span<const std::string> args, bool& help);

}  // namespace tindral
