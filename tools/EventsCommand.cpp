/*
 * Prints a score as the player reads it: a header line, then a line for each event. Run parses
 * --part, reads the file and lets the detected language choose the way: a classic score is loaded
 * into a single TMusicBook, a jianpu-ly one goes to PrintSong, which makes a reading for each part
 * it prints. Both ways share PrintBook, so their lines have the same form and differ only in the
 * fields that end the header.
 */
#include "EventsCommand.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <new>
#include <ostream>
#include <string>

#include "ReadScoreFile.h"
#include "RowReading.h"
#include "ScoreFileCheck.h"
#include "ScoreLanguage.h"
#include "ScoreReadError.h"
#include "TMusicBook.h"

namespace tindral {
namespace {

constexpr const char* kEventsDetails =
    R"(Prints how the player reads the score FILE: first
  midTune=KEY beat=TEMPO beatMs=MS ptr=COUNT language=classic
(the MIDI key of degree 1, the tempo in beats per minute, one beat in milliseconds, the
number of events, the language the file is read in), then one line per event in playing
order: its MIDI key (0 for a rest) and its length in milliseconds.

A jianpu-ly file (NAME.jly, or a text only jianpu-ly writes) is read in language jianpu-ly
and plays as lines: each part one line, and one more for each note a chord sounds beside
it, all as long as the part, a rest (0) where the line is silent. Each line is printed as
above, its first line saying which it is:
  midTune=KEY beat=TEMPO beatMs=MS ptr=COUNT language=jianpu-ly part=P parts=N line=L lines=M
(part P of N from 1, line L of its M from 1), the parts in order, each part's lines in
order; with --part only that part's.
)";

constexpr const char* kEventsClosing =
    "Exit status: 0 read; 1 no such score file, or it cannot be read; 2 wrong usage.\n";

// Why `name` was not read as a score, in this command's words (FindFileProblem's reason).
std::string WhyNoScore(const std::string& name) {
  // Runs after ReadScoreFile has refused the name, and looks at the file again only to find words
  // for the reason.
  const ScoreFileCheck check = FindFileProblem(name);
  switch (check.problem) {
    case FileProblem::kMissing: return "no such file: " + name;
    case FileProblem::kFolder: return name + ": is a folder, not a score file";
    // The only case that leaves the switch without returning; the kind of file is then named
    // below, with "a device" for whatever is neither a FIFO nor a socket.
    case FileProblem::kNotRegular: break;
    default: return "cannot read " + name;
  }
  const char* what = check.kind == NotRegularKind::kFifo     ? "a named pipe (FIFO)"
                     : check.kind == NotRegularKind::kSocket ? "a socket"
                                                             : "a device";
  return name + ": is " + std::string(what) + ", not a score file";
}

// The header line's first fields and the events of `book`, one line each.
void PrintBook(std::ostream& out, const TMusicBook& book, const std::string& rest) {
  // The int{} makes the keys print as numbers, which a character-sized type would not do in a
  // stream.
  out << "midTune=" << int{book.midTune} << " beat=" << book.beat << " beatMs=" << book.beatMs
      << " ptr=" << book.ptr << rest << '\n';
  for (const TNote& note : book.Melody) out << int{note.tune} << ' ' << note.dur << '\n';
}

// tindral-cli events [--part N] FILE
//   midTune=<midTune> beat=<beat> beatMs=<beatMs> ptr=<ptr> language=<language> [part=...]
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
    description.app
        .add_option("--part", part_,
                    "print only part N (from 1) of a jianpu-ly FILE, whose parts are all printed "
                    "without it")
        ->type_name("N")
        ->allow_extra_args(false);
  }

  int Run(std::ostream& out, std::ostream& err) override {
    // Zero can mean "every part" because the check below refuses a written 0.
    std::size_t part = 0;  // from 1; 0 for every part
    if (!part_.empty()) {
      // An unsigned from_chars takes no sign, so "-1" fails at once; "2x" stops before the end,
      // and a number too large for size_t comes back as an error. All are refused with the text as
      // written.
      const auto [end, ec] = std::from_chars(part_.data(), part_.data() + part_.size(), part);
      if (ec != std::errc() || end != part_.data() + part_.size() || part == 0)
        throw UsageError("--part must be a whole number from 1, not \"" + part_ + "\"");
    }
    std::string bytes;
    try {
      if (!ReadScoreFile(fileName_, bytes)) {
        err << "tindral-cli: " << WhyNoScore(fileName_) << '\n';
        return kExitFailed;
      }
      // Called inside the try block, so errors from reading the parts are worded by the handlers
      // below. PrintSong prints as it goes, so lines of earlier parts may already be out by then.
      if (DetectScoreLanguage(fileName_, bytes) == ScoreLanguage::JianpuLy)
        return PrintSong(out, std::move(bytes), part);
      // A classic score counts as a single part: --part 1 is accepted and changes nothing, --part
      // 2 is wrong usage.
      if (part > 1) throw UsageError("--part " + part_ + ": " + fileName_ + " has 1 part");
      TMusicBook book;
      book.LoadText(bytes);
      PrintBook(out, book, std::string(" language=") + ScoreLanguageName(ScoreLanguage::Classic));
    } catch (const ScoreReadError& error) {
      err << "tindral-cli: " << error.what() << '\n';
      return kExitFailed;
    } catch (const std::bad_alloc&) {  // more events than memory holds
      err << "tindral-cli: " << ScoreReadError(fileName_, ENOMEM).what() << '\n';
      return kExitFailed;
    }
    return kExitOk;
  }

 private:
  // Every part's lines (or part `part`'s, from 1), as a row playing the part reads them.
  int PrintSong(std::ostream& out, std::string bytes, std::size_t part) {
    // The number of parts is known only from a reading, so one is made before the range check, for
    // the part asked for or else the first. The bytes are copied, not moved, since the loop may
    // need them again.
    auto reading = std::make_shared<const RowReading>(bytes, nullptr, ReadAs{fileName_, part ? part - 1 : 0});
    const std::size_t parts = reading->PartCount();
    if (part > parts)
      throw UsageError("--part " + part_ + ": " + fileName_ + " has " + std::to_string(parts) +
                       (parts == 1 ? " part" : " parts"));
    // Here p counts from 0 while part counts from 1. With part 2 the loop runs for p = 1 alone;
    // with part 0 and three parts it runs for p = 0, 1 and 2.
    for (std::size_t p = part ? part - 1 : 0; p < (part ? part : parts); ++p) {
      // The first reading serves its own part; a new one is made only when p has moved on.
      if (p != reading->Part()) reading = std::make_shared<const RowReading>(bytes, nullptr, ReadAs{fileName_, p});
      // This refers into the current reading and is valid only until the next round replaces it.
      const std::vector<PlayLine>& lines = reading->Lines();
      for (std::size_t l = 0; l < lines.size(); ++l)
        PrintBook(out, lines[l].book,
                  std::string(" language=") + ScoreLanguageName(ScoreLanguage::JianpuLy) +
                      " part=" + std::to_string(p + 1) + " parts=" + std::to_string(parts) +
                      " line=" + std::to_string(l + 1) + " lines=" + std::to_string(lines.size()));
    }
    return kExitOk;
  }

  std::string fileName_;
  // Kept as text so that the messages can quote it; empty means that no part was chosen.
  std::string part_;  // --part N as written
};

}  // namespace

std::unique_ptr<Subcommand> MakeEventsCommand() { return std::make_unique<EventsSubcommand>(); }

}  // namespace tindral
