#include "EventsCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "ScoreFileCheck.h"
#include "ScoreReadError.h"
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

// Why `name` was not read as a score, in this command's words (FindFileProblem's reason).
std::string WhyNoScore(const std::string& name) {
  const ScoreFileCheck check = FindFileProblem(name);
  switch (check.problem) {
    case FileProblem::kMissing: return "no such file: " + name;
    case FileProblem::kFolder: return name + ": is a folder, not a score file";
    case FileProblem::kNotRegular: break;
    default: return "cannot read " + name;
  }
  const char* what = check.kind == NotRegularKind::kFifo     ? "a named pipe (FIFO)"
                     : check.kind == NotRegularKind::kSocket ? "a socket"
                                                             : "a device";
  return name + ": is " + std::string(what) + ", not a score file";
}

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
        err << "tindral-cli: " << WhyNoScore(fileName_) << '\n';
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

}  // namespace

std::unique_ptr<Subcommand> MakeEventsCommand() { return std::make_unique<EventsSubcommand>(); }

}  // namespace tindral
