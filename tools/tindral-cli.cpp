// tindral-cli: the command-line companion of Tindral. Shows how the program reads a score,
// exports scores as MIDI and audio files, draws them, and checks them for likely mistakes.
//
// Exit status: 0 done, 1 a file could not be used, 2 wrong usage.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "ExportCommands.h"
#include "MusicXmlCommands.h"
#include "OutputFile.h"
#include "RenderCommand.h"
#include "TMusicBook.h"

namespace tindral {
namespace {

constexpr const char* kEventsDetails =
    R"(Prints how the player reads the score FILE: first
  midTune=KEY beat=TEMPO beatMs=MS ptr=COUNT
(the MIDI key of degree 1, the tempo in beats per minute, one beat in milliseconds, the
number of events), then one line per event in playing order: its MIDI key (0 for a rest) and
its length in milliseconds.
)";

constexpr const char* kEventsClosing =
    "Exit status: 0 read; 1 no such score file, or it cannot be read; 2 wrong usage.\n";

// tindral-cli events FILE
//   midTune=<midTune> beat=<beat> beatMs=<beatMs> ptr=<ptr>
//   <tune> <dur>          one line per event, in order
class EventsSubcommand : public Subcommand {
 public:
  EventsSubcommand()
      : Subcommand({"events",
                    "print the key, the tempo and every event (key, milliseconds) read from FILE",
                    kEventsDetails, kEventsClosing}) {}
  void Describe(CommandDescription& description) override {
    description.Require(description.app.add_option("FILE", fileName_, "the score file to read"),
                        "events takes exactly one FILE");
  }

  int Run(std::ostream& out, std::ostream& err) override {
    TMusicBook book;
    try {
      if (!book.LoadMelody(fileName_)) {
        err << "tindral-cli: no such file: " << fileName_ << '\n';
        return kExitFailed;
      }
    } catch (const ScoreReadError& error) {
      err << "tindral-cli: " << error.what() << '\n';
      return kExitFailed;
    }
    out << "midTune=" << int{book.midTune} << " beat=" << book.beat << " beatMs=" << book.beatMs
        << " ptr=" << book.ptr << '\n';
    for (const TNote& note : book.Melody) out << int{note.tune} << ' ' << note.dur << '\n';
    return kExitOk;
  }

 private:
  std::string fileName_;
};

int Main(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  EventsSubcommand events;
  const std::unique_ptr<Subcommand> midi = MakeMidiCommand(), wav = MakeWavCommand(),
                                    audio = MakeAudioCommand(), render = MakeRenderCommand(),
                                    check = MakeCheckCommand(), musicxml = MakeMusicXmlCommand(),
                                    import = MakeImportCommand();
  Subcommand* const commands[] = {&events,      midi.get(),     wav.get(),    audio.get(),
                                  render.get(), check.get(),    musicxml.get(), import.get()};
  return RunCommandLine(commands, arguments, out, err);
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
    if (status == tindral::kExitOk) status = tindral::kExitFailed;
  }
  return status;
}
