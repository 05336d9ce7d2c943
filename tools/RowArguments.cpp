/*
 * Declares the options shared by the commands that take rows, and turns the words typed for them
 * into ExportOptions. The work has two stages. While CLI11 parses, the Describe functions' options
 * store plain words in a RowArguments, which must outlive the parse because the options and
 * callbacks hold references to it. Afterwards ReadRowArguments checks those words in a fixed order
 * (output, standard input, files, parts, settings by row, practice) and throws UsageError at the
 * first that does not fit. The two checks of the output's name and kind stand apart from that
 * path, for a command to call itself.
 */
#include "RowArguments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <optional>

#include "SongFile.h"
#include "Subcommand.h"

namespace tindral {

namespace {

constexpr int kMaxProgram = 127;
constexpr int kMaxPart = 9999;  // more than a file's parts can fill rows

// A whole decimal number in [low, high], digits only.
int ParseNumber(std::string_view text, int low, int high, const std::string& what) {
  int value = 0;
  // from_chars takes neither spaces nor a plus, and reports overflow through ec. It does take a
  // minus, so the test of the first character is what refuses "-0", which would otherwise pass as
  // 0. Comparing `end` with the end of the text refuses trailing characters, as in "12x".
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text.front() == '-' || ec != std::errc() ||
      end != text.data() + text.size() || value < low || value > high)
    throw UsageError(what + " must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + std::string(text) + "\"");
  return value;
}

struct RowSetting {
  int row;  // index 0-15
  int value;
};

// ROW=VALUE with ROW 1-16 as the window shows it; `value` names VALUE in messages.
RowSetting ParseRowSetting(const std::string& option, const std::string& text, int maxValue,
                           const std::string& value) {
  // Splits at the first '='. "3=5" gives row index 2 and value 5; "3=" passes this test, but its
  // empty VALUE is then refused by ParseNumber.
  const auto eq = text.find('=');
  if (eq == std::string::npos)
    throw UsageError(option + " needs ROW=" + value + ", not \"" + text + "\"");
  // A view, so that the two substr calls below make no copies; `text` outlives both.
  const std::string_view whole(text);
  return {ParseNumber(whole.substr(0, eq), 1, kRowCount, "the ROW of " + option) - 1,
          ParseNumber(whole.substr(eq + 1), 0, maxValue, "the " + value + " of " + option)};
}

}  // namespace

namespace {

constexpr const char* kPartHelp =
    "play only part N (from 1) of the score FILE that comes next on the command line, in its "
    "row; without it a jianpu-ly file of several parts (NextPart) plays every part. Give it "
    "before each file it chooses for";

}  // namespace

void DescribeRowOptions(CommandDescription& description, RowArguments& into,
                        const std::string& outputName) {
  CLI::App& app = description.app;
  // Bound to a list so that a second -o is collected and refused by ReadRowArguments in its own
  // words. allow_extra_args(false) holds each -o to one value; without it a list option would go
  // on and take the FILEs that follow.
  description.Require(
      app.add_option("-o,--output", into.outputs,
                     "the file to write; written in full or not at all, a link is followed, - is "
                     "standard output, and a device or FIFO is written as it goes (in order, from "
                     "the first byte to the last; a format that is not text is not written to a "
                     "terminal)")
          ->type_name(outputName)
          ->allow_extra_args(false),
      "no output file given (-o " + outputName + ")");
  // Kept as raw ROW=PROGRAM words. The option may be repeated, one setting at a time, and
  // ReadRowArguments splits and checks the words after the parse.
  app.add_option("--instrument", into.instruments,
                 "General MIDI program 0-127 for row 1-16 (default 0); row 10, the percussion "
                 "row, always plays program 0")
      ->type_name("ROW=PROGRAM")
      ->allow_extra_args(false);
  app.add_option("--volume", into.volumes,
                 "the volume slider's position 0-10 for row 1-16 (default 10)")
      ->type_name("ROW=VOLUME")
      ->allow_extra_args(false);
  // The pointer is kept for the callbacks below. Its count during the parse is the number of FILEs
  // met so far, which is the index of the next one: in "a.txt --part 2 b.jly" the count is 1 when
  // --part is met, so the choice is stored as {"2", 1} and belongs to b.jly.
  CLI::Option* files = description.Require(
      app.add_option("FILE", into.files,
                     "one score file per row, in row order: the first is row 1, the tenth the "
                     "percussion row; - leaves a row empty; at most 16 rows. A jianpu-ly file "
                     "(NAME.jly) of n parts fills n rows, one a part from its own row on (passing "
                     "over the percussion row after its first part), each "
                     "with the General MIDI program its instrument= names, and the files after it "
                     "take the rows after those. Or one song file (NAME.tindral) alone, with its "
                     "rows, instruments and volumes. Standard input (/dev/stdin) or another "
                     "pipe given open (/dev/fd/N) is read to its end as it comes; a FIFO by its "
                     "name is not"),
      "no score files given (FILE..., or --stdin)");
  // Each --part is told at once, while the files after it are not yet read.
  app.add_option("--part", into.partWords, kPartHelp)
      ->type_name("N")
      ->allow_extra_args(false)
      ->trigger_on_parse()
      ->each([&into, files](const std::string& number) { into.parts.push_back({number, files->count()}); });
  // Told at once, so that FILE is no longer required when the parse ends.
  app.add_flag("--stdin", into.standardInput,
               "read the one score from standard input (a pipe or a file, not a terminal), in "
               "row 1 and on, instead of FILE; its language is found by its content, as for a "
               "file not named .jly, unless --stdin-name names it")
      ->trigger_on_parse()
      ->each([files](const std::string&) { files->required(false); });
  // The callback records that the option was typed at all, so that ReadStandardInputArgument can
  // refuse an empty name instead of falling back to "stdin", and can refuse the option when
  // --stdin is absent.
  app.add_option("--stdin-name", into.standardInputName,
                 "with --stdin: the name the score goes by, as if it were read from a file of "
                 "that name (not opened): NAME.jly reads it as jianpu-ly, and the name is its "
                 "track's and heading's (default: stdin)")
      ->type_name("NAME")
      ->allow_extra_args(false)
      ->each([&into](const std::string&) { into.standardInputNameGiven = true; });
}

// Speed and transposition are stored as text, so that ParseWholeNumber does the range check and
// words the message. When `speed` is false, the fields of the three options left out keep their
// false defaults, and ReadPracticeArguments and ReadRowArguments can read the same struct for
// either kind of command.
void DescribePracticeOptions(CommandDescription& description, RowArguments& into, bool speed) {
  CLI::App& app = description.app;
  if (speed) {
    app.add_option("--speed", into.speed,
                   "every row at this percentage of its tempo, 25-200 (default 100)")
        ->type_name("PERCENT")
        ->allow_extra_args(false)
        ->each([&into](const std::string&) { into.speedGiven = true; });
    app.add_flag("--count-in", into.countIn,
                 "one bar of clicks before the rows start, as the window's 预备拍 (the bar of the "
                 "first row with bar lines, else four beats)");
    app.add_flag("--metronome", into.metronome,
                 "a click on every beat while the rows play, as the window's 节拍器");
  }
  app.add_option("--transpose", into.transpose,
                 "every row but the percussion row moved this many semitones, -12 to 12 "
                 "(default 0)")
      ->type_name("SEMITONES")
      ->allow_extra_args(false)
      ->each([&into](const std::string&) { into.transposeGiven = true; });
}

namespace {

// A whole number from `least` to `most` given to `option`. Throws UsageError.
int ParseWholeNumber(const char* option, const std::string& text, int least, int most) {
  // Unlike ParseNumber this takes a sign, as --transpose runs below zero. from_chars reads a minus
  // but not a plus, so a leading plus is stepped over: "+5" gives 5 and "-5" gives -5. A lone "+"
  // leaves an empty range, which from_chars reports as an error.
  int value = 0;
  const char* end = text.data() + text.size();
  const char* begin = text.data() + (!text.empty() && text[0] == '+');
  const auto [stop, ec] = std::from_chars(begin, end, value);
  if (text.empty() || ec != std::errc() || stop != end || value < least || value > most)
    throw UsageError(std::string(option) + " must be a whole number from " + std::to_string(least) +
                     " to " + std::to_string(most) + ", not \"" + text + "\"");
  return value;
}

}  // namespace

void RequireOutputExtension(const std::string& output, const std::string& command,
                            const std::string& format, std::span<const std::string_view> extensions) {
  // The extensions Tindral knows, and who writes them or what they are.
  static constexpr struct {
    // In each row of the table exactly one of `writer` and `what` is set. The message below reads
    // `what` whenever `writer` is null, so a new row must keep to this.
    std::string_view extension;
    const char* writer;  // the command that writes them, or
    const char* what;    // what such a file is
  } kKnown[] = {
      {"mid", "midi", nullptr},      {"midi", "midi", nullptr},      {"wav", "wav", nullptr},
      {"flac", "audio", nullptr},    {"ogg", "audio", nullptr},      {"opus", "audio", nullptr},
      {"mp3", "audio", nullptr},     {"svg", "render", nullptr},     {"png", "render", nullptr},
      {"pdf", "render", nullptr},    {"musicxml", "musicxml", nullptr}, {"xml", "musicxml", nullptr},
      {"mxl", nullptr, "compressed MusicXML, which Tindral reads but does not write"},
      {"txt", nullptr, "the extension of score files"},
      {"tindral", nullptr, "the extension of song files"},
  };
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
  // Cutting the folders off first keeps a dot in a folder's name from being taken for the start of
  // an extension.
  const std::string name = output.substr(output.rfind('/') + 1);
  const auto dot = name.rfind('.');
  // A dot in first place marks a hidden file, not an extension: ".mp3" alone is accepted as a name
  // without one.
  if (output == "-" || dot == std::string::npos || dot == 0) return;
  std::string extension = name.substr(dot + 1);
  // tolower is undefined for negative values other than EOF, which a plain char can hold for bytes
  // above 127; hence the cast to unsigned char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The command's own extensions are tried before the table, because the table lists them too and
  // would refuse them.
  for (const std::string_view own : extensions)
    if (extension == own) return;
  // An extension that matches no row falls out of the loop, and the name is accepted.
  for (const auto& known : kKnown) {
    if (extension != known.extension) continue;
    std::string names;
    // Joins the extensions as a phrase: svg, png and pdf become ".svg, .png or .pdf", and a single
    // one is just ".wav".
    for (std::size_t i = 0; i < extensions.size(); ++i)
      names += (i == 0 ? "." : i + 1 == extensions.size() ? " or ." : ", .") + std::string(extensions[i]);
    throw UsageError(output + ": " + command + " writes " + format + ", so the name must end in " +
                     names + ", not ." + extension + " (" +
                     (known.writer ? "tindral-cli " + std::string(known.writer) + " writes ." + extension +
                                         " files"
                                   : "." + extension + " is " + known.what) +
                     ")");
  }
}

namespace {

// The part --part chose of each FILE (from 0), none where it chose none. Throws UsageError.
std::vector<std::optional<std::size_t>> ReadPartChoices(const RowArguments& arguments,
                                                        const ExportOptions& options) {
  // Sized by options.files, so ReadRowArguments must have filled that list before. Without a song
  // or --stdin it runs parallel to arguments.files, since an empty row keeps its place there as an
  // empty string; one index therefore serves both.
  std::vector<std::optional<std::size_t>> chosen(options.files.size());
  for (const RowArguments::PartChoice& choice : arguments.parts) {
    // Counted from 1 on the command line and from 0 here: "--part 2" is stored as 1.
    const std::size_t part =
        static_cast<std::size_t>(ParseNumber(choice.number, 1, kMaxPart, "--part")) - 1;
    const std::string given = "--part " + choice.number;
    // Must come before `chosen` is indexed: a song is not put into options.files, so `chosen` is
    // empty then.
    if (!options.song.empty())
      throw UsageError(given + ": the song " + options.song + " says which part each row plays");
    // True for a --part after the last FILE, and for any --part used with --stdin, where
    // arguments.files is empty.
    if (choice.file >= arguments.files.size())
      throw UsageError(given + " is followed by no FILE: it chooses a part of the file after it");
    if (arguments.files[choice.file] == "-")
      throw UsageError(given + " is followed by -, an empty row: it chooses a part of the file "
                       "after it");
    // Two --part words with no FILE between them carry the same index, so the second finds the
    // place taken.
    if (chosen[choice.file])
      throw UsageError("--part is given twice for " + arguments.files[choice.file]);
    chosen[choice.file] = part;
  }
  return chosen;
}

}  // namespace

void RequireNoTerminal(const std::string& output, const std::string& format) {
  bool terminal = false;
  if (output == "-") {
    // isatty returns 1 for a terminal and 0 otherwise, so redirected output or a pipe passes.
    terminal = isatty(STDOUT_FILENO) == 1;
  } else if (struct stat status {}; stat(output.c_str(), &status) == 0 && S_ISCHR(status.st_mode)) {
    // Only a character device is opened, so a FIFO or an ordinary file is not touched by this
    // test. O_NOCTTY keeps the terminal from becoming this process's controlling one, and
    // O_NONBLOCK keeps the open from waiting on the device. A device such as /dev/null opens but
    // is no terminal, and one that cannot be opened counts as none here.
    const int fd = open(output.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    terminal = fd >= 0 && isatty(fd) == 1;
    if (fd >= 0) close(fd);
  }
  if (terminal)
    throw UsageError(std::string(output == "-" ? "standard output" : output) + " is a terminal, and " +
                     format + " is not text: send it to a file (-o FILE, or > FILE) or a "
                     "program (| PROGRAM)");
}

namespace {

// The score of --stdin, as the one FILE. Throws UsageError.
void ReadStandardInputArgument(const RowArguments& arguments, ExportOptions& options) {
  if (!arguments.standardInput) {
    if (arguments.standardInputNameGiven)
      throw UsageError("--stdin-name names the score of --stdin, which is not given");
    return;
  }
  // From here on arguments.files is empty, so the loop over the files in ReadRowArguments adds
  // nothing beside the entry pushed below.
  if (!arguments.files.empty())
    throw UsageError("--stdin reads the one score from standard input: give no FILE with it "
                     "(or give " + std::string(kStandardInput) + " among the FILEs)");
  const std::string name = arguments.standardInputNameGiven ? arguments.standardInputName : "stdin";
  if (name.empty() || name.find('/') != std::string::npos)
    throw UsageError("--stdin-name needs a file name without a folder, not \"" + name + "\"");
  if (IsSongFileName(name))
    throw UsageError("--stdin-name " + name + ": standard input is read as a score, not a song");
  // Checked before anything is read, since a read from a terminal would sit waiting for someone to
  // type.
  if (isatty(STDIN_FILENO) == 1)
    throw UsageError("--stdin: standard input is a terminal; send the score through a pipe "
                     "(PROGRAM | tindral-cli ...) or from a file (< FILE)");
  options.standardInputName = name;
  // The score takes a place in the list as a FILE would, which makes it row 1 and satisfies the
  // later test that some file was given.
  options.files.push_back(name);
}

}  // namespace

ExportOptions ReadRowArguments(const RowArguments& arguments) {
  ExportOptions options;
  // On the command line CLI11 has already refused a missing -o, through Require. The test here
  // keeps front() valid for a RowArguments filled in any other way.
  if (arguments.outputs.empty()) throw UsageError("no output file given (-o FILE)");
  if (arguments.outputs.size() > 1) throw UsageError("only one output file can be given");
  options.output = arguments.outputs.front();
  if (options.output.empty()) throw UsageError("-o needs a file name");
  ReadStandardInputArgument(arguments, options);
  for (const std::string& file : arguments.files) {
    if (file.empty()) throw UsageError("an empty file name; use - for an empty row");
    // Tested before the push, so the 17th FILE is the one refused. Rows left empty with - count
    // too.
    if (options.files.size() == kRowCount) throw UsageError("at most 16 rows can be given");
    if (IsSongFileName(file)) {
      // Tests the words as given, not options.files, so a song is refused whether the other FILEs
      // come before or after it.
      if (arguments.files.size() != 1)
        throw UsageError("the song " + file + " names the rows itself: give it as the only FILE");
      options.song = file;
      continue;
    }
    // An empty string stands for an empty row and holds its place, so that the files after it keep
    // their positions.
    options.files.push_back(file == "-" ? std::string() : file);
  }
  if (options.files.empty() && options.song.empty())
    throw UsageError("no score files given (FILE..., or --stdin)");
  // Needs the finished file list and the song, so it cannot move above the loop.
  options.chosenParts = ReadPartChoices(arguments, options);

  // The rows that files fill are known once they are read (a jianpu-ly file of several parts
  // fills several): PlaceParts checks that the rows set here have files then.
  for (const std::string& text : arguments.instruments) {
    const RowSetting s = ParseRowSetting("--instrument", text, kMaxProgram, "PROGRAM");
    // "--instrument 10=0" is accepted, as it asks for what the row plays anyway; "10=5" is
    // refused.
    if (s.row == kPercussionRow && s.value != 0)
      throw UsageError("row 10 is the percussion row; it always plays program 0");
    // The cast loses nothing, as ParseRowSetting has held the value to 0-127. When a row is set
    // twice the later word wins. The flag beside it tells a program set to 0 from one that was not
    // set.
    options.programs[s.row] = static_cast<std::uint8_t>(s.value);
    options.programGiven[s.row] = true;
  }
  for (const std::string& text : arguments.volumes) {
    const RowSetting s = ParseRowSetting("--volume", text, kMaxVolume, "VOLUME");
    options.volumes[s.row] = static_cast<std::uint8_t>(s.value);
    options.volumeGiven[s.row] = true;
  }
  options.practice = ReadPracticeArguments(arguments);
  options.countIn = arguments.countIn;
  options.metronome = arguments.metronome;
  // Comes last because it is handed the whole of `options`, with the output, the files and the
  // song filled in.
  RequireOutputIsNoInput(options);
  return options;
}

Practice ReadPracticeArguments(const RowArguments& arguments) {
  Practice practice;
  // The flag, not the text, decides: "--speed" with an empty value reaches ParseWholeNumber and is
  // refused there, while an option that was not typed leaves the default of Practice in place.
  if (arguments.speedGiven)
    practice.speedPercent =
        ParseWholeNumber("--speed", arguments.speed, kMinSpeedPercent, kMaxSpeedPercent);
  if (arguments.transposeGiven)
    practice.transpose =
        ParseWholeNumber("--transpose", arguments.transpose, -kMaxTranspose, kMaxTranspose);
  return practice;
}

}  // namespace tindral
