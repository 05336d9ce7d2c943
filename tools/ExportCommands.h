#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "Subcommand.h"

namespace tindral {

// The commands `midi`, `wav`, `audio` and `check` of tindral-cli.
std::unique_ptr<Subcommand> MakeMidiCommand();
std::unique_ptr<Subcommand> MakeWavCommand();
std::unique_ptr<Subcommand> MakeAudioCommand();
std::unique_ptr<Subcommand> MakeCheckCommand();

// Each run with the arguments after its name, as tindral-cli runs it; returns the exit status:
// 0 done (for check: nothing found), 1 an error (for check: something found) and 2 a usage
// error, after printing the usage on `err`.
int MidiCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int WavCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int AudioCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int CheckCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// The full help of each, as `tindral-cli help NAME` and `NAME --help` print it.
std::string MidiHelp();
std::string WavHelp();
std::string AudioHelp();
std::string CheckHelp();

}  // namespace tindral
