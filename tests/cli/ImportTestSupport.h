#pragma once

// Helpers of the import tests: the rows an import prints, played through `tindral-cli midi`.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "ExportCommands.h"

namespace clitest {

// Writes the rows, runs `midi` on them into `out`.
inline void MidiOf(const std::vector<std::string>& rowArgs, const std::string& out) {
  std::vector<std::string> args = {"-o", out};
  args.insert(args.end(), rowArgs.begin(), rowArgs.end());
  const CommandResult r = RunCommand(tindral::MidiCommand, args);
  ASSERT_EQ(r.status, 0) << r.err;
}

// The rows of `tindral-cli wav ...` as the import prints it, as midi arguments: the words
// after the output file, read as a POSIX shell reads single-quoted words.
inline std::vector<std::string> PrintedRows(const std::string& out) {
  const auto at = out.find("tindral-cli wav -o ");
  const std::string line = out.substr(at, out.find('\n', at) - at);
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : line) {
    if (quoted) {
      if (c == '\'') quoted = false; else word += c;
    } else if (c == '\'') {
      quoted = inWord = true;
    } else if (c == '\\') {
      inWord = true;  // only ever before a quote: '\''
    } else if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return {words.begin() + 4, words.end()};  // after: tindral-cli wav -o FILE
}

}  // namespace clitest
