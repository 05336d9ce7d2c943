#include "ExportCommands.h"

#include <langinfo.h>

#include <new>
#include <string_view>

#include "Export.h"
#include "ExportError.h"
#include "ExportOptions.h"
#include "ScoreCheck.h"
#include "WavExport.h"

namespace tindral {

namespace {

constexpr const char* kMidiHelp =
    R"(Usage: tindral-cli midi -o OUT.mid [--instrument ROW=PROGRAM]... [--volume ROW=0..10]... FILE...

Writes a Standard MIDI File holding exactly the messages that the window's Play sends for
these rows with these settings: before every note or rest a program change, then the note on
and, after the note's length, its note off. Format 1, one track per row named after its file,
500 ticks per quarter note at 120 beats per minute, so one tick is one millisecond and every
length is exact. Keys above 127 cannot be sent and are left out; their time still passes.
Each track ends where its row's playing ends, a closing rest included.

Rows are score files in row order: the first FILE is row 1 (MIDI channel 0), the tenth is the
percussion row (channel 9). A - leaves its row empty. At most 16 rows.

Options:
  -o, --output FILE         the file to write (required); a file is written in full or
                            not at all, a link is followed, - is standard output, and a
                            device or FIFO is written as it goes
  --instrument ROW=PROGRAM  General MIDI program 0-127 for row 1-16 (default 0); row 10,
                            the percussion row, always plays program 0
  --volume ROW=VOLUME       the volume slider's position 0-10 for row 1-16 (default 10); the
                            note velocity is VOLUME x 127 / 10: 0, 12, 25, 38, ..., 114, 127
  -h, --help                show this help

Exit status: 0 written; 1 an input file is missing or unreadable, or the output cannot be
written (nothing is left behind); 2 wrong usage, also an output that is one of the inputs.

Example:
  tindral-cli midi -o song.mid --instrument 2=40 --volume 2=7 melody.txt violin.txt
)";

constexpr const char* kWavHelp =
    R"(Usage: tindral-cli wav -o OUT.wav [--instrument ROW=PROGRAM]... [--volume ROW=0..10]... FILE...

Renders the rows through the built-in synthesizer (the window's SoundFont and gain) offline,
much faster than real time and with no audio device, to a WAV file: 44.1 kHz, 16-bit stereo.
The messages are those that `tindral-cli midi` writes; each takes effect within 0.73 ms of
its exact time (the synthesizer works in blocks of 64 frames). The file ends 2 seconds after
the last event so the last note can decay.

Rows and options are those of `tindral-cli midi`:
  -o, --output FILE         the file to write (required); a file is written in full or
                            not at all, a link is followed, - is standard output, and a
                            device or FIFO is written as it goes
  --instrument ROW=PROGRAM  General MIDI program 0-127 for row 1-16 (default 0)
  --volume ROW=VOLUME       the volume slider's position 0-10 for row 1-16 (default 10)
  -h, --help                show this help
A - leaves its row empty. Progress is shown on standard error when it is a terminal.

Exit status: 0 written; 1 an input file is missing or unreadable, no SoundFont, or the output
cannot be written (nothing is left behind); 2 wrong usage, also an output that is one of the
inputs.

Example:
  tindral-cli wav -o song.wav melody.txt - - - - - - - - drums.txt
)";

constexpr const char* kCheckHelp =
    R"(Usage: tindral-cli check FILE...

Reads each score file as the player does and reports what its writer most likely did not
mean, one line each, as FILE:LINE:COLUMN: message:
  - text before the first note, which ends the reading (the score is empty)
  - a b, B, v or V inside a word of text after the notes: it flattens or lowers the last note
  - a key line that names no key (degree 1 is then middle C)
  - a tempo that is not a number (120 is used) or is missing
  - notes above MIDI key 127 (silent) or that wrapped below key 0
  - notes and rests of zero or negative length
The first line for each file names the character set it was read in. Messages are in
Chinese when the locale is Chinese (LC_ALL, LC_MESSAGES or LANG starting with zh), otherwise
in English.

Options:
  -h, --help  show this help

Exit status: 0 nothing found; 1 something found, or a file is missing or unreadable;
2 wrong usage.

Example:
  tindral-cli check melody.txt bass.txt
)";

template <typename Export>
int ExportCommand(const char* name, const char* help, Export exportRows,
                  std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  ExportOptions options;
  try {
    options = ParseExportOptions(args);
  } catch (const UsageError& e) {
    return UsageFailure(name, help, e.what(), err);
  }
  if (options.help) {
    out << help;
    return 0;
  }
  try {
    exportRows(LoadRows(options), options);
  } catch (const ExportError& e) {
    err << "tindral-cli " << name << ": " << e.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {  // the scores were read, but their export does not fit
    err << "tindral-cli " << name << ": " << options.output
        << ": not enough memory to export these scores\n";
    return 1;
  }
  return 0;
}

// The usage lines that open a help text.
std::string_view UsageLine(const char* help) {
  const std::string_view text(help);
  return text.substr(0, text.find("\n\n") + 1);
}

}  // namespace

int UsageFailure(const char* name, const char* help, const std::string& why, std::ostream& err) {
  err << "tindral-cli " << name << ": " << why << "\n"
      << UsageLine(help) << "Try 'tindral-cli help " << name << "' for more.\n";
  return 2;
}

const char* MidiHelp() { return kMidiHelp; }
const char* WavHelp() { return kWavHelp; }
const char* CheckHelp() { return kCheckHelp; }
const char* MidiSummary() { return "write the rows as a Standard MIDI File"; }
const char* WavSummary() { return "render the rows to a WAV file, offline"; }
const char* CheckSummary() { return "report what in score files is most likely a mistake"; }

int MidiCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return ExportCommand("midi", kMidiHelp, ExportMidi, args, out, err);
}

int WavCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return ExportCommand(
      "wav", kWavHelp,
      [](const RowSet& rows, const ExportOptions& options) { ExportWav(rows, options); },
      args, out, err);
}

int CheckCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  bool help = false;
  std::vector<std::string> files;
  try {
    files = ParseCheckArguments(args, help);
  } catch (const UsageError& e) {
    return UsageFailure("check", kCheckHelp, e.what(), err);
  }
  if (help) {
    out << kCheckHelp;
    return 0;
  }
  const CheckLanguage language = CheckLanguageFromEnvironment();
  const char* codeset = nl_langinfo(CODESET);
  bool found = false;
  for (const std::string& file : files) {
    try {
      const std::vector<std::string> lines = CheckScoreFile(file, language);
      for (const std::string& line : lines) out << ToTerminalEncoding(line, codeset) << "\n";
      found = found || lines.size() > 1;  // the first line names the character set
    } catch (const ExportError& e) {
      err << "tindral-cli check: " << e.what() << "\n";
      found = true;
    }
  }
  return found ? 1 : 0;
}

}  // namespace tindral
