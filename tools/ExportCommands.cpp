/*
 * Writes score rows as a MIDI file and reports likely mistakes in score files, with a class for
 * each command. Describe binds the options to members, and the parse has to fill them before Run
 * reads them. The export checks its output name first and then hands loading and writing to
 * RunExport, while the check goes through its files one by one and carries on after a bad one.
 * Given a song, the check first replaces its list of files with those of the song's rows.
 */
#include "ExportCommands.h"

#include <langinfo.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>

#include "Export.h"
#include "ExportError.h"
#include "ExportOptions.h"
#include "ExportRun.h"
#include "RowArguments.h"
#include "ScoreCheck.h"
#include "ScoreFile.h"
#include "SongFile.h"

namespace tindral {

namespace {

// The velocities listed are whole-number divisions, cut and not rounded: volume 1 gives 127 / 10 =
// 12, volume 3 gives 381 / 10 = 38 and volume 9 gives 1143 / 10 = 114.
constexpr const char* kMidiDetails =
    R"(Writes a Standard MIDI File holding exactly the messages that the window's Play sends for
these rows with these settings: before every note or rest a program change, then the note on
and, after the note's length, its note off. Format 1, one track per row named after its file,
500 ticks per quarter note at 120 beats per minute, so one tick is one millisecond and every
length is exact. Keys above 127 cannot be sent and are left out; their time still passes.
Each track ends where its row's playing ends, a closing rest included.

Rows are score files in row order: the first FILE is row 1 (MIDI channel 0), the tenth is the
percussion row (channel 9). The note velocity is VOLUME x 127 / 10: 0, 12, 25, 38, ..., 114,
127.

A jianpu-ly file (NAME.jly, or a text only jianpu-ly writes) plays every part, each in a row
and a track of its own, named after the file and the part ("hymn.jly · 2 Alto": its number
from 1 and its instrument= name); --part N before the file plays only part N. A part plays as
the window plays it: chords on the row's channel, repeats and jumps expanded, each note at its
own velocity (its dynamics, 90 before any) scaled by the volume (full at 10), and fermatas
held twice their length, which LilyPond's MIDI does not do.
)";

constexpr const char* kMidiClosing =
    R"(Exit status: 0 written; 1 an input file is missing or unreadable, or the output cannot be
written (nothing is left behind); 2 wrong usage, also an output that is one of the inputs or
whose extension is not .mid or .midi but another format's (.wav, .txt, ...).

Examples:
  tindral-cli midi -o song.mid --instrument 2=40 --volume 2=7 melody.txt violin.txt
  tindral-cli midi -o alto.mid --part 2 hymn.jly
)";

constexpr const char* kCheckDetails =
    R"(Reads each score file as the player does and reports what its writer most likely did not
mean, one line each, as FILE:LINE:COLUMN: message:
  - text before the first note, which ends the reading (the score is empty)
  - a b, B, v or V inside a word of text after the notes: it flattens or lowers the last note
  - a key line that names no key (degree 1 is then middle C)
  - a tempo that is not a number (120 is used) or is missing
  - notes above MIDI key 127 (silent) or that wrapped below key 0
  - notes and rests of zero or negative length
  - a jianpu-ly habit, which means something else here or nothing: a - standing alone (it
    halves the note before it), q or s before a note, ' and , as octave marks; each is said
    once, with how to write it in either language
  - with --transpose, the notes that moving the score that many semitones pushes past key
    127 or below key 1, where they are silent (a song's percussion row is never moved)
A jianpu-ly file (NAME.jly, or a text only jianpu-ly writes) is checked as its reader reads
it, every part: a bar shorter or longer than its time signature (a pickup bar as the time
token says), a note crossing a bar line, a token Tindral does not know, lyrics with more or
fewer syllables than the notes that take them, LilyPond code kept but neither played nor
drawn, ambiguous octave marks, a jump with no target, brackets left open, values out of
range, repeats and jumps expanded past the bound; with --transpose, the notes it silences.
The first line for each file names the character set it was read in (a jianpu-ly file:
jianpu-ly, in UTF-8). Messages are in Chinese when the locale is Chinese (LC_ALL,
LC_MESSAGES or LANG starting with zh), otherwise in English.
)";

constexpr const char* kCheckClosing =
    R"(Exit status: 0 nothing found; 1 something found, or a file is missing or unreadable;
2 wrong usage.

Example:
  tindral-cli check melody.txt bass.txt
)";

// `midi`: the rows, exported by `exportRows(rows, options)`.
class ExportSubcommand : public Subcommand {
 public:
  using Export = void (*)(const RowSet&, const ExportSettings&, ExportProgress*);

  // The export function is passed in, so this class knows only the rows and options and not how
  // the file is made. The output name is a borrowed pointer and must outlive the command; the
  // maker below passes a literal.
  ExportSubcommand(const Texts& texts, const char* outputName, Export exportRows)
      : Subcommand(texts), outputName_(outputName), export_(exportRows) {}
  void Describe(CommandDescription& description) override {
    DescribeRowOptions(description, arguments_, outputName_);
    DescribePracticeOptions(description, arguments_, true);
  }

  // The output is checked before any warning or loading, so wrong usage is reported alone. Loading
  // happens inside the lambda, which puts a missing score under RunExport's handling too. The null
  // pointer means that no progress is shown.
  int Run(std::ostream&, std::ostream& err) override {
    ExportOptions options = ReadRowArguments(arguments_);
    static constexpr std::string_view kExtensions[] = {"mid", "midi"};
    RequireOutputExtension(options.output, Name(), "a Standard MIDI File", kExtensions);
    RequireNoTerminal(options.output, "a Standard MIDI File");
    WarnOn(options, Name(), err);
    return RunExport(Name(), options.output, err,
                     [&] { export_(LoadRows(options), options, nullptr); });
  }

 private:
  const char* outputName_;
  Export export_;
  RowArguments arguments_;
};

// Checks files independently of each other and remembers only whether anything was found. It has
// no output file, so it takes the practice options but not the row options of the exports.
class CheckSubcommand : public Subcommand {
 public:
  CheckSubcommand()
      : Subcommand({"check",
                    "report what in score files is most likely a mistake",
                    kCheckDetails, kCheckClosing}) {}
  void Describe(CommandDescription& description) override {
    description.Require(description.app.add_option(
                            "FILE", files_,
                            "a score file to check; or one song file (NAME.tindral) alone, whose "
                            "rows' files are checked in row order"),
                        "no score files given");
    DescribePracticeOptions(description, practice_, false);
  }

  int Run(std::ostream& out, std::ostream& err) override {
    // An empty name or "-" is refused here, as a check has no rows to leave empty. This also looks
    // at the list before a song can replace it.
    for (const std::string& file : files_)
      if (file.empty() || file == "-") throw UsageError("check needs file names");
    // Read before the song is opened, so a wrong --transpose is reported before any file is
    // touched.
    const int transpose = ReadPracticeArguments(practice_).transpose;
    // May replace files_ and set percussionFile_, so it has to come before the loop. A value
    // returned here means the song could not be read and is the exit status.
    if (const std::optional<int> failed = CheckSong(err)) return *failed;
    const CheckLanguage language = CheckLanguageFromEnvironment();
    // Names the character set of the current LC_CTYPE, which RunCliProgram takes from the
    // environment; without that call it would be the C locale's.
    const char* codeset = nl_langinfo(CODESET);
    bool found = false;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const std::string& file = files_[i];
      // The try block is inside the loop, so one unreadable file is reported and the next ones are
      // still checked.
      try {
        const std::size_t lines =
            CheckScoreFile(file, language, i == percussionFile_ ? 0 : transpose,
                           [&](const std::string& line) { out << ToTerminalEncoding(line, codeset) << "\n"; });
        // A count of 1 is the character set line alone, which is a good file; a count of 3 means
        // two findings.
        found = found || lines > 1;  // the first line names the character set
      } catch (const ExportError& e) {
        err << "tindral-cli check: " << e.what() << "\n";
        found = true;
      }
    }
    return found ? kExitFailed : kExitOk;
  }

 private:
  // A song given alone stands for its rows' files, in row order. Returns the exit status when
  // the song could not be read.
  std::optional<int> CheckSong(std::ostream& err) {
    // Looks through the whole list, not just its first name, so that a song given beside other
    // files is refused instead of being checked as a score.
    const auto song = std::find_if(files_.begin(), files_.end(),
                                   [](const std::string& f) { return IsSongFileName(f); });
    if (song == files_.end()) return std::nullopt;
    if (files_.size() != 1)
      throw UsageError("the song " + *song + " names the rows itself: give it as the only FILE");
    // Starts from fresh options that hold only the song and a way to warn; ReadSongRows returns
    // them with the rows' files filled in.
    ExportOptions options;
    options.song = *song;
    options.warn = [&err](const std::string& w) { err << "tindral-cli check: " << w << "\n"; };
    try {
      options = ReadSongRows(options);
    } catch (const ExportError& e) {
      err << "tindral-cli check: " << e.what() << "\n";
      return kExitFailed;
    }
    // The list is emptied only once the song has been read. The iterator `song` points into it and
    // must not be used from here on.
    files_.clear();
    for (std::size_t row = 0; row < options.files.size(); ++row) {
      // A file whose parts several rows play is checked once, whole.
      if (options.files[row].empty() ||
          std::find(files_.begin(), files_.end(), options.files[row]) != files_.end())
        continue;
      // Taken before the push, so the size is the index the file is about to get. If row 1 has a
      // file, row 2 has the same one and the percussion row has its own, the list holds one name
      // by then and the index is 1.
      if (row == kPercussionRow) percussionFile_ = files_.size();
      files_.push_back(options.files[row]);
    }
    return std::nullopt;
  }

  std::vector<std::string> files_;
  RowArguments practice_;  // --transpose only
  // Of a song: which of files_ is its percussion row, never moved.
  std::size_t percussionFile_ = static_cast<std::size_t>(-1);
};

}  // namespace

std::unique_ptr<Subcommand> MakeMidiCommand() {
  return std::make_unique<ExportSubcommand>(
      Subcommand::Texts{"midi", "write the rows as a Standard MIDI File", kMidiDetails,
                        kMidiClosing},
      "OUT.mid", ExportMidi);
}

std::unique_ptr<Subcommand> MakeCheckCommand() { return std::make_unique<CheckSubcommand>(); }

// Makes a new command for each call, which matters for the check: CheckSong rewrites its members,
// and a second run must not start from them.
int MidiCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunSubcommand(*MakeMidiCommand(), args, out, err);
}

int CheckCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunSubcommand(*MakeCheckCommand(), args, out, err);
}

std::string MidiHelp() { return SubcommandHelp(*MakeMidiCommand()); }
std::string CheckHelp() { return SubcommandHelp(*MakeCheckCommand()); }

}  // namespace tindral
