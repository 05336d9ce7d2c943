#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tindral {

enum class CheckLanguage { English, Chinese };

// `utf8` in the character set `codeset` (as nl_langinfo(CODESET) names it), for a terminal
// that is not UTF-8; characters it cannot show become "?". UTF-8 and ASCII leave it as it is.
std::string ToTerminalEncoding(const std::string& utf8, const char* codeset);

// Chinese when the first set of LC_ALL, LC_MESSAGES and LANG starts with "zh".
CheckLanguage CheckLanguageFromEnvironment();

// Reads the score file as the player would and returns the report, one line each: first the
// character set it was read in, then "FILE:LINE:COLUMN: message" for everything the writer most
// likely did not mean, in file order: of a classic score the reader's findings and the
// jianpu-ly habits in it (JianpuLyHints), of a jianpu-ly text (DetectScoreLanguage) its
// reader's findings and its performance's. With `transpose`, also the notes that moving the
// score that many semitones pushes past key 127 or below key 1, where they fall silent as
// playback has them (a note that is silent as written is reported once, as written). Throws
// ExportError when the file is missing or unreadable.
std::vector<std::string> CheckScoreFile(const std::string& path, CheckLanguage language,
                                        int transpose = 0);
// The same report, each line handed to `line` as soon as it is known, so that the report of a
// long score is never held whole (nor the score as written: only what the player reads).
// Returns the number of lines.
std::size_t CheckScoreFile(const std::string& path, CheckLanguage language, int transpose,
                           const std::function<void(const std::string&)>& line);

}  // namespace tindral
