#include "ScoreLanguage.h"

#include <cstring>

#include "ScoreText.h"
#include "Tempo.h"

namespace tindral {
namespace {

constexpr unsigned char kCtrlZ = 26;
// How far down an otherwise empty classic score is looked at.
constexpr std::size_t kScanLines = 200;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Digits only, 1 to 3 of them, with the value in `value`.
bool Number(std::string_view s, int& value) {
  if (s.empty() || s.size() > 3) return false;
  value = 0;
  for (const char c : s) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool NoteValue(std::string_view s) {
  int v = 0;
  return Number(s, v) && v >= 1 && v <= 64 && (v & (v - 1)) == 0;
}

// 3/4, 6/8,4, 4/4,8.
bool IsTimeToken(std::string_view t) {
  const std::size_t slash = t.find('/');
  if (slash == std::string_view::npos) return false;
  int beats = 0;
  if (!Number(t.substr(0, slash), beats) || beats < 1 || beats > 64) return false;
  std::string_view rest = t.substr(slash + 1);
  const std::size_t comma = rest.find(',');
  if (comma != std::string_view::npos) {
    std::string_view pickup = rest.substr(comma + 1);
    while (!pickup.empty() && pickup.back() == '.') pickup.remove_suffix(1);
    if (!NoteValue(pickup)) return false;
    rest = rest.substr(0, comma);
  }
  return NoteValue(rest);
}

// 4=96, 8=120, 4.=60.
bool IsTempoToken(std::string_view t) {
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos || eq + 1 == t.size()) return false;
  std::string_view unit = t.substr(0, eq);
  while (!unit.empty() && unit.back() == '.') unit.remove_suffix(1);
  if (!NoteValue(unit)) return false;
  for (const char c : t.substr(eq + 1)) {
    if (!IsDigit(c)) return false;
  }
  return t.size() - eq - 1 <= 4;
}

// A line that only jianpu-ly text writes.
bool IsJianpuLyLine(std::string_view line) {
  std::size_t p = 0;
  while (p < line.size() && IsBlank(line[p])) ++p;
  const std::string_view rest = line.substr(p);
  if (rest.size() >= 2 && (rest[0] == 'L' || rest[0] == 'H') && rest[1] == ':') return true;
  if (!rest.empty() && IsLetter(rest[0])) {  // name=value, the name two letters or more
    std::size_t k = 1;
    while (k < rest.size() && (IsLetter(rest[k]) || IsDigit(rest[k]) || rest[k] == '_')) ++k;
    if (k >= 2 && k < rest.size() && rest[k] == '=') return true;
  }
  while (p < line.size()) {
    while (p < line.size() && IsBlank(line[p])) ++p;
    const std::size_t s = p;
    while (p < line.size() && !IsBlank(line[p])) ++p;
    const std::string_view token = line.substr(s, p - s);
    if (token.empty()) break;
    if (token[0] == '%') break;  // a comment to the end of the line
    if (token == "NextPart" || token == "NextScore" || IsTimeToken(token) || IsTempoToken(token)) return true;
  }
  return false;
}

bool EndsWithJly(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'j' && (tail[2] | 0x20) == 'l' && (tail[3] | 0x20) == 'y';
}

}  // namespace

const char* ScoreLanguageName(ScoreLanguage language) {
  return language == ScoreLanguage::JianpuLy ? "jianpu-ly" : "classic";
}

ScoreLanguage DetectScoreLanguage(std::string_view fileName, std::string_view bytes) {
  if (EndsWithJly(fileName)) return ScoreLanguage::JianpuLy;
  // Only the beginning matters; a character cut at its end does not make the text invalid.
  std::string_view head = bytes.substr(0, 64 * 1024);
  if (head.size() < bytes.size()) {
    std::size_t cut = head.size();
    while (cut > 0 && (static_cast<unsigned char>(head[cut - 1]) & 0xC0) == 0x80) --cut;
    if (cut > 0 && static_cast<unsigned char>(head[cut - 1]) >= 0xC0) --cut;
    head = head.substr(0, cut);
  }
  if ((!head.empty() && std::memchr(head.data(), kCtrlZ, head.size()) != nullptr) || !IsValidUtf8(head)) {
    return ScoreLanguage::Classic;
  }
  std::size_t p = 0;
  std::size_t lineNumber = 0;
  bool tempoLineSeen = false;
  bool commentsOnly = false;  // the tempo line and every line after it so far are comments
  while (p < head.size() && lineNumber < kScanLines) {
    const void* nl = std::memchr(head.data() + p, '\n', head.size() - p);
    const std::size_t end = nl ? static_cast<const char*>(nl) - head.data() : head.size();
    const std::string_view line = head.substr(p, end - p);
    ++lineNumber;
    if (lineNumber == 1) {
      if (IsJianpuLyLine(line)) return ScoreLanguage::JianpuLy;
    } else if (!tempoLineSeen) {
      std::size_t s = 0;
      while (s < line.size() && (IsBlank(line[s]))) ++s;
      if (s < line.size()) {  // the line the classic reader takes its tempo from
        tempoLineSeen = true;
        std::size_t e = s;
        while (e < line.size() && !IsBlank(line[e]) && e - s < kTempoTokenMaxBytes) ++e;
        if (ConvertTempo(line.substr(s, e - s))) return ScoreLanguage::Classic;
        if (IsJianpuLyLine(line)) return ScoreLanguage::JianpuLy;
        // A comment there leaves the classic score empty unless a melody starts right at the
        // next line; then jianpu-ly comments may go on until the line that decides.
        if (line[s] != '%') return ScoreLanguage::Classic;
        if (end + 1 < head.size() && head[end + 1] >= '0' && head[end + 1] <= '7') return ScoreLanguage::Classic;
        commentsOnly = true;
      }
    } else if (commentsOnly) {
      std::size_t s = 0;
      while (s < line.size() && IsBlank(line[s])) ++s;
      if (s < line.size() && line[s] != '%') {
        return IsJianpuLyLine(line) ? ScoreLanguage::JianpuLy : ScoreLanguage::Classic;
      }
    }
    p = end + 1;
  }
  return ScoreLanguage::Classic;
}

}  // namespace tindral
