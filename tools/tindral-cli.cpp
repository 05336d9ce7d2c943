// tindral-cli: the command-line companion of Tindral. Shows how the program reads a score,
// exports scores as MIDI and WAV files, draws them, and checks them for likely mistakes.
//
// Exit status: 0 done, 1 a file could not be used, 2 wrong usage.

#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ExportCommands.h"
#include "MusicXmlCommands.h"
#include "OutputFile.h"
#include "RenderCommand.h"
#include "TMusicBook.h"

namespace tindral {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;

// A subcommand: given the arguments after its name, prints to `out` and `err`, returns the exit
// status.
using CommandFunction = int (*)(std::span<const std::string> arguments, std::ostream& out,
                                std::ostream& err);

struct Command {
  std::string_view name;
  std::string_view arguments;  // for the usage text
  std::string_view summary;
  CommandFunction run;
  const char* (*help)();  // the full help, for `help NAME` and `NAME --help`
};

int EventsCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

constexpr const char* kEventsHelp =
    R"(Usage: tindral-cli events FILE

Prints how the player reads the score FILE: first
  midTune=KEY beat=TEMPO beatMs=MS ptr=COUNT
(the MIDI key of degree 1, the tempo in beats per minute, one beat in milliseconds, the
number of events), then one line per event in playing order: its MIDI key (0 for a rest) and
its length in milliseconds.

Options:
  -h, --help  show this help
  --          what follows is the file name, even if it starts with -

Exit status: 0 read; 1 no such score file, or it cannot be read; 2 wrong usage.
)";

const char* EventsHelp() { return kEventsHelp; }

const Command kCommands[] = {
    {"events", "FILE",
     "print the key, the tempo and every event (key, milliseconds) read from FILE",
     EventsCommand, EventsHelp},
    {"midi", "-o OUT.mid [--instrument ROW=PROGRAM]... [--volume ROW=0..10]... FILE...",
     MidiSummary(), MidiCommand, MidiHelp},
    {"wav", "-o OUT.wav [--instrument ROW=PROGRAM]... [--volume ROW=0..10]... FILE...",
     WavSummary(), WavCommand, WavHelp},
    {"render", "-o OUT.svg|.png|.pdf [--instrument ROW=PROGRAM]... [--volume ROW=0..10]... FILE...",
     RenderSummary(), RenderCommand, RenderHelp},
    {"check", "FILE...", CheckSummary(), CheckCommand, CheckHelp},
    {"musicxml", "-o OUT.musicxml [--instrument ROW=PROGRAM]... [--volume ROW=0..10]... FILE...",
     MusicXmlSummary(), MusicXmlCommand, MusicXmlHelp},
    {"import", "-o DIR SCORE.musicxml", ImportSummary(), ImportCommand, ImportHelp},
};

void PrintUsage(std::ostream& to) {
  to << "Usage: tindral-cli COMMAND [ARGUMENTS]\n\nCommands:\n";
  for (const Command& command : kCommands) {
    to << "  " << command.name << ' ' << command.arguments << "\n      " << command.summary
       << '\n';
  }
  to << "\nOptions of midi, wav, musicxml and render:\n"
        "  -o, --output FILE         the file to write; written in full or not at all\n"
        "                            (- is standard output)\n"
        "  --instrument ROW=PROGRAM  General MIDI program 0-127 for row 1-16 (default 0)\n"
        "  --volume ROW=VOLUME       the volume slider's position 0-10 for row 1-16 (default 10)\n"
        "  FILE...                   one score file per row, in row order (row 10 is the\n"
        "                            percussion row); - leaves a row empty\n"
        "\n  --help  show this text; tindral-cli help COMMAND (or COMMAND --help) tells more\n"
        "\nExit status: 0 done (check: nothing found); 1 a file could not be used (check:\n"
        "also something found); 2 wrong usage.\n";
}

int UsageError(std::ostream& err, std::string_view message) {
  err << "tindral-cli: " << message << "\nTry 'tindral-cli --help'.\n";
  return kExitUsage;
}

// tindral-cli events FILE
//   midTune=<midTune> beat=<beat> beatMs=<beatMs> ptr=<ptr>
//   <tune> <dur>          one line per event, in order
int EventsCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  std::vector<std::string> files;
  bool positionalOnly = false;
  for (const std::string& argument : arguments) {
    if (!positionalOnly && argument == "--") {
      positionalOnly = true;
    } else if (!positionalOnly && (argument == "-h" || argument == "--help")) {
      out << kEventsHelp;
      return kExitOk;
    } else if (!positionalOnly && argument.size() > 1 && argument[0] == '-') {
      return UsageError(err, "events: unknown option " + argument);
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 1) return UsageError(err, "events takes exactly one FILE");
  const std::string& fileName = files[0];
  TMusicBook book;
  try {
    if (!book.LoadMelody(fileName)) {
      err << "tindral-cli: no such file: " << fileName << '\n';
      return kExitFile;
    }
  } catch (const ScoreReadError& error) {
    err << "tindral-cli: " << error.what() << '\n';
    return kExitFile;
  }
  out << "midTune=" << int{book.midTune} << " beat=" << book.beat << " beatMs=" << book.beatMs
      << " ptr=" << book.ptr << '\n';
  for (const TNote& note : book.Melody) out << int{note.tune} << ' ' << note.dur << '\n';
  return kExitOk;
}

int Main(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) {
    PrintUsage(err);
    return kExitUsage;
  }
  const std::string& name = arguments[0];
  if (name == "help" && arguments.size() > 1) {
    for (const Command& command : kCommands) {
      if (command.name != arguments[1]) continue;
      out << command.help();
      return kExitOk;
    }
    return UsageError(err, "no command '" + arguments[1] + "'");
  }
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(out);
    return kExitOk;
  }
  for (const Command& command : kCommands) {
    if (command.name == name) return command.run(arguments.subspan(1), out, err);
  }
  return UsageError(err, "unknown command '" + name + "'");
}

}  // namespace
}  // namespace tindral

int main(int argc, char** argv) {
  // The terminal's character set, for messages that quote a score's text.
  std::setlocale(LC_CTYPE, "");
  tindral::RemoveTemporaryFilesOnSignals();
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  errno = 0;
  int status = tindral::Main(arguments, std::cout, std::cerr);
  // A full disk or a closed pipe behind standard output must not pass for success.
  if (!std::cout.flush()) {
    std::cerr << "tindral-cli: cannot write the output"
              << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
    if (status == 0) status = tindral::kExitFile;
  }
  return status;
}
