#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "OutputFile.h"
#include "PlayRules.h"
#include "UsageError.h"

namespace tindral {

struct CommandDescription;

// The rows and their settings as the commands that take rows (midi, wav, render, musicxml)
// read them from the command line.
struct ExportOptions {
  std::string output;  // -o; "-" is standard output
  // What the output may be: the command line writes devices and pipes as a shell does, the
  // window only files.
  OutputFile::Accepts accepts = OutputFile::Accepts::kAnything;
  std::vector<std::string> files;  // index = row index 0-15; "" for an empty row
  std::array<std::uint8_t, kRowCount> programs{};  // General MIDI 0-127, default 0
  std::array<std::uint8_t, kRowCount> volumes{};   // slider position 0-kMaxVolume
  // The one FILE when it is a song (NAME.tindral): LoadRows takes the rows from it, and the
  // instruments and volumes except those that --instrument and --volume gave (marked here).
  std::string song;
  std::array<bool, kRowCount> programGiven{};
  std::array<bool, kRowCount> volumeGiven{};
  // Hears, one line each, what a song holds that this program does not know (kept unread).
  std::function<void(const std::string&)> warn;
  // --speed and --transpose: the rows play (and are exported) at this speed and transposition.
  Practice practice;
  // --count-in and --metronome: the clicks the window plays with the rows, exported with them
  // (ClickSchedule); LoadRows then starts the rows a bar later for the count-in.
  bool countIn = false;
  bool metronome = false;

  ExportOptions() { volumes.fill(kMaxVolume); }
};

// The words of those options as given, before they are checked.
struct RowArguments {
  std::vector<std::string> outputs;      // every -o
  std::vector<std::string> instruments;  // ROW=PROGRAM
  std::vector<std::string> volumes;      // ROW=VOLUME
  std::vector<std::string> files;        // "-" for an empty row
  std::string speed, transpose;          // --speed PERCENT, --transpose SEMITONES
  bool speedGiven = false, transposeGiven = false;  // even as "", which is no number
  bool countIn = false, metronome = false;  // --count-in, --metronome
};

// Describes -o/--output, --instrument, --volume and FILE... on a command, into `into`.
// `outputName` stands for the output in the usage and the help, e.g. "OUT.mid".
void DescribeRowOptions(CommandDescription& description, RowArguments& into,
                        const std::string& outputName);

// Describes --transpose, and with `speed` --speed, --count-in and --metronome, on a command
// that plays the rows.
void DescribePracticeOptions(CommandDescription& description, RowArguments& into, bool speed);

// The output must not be one of the inputs (the scores, the song): RequireNoInputWritten, as a
// UsageError.
void RequireOutputIsNoInput(const ExportOptions& options);

// A command that writes one format (`command` writes `format`, e.g. "a WAV file", into names
// ending in one of `extensions`, lower case without the dot) refuses an output whose extension
// names another format that Tindral knows (.mp3, .mid, .pdf, .txt, ...): the file would not be
// what its name says. Names without an extension or with one Tindral does not know, standard
// output, devices and pipes are written as given. Throws UsageError.
void RequireOutputExtension(const std::string& output, const std::string& command,
                            const std::string& format, std::span<const std::string_view> extensions);

// Checks the words and makes the options of them. Throws UsageError.
ExportOptions ReadRowArguments(const RowArguments& arguments);

// The practice that --speed and --transpose give (as written when they are not). Throws
// UsageError.
Practice ReadPracticeArguments(const RowArguments& arguments);

}  // namespace tindral
