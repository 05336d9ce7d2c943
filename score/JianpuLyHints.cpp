/*
 * Scans the melody of a classic score once and turns up to three notation habits into findings.
 * MelodyStart picks where to begin, the loop tallies each habit's first offset and count in a Seen
 * slot indexed by Habit, and Describe words the nonempty slots in both languages. Findings come
 * back in text order, not Habit order.
 */
#include "JianpuLyHints.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace tindral {
namespace {

constexpr char kCtrlZ = 26;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Where a jianpu-ly note may begin: the start of the melody, a blank or a bar line before it.
bool StartsToken(char previous) { return previous == 0 || IsBlank(previous) || previous == '|'; }

// kHabits must stay last: it sizes the tally array and ends the loop over it.
enum Habit { kLoneDash, kLengthLetter, kOctaveMark, kHabits };

struct Seen {
  // Meaningful only while count is above zero, since 0 is a valid offset too.
  std::size_t first = 0;
  std::size_t count = 0;
};

// Where the classic reader's melody begins: its first note, else the line after the tempo.
std::size_t MelodyStart(const WrittenScore& score, std::string_view bytes) {
  if (!score.events.empty()) return score.events.front().begin;
  // With neither notes nor a tempo span, returning the size makes the scan run zero times.
  if (score.tempoEnd == score.tempoBegin) return bytes.size();
  const void* nl = std::memchr(bytes.data() + score.tempoEnd, '\n', bytes.size() - score.tempoEnd);
  return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data()) + 1 : bytes.size();
}

std::string Places(std::size_t count, bool chinese) {
  if (count == 1) return "";
  return chinese ? "（共 " + std::to_string(count) + " 处，这是第一处）"
                 : " (" + std::to_string(count) + " places, this is the first)";
}

constexpr const char* kAsJlyEnglish = "; to write jianpu-ly instead, name the file .jly or begin it with a header line such as title=";
constexpr const char* kAsJlyChinese = "；若要按 jianpu-ly 书写，请把文件命名为 .jly，或以 title= 这样的标题行开头";

SongFinding Describe(Habit habit, const Seen& seen, const ScoreText& text) {
  SongFinding f;
  f.kind = SongFindingKind::LooksLikeJianpuLy;
  // One byte is enough, as each habit is noted at an ASCII character; for q#4 only the q is
  // marked.
  f.span = {seen.first, seen.first + 1};
  f.where = text.Locate(seen.first);
  switch (habit) {
    case kLoneDash:
      f.english = "a \"-\" standing alone halves the note before it here (1 - is a quaver), while in jianpu-ly it "
                  "adds a beat (1 - - - is a whole note)" + Places(seen.count, false) +
                  ": in this format write 1+ for two beats and 1+++ for four" + kAsJlyEnglish;
      f.chinese = "单独的“-”在这里把前一个音的时值减半（1 - 是八分音符），在 jianpu-ly 中却是延长一拍（1 - - - 是全音符）" +
                  Places(seen.count, true) + "：本格式中两拍写作 1+，四拍写作 1+++" + kAsJlyChinese;
      break;
    case kLengthLetter:
      f.english = "\"q\" and \"s\" before a note are jianpu-ly's quaver and semiquaver; here the letter means nothing "
                  "and the note lasts a beat" + Places(seen.count, false) +
                  ": in this format write 1- for a quaver and 1-- for a semiquaver" + kAsJlyEnglish;
      f.chinese = "音符前的“q”“s”是 jianpu-ly 的八分和十六分音符；在这里字母不起作用，音符仍是一拍" + Places(seen.count, true) +
                  "：本格式中八分音符写作 1-，十六分音符写作 1--" + kAsJlyChinese;
      break;
    case kOctaveMark:
    // The caller stops before kHabits, so this label only completes the switch.
    case kHabits:
      f.english = "\"'\" and \",\" are jianpu-ly's octave marks (1' an octave up, 1, an octave down); here they mean "
                  "nothing" + Places(seen.count, false) +
                  ": in this format write 1^ for an octave up and 1v for an octave down" + kAsJlyEnglish;
      f.chinese = "“'”和“,”是 jianpu-ly 的八度记号（1' 高八度，1, 低八度）；在这里它们不起作用" + Places(seen.count, true) +
                  "：本格式中高八度写作 1^，低八度写作 1v" + kAsJlyChinese;
      break;
  }
  return f;
}

}  // namespace

std::vector<SongFinding> JianpuLyHints(const WrittenScore& score, std::string_view bytes) {
  const ScoreText text(bytes, score.charset);
  std::size_t i = MelodyStart(score, bytes);
  // The search starts at the melody, so a Ctrl-Z before it does not cut the scan short.
  const void* ctrlZ = i < bytes.size() ? std::memchr(bytes.data() + i, kCtrlZ, bytes.size() - i) : nullptr;
  const std::size_t end = ctrlZ ? static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - bytes.data()) : bytes.size();
  std::array<Seen, kHabits> seen{};
  const auto note = [&](Habit h, std::size_t at) {
    if (seen[h].count++ == 0) seen[h].first = at;
  };
  char previous = 0;  // the character before, when it is ASCII; a longer one counts as a letter
  while (i < end) {
    // Stepping by whole characters matters in GBK, where the second byte of a character can equal
    // an ASCII q, s or bar line.
    const std::size_t len = text.CharLength(i);
    const char c = bytes[i];
    const char next = i + 1 < end ? bytes[i + 1] : 0;
    if (len == 1) {
      // "1 - - -" counts three, "1--" none. A dash opening the melody has previous 0 and is passed
      // over.
      if (c == '-' && (previous == ' ' || previous == '\t' || previous == '\n') && (next == 0 || IsBlank(next) || next == '|')) {
        note(kLoneDash, i);
      } else if ((c == 'q' || c == 's') && StartsToken(previous)) {
        // k only looks ahead and i stays put, so in q'1 the q counts here and the mark counts
        // again on the next round.
        std::size_t k = i + 1;
        while (k < end && (bytes[k] == '#' || bytes[k] == 'b' || bytes[k] == '\'' || bytes[k] == ',')) ++k;
        if (k < end && IsDigit(bytes[k])) note(kLengthLetter, i);
      } else if ((c == '\'' && IsDigit(previous)) || (c == ',' && IsDigit(previous) && (next == ',' || next == '\'')) ||
                 ((c == '\'' || c == ',') && IsDigit(next) &&
                  (StartsToken(previous) || previous == 'q' || previous == 's' || previous == '#'))) {
        // "1,," counts once: the first comma follows a digit and precedes a mark, while the second
        // follows a comma.
        note(kOctaveMark, i);
      }
    }
    previous = len == 1 ? c : 'x';
    i += len;
  }
  std::vector<SongFinding> findings;
  for (int h = 0; h < kHabits; ++h) {
    if (seen[h].count > 0) findings.push_back(Describe(static_cast<Habit>(h), seen[h], text));
  }
  // No two habits can note the same offset, so the order is definite although std::sort is not
  // stable.
  std::sort(findings.begin(), findings.end(),
            [](const SongFinding& a, const SongFinding& b) { return a.span.begin < b.span.begin; });
  return findings;
}

}  // namespace tindral
