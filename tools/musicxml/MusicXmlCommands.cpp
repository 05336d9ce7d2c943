/*
 * Runs the `musicxml` command: parses the arguments, hands the work to ExportMusicXml, then
 * reports per row what the score could not keep. Exceptions end here as exit statuses, 2 for a
 * UsageError and 1 for an ExportError. Help goes to the output stream, while errors and row notes
 * go to the error stream.
 */
#include "MusicXmlCommands.h"

#include <cstdio>
#include <string_view>

#include "AtomicFile.h"
#include "ExportOptions.h"
#include "MusicXmlExport.h"

namespace tindral {

namespace {

// UsageLine cuts this text at its first blank line, so the usage must stay the first paragraph.
constexpr const char* kMusicXmlHelp =
    R"(Usage: tindral-cli musicxml -o OUT.musicxml [--instrument ROW=PROGRAM]... [--volume ROW=0..10]... FILE...

Writes the rows as a MusicXML 3.1 score that score editors (MuseScore, Finale, Sibelius,
Dorico...) open as staff notation. One part per row that has a file, named after the file,
with the row's General MIDI program on the row's MIDI channel; row 10 becomes a percussion
part. The key line gives the key signature, the tempo a metronome mark. A beat is a quarter
note: - halves it (eighth, sixteenth...), . dots it, + adds a beat. # and b spell sharps and
flats. Measures follow the bar lines | of the first row that has them when they keep one
length (a shorter first measure is a pickup), else 4/4; notes across a bar line are tied.
Keys above 127 become rests, as they are silent in playback.

The score sounds the notes of `tindral-cli midi` at the same moments: the sound tempo makes a
quarter note last exactly one beat of the first row (tempo 50: 60000/1199 per minute, since
the reader's beat lasts 1199 ms). The reader rounds a length to whole milliseconds (a 32nd at
tempo 120 lasts 62 ms, written 62.5); where such roundings add up to more than 1 ms, or a
row of another tempo cannot be written exactly, a note on standard error says how far.
Notes and rests of zero or negative length take no time and are left out.

Rows and options are those of `tindral-cli midi`:
  -o, --output FILE         the file to write (required); written in full or not at all
  --instrument ROW=PROGRAM  General MIDI program 0-127 for row 1-16 (default 0)
  --volume ROW=VOLUME       the volume slider's position 0-10 for row 1-16 (default 10)
  -h, --help                show this help
A - leaves its row empty.

Exit status: 0 written; 1 an input file is missing or unreadable, or the output cannot be
written (nothing is left behind); 2 wrong usage.

Example:
  tindral-cli musicxml -o song.musicxml --instrument 2=40 melody.txt violin.txt
)";

// The usage lines that open a help text.
std::string_view UsageLine(const char* help) {
  const std::string_view text(help);
  // The + 1 keeps the line's own newline, so what is printed next starts on a fresh line. In a
  // text without a blank line, npos + 1 wraps to 0 and the result is empty.
  return text.substr(0, text.find("\n\n") + 1);
}

int UsageFailure(const char* name, const char* help, const std::string& why, std::ostream& err) {
  err << "tindral-cli " << name << ": " << why << "\n"
      << UsageLine(help) << "Try 'tindral-cli help " << name << "' for more.\n";
  return 2;
}

}  // namespace

const char* MusicXmlHelp() { return kMusicXmlHelp; }
const char* MusicXmlSummary() { return "write the rows as a MusicXML score for score editors"; }

int MusicXmlCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  ExportOptions options;
  try {
    options = ParseExportOptions(args);
  } catch (const UsageError& e) {
    return UsageFailure("musicxml", kMusicXmlHelp, e.what(), err);
  }
  if (options.help) {
    out << kMusicXmlHelp;
    return 0;
  }
  try {
    // The export runs once, before the first pass of the loop, so an ExportError from it reaches
    // the handler with no row note printed.
    for (const MusicXmlRowNote& note : ExportMusicXml(options)) {
      // Rows count from 0 here and from 1 for the user: note.row 1 reads files[1] and prints "row
      // 2". The index is unchecked, so files needs an entry for every row noted.
      const std::string row = "row " + std::to_string(note.row + 1) + " (" +
                              options.files[note.row] + ")";
      // A drift of exactly 1 ms stays silent, while 1.04 is reported and printed as "1.0".
      if (note.largestDriftMs > 1.0) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1f", note.largestDriftMs);
        err << "tindral-cli musicxml: " << row << ": onsets differ by up to " << ms
            << " ms from playback, as the reader rounds lengths to whole milliseconds\n";
      }
      if (note.leftOut > 0)
        err << "tindral-cli musicxml: " << row << ": " << note.leftOut
            << " notes or rests of zero or negative length left out\n";
    }
  } catch (const ExportError& e) {
    err << "tindral-cli musicxml: " << e.what() << "\n";
    return 1;
  }
  // Row notes are only information, so a run that printed some still returns 0.
  return 0;
}

}  // namespace tindral
