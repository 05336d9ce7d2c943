#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ExportOptions.h"
#include "PlayRules.h"

namespace tindral {

struct CommandDescription;

// The words of the options of the commands that take rows (midi, wav, audio, render,
// musicxml) as given, before they are checked.
struct RowArguments {
  std::vector<std::string> outputs;      // every -o
  std::vector<std::string> instruments;  // ROW=PROGRAM
  std::vector<std::string> volumes;      // ROW=VOLUME
  std::vector<std::string> files;        // "-" for an empty row
  struct PartChoice {
    std::string number;  // --part N as written
    std::size_t file;    // the FILE it chooses of: how many came before it
  };
  std::vector<PartChoice> parts;
  std::vector<std::string> partWords;  // CLI11's own: each --part is taken into `parts` at once
  std::string speed, transpose;          // --speed PERCENT, --transpose SEMITONES
  bool speedGiven = false, transposeGiven = false;  // even as "", which is no number
  bool countIn = false, metronome = false;  // --count-in, --metronome
  bool standardInput = false;      // --stdin
  std::string standardInputName;   // --stdin-name NAME
  bool standardInputNameGiven = false;  // even as "", which is no name
};

// Describes -o/--output, --instrument, --volume, --part and FILE... on a command, into `into`.
// `outputName` stands for the output in the usage and the help, e.g. "OUT.mid".
void DescribeRowOptions(CommandDescription& description, RowArguments& into,
                        const std::string& outputName);

// Describes --transpose, and with `speed` --speed, --count-in and --metronome, on a command
// that plays the rows.
void DescribePracticeOptions(CommandDescription& description, RowArguments& into, bool speed);

// A command that writes one format (`command` writes `format`, e.g. "a WAV file", into names
// ending in one of `extensions`, lower case without the dot) refuses an output whose extension
// names another format that Tindral knows (.mp3, .mid, .pdf, .txt, ...): the file would not be
// what its name says. Names without an extension or with one Tindral does not know, standard
// output, devices and pipes are written as given. Throws UsageError.
void RequireOutputExtension(const std::string& output, const std::string& command,
                            const std::string& format, std::span<const std::string_view> extensions);

// A command that writes `format` (e.g. "a PNG picture"), which is not text, refuses a terminal
// for its output (standard output or a named terminal): the bytes would only garble it.
// Throws UsageError.
void RequireNoTerminal(const std::string& output, const std::string& format);

// Checks the words and makes the options of them (the rows by their files, the export's
// settings). Throws UsageError.
ExportOptions ReadRowArguments(const RowArguments& arguments);

// The practice that --speed and --transpose give (as written when they are not). Throws
// UsageError.
Practice ReadPracticeArguments(const RowArguments& arguments);

}  // namespace tindral
