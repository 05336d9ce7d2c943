/*
 * Checks a score file and gives the results as lines of text. CheckScoreFile reads the bytes,
 * parses them into a WrittenScore and, for a nonzero transpose, has FindMovedOutOfRange add to the
 * findings. A finding carries its English and Chinese texts together, so the language matters only
 * when the lines are built. The charset line comes first, even when nothing was found.
 */
#include "ScoreCheck.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "ExportError.h"
#include "MidiMessage.h"
#include "PlayRules.h"
#include "ScoreFile.h"
#include "WrittenScore.h"

namespace tindral {

// A null codeset counts as an empty name. When iconv has no conversion to the codeset, the text
// also comes back unchanged, still in UTF-8.
std::string ToTerminalEncoding(const std::string& utf8, const char* codeset) {
  const std::string_view name(codeset ? codeset : "");
  // The C locale's ASCII is taken for UTF-8, as terminals are today, so names stay whole.
  if (name.empty() || name == "UTF-8" || name == "ANSI_X3.4-1968" || name == "ASCII")
    return utf8;
  const iconv_t convert = iconv_open((std::string(name) + "//TRANSLIT").c_str(), "UTF-8");
  if (convert == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out(utf8.size() * 4 + 16, '\0');
  // iconv takes a non-const pointer but does not write to the input.
  char* in = const_cast<char*>(utf8.data());
  char* at = out.data();
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  while (inLeft > 0 && iconv(convert, &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1)) {
    // Only EILSEQ is stepped over, one input byte at a time. Input that ends inside a character
    // (EINVAL) or a full buffer ends the loop, and what was converted so far is kept.
    if (errno != EILSEQ || outLeft == 0) break;
    *at++ = '?';  // a character the terminal cannot show
    --outLeft;
    ++in;
    --inLeft;
  }
  iconv_close(convert);
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

// The first variable that is set and not empty decides alone: LC_ALL=C with LANG=zh_CN.UTF-8 gives
// English.
CheckLanguage CheckLanguageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value)
      return std::string_view(value).starts_with("zh") ? CheckLanguage::Chinese
                                                       : CheckLanguage::English;
  }
  return CheckLanguage::English;
}

namespace {

// The notes that sound as written and fall silent moved `transpose` semitones (the reader's
// rule: a key past 127, or pushed to 0 or below, does not sound).
void FindMovedOutOfRange(WrittenScore& score, int transpose) {
  const std::string moved = (transpose > 0 ? "+" : "") + std::to_string(transpose);
  for (std::size_t i = 0; i < score.book.Melody.size(); ++i) {
    const TNote& note = score.book.Melody[i];
    // The row given is any pitched row: only the percussion row is never moved.
    if (!EventSounds(note) || EventSounds(Transposed(note, 0, transpose))) continue;
    // Key 120 moved +12 becomes 132, the first case below; key 5 moved -12 becomes -7, the second.
    const int key = note.tune + transpose;
    const std::string written = std::to_string(note.tune);
    Finding f{score.events[i].where, FindingKind::KeyOutOfRange, "", ""};
    if (key > midi::kMaxDataByte) {
      f.english = "moved " + moved + " semitones, key " + written + " becomes " +
                  std::to_string(key) + ", above 127: the note is silent";
      f.chinese = "移调 " + moved + " 个半音后音高 " + written + " 变成 " + std::to_string(key) +
                  "，超过 127，这个音不会发声";
    } else {
      f.english = "moved " + moved + " semitones, key " + written +
                  " goes below 1: the note is silent";
      f.chinese = "移调 " + moved + " 个半音后音高 " + written + " 低于 1，这个音不会发声";
    }
    score.findings.push_back(std::move(f));
  }
  // The new findings were appended after the reader's own, so the whole list is put in order
  // again.
  SortFindings(score.findings);
}

}  // namespace

std::vector<std::string> CheckScoreFile(const std::string& path, CheckLanguage language,
                                        int transpose) {
  const std::string bytes = ReadScoreBytes(path);
  WrittenScore score;
  try {
    score = ReadWrittenScore(bytes);
  } catch (const std::bad_alloc&) {
    // Names the file, which the bare exception could not.
    throw ExportError(path + ": " + std::strerror(ENOMEM));
  }
  if (transpose != 0) FindMovedOutOfRange(score, transpose);
  std::vector<std::string> lines;
  const std::string charset = CharsetName(score.charset);
  lines.push_back(path + ": " +
                  (language == CheckLanguage::Chinese ? "按 " + charset + " 字符集读取"
                                                      : "read as " + charset));
  for (const Finding& f : score.findings)
    lines.push_back(path + ":" + std::to_string(f.where.line) + ":" +
                    std::to_string(f.where.column) + ": " +
                    (language == CheckLanguage::Chinese ? f.chinese : f.english));
  return lines;
}

}  // namespace tindral
