/*
 * Parses the words of an export command or of check by hand into options and file names, throwing
 * UsageError at the first thing wrong. ParseExportOptions works in two passes: it walks the
 * arguments, collecting files and row settings, then applies the settings once all rows are known,
 * and last compares the output with the inputs on disk. A request for help ends either parser
 * early, before the final checks, so callers must test for it before using the rest.
 */
#include "ExportOptions.h"

#include <sys/stat.h>

#include <charconv>

namespace tindral {

namespace {

constexpr int kMaxProgram = 127;

// A whole decimal number in [low, high], digits only.
int ParseNumber(std::string_view text, int low, int high, const std::string& what) {
  // from_chars reads a minus sign, so "-0" would give 0 and pass a range starting at 0; the test
  // for '-' refuses it. "12a" leaves `end` short, and a number too big for int sets `ec`.
  int value = 0;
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
  // Splits at the first '=': "2=40" becomes row index 1 with value 40, while "2=4=0" leaves "4=0",
  // which is no number. "=5" fails on its empty ROW.
  const auto eq = text.find('=');
  if (eq == std::string::npos)
    throw UsageError(option + " needs ROW=" + value + ", not \"" + text + "\"");
  const std::string_view whole(text);
  return {ParseNumber(whole.substr(0, eq), 1, kRowCount, "the ROW of " + option) - 1,
          ParseNumber(whole.substr(eq + 1), 0, maxValue, "the " + value + " of " + option)};
}

// The output must not be one of the scores: the same file by device and inode, whatever names
// and links lead to it. Standard output and outputs that do not exist yet are never an input.
void RequireOutputIsNoInput(const ExportOptions& options) {
  // stat follows symbolic links, so a link to a score is caught too. A score that cannot be
  // examined is passed over here without an error.
  struct stat output {};
  if (options.output == "-" || stat(options.output.c_str(), &output) != 0) return;
  for (const std::string& file : options.files) {
    struct stat input {};
    if (!file.empty() && stat(file.c_str(), &input) == 0 && input.st_dev == output.st_dev &&
        input.st_ino == output.st_ino)
      throw UsageError("the output " + options.output + " is the score " + file +
                       "; writing it would destroy the score");
  }
}

}  // namespace

ExportOptions ParseExportOptions(std::span<const std::string> args) {
  ExportOptions options;
  std::vector<RowSetting> instruments;
  std::vector<RowSetting> volumes;
  bool positionalOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--" a name such as "-a.txt" is a file, but a lone "-" still means an empty row. Empty
    // rows are stored as "" so that later files keep their row numbers.
    if (positionalOnly || arg == "-" || arg.empty() || arg[0] != '-') {
      if (arg.empty()) throw UsageError("an empty file name; use - for an empty row");
      if (options.files.size() == kRowCount)
        throw UsageError("at most 16 rows can be given");
      options.files.push_back(arg == "-" ? std::string() : arg);
      continue;
    }
    if (arg == "--") {
      positionalOnly = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      return options;
    }
    // Options with a value: "--name VALUE" or "--name=VALUE" ("-o VALUE" or "-oVALUE").
    std::string name = arg;
    std::string value;
    // Kept apart from `value` because "--output=" does give a value, an empty one; the next
    // argument must not be taken in its place.
    bool hasValue = false;
    if (arg.rfind("--", 0) == 0) {
      const auto eq = arg.find('=');
      // Cuts at the first '=', so "--volume=2=7" gives the value "2=7" for ParseRowSetting to
      // split again.
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        hasValue = true;
      }
    } else if (arg.size() > 2) {
      // "-osong.mid" gives "-o" and "song.mid".
      name = arg.substr(0, 2);
      value = arg.substr(2);
      hasValue = true;
    }
    if (name != "-o" && name != "--output" && name != "--instrument" && name != "--volume")
      throw UsageError("unknown option " + name);
    if (!hasValue) {
      if (i + 1 == args.size()) throw UsageError(name + " needs a value");
      // The next argument is taken whatever it looks like, which lets "-o -" name standard output.
      value = args[++i];
    }
    if (name == "-o" || name == "--output") {
      if (value.empty()) throw UsageError(name + " needs a file name");
      // Empty names were refused just above, so a non-empty output means that -o came before.
      if (!options.output.empty()) throw UsageError("only one output file can be given");
      options.output = value;
    } else if (name == "--instrument") {
      instruments.push_back(ParseRowSetting(name, value, kMaxProgram, "PROGRAM"));
    } else {
      volumes.push_back(ParseRowSetting(name, value, kMaxVolume, "VOLUME"));
    }
  }

  if (options.output.empty()) throw UsageError("no output file given (-o FILE)");
  if (options.files.empty()) throw UsageError("no score files given");
  // Needs the complete file list, since --instrument may stand before the FILEs. The size is
  // tested first to keep the index in range.
  auto requireFile = [&](const RowSetting& s, const char* option) {
    if (static_cast<std::size_t>(s.row) >= options.files.size() || options.files[s.row].empty())
      throw UsageError(std::string(option) + " names row " + std::to_string(s.row + 1) +
                       ", which has no score file");
  };
  for (const RowSetting& s : instruments) {
    requireFile(s, "--instrument");
    if (s.row == kPercussionRow && s.value != 0)
      throw UsageError("row 10 is the percussion row; it always plays program 0");
    // Settings apply in command-line order, so the last one for a row wins. The narrowing loses
    // nothing, as the value is at most kMaxProgram.
    options.programs[s.row] = static_cast<std::uint8_t>(s.value);
  }
  for (const RowSetting& s : volumes) {
    requireFile(s, "--volume");
    options.volumes[s.row] = static_cast<std::uint8_t>(s.value);
  }
  RequireOutputIsNoInput(options);
  return options;
}

std::vector<std::string> ParseCheckArguments(std::span<const std::string> args, bool& help) {
  help = false;
  std::vector<std::string> files;
  bool positionalOnly = false;
  for (const std::string& arg : args) {
    // Unlike in an export, "-" is refused here even after "--". The size test below lets it fall
    // through to that message instead of "unknown option".
    if (!positionalOnly && arg == "--") {
      positionalOnly = true;
    } else if (!positionalOnly && (arg == "-h" || arg == "--help")) {
      help = true;
      return files;
    } else if (!positionalOnly && arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else if (arg.empty() || arg == "-") {
      throw UsageError("check needs file names");
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) throw UsageError("no score files given");
  return files;
}

}  // namespace tindral
