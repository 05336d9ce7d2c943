#pragma once

#include <ostream>
#include <span>
#include <string>

namespace tindral {

// The subcommands `midi`, `wav` and `check` of tindral-cli. Each takes the arguments after its
// name and returns the exit status: 0 done (for check: nothing found), 1 an error (for check:
// something found) and 2 a usage error, after printing the usage text on `err`.
int MidiCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int WavCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int CheckCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// The full help of each, for `tindral-cli help NAME` and NAME --help; the one-line summary
// for the list in `tindral-cli --help`.
const char* MidiHelp();
const char* WavHelp();
const char* CheckHelp();
const char* MidiSummary();
const char* WavSummary();
const char* CheckSummary();

// Prints a subcommand's usage error, the usage lines that open its `help`, and where to read
// more; returns 2, the exit status of wrong usage.
int UsageFailure(const char* name, const char* help, const std::string& why, std::ostream& err);

}  // namespace tindral
