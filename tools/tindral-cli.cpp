// tindral-cli: the command-line companion of Tindral. Shows how the program reads a score,
// exports scores as MIDI and audio files, draws them, and checks them for likely mistakes.
//
// Exit status: 0 done, 1 a file could not be used, 2 wrong usage.
//
// The commands that draw (render) and sound (wav, audio) run in tindral-cli-media, which this
// program becomes (exec, same process) for them and for their help: it loads Qt, the
// synthesizer and the audio file libraries, which take several times longer to load than the
// other commands take to run. This program links none of them, so events, check, midi,
// musicxml, import and --help start at once. The program's help covers every command: it is
// tindral-cli-media's own, taken when the programs are built.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "CliProgram.h"
#include "CliProgramHelp.h"
#include "ConvertCommand.h"
#include "EventsCommand.h"
#include "ExportCommands.h"
#include "MusicXmlCommands.h"
#include "ProgramFolder.h"

namespace {

constexpr std::string_view kMediaCommands[] = {"wav", "audio", "render"};

bool IsMediaCommand(std::string_view word) {
  for (std::string_view command : kMediaCommands)
    if (word == command) return true;
  return false;
}

// Whether the command line names a command of tindral-cli-media, or asks for its help: the
// command is the first word that is not an option (the program's own options take no value),
// `help COMMAND` names it second.
bool ForMediaProgram(int argc, char** argv) {
  std::string_view words[2];
  int found = 0;
  for (int i = 1; i < argc && found < 2; ++i)
    if (argv[i][0] != '-') words[found++] = argv[i];
  return found > 0 && (IsMediaCommand(words[0]) || (words[0] == "help" && found > 1 && IsMediaCommand(words[1])));
}

// Becomes tindral-cli-media with the same arguments: beside this program (the build), or where
// it is installed relative to it.
[[noreturn]] void RunMediaProgram(char** argv) {
  const std::string folder = tindral::ProgramFolder();
  int why = ENOENT;
  for (const std::string& program :
       {folder + "tindral-cli-media", folder + TINDRAL_CLI_MEDIA_FROM_BINDIR}) {
    execv(program.c_str(), argv);
    if (errno != ENOENT) why = errno;
  }
  std::fprintf(stderr, "tindral-cli: cannot run tindral-cli-media (beside tindral-cli or in %s): %s\n",
               TINDRAL_CLI_MEDIA_FROM_BINDIR, std::strerror(why));
  _exit(tindral::kExitFailed);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tindral;
  if (ForMediaProgram(argc, argv)) RunMediaProgram(argv);
  const std::unique_ptr<Subcommand> events = MakeEventsCommand(), midi = MakeMidiCommand(),
                                    check = MakeCheckCommand(), musicxml = MakeMusicXmlCommand(),
                                    import = MakeImportCommand(), convert = MakeConvertCommand();
  Subcommand* const commands[] = {events.get(), midi.get(), check.get(), musicxml.get(),
                                  import.get(), convert.get()};
  return RunCliProgram(argc, argv, commands, kCliProgramHelp);
}
