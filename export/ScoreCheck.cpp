#include "ScoreCheck.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "ExportError.h"
#include "JianpuLyHints.h"
#include "JlyReader.h"
#include "MidiMessage.h"
#include "PlayRules.h"
#include "ScoreFile.h"
#include "ScoreFindings.h"
#include "ScoreLanguage.h"
#include "ScoreText.h"
#include "SongPerformance.h"
#include "TMusicBook.h"
#include "WrittenScore.h"

namespace tindral {

std::string ToTerminalEncoding(const std::string& utf8, const char* codeset) {
  const std::string_view name(codeset ? codeset : "");
  // The C locale's ASCII is taken for UTF-8, as terminals are today, so names stay whole.
  if (name.empty() || name == "UTF-8" || name == "ANSI_X3.4-1968" || name == "ASCII")
    return utf8;
  const iconv_t convert = iconv_open((std::string(name) + "//TRANSLIT").c_str(), "UTF-8");
  if (convert == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* at = out.data();
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  while (inLeft > 0 && iconv(convert, &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1)) {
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

// What moving a note that sounds as written `transpose` semitones does when it silences it (the
// reader's rule: a key past 127, or pushed to 0 or below, does not sound); none when it sounds.
std::optional<Finding> MovedOutOfRange(const TNote& note, TextPos where, int transpose) {
  // The row given is any pitched row: only the percussion row is never moved.
  if (!EventSounds(note) || EventSounds(Transposed(note, 0, transpose))) return std::nullopt;
  const std::string moved = (transpose > 0 ? "+" : "") + std::to_string(transpose);
  const int key = note.tune + transpose;
  const std::string written = std::to_string(note.tune);
  Finding f{where, FindingKind::KeyOutOfRange, "", ""};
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
  return f;
}

bool Before(const TextPos& a, const TextPos& b) {
  return a.line != b.line ? a.line < b.line : a.column < b.column;
}

// Hands on the findings in file order while the reader goes, holding only those it may still
// have to put something before. Everything the reader tells before an event is finished stands
// before that event's digit, or at it; what it tells after (the event's key and length) stands
// at the digit or further on. So once event k is finished, every finding before its digit is
// final. At one place the reader's findings come first, in the order told, then the one of
// --transpose.
class CheckListener : public FindingCollector {
 public:
  CheckListener(const TMusicBook& book, int transpose, std::function<void(const Finding&)> emit)
      : book_(book), transpose_(transpose), emit_(std::move(emit)) {}

  void EventWritten(std::size_t index, const WrittenEvent& event) override {
    HandOnBefore(&event.where);
    if (transpose_ == 0) return;
    // The event is finished: its signs are in its TNote.
    if (auto f = MovedOutOfRange(book_.Melody[index], event.where, transpose_))
      moved_.push_back(std::move(*f));
  }

  // After the reading: the rest.
  void Finish() { HandOnBefore(nullptr); }

 private:
  // Every finding held that stands before `limit` (all of them when null), in file order.
  void HandOnBefore(const TextPos* limit) {
    const auto ready = [limit](const Finding& f) { return !limit || Before(f.where, *limit); };
    if (std::none_of(findings.begin(), findings.end(), ready) &&
        std::none_of(moved_.begin(), moved_.end(), ready))
      return;
    std::vector<Finding> told, moved;
    const auto take = [&ready](std::vector<Finding>& from, std::vector<Finding>& to) {
      const auto rest = std::stable_partition(from.begin(), from.end(), ready);
      to.assign(std::make_move_iterator(from.begin()), std::make_move_iterator(rest));
      from.erase(from.begin(), rest);
    };
    take(findings, told);
    take(moved_, moved);
    SortFindings(told);
    const auto byPlace = [](const Finding& a, const Finding& b) { return Before(a.where, b.where); };
    std::vector<Finding> all;
    std::merge(std::make_move_iterator(told.begin()), std::make_move_iterator(told.end()),
               std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()),
               std::back_inserter(all), byPlace);  // at one place the first range's first
    for (const Finding& f : all) emit_(f);
  }

  const TMusicBook& book_;
  int transpose_;
  std::function<void(const Finding&)> emit_;
  std::vector<Finding> moved_;  // of --transpose, in file order
};

// How much of a classic score's beginning is first read as written to find where its melody
// starts, which is all JianpuLyHints needs of the score as written (its first event, its
// tempo's place, its charset): a long score is not held as written for it. Reading stops at the
// prefix's end whatever it cuts; only what comes before the first note must be whole.
constexpr std::size_t kHintBeginningBytes = 64 * 1024;

// What in the classic score `text` looks written for jianpu-ly (JianpuLyHints), in text order.
std::vector<SongFinding> ClassicHints(const ScoreText& text, std::string_view bytes) {
  WrittenScore beginning;
  // Twice as much each time no note is found yet, to the whole text: at most twice the text
  // before the first note is read as written.
  for (std::size_t size = kHintBeginningBytes;; size *= 2) {
    const bool whole = size >= bytes.size();
    beginning = whole ? ReadWrittenScore(text) : ReadWrittenScore(ScoreText(bytes.substr(0, size), text.charset()));
    if (whole || !beginning.events.empty()) break;
  }
  return JianpuLyHints(beginning, bytes);
}

// The notes of a jianpu-ly song that moving it `transpose` semitones silences, once for each
// written note, at its place in `bytes`. Percussion beats are never moved.
std::vector<SongFinding> SongMovedOutOfRange(const Song& song, const SongPerformance& performance,
                                             std::string_view bytes, int transpose) {
  std::vector<SongFinding> found;
  if (transpose == 0) return found;
  for (std::size_t p = 0; p < performance.parts.size() && p < song.parts.size(); ++p) {
    const SongPart& part = song.parts[p];
    std::set<std::pair<std::uint32_t, std::uint8_t>> told;  // (event, key): repeats play it again
    for (const PerformedNote& note : performance.parts[p].notes) {
      if ((note.flags & kPerformedBeat) || note.event >= part.events.size()) continue;
      const Span span = part.events[note.event].span;
      const std::optional<Finding> f =
          MovedOutOfRange(TNote{note.key, 1}, LocateInText(bytes, span.begin), transpose);
      if (!f || !told.insert({note.event, note.key}).second) continue;
      found.push_back({f->where, span, SongFindingKind::ValueOutOfRange, f->english, f->chinese});
    }
  }
  return found;
}

// check of a jianpu-ly text: the reader's findings, the performance's (repeats and jumps
// expanded past the bound) and those of --transpose, in text order.
std::size_t CheckSongText(const std::string& path, std::string_view bytes, bool chinese, int transpose,
                          const std::function<void(const std::string&)>& line) {
  line(path + ": " + (chinese ? "按 jianpu-ly 读取（UTF-8）" : "read as jianpu-ly (UTF-8)"));
  std::size_t count = 1;
  std::vector<SongFinding> findings;
  try {
    SongReading reading = ReadJianpuLy(bytes);
    PerformanceOptions options;
    options.text = bytes;
    options.holdFermatas = true;  // as the rows play it
    const SongPerformance performance = PerformSong(reading.song, options);
    findings = std::move(reading.findings);
    findings.insert(findings.end(), performance.findings.begin(), performance.findings.end());
    const std::vector<SongFinding> moved = SongMovedOutOfRange(reading.song, performance, bytes, transpose);
    findings.insert(findings.end(), moved.begin(), moved.end());
  } catch (const std::bad_alloc&) {
    throw ExportError(path + ": " + std::strerror(ENOMEM));
  }
  std::stable_sort(findings.begin(), findings.end(),
                   [](const SongFinding& a, const SongFinding& b) { return Before(a.where, b.where); });
  for (const SongFinding& f : findings) {
    line(path + ":" + std::to_string(f.where.line) + ":" + std::to_string(f.where.column) + ": " +
         (chinese ? f.chinese : f.english));
    ++count;
  }
  return count;
}

}  // namespace

std::vector<std::string> CheckScoreFile(const std::string& path, CheckLanguage language,
                                        int transpose) {
  std::vector<std::string> lines;
  CheckScoreFile(path, language, transpose, [&lines](const std::string& l) { lines.push_back(l); });
  return lines;
}

std::size_t CheckScoreFile(const std::string& path, CheckLanguage language, int transpose,
                           const std::function<void(const std::string&)>& line) {
  const std::string bytes = ReadScoreBytes(path);
  const bool chinese = language == CheckLanguage::Chinese;
  if (DetectScoreLanguage(path, bytes) == ScoreLanguage::JianpuLy)
    return CheckSongText(path, bytes, chinese, transpose, line);
  const ScoreText text(bytes);
  const std::string charset = CharsetName(text.charset());
  line(path + ": " + (chinese ? "按 " + charset + " 字符集读取" : "read as " + charset));
  std::size_t count = 1;
  const auto say = [&](const TextPos& where, const std::string& english, const std::string& zh) {
    line(path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": " +
         (chinese ? zh : english));
    ++count;
  };
  std::vector<SongFinding> hints;
  try {
    hints = ClassicHints(text, bytes);
  } catch (const std::bad_alloc&) {
    throw ExportError(path + ": " + std::strerror(ENOMEM));
  }
  // The hints go among the reader's findings in file order, after those at the same place.
  std::size_t hinted = 0;
  const auto hintBefore = [&](const TextPos* limit) {
    for (; hinted < hints.size() && (!limit || Before(hints[hinted].where, *limit)); ++hinted)
      say(hints[hinted].where, hints[hinted].english, hints[hinted].chinese);
  };
  TMusicBook book;
  CheckListener listener(book, transpose, [&](const Finding& f) {
    hintBefore(&f.where);
    say(f.where, f.english, f.chinese);
  });
  try {
    book.LoadText(text, &listener);
    listener.Finish();
  } catch (const std::bad_alloc&) {
    throw ExportError(path + ": " + std::strerror(ENOMEM));
  }
  hintBefore(nullptr);
  return count;
}

}  // namespace tindral
