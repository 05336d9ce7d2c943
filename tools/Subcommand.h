#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ExitStatus.h"
#include "UsageError.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tindral {

// What a command describes on its CLI11 subcommand: the options, and for each required one the
// usage error when it is missing.
struct CommandDescription {
  CLI::App& app;
  std::vector<std::pair<const CLI::Option*, std::string>> whenMissing;

  // Marks `option` required; `message` is the usage error when the command line lacks it.
  CLI::Option* Require(CLI::Option* option, std::string message);
};

// A command of tindral-cli (events, midi, wav, ...). Describe() tells CLI11 its options, whose
// values land in the object; Run() then does the work. The help is generated from the
// description: the usage line from the options, then Details(), the options, Closing().
class Subcommand {
 public:
  // What a command says of itself; static strings.
  struct Texts {
    const char* name;
    const char* summary;  // one line, for the list of commands
    const char* details;  // what it does, between the usage and the options
    const char* closing;  // after the options: exit status, examples
  };

  explicit Subcommand(const Texts& texts) : texts_(texts) {}
  virtual ~Subcommand() = default;
  const char* Name() const { return texts_.name; }
  const char* Summary() const { return texts_.summary; }
  const char* Details() const { return texts_.details; }
  const char* Closing() const { return texts_.closing; }
  virtual void Describe(CommandDescription& description) = 0;
  // After a successful parse: checks what CLI11 cannot (throws UsageError), then does the work.
  // Returns the exit status.
  virtual int Run(std::ostream& out, std::ostream& err) = 0;

 private:
  Texts texts_;
};

// Runs a tindral-cli command line (the arguments after the program's name) over `commands`:
// the command named first, `help [COMMAND]`, `--help` or `--version`. Prints on `out` and
// `err`; returns the exit status. `programHelp`, when given, is the program's help (--help,
// `help`) instead of the one made from `commands`: a program that leaves some of its commands
// to another gives the help of them all.
int RunCommandLine(std::span<Subcommand* const> commands, std::span<const std::string> args,
                   std::ostream& out, std::ostream& err, std::string_view programHelp = {});

// `command` with the arguments after its name, as `tindral-cli NAME ARGS...` runs it.
int RunSubcommand(Subcommand& command, std::span<const std::string> args, std::ostream& out,
                  std::ostream& err);

// The full help of `command`, as `tindral-cli help NAME` prints it.
std::string SubcommandHelp(Subcommand& command);

}  // namespace tindral
