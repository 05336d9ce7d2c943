#include "SongWritten.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "SongLines.h"
#include "Tempo.h"

namespace tindral {
namespace {

// Line and column of byte offsets met in increasing order, as LocateInText counts them, in one
// pass over the text; an offset before the last one starts over.
class Locator {
 public:
  explicit Locator(std::string_view text) : text_(text) {}

  TextPos At(std::size_t offset) {
    if (offset < at_) {
      at_ = 0;
      pos_ = {};
    }
    const std::size_t to = std::min(offset, text_.size());
    for (; at_ < to; ++at_) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '\n') {
        ++pos_.line;
        pos_.column = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++pos_.column;
      }
    }
    at_ = std::max(at_, offset);
    return pos_;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  TextPos pos_;
};

bool IsPowerOfTwo(std::int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

// The signs that draw a written value of `beats` crotchets with `dots` dots.
void DrawnSigns(WrittenEvent& w, const Fraction& beats, int dots) {
  if (!(beats > Fraction{})) return;
  if (dots > 0 && dots < 62) {
    // A dotted note: its value is beats / (2 - 1/2^dots).
    const std::int64_t scale = std::int64_t{1} << dots;
    const Fraction value = beats / Fraction(2 * scale - 1, scale);
    if (value.num == 1 && IsPowerOfTwo(value.den)) {
      w.halvings = std::countr_zero(static_cast<std::uint64_t>(value.den));
      w.dots = dots;
      return;
    }
    const Fraction rest = beats - Fraction(3, 2);
    if (rest.den == 1 && rest.num >= 0) {  // 1. - : a dotted crotchet and dashes
      w.dots = 1;
      w.addedBeats = static_cast<std::int32_t>(std::min<std::int64_t>(rest.num, INT32_MAX));
      return;
    }
  }
  if (beats.den == 1) {
    w.addedBeats = static_cast<std::int32_t>(std::min<std::int64_t>(beats.num - 1, INT32_MAX));
    return;
  }
  if (beats < Fraction(1)) {
    // The shortest value it is not shorter than; dotted when it is half as long again.
    int k = 0;
    Fraction v(1);
    while (v > beats && k < 62) {
      v = v * Fraction(1, 2);
      ++k;
    }
    w.halvings = k;
    if (beats == v * Fraction(3, 2)) w.dots = 1;
    return;
  }
  w.addedBeats = static_cast<std::int32_t>(std::min<std::int64_t>(beats.num / beats.den - 1, INT32_MAX));
}

// The sounding length: exact where it is a dyadic number of beats within the classic bounds.
void SoundingLength(WrittenEvent& w, const Fraction& beats) {
  w.floatBeats = beats.ToDouble();
  if (beats.num >= 0 && IsPowerOfTwo(beats.den)) {
    const int shift = std::countr_zero(static_cast<std::uint64_t>(beats.den));
    if (shift <= kMaxBeatsShift && beats.num <= kMaxBeatsNum) {
      w.beatsNum = beats.num;
      w.beatsShift = shift;
      w.exact = true;
      return;
    }
  }
  w.beatsNum = 1;
  w.beatsShift = 0;
  w.exact = false;
}

// Per event: the ratio of its written value to its sounding length (the tuplets it is in).
std::vector<Fraction> TupletRatios(const SongPart& part) {
  std::vector<Fraction> ratio(part.events.size(), Fraction(1));
  for (const SongTuplet& t : part.tuplets) {
    if (t.actual <= 0 || t.normal <= 0) continue;
    const Fraction r(t.actual, t.normal);
    const std::size_t end = std::min<std::size_t>(t.endEvent, ratio.size());
    for (std::size_t e = t.firstEvent; e < end; ++e) ratio[e] = ratio[e] * r;
  }
  return ratio;
}

// The letter of degree 1 in a key token "1=Bb", "6=F#" (0 when it names none).
char KeyLetterOf(std::string_view token) {
  const std::size_t eq = token.find('=');
  if (eq == std::string_view::npos || eq + 1 >= token.size()) return 0;
  const char letter = static_cast<char>(token[eq + 1] & ~0x20);
  if (letter < 'A' || letter > 'G') return 0;
  int degree = 1;
  if (eq > 0 && token[eq - 1] >= '1' && token[eq - 1] <= '7') degree = token[eq - 1] - '0';
  // Letters from C: degree 1 lies degree - 1 letters below.
  static constexpr char kLetters[] = "CDEFGAB";
  const int index = static_cast<int>(std::string_view(kLetters).find(letter));
  return kLetters[((index - (degree - 1)) % 7 + 7) % 7];
}

}  // namespace

WrittenScore SongPartWritten(const Song& song, std::size_t part, std::string_view text,
                             const std::vector<SongFinding>& findings) {
  const SongPart& p = song.parts.at(part);
  WrittenScore score;
  score.charset = Charset::Utf8;
  TMusicBook& book = score.book;
  const double crotchets = PartCrotchetsPerMinute(p);
  SetBookTempo(book, crotchets);
  book.midTune = PartTonic(p);
  // The part's first key and tempo (its starting state), as midTune and beat are.
  bool key = false, tempo = false;
  for (const SongChange& c : p.changes) {
    if (c.kind == SongChangeKind::Key && !key) {
      key = true;
      if (c.span.end > c.span.begin && c.span.end <= text.size()) {
        score.keyLetter = KeyLetterOf(text.substr(c.span.begin, c.span.end - c.span.begin));
      }
    }
    if (c.kind == SongChangeKind::Tempo && !tempo) {
      tempo = true;
      score.tempoBegin = c.span.begin;
      score.tempoEnd = c.span.end;
    }
  }

  const std::size_t n = p.events.size();
  const std::vector<Fraction> ratio = TupletRatios(p);
  const double msPerWhole = 4 * 60000.0 / (crotchets > 0 ? crotchets : 84);
  score.events.reserve(n);
  book.Melody.reserve(n);
  Locator locate(text);
  Fraction position;
  std::int64_t startMs = 0;
  for (std::size_t e = 0; e < n; ++e) {
    const SongEvent& ev = p.events[e];
    const bool pitched = (ev.kind == SongEventKind::Note || ev.kind == SongEventKind::Silent) &&
                         ev.pitchCount > 0 && ev.firstPitch < p.pitches.size();
    const SongPitch* pitch = pitched ? &p.pitches[ev.firstPitch] : nullptr;
    const char digit = pitch ? static_cast<char>('0' + std::clamp<int>(pitch->degree, 0, 7)) : '0';
    WrittenEvent w = StartWrittenEvent(digit, ev.span.begin, locate.At(ev.span.begin));
    w.end = std::max(ev.span.end, ev.span.begin);
    if (pitch) {
      w.octaves = pitch->octave;
      w.accidental = pitch->accidental;
    }
    const Fraction beats = ev.length * Fraction(4);
    DrawnSigns(w, beats * ratio[e], ev.dots);
    SoundingLength(w, beats);
    score.events.push_back(w);

    position += ev.length;
    const double endMs = position.ToDouble() * msPerWhole;
    const std::int64_t end = std::isfinite(endMs) ? std::llround(std::clamp(endMs, -9e15, 9e15)) : startMs;
    book.Melody.push_back({pitch ? pitch->key : std::uint8_t{0}, SaturateMs(end - startMs)});
    startMs = end;
  }
  book.ptr = static_cast<std::int32_t>(book.Melody.size());

  Locator locateBars(text);
  for (const SongBar& bar : p.bars) {
    if (bar.line.end <= bar.line.begin) continue;
    score.barLines.push_back({locateBars.At(bar.line.begin), bar.line.begin, bar.endEvent});
  }

  score.findings.reserve(findings.size());
  for (const SongFinding& f : findings) score.findings.push_back({f.where, FindingKind::Song, f.english, f.chinese});
  SortFindings(score.findings);
  return score;
}

}  // namespace tindral
