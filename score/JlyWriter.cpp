#include "JlyWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Notes on how the writer makes the reader give back the model:
// - It keeps the reader's state as the reader will have it at each token (the tonic of the key
//   token written, the dash's length under the tempo's beat, the bar's length, the tuplets
//   open), so that every length and key is written against what the reader will apply.
// - Between two events it writes, in this order: what belongs to the event before (fermata,
//   tie, slurs, marks, graces after it), the tuplets that end, the bar line, repeats, endings
//   and jumps, key, time and tempo changes, the tuplets that begin, an arpeggio, the graces
//   before the next event.
// - Inside A{ } a bar line would start the next ending, so the bars of one ending are written
//   without bar lines between them (the notes and their times are the same).

namespace tindral {
namespace {

constexpr std::array<int, 7> kDegreeOffsets{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<const char*, 12> kMajorNames{"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
constexpr std::array<const char*, 12> kMinorNames{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
// Degree and accidental of each semitone above degree 1, spelled from a key.
constexpr std::array<std::pair<int, int>, 12> kSpelling{
    {{1, 0}, {1, 1}, {2, 0}, {3, -1}, {3, 0}, {4, 0}, {4, 1}, {5, 0}, {6, -1}, {6, 0}, {7, -1}, {7, 0}}};
constexpr std::array<std::string_view, 12> kDynamicWords{"ppp", "pp", "p",   "mp", "mf", "f",
                                                         "ff",  "fff", "sf", "sfz", "fp", "sfp"};
constexpr int kMaxTupletNesting = 8;
constexpr int kMaxTupletActual = 63;
constexpr std::int64_t kRoundingGrid = std::int64_t{1} << 22;  // whole notes, for lengths no tuplet gives
constexpr int kMaxDashes = 256;

int Mod12(int v) { return ((v % 12) + 12) % 12; }

// The tonic the reader gives "1=<name of pitch class pc>".
int ReaderTonic(int pc) {
  pc = Mod12(pc);
  return pc <= 6 ? 60 + pc : 48 + pc;
}

bool IsPowerOfTwo(std::int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

// The normal count the reader gives n[: 2 and 4 in the time of 3, else the largest power of
// two below n.
int ReaderNormal(int actual) {
  if (actual == 2 || actual == 4) return 3;
  int normal = 1;
  while (normal * 2 < actual) normal *= 2;
  return normal;
}

// The odd part of a denominator.
std::int64_t OddPart(std::int64_t den) {
  while (den > 0 && den % 2 == 0) den /= 2;
  return den;
}

// Marks of one note token of length `b` (whole notes) with no dashes: a length letter, dots,
// halvings; false when no single token has that length.
bool SingleToken(const Fraction& b, std::string& marks) {
  if (b.num <= 0 || !IsPowerOfTwo(b.den)) return false;
  // num = 2^(dots+1) - 1
  const std::int64_t plus = b.num + 1;
  if (!IsPowerOfTwo(plus)) return false;
  const int dots = std::countr_zero(static_cast<std::uint64_t>(plus)) - 1;
  if (dots > 8) return false;
  const int j = std::countr_zero(static_cast<std::uint64_t>(b.den));
  const int m = std::min(6, j - dots);  // the mark: 2^m (4 crotchet ... 64)
  if (m < 2) return false;
  const int halvings = j - dots - m;
  if (halvings > 16) return false;
  marks.clear();
  static constexpr std::array<const char*, 7> kLetters{"", "", "", "q", "s", "d", "h"};
  marks += kLetters[m];
  marks += '|';  // the symbol goes here: a token must not begin with a dot
  marks.append(static_cast<std::size_t>(halvings), '\\');
  marks.append(static_cast<std::size_t>(dots), '.');
  return true;
}

std::string FormatNumber(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", v);
  std::string s = buffer;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The note value 1/unit with dots as written in a tempo or pickup ("4.", "8"), or empty.
std::string DottedUnitText(const Fraction& f) {
  for (int unit = 1; unit <= 64; unit *= 2) {
    Fraction length(1, unit), add(1, unit);
    for (int dots = 0; dots <= 3; ++dots) {
      if (length == f) return std::to_string(unit) + std::string(static_cast<std::size_t>(dots), '.');
      add = add * Fraction(1, 2);
      length += add;
    }
  }
  return {};
}

// The reader's state at a point of the text, as far as the writer must know it.
struct ReaderState {
  int tonic = 60;        // MIDI key of degree 1 as the reader has it
  bool minor = false;
  std::int32_t beats = 4, unit = 4;
  Fraction pickup;
  Fraction tempoBeat{1, 4};
  double bpm = 84;

  Fraction BarLength() const { return Fraction(beats, unit); }
  Fraction Dash() const { return tempoBeat == Fraction(3, 8) ? Fraction(3, 8) : Fraction(1, 4); }
};

class PartWriter {
 public:
  PartWriter(const SongPart& part, std::string_view text, const JlyWriteOptions& options, std::string& out)
      : part_(part), text_(text), options_(options), out_(out) {}

  // The part's music, words and chord names; `state` is the reader's state where it begins
  // (after the key, time and tempo tokens of the first part, which the caller writes).
  void Write(const ReaderState& state, bool writeStart) {
    state_ = state;
    const std::size_t n = part_.events.size();
    PrepareTuplets();
    PrepareBars();
    if (writeStart) StartDifferences();
    for (std::size_t e = 0; e <= n; ++e) {
      if (e > 0) After(static_cast<std::uint32_t>(e - 1));
      Boundary(static_cast<std::uint32_t>(e));
      if (e < n) {
        Before(static_cast<std::uint32_t>(e));
        Event(static_cast<std::uint32_t>(e));
      }
    }
    EndLine();
    Words();
    ChordNames();
  }

  static void Apply(const SongChange& c, ReaderState& s) {
    switch (c.kind) {
      case SongChangeKind::Key:
        s.tonic = ReaderTonic(c.tonic);
        s.minor = c.minor;
        break;
      case SongChangeKind::Time:
        s.beats = c.beats;
        s.unit = c.beatUnit;
        s.pickup = c.pickup;
        break;
      case SongChangeKind::Tempo:
        if (DottedUnitText(c.beat).empty() || !(c.beatsPerMinute >= 1 && c.beatsPerMinute <= 10000)) {
          // Written in another unit (ChangeToken): never a dotted crotchet.
          s.tempoBeat = Fraction(1, 4);
          s.bpm = c.beatsPerMinute * c.beat.ToDouble() * 4;
        } else {
          s.tempoBeat = c.beat;
          s.bpm = c.beatsPerMinute;
        }
        break;
    }
  }

  static std::string ChangeToken(const SongChange& c) {
    switch (c.kind) {
      case SongChangeKind::Key: {
        const int pc = Mod12(c.tonic);
        if (c.minor) return std::string("6=") + kMinorNames[static_cast<std::size_t>(Mod12(pc + 9))];
        return std::string("1=") + kMajorNames[static_cast<std::size_t>(pc)];
      }
      case SongChangeKind::Time: {
        std::string t = std::to_string(std::clamp(c.beats, 1, 256)) + "/" + std::to_string(c.beatUnit);
        const std::string pickup = c.pickup.IsZero() ? std::string() : DottedUnitText(c.pickup);
        if (!pickup.empty()) t += "," + pickup;
        return t;
      }
      case SongChangeKind::Tempo: {
        std::string beat = DottedUnitText(c.beat);
        double bpm = c.beatsPerMinute;
        if (beat.empty() || !(bpm >= 1 && bpm <= 10000)) {
          // In crotchets, or in the note value that brings it within 1-10000 a minute.
          const double crotchets = bpm * c.beat.ToDouble() * 4;
          int unit = 4;
          while (unit < 64 && crotchets * unit / 4 < 1) unit *= 2;
          while (unit > 1 && crotchets * unit / 4 > 10000) unit /= 2;
          bpm = crotchets * unit / 4;
          beat = std::to_string(unit);
        }
        return beat + "=" + FormatNumber(std::clamp(bpm, 1.0, 10000.0));
      }
    }
    return {};
  }

 private:
  // ---- tokens ------------------------------------------------------------------------------

  void Tok(std::string_view t) {
    if (!lineEmpty_) out_ += ' ';
    out_ += t;
    lineEmpty_ = false;
  }
  void EndLine() {
    if (!lineEmpty_) out_ += '\n';
    lineEmpty_ = true;
    barsOnLine_ = 0;
  }

  std::string_view TextOf(Span s) const {
    if (s.begin >= s.end || s.end > text_.size()) return {};
    return text_.substr(s.begin, s.end - s.begin);
  }

  // ---- preparation -------------------------------------------------------------------------

  void PrepareTuplets() {
    for (const SongTuplet& t : part_.tuplets) {
      if (t.endEvent <= t.firstEvent || t.actual < 2 || t.actual > 64) continue;
      tuplets_.push_back(t);
    }
    // Outer first where they begin together.
    std::stable_sort(tuplets_.begin(), tuplets_.end(), [](const SongTuplet& a, const SongTuplet& b) {
      if (a.firstEvent != b.firstEvent) return a.firstEvent < b.firstEvent;
      return a.endEvent > b.endEvent;
    });
  }

  void PrepareBars() {
    barEnds_.assign(part_.events.size() + 1, false);
    for (const SongBar& b : part_.bars) {
      if (b.endEvent > b.firstEvent && b.endEvent <= part_.events.size() && b.line.end > b.line.begin) {
        barEnds_[b.endEvent] = true;
      }
    }
  }

  // A later part starts from the state the reader carries over; what differs is written.
  void StartDifferences() {
    for (std::size_t k = 0; k < 3 && k < part_.changes.size(); ++k) {
      const SongChange& c = part_.changes[k];
      ReaderState want = state_;
      Apply(c, want);
      bool differs = false;
      switch (c.kind) {
        case SongChangeKind::Key: differs = want.tonic != state_.tonic || want.minor != state_.minor; break;
        case SongChangeKind::Time:
          differs = want.beats != state_.beats || want.unit != state_.unit || !(want.pickup == state_.pickup);
          break;
        case SongChangeKind::Tempo:
          differs = !(want.tempoBeat == state_.tempoBeat) || std::fabs(want.bpm - state_.bpm) > 1e-9;
          break;
      }
      if (differs) {
        Tok(ChangeToken(c));
        state_ = want;
      }
    }
  }

  // ---- between events ----------------------------------------------------------------------

  void After(std::uint32_t e) {
    const SongEvent& ev = part_.events[e];
    if (ev.Has(kFermata)) Tok("\\fermata");
    if (ev.kind == SongEventKind::Note && ev.Has(kTieToNext)) Tok("~");
    // Slurs that end here, then those that begin here (each closed here too when it ends here).
    for (std::size_t s = slurStack_.size(); s-- > 0;) {
      if (part_.slurs[slurStack_[s]].lastEvent == e) {
        Tok(")");
        slurStack_.erase(slurStack_.begin() + static_cast<std::ptrdiff_t>(s));
      }
    }
    for (std::size_t s = 0; s < part_.slurs.size(); ++s) {
      const SongSlur& slur = part_.slurs[s];
      if (slur.firstEvent != e) continue;
      Tok("(");
      if (slur.lastEvent <= e) {
        Tok(")");
      } else {
        slurStack_.push_back(s);
      }
    }
    for (const SongMark& m : part_.marks) {
      if (m.event == e) Mark(m);
    }
    Graces(e, true);
    // Tuplets that end with this event, inner first.
    while (!openTuplets_.empty() && openTuplets_.back().endEvent <= e + 1) {
      Tok("]");
      factor_ = factorStack_.back();
      factorStack_.pop_back();
      openTuplets_.pop_back();
    }
  }

  void Mark(const SongMark& m) {
    switch (m.kind) {
      case SongMarkKind::Dynamic:
        Tok("\\" + std::string(kDynamicWords[m.value % kDynamicWords.size()]));
        break;
      case SongMarkKind::Crescendo: Tok("\\<"); break;
      case SongMarkKind::Decrescendo: Tok("\\>"); break;
      case SongMarkKind::HairpinEnd: Tok("\\!"); break;
      case SongMarkKind::TextAbove:
      case SongMarkKind::TextBelow: {
        std::string t(TextOf(m.text));
        std::replace(t.begin(), t.end(), '"', '\'');
        std::replace(t.begin(), t.end(), '\n', ' ');
        Tok(std::string(m.kind == SongMarkKind::TextAbove ? "^\"" : "_\"") + t + "\"");
        break;
      }
      case SongMarkKind::Rehearsal: {
        const std::string_view t = TextOf(m.text);
        if (!t.empty()) Tok("letter" + std::string(t));
        break;
      }
      case SongMarkKind::Articulation: {
        const std::string_view t = TextOf(m.text);
        if (!t.empty()) Tok("\\" + std::string(t));
        break;
      }
      case SongMarkKind::Sign: {
        const std::string_view t = TextOf(m.text);
        if (!t.empty() && t.find_first_of(" \t\n") == std::string_view::npos) Tok(t);
        break;
      }
      case SongMarkKind::BarStyle: {
        std::string t(TextOf(m.text));
        if (t.find_first_of("\"\n") == std::string::npos) Tok("\\bar \"" + t + "\"");
        break;
      }
      case SongMarkKind::Breath: Tok("\\breathe"); break;
      case SongMarkKind::Arpeggio: break;  // before its event
    }
  }

  void Boundary(std::uint32_t e) {
    // Jumps at the end of a bar stand before its bar line; a brace that ends a bar stands for it.
    bool lineDue = barEnds_[e] && endingsDepth_ == 0;
    for (const SongStructure& s : part_.structure) {
      if (s.event != e) continue;
      using K = SongStructureKind;
      const bool atEnd = s.kind == K::ToCoda || s.kind == K::DalSegno || s.kind == K::DaCapo || s.kind == K::Fine;
      const bool closes = s.kind == K::RepeatEnd || s.kind == K::EndingNext || s.kind == K::EndingsEnd;
      if (lineDue && !atEnd) {
        lineDue = false;
        if (!closes) BarLine();
      }
      Structure(s);
    }
    if (lineDue) BarLine();
    for (std::size_t k = 3; k < part_.changes.size(); ++k) {
      const SongChange& c = part_.changes[k];
      if (c.event != e) continue;
      Tok(ChangeToken(c));
      Apply(c, state_);
    }
  }

  void BarLine() {
    Tok("|");
    CloseBar();
    if (++barsOnLine_ >= options_.barsPerLine) EndLine();
  }

  void CloseBar() {
    if (eventsInBar_) barClosed_ = true;
    eventsInBar_ = false;
  }

  void Structure(const SongStructure& s) {
    using K = SongStructureKind;
    switch (s.kind) {
      case K::RepeatBegin: Tok(s.times == 2 ? std::string("R{") : "R" + std::to_string(std::max(1, s.times)) + "{"); break;
      case K::RepeatEnd:
        Tok("}");
        CloseBar();
        break;
      case K::EndingsBegin:
        Tok("A{");
        ++endingsDepth_;
        break;
      case K::EndingNext:
        Tok("|");
        CloseBar();
        break;
      case K::EndingsEnd:
        Tok("}");
        CloseBar();
        if (endingsDepth_ > 0) --endingsDepth_;
        break;
      case K::Segno: Tok("Segno"); break;
      case K::ToCoda: Tok("ToCoda"); break;
      case K::DalSegno: Tok("DS"); break;
      case K::DaCapo: Tok("DC"); break;
      case K::Fine: Tok("Fine"); break;
    }
  }

  void Before(std::uint32_t e) {
    while (nextTuplet_ < tuplets_.size() && tuplets_[nextTuplet_].firstEvent <= e) {
      const SongTuplet& t = tuplets_[nextTuplet_++];
      if (t.firstEvent < e) continue;  // crossing another: its events are written plainly
      if (!openTuplets_.empty() && t.endEvent > openTuplets_.back().endEvent) continue;
      if (static_cast<int>(openTuplets_.size()) >= kMaxTupletNesting) continue;
      Tok(std::to_string(t.actual) + "[");
      openTuplets_.push_back(t);
      factorStack_.push_back(factor_);
      factor_ = factor_ * Fraction(ReaderNormal(t.actual), t.actual);
    }
    const SongEvent& ev = part_.events[e];
    if (ev.Has(kArpeggio)) {
      int value = 0;
      for (const SongMark& m : part_.marks) {
        if (m.event == e && m.kind == SongMarkKind::Arpeggio) value = m.value;
      }
      Tok(value == 1 ? "arpUp" : value == 2 ? "arpDown" : "arp");
    }
    Graces(e, false);
  }

  // ---- pitches -----------------------------------------------------------------------------

  // The characters of one key: accidental, digit, octave marks, against the reader's tonic.
  std::string PitchText(const SongPitch& p) const {
    int degree = p.degree, accidental = p.accidental, octave = 0;
    const int key = p.key;
    bool spelled = false;
    if (degree >= 1 && degree <= 7 && std::abs(accidental) <= 2) {
      const int rest = key - state_.tonic - kDegreeOffsets[static_cast<std::size_t>(degree - 1)] - accidental;
      if (Mod12(rest) == 0) {
        octave = rest / 12;
        spelled = true;
      }
    }
    if (!spelled) {
      const int d = key - state_.tonic;
      const int pc = Mod12(d);
      octave = (d - pc) / 12;
      degree = kSpelling[static_cast<std::size_t>(pc)].first;
      accidental = kSpelling[static_cast<std::size_t>(pc)].second;
    }
    std::string s;
    s.append(static_cast<std::size_t>(std::max(0, accidental)), '#');
    s.append(static_cast<std::size_t>(std::max(0, -accidental)), 'b');
    s += static_cast<char>('0' + degree);
    s.append(static_cast<std::size_t>(std::max(0, octave)), '\'');
    s.append(static_cast<std::size_t>(std::max(0, -octave)), ',');
    return s;
  }

  std::string ChordText(std::uint32_t first, std::uint32_t count, const char* join) const {
    std::string s;
    for (std::uint32_t k = 0; k < count && first + k < part_.pitches.size(); ++k) {
      if (k > 0) s += join;
      s += PitchText(part_.pitches[first + k]);
    }
    return s;
  }

  void Graces(std::uint32_t e, bool after) {
    std::string inner;
    for (const SongGrace& g : part_.graces) {
      if (g.event != e || g.after != after || g.pitchCount == 0) continue;
      // A grace is a crotchet ... a 64th: the nearest of them.
      int mark = 16;
      const double len = g.length.ToDouble();
      if (len > 0) {
        const double unit = std::exp2(std::round(std::log2(1.0 / len)));
        mark = static_cast<int>(std::clamp(unit, 4.0, 64.0));
      }
      inner += mark == 4 ? "c" : mark == 8 ? "q" : mark == 16 ? "" : mark == 32 ? "d" : "h";
      inner += ChordText(g.firstPitch, g.pitchCount, "&");
    }
    if (inner.empty()) return;
    Tok(after ? "[" + inner + "]g" : "g[" + inner + "]");
  }

  // ---- events ------------------------------------------------------------------------------

  // The pieces (marks of one token, then dashes) that write `b` whole notes at the reader's
  // present factor: tokens tied or set one after another. False when `b` is not a sum of
  // powers of two.
  bool Pieces(Fraction b, std::vector<std::pair<std::string, int>>& pieces) const {
    pieces.clear();
    if (b.num <= 0) return true;
    if (!IsPowerOfTwo(b.den)) return false;
    const Fraction dash = state_.Dash();
    std::string marks;
    for (int guard = 0; b.num > 0 && guard < 64; ++guard) {
      if (SingleToken(b, marks)) {
        pieces.push_back({marks, 0});
        return true;
      }
      for (int k = 1; k <= kMaxDashes; ++k) {
        const Fraction rest = b - dash * Fraction(k);
        if (rest.num <= 0) break;
        if (SingleToken(rest, marks)) {
          pieces.push_back({marks, k});
          return true;
        }
      }
      // Split: a crotchet and as many dashes as fit, or the largest power of two below.
      if (b >= Fraction(1, 4)) {
        int k = 0;
        while (k < kMaxDashes && Fraction(1, 4) + dash * Fraction(k + 1) <= b) ++k;
        pieces.push_back({"", k});
        b = b - (Fraction(1, 4) + dash * Fraction(k));
      } else {
        Fraction p(1, 4);
        while (p > b) p = p * Fraction(1, 2);
        SingleToken(p, marks);
        pieces.push_back({marks, 0});
        b = b - p;
      }
    }
    return b.num <= 0;
  }

  // Odd tuplet counts (each at most kMaxTupletActual) whose factors make `b` a dyadic length
  // at the reader's present factor; false when there are none within the nesting left.
  bool WrapperTuplets(const Fraction& b, std::vector<int>& actuals) const {
    actuals.clear();
    std::int64_t odd = OddPart(b.den);
    int depth = static_cast<int>(openTuplets_.size());
    while (odd > 1) {
      if (depth >= kMaxTupletNesting) return false;
      int pick = 0;
      for (int a = kMaxTupletActual; a >= 3; a -= 2) {
        if (odd % a == 0) {
          pick = a;
          break;
        }
      }
      if (pick == 0) return false;
      actuals.push_back(pick);
      odd /= pick;
      ++depth;
    }
    return true;
  }

  // Writes `symbol` (a chord's keys, 0 or x) for `length` at the reader's factor, tied when
  // `tie` and split; `restAfter`: pieces after the first are rests (a beat). Returns whether
  // anything was written.
  void Lengths(const std::string& symbol, const Fraction& length, bool tie, bool restAfter) {
    Fraction b = length / factor_;
    std::vector<std::pair<std::string, int>> pieces;
    std::vector<int> wrappers;
    if (!IsPowerOfTwo(b.den) && WrapperTuplets(b, wrappers)) {
      Fraction f = factor_;
      for (const int a : wrappers) f = f * Fraction(ReaderNormal(a), a);
      b = length / f;
      if (!Pieces(b, pieces)) wrappers.clear();
    }
    if (length.num <= 0) {
      // No note has no length: the shortest one, in the deepest tuplets that can hold it.
      for (int d = static_cast<int>(openTuplets_.size()); d < kMaxTupletNesting; ++d) wrappers.push_back(kMaxTupletActual);
      pieces.push_back({"h|" + std::string(16, '\\'), 0});
    } else if (wrappers.empty() && !Pieces(b, pieces)) {
      // Rounded to the grid, the rounding carried on to the next such length.
      const Fraction want = length + drift_;
      const double grid = static_cast<double>(kRoundingGrid);
      const auto units = static_cast<std::int64_t>(std::llround(want.ToDouble() / factor_.ToDouble() * grid));
      b = Fraction(std::max<std::int64_t>(units, 0), kRoundingGrid);
      drift_ = want - b * factor_;
      Pieces(b, pieces);
    }
    if (pieces.empty()) {
      // Rounded to nothing: the shortest note, as for a length of none.
      for (int d = static_cast<int>(openTuplets_.size()); d < kMaxTupletNesting; ++d) wrappers.push_back(kMaxTupletActual);
      pieces.push_back({"h|" + std::string(16, '\\'), 0});
    }
    const Fraction saved = factor_;
    for (const int a : wrappers) {
      Tok(std::to_string(a) + "[");
      factor_ = factor_ * Fraction(ReaderNormal(a), a);
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (k > 0 && tie) Tok("~");
      const std::string& sym = (k > 0 && restAfter) ? zero_ : symbol;
      const std::string& m = pieces[k].first;
      const std::size_t bar = m.find('|');
      Tok(bar == std::string::npos ? m + sym : m.substr(0, bar) + sym + m.substr(bar + 1));
      for (int d = 0; d < pieces[k].second; ++d) Tok("-");
    }
    for (std::size_t k = 0; k < wrappers.size(); ++k) Tok("]");
    factor_ = saved;
    eventsInBar_ = true;
  }

  void Event(std::uint32_t e) {
    const SongEvent& ev = part_.events[e];
    std::string symbol;
    bool tie = false, restAfter = false;
    switch (ev.kind) {
      case SongEventKind::Note:
        symbol = ev.pitchCount > 0 ? ChordText(ev.firstPitch, ev.pitchCount, "") : "0";
        tie = ev.pitchCount > 0;
        if (ev.tremolo > 0) symbol.append(ev.tremolo, '/');
        break;
      case SongEventKind::Beat:
        symbol = "x";
        restAfter = true;
        break;
      case SongEventKind::BarsRest: {
        const Fraction bars = ev.length / state_.BarLength();
        if (bars.den == 1 && bars.num >= 1 && factor_ == Fraction(1)) {
          Tok("R*" + std::to_string(bars.num));
          eventsInBar_ = true;
          last_ = {ev.kind, {}};
          barClosed_ = false;
          return;
        }
        symbol = "0";
        break;
      }
      case SongEventKind::Rest:
      case SongEventKind::Silent: symbol = "0"; break;
    }
    Written written{ev.kind == SongEventKind::Silent ? SongEventKind::Rest : ev.kind, {}};
    for (std::uint32_t k = 0; k < ev.pitchCount && ev.kind == SongEventKind::Note; ++k) {
      written.keys.push_back(part_.pitches[ev.firstPitch + k].key);
    }
    if (ev.Has(kContinuation) && barClosed_ && last_.kind == written.kind && last_.keys == written.keys &&
        last_.kind != SongEventKind::BarsRest && ev.tremolo == 0) {
      const Fraction dashes = ev.length / (state_.Dash() * factor_);
      if (dashes.den == 1 && dashes.num >= 1 && dashes.num <= kMaxDashes) {
        for (std::int64_t d = 0; d < dashes.num; ++d) Tok("-");
        eventsInBar_ = true;
        barClosed_ = false;
        return;
      }
    }
    Lengths(symbol, ev.length, tie, restAfter);
    last_ = std::move(written);
    barClosed_ = false;
  }

  // ---- words and chord names ---------------------------------------------------------------

  // Whether event e takes a syllable, as the reader gives them out.
  std::vector<bool> Takers() const {
    std::vector<bool> takes(part_.events.size(), false);
    bool tiedFrom = false;
    for (std::size_t e = 0; e < part_.events.size(); ++e) {
      const SongEvent& ev = part_.events[e];
      takes[e] = ev.kind == SongEventKind::Note && !tiedFrom && !ev.Has(kContinuation) &&
                 !(ev.Has(kSlurred) && !ev.Has(kSlurStart));
      tiedFrom = ev.kind == SongEventKind::Note && ev.Has(kTieToNext);
    }
    return takes;
  }

  std::string SyllableText(const SongSyllable& s, bool characters) const {
    std::string t(TextOf(s.text));
    for (char& c : t) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = '_';
    }
    if (t.empty()) t = "_";
    if (s.hyphen) t += characters ? "-" : (t == "_" ? "" : "-");
    if (s.extender) t += " __";
    return t;
  }

  void Words() {
    if (part_.verses.empty()) return;
    const std::vector<bool> takes = Takers();
    for (const SongVerse& verse : part_.verses) {
      if (verse.syllables.empty()) continue;
      std::vector<std::vector<std::size_t>> on(part_.events.size());
      std::vector<std::size_t> unplaced;
      for (std::size_t s = 0; s < verse.syllables.size(); ++s) {
        const std::uint32_t e = verse.syllables[s].event;
        if (e < on.size() && takes[e]) {
          on[e].push_back(s);
        } else if (e == kNoEvent) {
          unplaced.push_back(s);
        }
      }
      // An H: line has no placeholder for a note without a syllable: such a verse is an L: line.
      bool gaps = false;
      for (std::size_t e = 0, seen = 0; e < on.size() && seen < verse.syllables.size(); ++e) {
        if (!takes[e]) continue;
        if (on[e].empty()) gaps = true;
        seen += on[e].size();
      }
      const bool characters = verse.characters && !gaps;
      std::string line = characters ? "H:" : "L:";
      if (verse.number > 0) line += " " + std::to_string(verse.number) + ".";
      std::string pending;  // placeholders for notes without a syllable, written when one follows
      bool any = false;
      for (std::size_t e = 0; e < on.size(); ++e) {
        if (!takes[e]) continue;
        if (on[e].empty()) {
          pending += " _";
          continue;
        }
        line += pending;
        pending.clear();
        std::string joined;
        for (const std::size_t s : on[e]) {
          if (!joined.empty()) joined += "_";
          joined += SyllableText(verse.syllables[s], characters);
        }
        // Chinese characters run together, as they are written; anything else is spaced.
        const bool together = characters && !line.empty() && static_cast<unsigned char>(line.back()) >= 0x80 &&
                              static_cast<unsigned char>(joined.front()) >= 0x80 && any;
        line += (together ? "" : " ") + joined;
        any = true;
      }
      if (!unplaced.empty()) line += pending;
      for (const std::size_t s : unplaced) {
        line += " " + SyllableText(verse.syllables[s], characters);
        any = true;
      }
      if (!any) continue;
      EndLine();
      out_ += line;
      out_ += '\n';
    }
  }

  void ChordNames() {
    if (part_.chords.empty()) return;
    std::string line = "chords=";
    Fraction pos;
    for (const SongChordSymbol& c : part_.chords) {
      const std::string_view t = TextOf(c.span);
      std::size_t k = 0;
      while (k < t.size() && std::isalpha(static_cast<unsigned char>(t[k]))) ++k;
      if (k == 0) continue;
      if (c.start > pos) {
        Fraction gap = c.start - pos;
        for (int guard = 0; gap.num > 0 && guard < 64; ++guard) {
          const std::string unit = LargestDotted(gap);
          if (unit.empty()) break;
          line += " s" + unit;
          gap = gap - ParseDotted(unit);
        }
      }
      std::size_t rest = k;
      while (rest < t.size() && (std::isdigit(static_cast<unsigned char>(t[rest])) || t[rest] == '.')) ++rest;
      std::string unit = DottedUnitText(c.length);
      if (unit.empty()) unit = LargestDotted(c.length);
      line += " " + std::string(t.substr(0, k)) + unit + std::string(t.substr(rest));
      pos = c.start + (unit.empty() ? c.length : ParseDotted(unit));
    }
    EndLine();
    out_ += line;
    out_ += '\n';
  }

  static Fraction ParseDotted(const std::string& unit) {
    std::size_t k = 0;
    while (k < unit.size() && std::isdigit(static_cast<unsigned char>(unit[k]))) ++k;
    const int u = std::atoi(unit.substr(0, k).c_str());
    Fraction length(1, std::max(1, u)), add = length;
    for (std::size_t d = k; d < unit.size(); ++d) {
      add = add * Fraction(1, 2);
      length += add;
    }
    return length;
  }

  // The longest written note value (a whole note down, dots up to 3) no longer than `f`.
  static std::string LargestDotted(const Fraction& f) {
    for (int unit = 1; unit <= 64; unit *= 2) {
      std::string best;
      Fraction length(1, unit), add(1, unit);
      for (int dots = 0; dots <= 3; ++dots) {
        if (length <= f) best = std::to_string(unit) + std::string(static_cast<std::size_t>(dots), '.');
        add = add * Fraction(1, 2);
        length += add;
      }
      if (!best.empty()) return best;
    }
    return {};
  }

  struct Written {
    SongEventKind kind = SongEventKind::Rest;
    std::vector<std::uint8_t> keys;
  };

  const SongPart& part_;
  std::string_view text_;
  const JlyWriteOptions& options_;
  std::string& out_;
  ReaderState state_;
  bool lineEmpty_ = true;
  std::size_t barsOnLine_ = 0;
  std::vector<bool> barEnds_;
  std::vector<SongTuplet> tuplets_;
  std::size_t nextTuplet_ = 0;
  std::vector<SongTuplet> openTuplets_;
  std::vector<Fraction> factorStack_;
  Fraction factor_{1};
  Fraction drift_;
  std::vector<std::size_t> slurStack_;
  int endingsDepth_ = 0;
  bool eventsInBar_ = false;
  bool barClosed_ = false;  // a bar line closed a bar since the last event was written
  Written last_{SongEventKind::BarsRest, {}};
  const std::string zero_ = "0";
};

bool SafeHeaderValue(std::string_view v) { return v.find('\n') == std::string_view::npos; }

}  // namespace

std::string WriteJianpuLy(const Song& song, std::string_view text, const JlyWriteOptions& options) {
  std::string out;
  for (const SongHeader& h : song.headers) {
    if (h.name.empty() || !SafeHeaderValue(h.value)) continue;
    out += h.name + "=" + h.value + "\n";
  }
  // The first part's key, time and tempo, then the layout words: before anything that starts
  // a part, so that they are its starting state.
  ReaderState global;
  if (!song.parts.empty()) {
    const SongPart& first = song.parts.front();
    std::string line;
    for (std::size_t k = 0; k < 3 && k < first.changes.size(); ++k) {
      if (!line.empty()) line += ' ';
      line += PartWriter::ChangeToken(first.changes[k]);
      PartWriter::Apply(first.changes[k], global);
    }
    for (const Span& s : song.layout) {
      if (s.end > text.size() || s.begin >= s.end) continue;
      const std::string_view w = text.substr(s.begin, s.end - s.begin);
      if (w == "[(" || w == ")]") continue;
      if (!line.empty()) line += ' ';
      line += w;
    }
    if (!line.empty()) out += line + "\n";
    // What the reader carries to the score's later parts: the state when the first part's
    // first event is read.
    for (std::size_t k = 3; k < first.changes.size() && first.changes[k].event == 0; ++k) {
      PartWriter::Apply(first.changes[k], global);
    }
  }
  for (std::size_t p = 0; p < song.parts.size(); ++p) {
    const SongPart& part = song.parts[p];
    ReaderState start;
    if (p > 0) {
      const bool nextScore = part.score != song.parts[p - 1].score;
      out += nextScore ? "\nNextScore\n" : "\nNextPart\n";
      // A new score starts from the defaults, and its later parts from them too.
      if (nextScore) global = ReaderState{};
      start = global;
    } else {
      start = ReaderState{};
      for (std::size_t k = 0; k < 3 && k < part.changes.size(); ++k) PartWriter::Apply(part.changes[k], start);
    }
    if (!part.instrument.empty() && SafeHeaderValue(part.instrument)) out += "instrument=" + part.instrument + "\n";
    PartWriter(part, text, options, out).Write(start, p > 0);
  }
  for (const SongKept& k : song.kept) {
    if (k.span.end > text.size() || k.span.begin >= k.span.end) continue;
    out += "\n";
    out += text.substr(k.span.begin, k.span.end - k.span.begin);
    out += "\n";
  }
  return out;
}

}  // namespace tindral
