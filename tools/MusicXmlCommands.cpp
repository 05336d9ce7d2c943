/*
 * Turns row scores into a MusicXML file and, in the other direction, writes a MusicXML score into
 * a folder as score files. Both commands work in two steps: Describe binds command-line options to
 * members of the command object, and after parsing Run reads those members and does the work.
 * Wrong usage leaves Run as a thrown UsageError, while an ExportError from the work becomes a
 * message on the error stream and kExitFailed. The export reports timing differences and left-out
 * notes there too; the import prints its findings and ready-made command lines on the output
 * stream.
 */
#include "MusicXmlCommands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "ExportError.h"
#include "ExportOptions.h"
#include "MusicXmlExport.h"
#include "MusicXmlImport.h"
#include "RowArguments.h"
#include "ScoreCheck.h"
#include "ScoreFile.h"
#include "ScoreImport.h"

namespace tindral {

namespace {

// A raw string: its line breaks and indentation are part of the text, so lines are wrapped by
// hand. A closing parenthesis directly followed by a double quote would end it early.
constexpr const char* kMusicXmlDetails =
    R"(Writes the rows as a MusicXML 3.1 score that score editors (MuseScore, Finale, Sibelius,
Dorico...) open as staff notation. One part per row that has a file, named after the file,
with the row's General MIDI program on the row's MIDI channel; row 10 becomes a percussion
part. The key line gives the key signature, the tempo a metronome mark. A beat is a quarter
note: - halves it (eighth, sixteenth...), . dots it, + adds a beat. # and b spell sharps and
flats. Measures follow the bar lines | of the first row that has them when they keep one
length (a shorter first measure is a pickup), else 4/4; notes across a bar line are tied.
Keys above 127 become rests, as they are silent in playback. With --transpose, every part but
the percussion part is written in the key it then sounds in, its notes moved with it.

The score sounds the notes of `tindral-cli midi` at the same moments: the sound tempo makes a
quarter note last exactly one beat of the first row (tempo 50: 60000/1199 per minute, since
the reader's beat lasts 1199 ms). The reader rounds a length to whole milliseconds (a 32nd at
tempo 120 lasts 62 ms, written 62.5); where such roundings add up to more than 1 ms, or a
row of another tempo cannot be written exactly, a note on standard error says how far.
Notes and rests of zero or negative length take no time and are left out.

When a row plays a part of a jianpu-ly song, the score (MusicXML 4.0) is written from the
song as it is read: a measure per bar, chords, ties, slurs, tuplets, grace notes, the words of
every verse (syllables with hyphens and extenders), dynamics and hairpins, articulations and
fermatas, repeats and endings, segno, coda and the jumps, key, time and tempo changes, the
title, composer and poet; each part named after its instrument= (else the row's instrument),
in the bass clef when it lies low, and each note at the velocity the row plays it. The tempo is
one for the score: the first part's. Names that are not UTF-8 are read as GBK.
)";

// The extensions named here repeat kExtensions in Run, and the statuses repeat what Run returns or
// throws, so a change to either belongs in both places.
constexpr const char* kMusicXmlClosing =
    R"(Exit status: 0 written; 1 an input file is missing or unreadable, or the output cannot be
written (nothing is left behind); 2 wrong usage, also an output that is one of the inputs or
whose extension is not .musicxml or .xml but another format's (.mxl, .pdf, ...).

Example:
  tindral-cli musicxml -o song.musicxml --instrument 2=40 melody.txt violin.txt
)";

constexpr const char* kImportDetails =
    R"(Reads a MusicXML score (.musicxml or .xml, or compressed .mxl) as score editors write it and
writes it into DIR (made when missing) as one jianpu-ly song NAME.jly: every part with its
words (every verse), chords, ties, slurs, exact tuplets, graces, repeats, dynamics, key, time
and tempo changes, title, composer and poet; percussion parts on row 10; more parts than rows
folded into the nearest as chords (said), a measure shorter in one part padded (said). With
--format classic it writes instead one numbered-notation score file per part, UTF-8, named
after the part.

Beside them goes a song file NAME.tindral (NAME is SCORE's file name without its extension)
that holds the rows with their instruments and the score's title. Then prints
the rows they go in, the tindral command line that opens the song and the tindral-cli command
line that plays the rows with their instruments into an audio file named after the score. A
folder that already holds score files (*.txt, *.tindral) is refused: --force replaces those of
the same names (the others are kept, and said). The key line is the part's first key
signature as a major key (a minor key is written from its relative major, as numbered
notation does), the tempo line the first tempo. A percussion part goes to row 10.

What the classic format cannot hold comes as near as it can and is reported, one line per
finding, as SCORE: part "NAME", measure N: message (in Chinese when the locale is):
  - chords: the top note on the part's row, the notes below on further rows while rows are
    free, else left out
  - several voices in a part: each voice on a row of its own
  - key changes: the first key is kept, later notes keep their pitches by # and b
  - tempo changes: the first tempo is kept, later tempi by the lengths of the notes
  - tuplets and lengths that no signs write exactly: the nearest, with the error in ms
  - grace notes (left out), and more rows than Tindral's 16 (the first sixteen are kept)
)";

constexpr const char* kImportClosing =
    R"(Exit status: 0 written; 1 the score cannot be read (not XML, not MusicXML, too large,
declares entities) or the files cannot be written (nothing is left behind, and the files it
would replace stay as they were); 2 wrong usage.

Example:
  tindral-cli import -o song/ song.mxl
)";

// Holds nothing but the parsed arguments; the options and notes of an export are local to Run.
class MusicXmlSubcommand : public Subcommand {
 public:
  MusicXmlSubcommand()
      : Subcommand({"musicxml",
                    "write the rows as a MusicXML score for score editors",
                    kMusicXmlDetails, kMusicXmlClosing}) {}
  // Both calls fill the same arguments_, so Run has to come after parsing: before it,
  // ReadRowArguments would see only default values.
  void Describe(CommandDescription& description) override {
    DescribeRowOptions(description, arguments_, "OUT.musicxml");
    DescribePracticeOptions(description, arguments_, false);
  }
  int Run(std::ostream& out, std::ostream& err) override;

 private:
  RowArguments arguments_;
};

// The output stream has no name because nothing is printed there: messages go to err. Reading the
// arguments and checking the extension stand before the try, so a UsageError from them goes
// straight to the caller.
int MusicXmlSubcommand::Run(std::ostream&, std::ostream& err) {
  ExportOptions options = ReadRowArguments(arguments_);
  static constexpr std::string_view kExtensions[] = {"musicxml", "xml"};
  RequireOutputExtension(options.output, Name(), "uncompressed MusicXML", kExtensions);
  // The callback keeps a reference to err, so options and its copies must not be used to warn once
  // that stream is gone.
  options.warn = [&err](const std::string& w) { err << "tindral-cli musicxml: " << w << "\n"; };
  try {
    // Export and messages must use the same placed options: note.row is a zero-based index into
    // options.files, so exporting from one order and naming from another would blame the wrong
    // file.
    options = PlaceParts(options);  // the rows by name, for the notes below
    for (const MusicXmlRowNote& note : ExportMusicXml(options)) {
      const std::string row = "row " + std::to_string(note.row + 1) + " (" +
                              options.files[note.row] + ")";
      // A drift of exactly 1 ms stays silent; a larger one is printed to one decimal, so 2.34
      // gives "2.3". otherTempo picks which of the two reasons the user is told.
      if (note.largestDriftMs > 1.0) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1f", note.largestDriftMs);
        err << "tindral-cli musicxml: " << row << ": onsets differ by up to " << ms
            << " ms from playback"
            << (note.otherTempo ? ": its tempo is not the first row's, and the score has one"
                                : ", as the reader rounds lengths to whole milliseconds")
            << "\n";
      }
      // Tested apart from the drift, so a row can yield two messages, one or none.
      if (note.leftOut > 0)
        err << "tindral-cli musicxml: " << row << ": " << note.leftOut
            << " notes or rests of zero or negative length left out\n";
    }
  } catch (const ExportError& e) {
    err << "tindral-cli musicxml: " << e.what() << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

// A file name as a shell reads it back: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& word) {
  // An empty word is not plain: unquoted it would vanish from the command line and shift the files
  // after it. Bytes of non-ASCII names are outside the list, so such names are quoted too.
  const bool plain = !word.empty() && word.find_first_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/+=") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  // Nothing is special to a shell inside single quotes except the quote itself, which is written
  // as close, escaped quote, reopen: it's.txt becomes 'it'\''s.txt'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Imports one score, then tells the user how to open and play the result. Parsing sets the
// members; Run only reads them.
class ImportSubcommand : public Subcommand {
 public:
  ImportSubcommand()
      : Subcommand({"import",
                    "write a MusicXML score's parts as numbered-notation score files",
                    kImportDetails, kImportClosing}) {}
  // CLI11 stores each value through a reference to the member, so this object has to outlive the
  // parsing. TakeLast lets -o be repeated: -o a -o b writes into b.
  void Describe(CommandDescription& description) override {
    CLI::App& app = description.app;
    description.Require(
        app.add_option("-o,--output", dir_,
                       "the folder to write into (made when missing); every file is written or "
                       "none")
            ->type_name("DIR")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast),
        "no folder given (-o DIR)");
    description.Require(app.add_option("SCORE.musicxml", score_, "the MusicXML score to read"),
                        "no score given");
    // IsMember refuses other spellings during parsing, JLY included, which is why Run can treat
    // whatever is not "jly" as classic.
    app.add_option("--format", format_,
                   "what to write: jly (one jianpu-ly song with every part, its words, ties, "
                   "tuplets, chords and dynamics) or classic (a score file per row)")
        ->check(CLI::IsMember({"classic", "jly"}))
        ->default_val("jly");
    app.add_flag("--force", force_,
                 "write into a folder that holds score files (*.txt, *.tindral): replace those "
                 "of the same names, keep the others");
  }
  int Run(std::ostream& out, std::ostream& err) override;

 private:
  std::string dir_;
  std::string score_;
  // The same default is given to the parser by default_val in Describe; keep the two alike.
  std::string format_ = "jly";
  bool force_ = false;
};

// With --force, the score files that were there and are not the import's stay; say which.
void SayKeptFiles(std::ostream& out, const std::string& folder,
                  const std::vector<std::string>& before, const ImportPlan& written, bool zh) {
  // Names are compared exactly with the rows just written: if a.txt and b.txt were there and a row
  // was written as a.txt, only b.txt is reported. An empty list prints nothing, so --force need
  // not be tested here.
  for (const std::string& name : before) {
    if (std::any_of(written.rows.begin(), written.rows.end(),
                    [&](const ImportedRow& row) { return row.fileName == name; }))
      continue;
    out << folder << "/" << name
        << (zh ? "：保留原样（不是这次导入写的）\n" : ": kept as it was (not written by this import)\n");
  }
}

// Prints the findings, the kept files, a line per row and then the two command lines. A failed
// import returns before any of this, so the output stream gets no half report.
int ImportSubcommand::Run(std::ostream& out, std::ostream& err) {
  const std::string& dir = dir_;
  const std::string& score = score_;
  // An option can be present and still empty, as in -o ""; these tests stop that before the import
  // starts.
  if (dir.empty()) throw UsageError("-o needs a folder");
  if (score.empty()) throw UsageError("no score given");

  // One choice serves both the import, which is handed the language, and the wording of the lines
  // printed here.
  const CheckLanguage language = CheckLanguageFromEnvironment();
  ImportResult result;
  try {
    // Both importers return the same ImportResult, so all the printing below is shared by the two
    // formats.
    result = format_ == "jly" ? ImportScoreAsJianpuLy(score, dir, force_, language)
                              : ImportScore(score, dir, force_, language);
  } catch (const ExportError& e) {
    err << "tindral-cli import: " << e.what() << "\n";
    return kExitFailed;
  }
  const ImportPlan& plan = result.plan;
  const std::string& folder = result.folder;
  const std::string& songFile = result.songFile;
  for (const std::string& line : plan.findings) out << line << "\n";
  const bool zh = language == CheckLanguage::Chinese;
  SayKeptFiles(out, folder, result.before, result.written, zh);
  // One word per row up to the last planned one, which needs plan.rows to be non-empty and in row
  // order. Rows 0, 1 and 9 give ten words, of which 2 to 8 stay "-", so the file of row 9 is still
  // the tenth argument.
  std::vector<std::string> files(static_cast<std::size_t>(plan.rows.back().row + 1), "-");
  std::string instruments;
  for (const ImportedRow& row : plan.rows) {
    const std::string path = folder + "/" + row.fileName;
    out << (zh ? "第 " + std::to_string(row.row + 1) + " 行: " : "row " + std::to_string(row.row + 1) + ": ")
        << path;
    if (row.row != kPercussionRow) out << (zh ? "（音色 " : " (program ") << row.program << (zh ? "）" : ")");
    out << "\n";
    files[static_cast<std::size_t>(row.row)] = ShellWord(path);
    // Rows count from 0 here and from 1 on the command line: row 1 with program 40 adds
    // --instrument 2=40. Program 0 adds no option.
    if (row.program != 0)
      instruments += " --instrument " + std::to_string(row.row + 1) + "=" + std::to_string(row.program);
  }
  out << (zh ? "用 tindral 窗口打开（各行的音色都在曲目文件里）：\n"
             : "Open them in the tindral window (the song holds each row's instrument):\n");
  out << "  tindral " << ShellWord(songFile) << "\n";
  out << (zh ? "或者渲染成音频：\n" : "or render them with:\n");
  // The audio path is quoted after joining, since a space may come from the folder or from the
  // score's name. The files that follow have already been through ShellWord, and quoting them
  // again would spoil them.
  out << "  tindral-cli wav -o " << ShellWord(folder + "/" + ImportName(score) + ".wav")
      << instruments;
  for (const std::string& file : files) out << ' ' << file;
  out << "\n";
  return kExitOk;
}

}  // namespace

std::unique_ptr<Subcommand> MakeMusicXmlCommand() { return std::make_unique<MusicXmlSubcommand>(); }
std::unique_ptr<Subcommand> MakeImportCommand() { return std::make_unique<ImportSubcommand>(); }

// A new command for each call starts from default option values. The temporary unique_ptr lives
// until the full expression ends, so the reference handed to RunSubcommand stays valid throughout
// the run.
int MusicXmlCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunSubcommand(*MakeMusicXmlCommand(), args, out, err);
}

int ImportCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunSubcommand(*MakeImportCommand(), args, out, err);
}

// Help is made from the same class that runs the command, so options are described in one place,
// Describe.
std::string MusicXmlHelp() { return SubcommandHelp(*MakeMusicXmlCommand()); }
std::string ImportHelp() { return SubcommandHelp(*MakeImportCommand()); }

}  // namespace tindral
