#include "JlyReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

// Notes on how this reader settles what jianpu-ly text leaves open:
// - It goes once over the bytes, line by line: a line is a header (name=value), a lyric line
//   (L: H:), a comment (%), or music tokens separated by blanks. Nothing is matched by regular
//   expressions, and nothing is allocated per token but the model's own vectors.
// - In a chord or grace group an accidental between two digits belongs to the digit after it;
//   octave marks between two digits belong to the digit before it (OctavesBefore: after it).
//   Marks before the first digit go to the first, after the last to the last.
// - A dash after a bar line makes an event of its own in the new bar, tied from the one before
//   (kContinuation), so that every bar holds what sounds in it.
// - Braces of R{ } and A{ } stand for bar lines; a repeat may begin in the middle of a bar.
// - The last bar of a part is not reported as too short (a piece may end where its pickup
//   leaves off); a too long one is.
// - Each part starts from the key, time and tempo in force where the first part began; NextScore
//   starts from the defaults (1=C, 4/4, 84 crotchets a minute).

namespace tindral {
namespace {

constexpr std::array<int, 7> kDegreeOffsets{0, 2, 4, 5, 7, 9, 11};
// Semitones of the letters A-G above C.
constexpr std::array<int, 7> kLetterPitch{9, 11, 0, 2, 4, 5, 7};
constexpr int kMaxChordKeys = 32;
constexpr int kMaxRepeatTimes = 1000;
constexpr int kMaxTupletNesting = 8;

// The blanks between tokens, looked up a byte at a time in the loops that find the tokens.
constexpr std::array<bool, 256> kBlanks = [] {
  std::array<bool, 256> blank{};
  for (const unsigned char c : {' ', '\t', '\r', '\f', '\v'}) blank[c] = true;
  return blank;
}();
bool IsBlank(unsigned char c) { return kBlanks[c]; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// A whole number of at most 9 digits, or -1.
int SmallNumber(std::string_view s) {
  if (s.empty() || s.size() > 9) return -1;
  int v = 0;
  for (const char c : s) {
    if (!IsDigit(static_cast<unsigned char>(c))) return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// tok.find(c) for the short tokens of music, without a call.
std::size_t Find(std::string_view tok, char c) {
  for (std::size_t k = 0; k < tok.size(); ++k) {
    if (tok[k] == c) return k;
  }
  return std::string_view::npos;
}

bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The note of 1/unit with `dots` dots.
Fraction DottedUnit(int unit, int dots) {
  Fraction length(1, unit);
  Fraction add = length;
  for (int i = 0; i < dots; ++i) {
    add = add * Fraction(1, 2);
    length += add;
  }
  return length;
}

// The MIDI key of degree 1 for a key whose tonic (major) has pitch class `pc`: C to F# from
// middle C up, G to B below it.
std::uint8_t TonicKey(int pc) {
  pc = ((pc % 12) + 12) % 12;
  return static_cast<std::uint8_t>(pc <= 6 ? 60 + pc : 48 + pc);
}

struct State {
  std::uint8_t tonic = 60;
  bool minor = false;
  Span keySpan;
  std::int32_t beats = 4, unit = 4;
  Fraction pickup;
  Span timeSpan;
  Fraction tempoBeat{1, 4};
  double bpm = 84;
  Span tempoSpan;

  Fraction barLength{1};  // beats / unit, made when they change

  const Fraction& BarLength() const { return barLength; }
};

// One digit of a note token or grace group, with the marks that belong to it.
// Left uninitialised in a NoteToken until a digit fills it: a token is read with no clearing.
struct Digit {
  char symbol;      // '0'-'9' or 'x'
  bool joined;      // & before it in a grace group: sounds with the one before
  std::int16_t octave;
  std::int16_t accidental;
  std::int16_t lengthMark;  // 0 none, else the note value: 4 c, 8 q, 16 s, 32 d, 64 h
};

// What a note token says.
struct NoteToken {
  std::array<Digit, kMaxChordKeys> digits;
  int count = 0;
  int lengthMark = 0;
  int halvings = 0;
  int dots = 0;
  int tremolo = 0;
  bool tie = false;       // ~ at its end
  bool slurOpen = false;  // ( at its end: a slur starts on it
  bool slurClose = false;  // ) at its end
  bool tooMany = false;
};

// Reads the characters of a note token (or, with `grace`, a grace group: each digit its own
// grace note unless & joins it, length letters before the digit they give a length) into a
// NoteToken, in one pass.
class NoteParser {
 public:
  NoteParser(std::string_view tok, bool grace, bool octavesBefore, NoteToken& out)
      : tok_(tok), grace_(grace), octavesBefore_(octavesBefore), out_(out) {}

  // False when the token is not one.
  bool Parse() {
    for (std::size_t k = 0; k < tok_.size(); ++k) {
      if (!Char(k)) return false;
    }
    if (count_ == 0) return false;
    // Marks after the last digit belong to it.
    if (octave_) AddOctave(out_.digits[count_ - 1], octave_);
    if (accidental_) AddAccidental(out_.digits[count_ - 1], accidental_);
    out_.count = count_;
    return true;
  }

 private:
  static std::int16_t Bounded(int v) { return static_cast<std::int16_t>(std::clamp(v, -1000, 1000)); }
  static void AddOctave(Digit& d, int v) { d.octave = Bounded(d.octave + v); }
  static void AddAccidental(Digit& d, int v) { d.accidental = Bounded(d.accidental + v); }

  bool Char(std::size_t k) {
    const char ch = tok_[k];
    switch (ch) {
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
      case '8': case '9': case 'x': return DigitChar(ch);
      case '#': case 'b': Accidental(k, ch == '#' ? 1 : -1); return true;
      case '\'': case ',': Octave(k, ch == '\'' ? 1 : -1); return true;
      case 'q': case 's': case 'd': case 'h': case 'c': Length(ch); return true;
      case '\\': out_.halvings += out_.halvings < 1000; return true;
      case '.': out_.dots += out_.dots < 1000; return true;
      case '/': out_.tremolo += out_.tremolo < 1000; return true;
      case '&':
        if (grace_) join_ = true;
        return grace_;
      case '~': return Closing(k, out_.tie);
      case '(': return Closing(k, out_.slurOpen);
      case ')': return Closing(k, out_.slurClose);
      default: return false;
    }
  }

  bool DigitChar(char ch) {
    if (count_ > 0 && !grace_ &&
        (ch == '0' || ch == 'x' || out_.digits[0].symbol == '0' || out_.digits[0].symbol == 'x')) {
      return false;  // a rest or a beat is never part of a chord
    }
    if (count_ == kMaxChordKeys) {
      out_.tooMany = true;
      return true;
    }
    Digit& d = out_.digits[count_++];
    d.symbol = ch;
    d.octave = Bounded(octave_);
    d.accidental = Bounded(accidental_);
    d.lengthMark = static_cast<std::int16_t>(length_);
    d.joined = join_;
    octave_ = accidental_ = length_ = 0;
    join_ = false;
    return true;
  }

  // After the last digit (nothing but marks follow) it belongs to that digit.
  void Accidental(std::size_t k, int v) {
    if (count_ > 0 && !DigitFollows(k + 1)) {
      AddAccidental(out_.digits[count_ - 1], v);
    } else {
      accidental_ = std::clamp(accidental_ + v, -1000, 1000);
    }
  }

  void Octave(std::size_t k, int v) {
    const bool before = count_ == 0 || (octavesBefore_ && DigitFollows(k + 1));
    if (before) {
      octave_ = std::clamp(octave_ + v, -1000, 1000);
    } else {
      AddOctave(out_.digits[count_ - 1], v);
    }
  }

  void Length(char ch) {
    const int mark = ch == 'q' ? 8 : ch == 's' ? 16 : ch == 'd' ? 32 : ch == 'h' ? 64 : 4;
    if (grace_) {
      length_ = mark;
    } else {
      out_.lengthMark = mark;
    }
  }

  // ~ ( ) end a note token; they are no part of a grace group.
  bool Closing(std::size_t k, bool& flag) {
    if (grace_ || k + 1 != tok_.size()) return false;
    flag = true;
    return true;
  }

  bool DigitFollows(std::size_t from) const {
    for (std::size_t k = from; k < tok_.size(); ++k) {
      const char ch = tok_[k];
      if (IsDigit(static_cast<unsigned char>(ch)) || ch == 'x') return true;
    }
    return false;
  }

  const std::string_view tok_;
  const bool grace_, octavesBefore_;
  NoteToken& out_;
  int count_ = 0;
  // Marks read since the last digit, for the next one.
  int octave_ = 0, accidental_ = 0, length_ = 0;
  bool join_ = false;
};

class JlyReader {
 public:
  explicit JlyReader(std::string_view text) : t_(text), n_(text.size()) {}

  SongReading Run() {
    std::size_t p = 0;
    while (p < n_) {
      const void* nl = std::memchr(t_.data() + p, '\n', n_ - p);
      const std::size_t end = nl ? static_cast<const char*>(nl) - t_.data() : n_;
      p = Line(p, end);
    }
    FinishLyricsBlock();
    EndPart();
    if (lilyPondCount_ > 0) {
      Add(SongFindingKind::LilyPondKept, lilyPondSeen_,
          "LilyPond code kept as written (" + std::to_string(lilyPondCount_) +
              " block(s)): it is neither played nor drawn",
          "保留了 LilyPond 代码（" + std::to_string(lilyPondCount_) + " 处），不播放也不显示");
    }
    Locate();
    std::stable_sort(out_.findings.begin(), out_.findings.end(),
                     [](const SongFinding& a, const SongFinding& b) { return a.span.begin < b.span.begin; });
    return std::move(out_);
  }

 private:
  // ---- lines -------------------------------------------------------------------------------

  std::size_t Line(std::size_t p, std::size_t end) {
    std::size_t q = p;
    while (q < end && IsBlank(static_cast<unsigned char>(t_[q]))) ++q;
    const bool blank = q == end;
    if (lyricsMore_) {
      if (blank) {
        FinishLyricsBlock();
      } else {
        LyricText(q, end);
        Verse().span.end = end;
      }
      return end + 1;
    }
    if (chordsMore_) {
      if (blank) {
        chordsMore_ = false;
      } else {
        ChordSymbols(q, end);
      }
      return end + 1;
    }
    if (blank || t_[q] == '%') return end + 1;
    const std::string_view rest = t_.substr(q, end - q);
    if ((rest[0] == 'L' || rest[0] == 'H') && rest.size() >= 2 && rest[1] == ':' &&
        (rest.size() == 2 || IsBlank(static_cast<unsigned char>(rest[2])) || rest[0] == 'H' ||
         static_cast<unsigned char>(rest[2]) >= 0x80)) {
      Lyrics(q, end, rest[0] == 'H');
      return end + 1;
    }
    if (IsLetter(static_cast<unsigned char>(rest[0]))) {
      std::size_t k = 1;
      while (k < rest.size() && (IsLetter(static_cast<unsigned char>(rest[k])) || IsDigit(static_cast<unsigned char>(rest[k])) ||
                                 rest[k] == '_')) {
        ++k;
      }
      if (k >= 2 && k < rest.size() && rest[k] == '=') {
        const std::string_view name = rest.substr(0, k);
        if (name != "Fr" && name != "slide") {
          Header(q, end, name, q + k + 1);
          return end + 1;
        }
      }
    }
    return Music(q, end);
  }

  void Header(std::size_t begin, std::size_t end, std::string_view name, std::size_t valueBegin) {
    std::size_t ve = end;
    while (ve > valueBegin && IsBlank(static_cast<unsigned char>(t_[ve - 1]))) --ve;
    std::size_t vb = valueBegin;
    while (vb < ve && IsBlank(static_cast<unsigned char>(t_[vb]))) ++vb;
    const std::string_view value = t_.substr(vb, ve - vb);
    const Span span{begin, ve};
    if (name == "instrument") {
      SongPart& part = Part();
      part.instrument.assign(value);
      part.instrumentSpan = span;
      return;
    }
    if (name == "chords") {
      chordPos_ = Fraction{};
      chordLength_ = Fraction(1, 4);
      if (value.empty()) {
        chordsMore_ = true;
      } else {
        ChordSymbols(vb, ve);
      }
      return;
    }
    if (name == "frets") {
      out_.song.kept.push_back({span, "frets"});
      Add(SongFindingKind::NotDrawn, span, "frets= is kept but not drawn",
          "保留了 frets=（吉他和弦图），但不显示");
      return;
    }
    out_.song.headers.push_back({span, std::string(name), std::string(value)});
  }

  // ---- music tokens ------------------------------------------------------------------------

  // Returns where reading goes on: after the line, or after a LilyPond block that began on it.
  std::size_t Music(std::size_t p, std::size_t end) {
    while (true) {
      while (p < end && IsBlank(static_cast<unsigned char>(t_[p]))) ++p;
      if (p >= end) return end + 1;
      const unsigned char c = static_cast<unsigned char>(t_[p]);
      if (c == '%') return end + 1;
      const std::size_t s = p;
      if ((c == '^' || c == '_') && p + 1 < end && t_[p + 1] == '"') {
        const void* q = std::memchr(t_.data() + p + 2, '"', end - p - 2);
        p = q ? static_cast<const char*>(q) - t_.data() + 1 : end;
        TextMark(s, p, c == '^');
        continue;
      }
      while (p < end && !IsBlank(static_cast<unsigned char>(t_[p]))) ++p;
      const std::string_view token(t_.data() + s, p - s);
      if ((c == 'L' || c == 'H') && (token == "LP:" || token == "LPH:" || token == "Harm:")) {
        const std::string_view close = token == "LP:" ? ":LP" : token == "LPH:" ? ":LPH" : ":Harm";
        const std::size_t found = t_.find(close, p);
        const std::size_t blockEnd = found == std::string_view::npos ? n_ : found + close.size();
        const std::string_view kind = token == "LP:" ? "LP" : token == "LPH:" ? "LPH" : "Harm";
        out_.song.kept.push_back({{s, blockEnd}, kind});
        if (kind != "Harm") {
          if (lilyPondCount_++ == 0) lilyPondSeen_ = {s, blockEnd};
        }
        return blockEnd;
      }
      if (c == '\\' && token == "\\bar") {
        // The style is the next token, a quoted string.
        std::size_t a = p;
        while (a < end && IsBlank(static_cast<unsigned char>(t_[a]))) ++a;
        std::size_t b = a;
        if (a < end && t_[a] == '"') {
          const void* q = std::memchr(t_.data() + a + 1, '"', end - a - 1);
          b = q ? static_cast<const char*>(q) - t_.data() + 1 : end;
        }
        AddMark({s, b}, SongMarkKind::BarStyle, 0, {a < b ? a + 1 : a, b > a + 1 ? b - 1 : b});
        p = b;
        continue;
      }
      Token(token, s);
    }
  }

  void Token(std::string_view tok, std::size_t at) {
    const Span span{at, at + tok.size()};
    const unsigned char c = static_cast<unsigned char>(tok[0]);
    if (tok.size() == 1) {
      switch (c) {
        case '|': BarLineToken(span); return;
        case '}': CloseBrace(span); return;
        case '-': Dash(span); return;
        case '~': Tie(span); return;
        case '(': SlurOpen(span); return;
        case ')': SlurClose(span); return;
        case '<': --baseOctave_; return;
        case '>': ++baseOctave_; return;
        case ']': CloseTuplet(span); return;
        case '.':
          if (angka_) {
            Dash(span);
            return;
          }
          break;
        default: break;
      }
    }
    if (c == '\\') {
      Command(tok, span);
      return;
    }
    if (IsDigit(c) && tok.size() > 1 && NumberToken(tok, span)) return;  // 1=C 4=96 3/4 3[
    if (IsNoteStart(c) && NoteTokenAt(tok, span)) return;
    if (c == 'R') {
      if (RepeatToken(tok, span)) return;
    }
    if (tok.size() >= 3 && tok[0] == 'g' && tok[1] == '[' && tok.back() == ']') {
      Graces(tok.substr(2, tok.size() - 3), span, false);
      return;
    }
    if (tok.size() >= 3 && tok[0] == '[' && tok[tok.size() - 2] == ']' && tok.back() == 'g') {
      Graces(tok.substr(1, tok.size() - 3), span, true);
      return;
    }
    if (tok == "A{") {
      OpenEndings(span);
      return;
    }
    if (Word(tok, span)) return;
    Unknown(span);
  }

  static bool IsNoteStart(unsigned char c) {
    return IsDigit(c) || c == 'x' || c == '#' || c == 'b' || c == '\'' || c == ',' || c == 'q' ||
           c == 's' || c == 'd' || c == 'h' || c == 'c';
  }

  // Parses the characters of a note token (or, with `grace`, a grace group); false when the
  // token is not one.
  bool ParseNote(std::string_view tok, bool grace, NoteToken& out) const {
    return NoteParser(tok, grace, octavesBefore_, out).Parse();
  }

  SongPitch MakePitch(const Digit& d) {
    SongPitch pitch;
    int degree = d.symbol - '0';
    int octave = d.octave + baseOctave_;
    if (degree >= 8) {
      degree -= 7;
      ++octave;
    }
    pitch.degree = static_cast<std::int8_t>(degree);
    pitch.octave = static_cast<std::int8_t>(std::clamp(octave, -100, 100));
    pitch.accidental = static_cast<std::int8_t>(std::clamp<int>(d.accidental, -100, 100));
    const long key = long{cur_.tonic} + kDegreeOffsets[degree - 1] + 12L * pitch.octave + pitch.accidental;
    if (key < 0 || key > 127) outOfRange_ = true;
    pitch.key = static_cast<std::uint8_t>(std::clamp<long>(key, 0, 127));
    return pitch;
  }

  bool NoteTokenAt(std::string_view tok, Span span) {
    NoteToken nt;
    if (!ParseNote(tok, false, nt)) return false;
    if (nt.tooMany) {
      Add(SongFindingKind::ValueOutOfRange, span,
          "a chord of more than " + std::to_string(kMaxChordKeys) + " keys: the rest are left out",
          "和弦超过 " + std::to_string(kMaxChordKeys) + " 个音，多出的音被忽略");
    }
    SongPart& part = Part();
    int mark = nt.lengthMark;
    if (keepLength_) {
      if (mark) {
        stickyMark_ = mark;
      } else {
        mark = stickyMark_;
      }
    }
    // Made where it stays, field by field (a copy of a whole event made so costs more than the
    // rest of the token).
    SongEvent& ev = part.events.emplace_back();
    ev.span = span;
    // (2^(dots+1) - 1) / (mark * 2^(dots+halvings)): powers of two, no division.
    const int dots = std::min(nt.dots, 8), halvings = std::min(nt.halvings, 16);
    ev.length.num = (std::int64_t{2} << dots) - 1;
    ev.length.den = std::int64_t{mark ? mark : 4} << (dots + halvings);
    if (!(tupletFactor_.num == 1 && tupletFactor_.den == 1)) ev.length = ev.length * tupletFactor_;
    ev.dots = static_cast<std::uint8_t>(std::min(nt.dots, 255));
    ev.tremolo = static_cast<std::uint8_t>(std::min(nt.tremolo, 8));
    const char first = nt.digits[0].symbol;
    if (first == '0') {
      ev.kind = SongEventKind::Rest;
      ev.firstPitch = static_cast<std::uint32_t>(part.pitches.size());
    } else if (first == 'x') {
      ev.kind = SongEventKind::Beat;
      ev.firstPitch = static_cast<std::uint32_t>(part.pitches.size());
    } else {
      ev.kind = SongEventKind::Note;
      ev.firstPitch = static_cast<std::uint32_t>(part.pitches.size());
      outOfRange_ = false;
      for (int k = 0; k < nt.count; ++k) part.pitches.push_back(MakePitch(nt.digits[k]));
      ev.pitchCount = static_cast<std::uint16_t>(nt.count);
      if (outOfRange_) {
        Add(SongFindingKind::ValueOutOfRange, span, "a key beyond MIDI's 0-127: played at the nearest",
            "音高超出 MIDI 范围（0-127），按最近的音播放");
      }
    }
    EventAdded();
    if (nt.slurOpen) SlurOpen({span.end - 1, span.end});
    if (nt.slurClose) SlurClose({span.end - 1, span.end});
    if (nt.tie) Tie({span.end - 1, span.end});
    return true;
  }

  void AddEvent(const SongEvent& ev) {
    Part().events.push_back(ev);
    EventAdded();
  }

  // The part's last event has just been added: it takes the graces, marks, arpeggio and slur
  // that wait for it, and fills its bar.
  void EventAdded() {
    SongPart& part = *part_;
    const auto index = static_cast<std::uint32_t>(part.events.size() - 1);
    SongEvent& ev = part.events.back();
    if (pendingArpeggio_) {
      ev.flags |= kArpeggio;
      pendingArpeggio_ = false;
    }
    if (!slurs_.empty()) ev.flags |= kSlurred;
    lyricLine_ = 0;
    ev.bar = static_cast<std::uint32_t>(part.bars.size());
    const Fraction before = barFilled_;
    barFilled_ += ev.length;
    if (ev.kind == SongEventKind::BarsRest) barHoldsRest_ = true;
    CheckCrossing(index, before);
    lastEvent_ = index;
    for (SongGrace& g : pendingGraces_) {
      g.event = index;
      part.graces.push_back(g);
    }
    pendingGraces_.clear();
    for (SongMark& m : pendingMarks_) {
      m.event = index;
      part.marks.push_back(m);
    }
    pendingMarks_.clear();
  }

  // Whether an event that ends the bar's events may cross its bar line: the first to do so is
  // the one that begins before the line.
  bool MayCross() const { return crossing_ == kNoEvent && !barHoldsRest_ && barFilled_ > barMetre_; }

  // `start`: where the event begins in its bar.
  void CheckCrossing(std::uint32_t index, const Fraction& start) {
    if (MayCross() && start < barMetre_) {
      crossing_ = index;
      Part().events[index].flags |= kCrossesBar;
    }
  }

  void Dash(Span span) {
    SongPart& part = Part();
    if (lastEvent_ == kNoEvent || part.events[lastEvent_].kind == SongEventKind::BarsRest) {
      Unknown(span);
      return;
    }
    static constexpr Fraction kCrotchet{1, 4}, kDottedCrotchet{3, 8};
    Fraction add = cur_.tempoBeat.den == 8 && cur_.tempoBeat.num == 3 ? kDottedCrotchet : kCrotchet;
    if (!(tupletFactor_.num == 1 && tupletFactor_.den == 1)) add = add * tupletFactor_;
    if (part.events[lastEvent_].bar != part.bars.size()) {
      // After a bar line: the note goes on in this bar, tied from the one before.
      SongEvent ev = part.events[lastEvent_];
      if (ev.kind != SongEventKind::Rest) part.events[lastEvent_].flags |= kTieToNext;
      ev.span = span;
      ev.length = add;
      ev.flags = kContinuation | (ev.flags & kSlurred);
      ev.dots = 0;
      ev.tremolo = 0;
      AddEvent(ev);
      return;
    }
    SongEvent& last = part.events[lastEvent_];
    const Fraction filled = barFilled_, length = last.length;
    last.length += add;
    last.span.end = std::max(last.span.end, span.end);
    barFilled_ += add;
    if (MayCross()) CheckCrossing(lastEvent_, filled - length);
  }

  void Tie(Span span) {
    if (lastEvent_ == kNoEvent) {
      Unknown(span);
      return;
    }
    Part().events[lastEvent_].flags |= kTieToNext;
  }

  void SlurOpen(Span span) {
    if (lastEvent_ == kNoEvent) {
      Unknown(span);
      return;
    }
    SongPart& part = Part();
    part.events[lastEvent_].flags |= kSlurStart;
    slurs_.push_back({span, span, lastEvent_, lastEvent_});
  }

  void SlurClose(Span span) {
    if (slurs_.empty()) {
      Add(SongFindingKind::UnclosedBracket, span, "a slur ends that never began", "连音线（圆滑线）只有结尾，没有开头");
      return;
    }
    SongSlur slur = slurs_.back();
    slurs_.pop_back();
    slur.close = span;
    slur.lastEvent = lastEvent_;
    SongPart& part = Part();
    if (lastEvent_ != kNoEvent) part.events[lastEvent_].flags |= kSlurEnd;
    part.slurs.push_back(slur);
  }

  // 1=C, 6=F#, 4=96, 4.=60, 3/4, 6/8,4 ...
  bool NumberToken(std::string_view tok, Span span) {
    const std::size_t eq = Find(tok, '=');
    if (eq != std::string_view::npos) {
      const std::string_view left = tok.substr(0, eq), right = tok.substr(eq + 1);
      if (right.empty()) return false;
      if (IsLetter(static_cast<unsigned char>(right[0])) || right[0] == '#' ||
          (right[0] == 'b' && right.size() > 1)) {
        return KeyToken(left, right, span);
      }
      return TempoToken(left, right, span);
    }
    const std::size_t slash = Find(tok, '/');
    if (slash != std::string_view::npos && slash > 0 && slash + 1 < tok.size() &&
        IsDigit(static_cast<unsigned char>(tok[slash + 1]))) {
      return TimeToken(tok, slash, span);
    }
    if (tok.size() >= 2 && tok.back() == '[') {
      const int n = SmallNumber(tok.substr(0, tok.size() - 1));
      if (n < 2) return false;
      OpenTuplet(n, span);
      return true;
    }
    return false;
  }

  bool KeyToken(std::string_view left, std::string_view right, Span span) {
    const int degree = SmallNumber(left);
    if (degree < 1 || degree > 7) return false;
    int acc = 0;
    std::size_t k = 0;
    while (k < right.size() && (right[k] == '#' || right[k] == 'b') && !(right[k] == 'b' && k + 1 == right.size())) {
      acc += right[k] == '#' ? 1 : -1;
      ++k;
    }
    if (k >= right.size()) return false;
    const int letter = (right[k] | 0x20) - 'a';
    if (letter < 0 || letter > 6) return false;
    ++k;
    for (; k < right.size(); ++k) {
      if (right[k] == '#') {
        ++acc;
      } else if (right[k] == 'b') {
        --acc;
      } else {
        return false;
      }
    }
    const int pc = kLetterPitch[letter] + acc;
    // The pitch named is degree `degree`; degree 1 lies that many semitones below it.
    const int tonicPc = pc - kDegreeOffsets[degree - 1];
    cur_.tonic = TonicKey(tonicPc);
    cur_.minor = degree == 6;
    cur_.keySpan = span;
    Change(SongChangeKind::Key, span);
    return true;
  }

  bool TempoToken(std::string_view left, std::string_view right, Span span) {
    int dots = 0;
    while (!left.empty() && left.back() == '.') {
      ++dots;
      left.remove_suffix(1);
    }
    const int unit = SmallNumber(left);
    if (!IsPowerOfTwo(unit) || unit > 64 || dots > 3) return false;
    double bpm = 0;
    bool point = false;
    double scale = 1;
    for (const char ch : right) {
      if (IsDigit(static_cast<unsigned char>(ch))) {
        if (point) {
          scale /= 10;
          bpm += (ch - '0') * scale;
        } else {
          bpm = bpm * 10 + (ch - '0');
        }
      } else if (ch == '.' && !point) {
        point = true;
      } else {
        return false;
      }
      if (bpm > 1e6) break;
    }
    if (!(bpm >= 1 && bpm <= 10000)) {
      Add(SongFindingKind::ValueOutOfRange, span, "a tempo outside 1-10000 beats a minute: left out",
          "速度不在每分钟 1-10000 拍之内，已忽略");
      return true;
    }
    cur_.tempoBeat = DottedUnit(unit, dots);
    cur_.bpm = bpm;
    cur_.tempoSpan = span;
    Change(SongChangeKind::Tempo, span);
    return true;
  }

  bool TimeToken(std::string_view tok, std::size_t slash, Span span) {
    const int beats = SmallNumber(tok.substr(0, slash));
    const std::size_t comma = tok.find(',', slash);
    const int unit = SmallNumber(tok.substr(slash + 1, (comma == std::string_view::npos ? tok.size() : comma) - slash - 1));
    if (beats < 1 || beats > 256 || !IsPowerOfTwo(unit) || unit > 64) return false;
    Fraction pickup;
    if (comma != std::string_view::npos) {
      std::string_view p = tok.substr(comma + 1);
      int dots = 0;
      while (!p.empty() && p.back() == '.') {
        ++dots;
        p.remove_suffix(1);
      }
      const int pu = SmallNumber(p);
      if (!IsPowerOfTwo(pu) || pu > 64 || dots > 3) return false;
      pickup = DottedUnit(pu, dots);
    }
    cur_.beats = beats;
    cur_.unit = unit;
    cur_.barLength = Fraction(beats, unit);
    cur_.pickup = pickup;
    cur_.timeSpan = span;
    Change(SongChangeKind::Time, span);
    if (part_ != nullptr && barFilled_.IsZero()) {
      barMetre_ = pickup.IsZero() ? cur_.BarLength() : pickup;
      barPickup_ = !pickup.IsZero();
    }
    return true;
  }

  void Change(SongChangeKind kind, Span span) {
    if (part_ == nullptr) return;  // the starting state of the first part
    SongPart& part = *part_;
    if (part.events.empty() && out_.song.parts.size() == 1) global_ = cur_;
    part.changes.push_back(MakeChange(kind, span));
  }

  SongChange MakeChange(SongChangeKind kind, Span span) const {
    SongChange ch;
    ch.span = span;
    ch.kind = kind;
    ch.event = part_ ? static_cast<std::uint32_t>(part_->events.size()) : 0;
    if (part_) ch.position = barStart_ + barFilled_;
    ch.tonic = cur_.tonic;
    ch.minor = cur_.minor;
    ch.beats = cur_.beats;
    ch.beatUnit = cur_.unit;
    ch.pickup = cur_.pickup;
    ch.beat = cur_.tempoBeat;
    ch.beatsPerMinute = cur_.bpm;
    return ch;
  }

  // R{ R3{ R*8
  bool RepeatToken(std::string_view tok, Span span) {
    if (tok.size() >= 2 && tok[1] == '*') {
      const int bars = SmallNumber(tok.substr(2));
      if (bars < 1) return false;
      SongEvent ev;
      ev.kind = SongEventKind::BarsRest;
      ev.span = span;
      ev.length = cur_.BarLength() * Fraction(std::min(bars, 100000));
      ev.firstPitch = static_cast<std::uint32_t>(Part().pitches.size());
      AddEvent(ev);
      return true;
    }
    if (tok.back() != '{') return false;
    int times = 2;
    if (tok.size() > 2) {
      times = SmallNumber(tok.substr(1, tok.size() - 2));
      if (times < 1) return false;
    }
    if (times > kMaxRepeatTimes) {
      Add(SongFindingKind::ValueOutOfRange, span,
          "a repeat of more than " + std::to_string(kMaxRepeatTimes) + " times: played that often",
          "重复次数超过 " + std::to_string(kMaxRepeatTimes) + "，按 " + std::to_string(kMaxRepeatTimes) + " 次播放");
      times = kMaxRepeatTimes;
    }
    Structure(SongStructureKind::RepeatBegin, span, times, tok.size() > 2 && times > 2);
    braces_.push_back({Brace::Repeat, span});
    return true;
  }

  void OpenEndings(Span span) {
    SongPart& part = Part();
    if (part.structure.empty() || part.structure.back().kind != SongStructureKind::RepeatEnd) {
      Add(SongFindingKind::UnclosedBracket, span, "A{ endings that follow no R{ repeat: played once, in order",
          "A{ 反复结尾前面没有 R{ 反复，按顺序演奏一次");
    }
    Structure(SongStructureKind::EndingsBegin, span, 0, false);
    braces_.push_back({Brace::Endings, span});
  }

  void BarLineToken(Span span) {
    if (!braces_.empty() && braces_.back().kind == Brace::Endings) {
      CloseBar(span, true);
      Structure(SongStructureKind::EndingNext, span, 0, false);
      return;
    }
    CloseBar(span, true);
  }

  void CloseBrace(Span span) {
    if (braces_.empty()) {
      Add(SongFindingKind::UnclosedBracket, span, "a } that closes nothing", "多余的 }，前面没有 R{ 或 A{");
      return;
    }
    const BraceOpen b = braces_.back();
    braces_.pop_back();
    if (!barFilled_.IsZero()) CloseBar(span, true);
    Structure(b.kind == Brace::Repeat ? SongStructureKind::RepeatEnd : SongStructureKind::EndingsEnd, span, 0, false);
  }

  void Structure(SongStructureKind kind, Span span, int times, bool percent) {
    SongPart& part = Part();
    SongStructure s;
    s.span = span;
    s.kind = kind;
    s.event = static_cast<std::uint32_t>(part.events.size());
    s.times = times;
    s.percent = percent;
    part.structure.push_back(s);
  }

  void OpenTuplet(int actual, Span span) {
    if (tuplets_.size() >= kMaxTupletNesting || actual > 64) {
      Add(SongFindingKind::ValueOutOfRange, span, "a tuplet too large or nested too deep: read as plain notes",
          "连音（三连音等）太大或嵌套太深，按普通音符读");
      tuplets_.push_back({span, Part().events.size(), 1, 1, tupletFactor_});
      return;
    }
    int normal;
    if (actual == 2) {
      normal = 3;
    } else if (actual == 4) {
      normal = 3;
    } else {
      normal = 1;
      while (normal * 2 < actual) normal *= 2;
    }
    tuplets_.push_back({span, Part().events.size(), actual, normal, tupletFactor_});
    tupletFactor_ = tupletFactor_ * Fraction(normal, actual);
  }

  void CloseTuplet(Span span) {
    if (tuplets_.empty()) {
      Add(SongFindingKind::UnclosedBracket, span, "a ] that closes no tuplet", "多余的 ]，前面没有连音（如 3[）");
      return;
    }
    const OpenTupletState open = tuplets_.back();
    tuplets_.pop_back();
    tupletFactor_ = open.factorBefore;
    if (open.actual == 1) return;
    SongTuplet t;
    t.span = {open.span.begin, span.end};
    t.firstEvent = static_cast<std::uint32_t>(open.firstEvent);
    t.endEvent = static_cast<std::uint32_t>(Part().events.size());
    t.actual = open.actual;
    t.normal = open.normal;
    Part().tuplets.push_back(t);
  }

  void Graces(std::string_view inner, Span span, bool after) {
    NoteToken nt;
    if (inner.empty() || !ParseNote(inner, true, nt)) {
      Unknown(span);
      return;
    }
    SongPart& part = Part();
    for (int k = 0; k < nt.count; ++k) {
      const Digit& d = nt.digits[k];
      if (d.symbol == '0' || d.symbol == 'x') continue;
      if (d.joined && !(after ? part.graces.empty() : pendingGraces_.empty())) {
        SongGrace& g = after ? part.graces.back() : pendingGraces_.back();
        part.pitches.push_back(MakePitch(d));
        ++g.pitchCount;
        g.span.end = span.end;
        continue;
      }
      SongGrace g;
      g.span = span;
      g.after = after;
      g.length = Fraction(1, d.lengthMark ? d.lengthMark : 16);
      g.firstPitch = static_cast<std::uint32_t>(part.pitches.size());
      g.pitchCount = 1;
      part.pitches.push_back(MakePitch(d));
      if (after) {
        if (lastEvent_ == kNoEvent) {
          Unknown(span);
          return;
        }
        g.event = lastEvent_;
        part.graces.push_back(g);
      } else {
        pendingGraces_.push_back(g);
      }
    }
  }

  void Command(std::string_view tok, Span span) {
    const std::string_view w = tok.substr(1);
    static constexpr std::array<std::string_view, 12> kDynamics{"ppp", "pp", "p", "mp", "mf", "f",
                                                                "ff", "fff", "sf", "sfz", "fp", "sfp"};
    for (std::size_t k = 0; k < kDynamics.size(); ++k) {
      if (w == kDynamics[k]) {
        AddMark(span, SongMarkKind::Dynamic, static_cast<std::uint8_t>(k), {});
        return;
      }
    }
    if (w == "<") return AddMark(span, SongMarkKind::Crescendo, 0, {});
    if (w == ">") return AddMark(span, SongMarkKind::Decrescendo, 0, {});
    if (w == "!") return AddMark(span, SongMarkKind::HairpinEnd, 0, {});
    if (w == "fermata") {
      if (lastEvent_ == kNoEvent) return Unknown(span);
      Part().events[lastEvent_].flags |= kFermata;
      return;
    }
    if (w == "breathe") return AddMark(span, SongMarkKind::Breath, 0, {});
    static constexpr std::array<std::string_view, 22> kArticulations{
        "staccato", "staccatissimo", "accent", "tenuto", "marcato", "portato", "trill", "turn",
        "mordent", "prall", "prallprall", "upbow", "downbow", "open", "stopped", "flageolet",
        "espressivo", "snappizzicato", "thumb", "lheel", "rheel", "segno"};
    for (const std::string_view a : kArticulations) {
      if (w == a) return AddMark(span, SongMarkKind::Articulation, 0, {span.begin + 1, span.end});
    }
    Unknown(span);
  }

  // Marks go on the event before them; one written before any event goes on the next.
  void AddMark(Span span, SongMarkKind kind, std::uint8_t value, Span text) {
    SongMark m;
    m.span = span;
    m.kind = kind;
    m.value = value;
    m.text = text;
    if (lastEvent_ == kNoEvent || kind == SongMarkKind::Arpeggio) {
      pendingMarks_.push_back(m);
      return;
    }
    m.event = lastEvent_;
    Part().marks.push_back(m);
  }

  void TextMark(std::size_t begin, std::size_t end, bool above) {
    const std::size_t tb = begin + 2;
    const std::size_t te = end > tb && t_[end - 1] == '"' ? end - 1 : end;
    AddMark({begin, end}, above ? SongMarkKind::TextAbove : SongMarkKind::TextBelow, 0, {tb, std::max(tb, te)});
  }

  // A word token: a jump or a mark of the structure, a switch of the reader, a mark, a layout
  // word or an instrument; false when it is none of them.
  bool Word(std::string_view w, Span span) {
    using K = SongStructureKind;
    if (w == "Segno") return Structure(K::Segno, span, 0, false), true;
    if (w == "ToCoda") return Structure(K::ToCoda, span, 0, false), true;
    if (w == "DS") return Structure(K::DalSegno, span, 0, false), true;
    if (w == "DC") return Structure(K::DaCapo, span, 0, false), true;
    if (w == "Fine") return Structure(K::Fine, span, 0, false), true;
    if (SwitchWord(w) || MarkWord(w, span)) return true;
    static constexpr std::array<std::string_view, 15> kLayout{
        "OnePage", "NoBarNums", "NoIndent", "RaggedLast", "SeparateTimesig", "WithStaff", "PartMidi",
        "RepeatAccidentals", "NormalAccidentals", "ChordsRoman", "[(", ")]", "NoTimesig",
        "StaffOnly", "PageBreak"};
    for (const std::string_view l : kLayout) {
      if (w == l) {
        out_.song.layout.push_back(span);
        return true;
      }
    }
    static constexpr std::array<std::string_view, 10> kSigns{"souyin", "harmonic", "up", "down", "bend",
                                                             "tilde", "slideUp", "slideDown", "glis", "rit"};
    for (const std::string_view s : kSigns) {
      if (w == s) return AddMark(span, SongMarkKind::Sign, 0, span), true;
    }
    if (StartsWith(w, "Fr=") || StartsWith(w, "slide=")) return AddMark(span, SongMarkKind::Sign, 0, span), true;
    if (StartsWith(w, "instrument=")) {
      SongPart& part = Part();
      part.instrument.assign(w.substr(11));
      part.instrumentSpan = span;
      return true;
    }
    return false;
  }

  // Words that change how what follows is read: parts, scores, lengths, octave marks.
  bool SwitchWord(std::string_view w) {
    if (w == "NextPart" || w == "NextScore") {
      NextPart(w == "NextScore");
      return true;
    }
    if (w == "KeepLength") {
      keepLength_ = true;
      stickyMark_ = 4;
      return true;
    }
    if (w == "OctavesBefore" || w == "OctavesAfter") {
      octavesBefore_ = w == "OctavesBefore";
      return true;
    }
    if (w == "angka" || w == "Angka") {
      angka_ = true;
      return true;
    }
    return false;
  }

  // Arpeggios and rehearsal letters.
  bool MarkWord(std::string_view w, Span span) {
    if (w == "arp" || w == "arpUp" || w == "arpDown") {
      pendingArpeggio_ = true;
      AddMark(span, SongMarkKind::Arpeggio, w == "arp" ? 0 : w == "arpUp" ? 1 : 2, {});
      return true;
    }
    if (StartsWith(w, "letter") && w.size() > 6) {
      AddMark(span, SongMarkKind::Rehearsal, 0, {span.begin + 6, span.end});
      return true;
    }
    return false;
  }

  void Unknown(Span span) {
    Part().unknown.push_back(span);
    Add(SongFindingKind::UnknownToken, span,
        "\"" + Printable(span) + "\" is not known: it is kept but means nothing",
        "“" + Printable(span) + "” 无法识别：保留，但没有作用");
  }

  std::string Printable(Span span) const {
    std::string s(t_.substr(span.begin, std::min<std::size_t>(span.end - span.begin, 40)));
    for (char& ch : s) {
      if (static_cast<unsigned char>(ch) < 32) ch = '?';
    }
    return s;
  }

  // ---- bars --------------------------------------------------------------------------------

  void CloseBar(Span line, bool checkShort) {
    if (part_ == nullptr) return;
    SongPart& part = *part_;
    const auto endEvent = static_cast<std::uint32_t>(part.events.size());
    if (endEvent == barFirst_ && barFilled_.IsZero()) return;  // | | or a brace after a bar line
    FlushShort();
    if (!barHoldsRest_) CheckBarLength(line, checkShort);
    SongBar& bar = part.bars.emplace_back();  // in place, as the events
    bar.line = line;
    bar.start = barStart_;
    bar.filled = barFilled_;
    bar.metre = barMetre_;
    bar.firstEvent = barFirst_;
    bar.endEvent = endEvent;
    bar.pickup = barPickup_;
    barStart_ += barFilled_;
    barFilled_ = Fraction{};
    barFirst_ = endEvent;
    barMetre_ = cur_.BarLength();
    barPickup_ = false;
    crossing_ = kNoEvent;
    barHoldsRest_ = false;
  }

  // A bar longer than its metre, or a note that runs past its line; a shorter one is held
  // back until another bar follows (the last bar may be short).
  void CheckBarLength(Span line, bool checkShort) {
    const SongPart& part = *part_;
    if (barFilled_ > barMetre_) {
      if (crossing_ != kNoEvent) {
        const Span s = part.events[crossing_].span;
        Add(SongFindingKind::NoteCrossesBar, s, "this note runs past the bar line (the bar holds " + Beats(barMetre_) + ")",
            "这个音越过了小节线（本小节应为 " + Beats(barMetre_) + "）");
      } else {
        Add(SongFindingKind::BarTooLong, line.end > line.begin ? line : Span{part.events[barFirst_].span.begin, part.events[barFirst_].span.end},
            "a bar longer than its metre: " + Beats(barFilled_) + " where " + Beats(barMetre_) + " fit",
            "小节太长：有 " + Beats(barFilled_) + "，应为 " + Beats(barMetre_));
      }
    } else if (checkShort && barFilled_ < barMetre_) {
      pendingShort_ = true;
      AddShort(SongFindingKind::BarTooShort, line,
          std::string(barPickup_ ? "a pickup bar" : "a bar") + " shorter than " +
              (barPickup_ ? "the time token says: " : "its metre: ") + Beats(barFilled_) + " where " + Beats(barMetre_) + " fit",
          std::string(barPickup_ ? "弱起小节" : "小节") + "太短：只有 " + Beats(barFilled_) + "，应为 " + Beats(barMetre_));
    }
  }

  // "3 crotchets", in the part's own words: a length in crotchets.
  static std::string Beats(const Fraction& f) {
    const Fraction q = f * Fraction(4);
    std::string s = std::to_string(q.num);
    if (q.den != 1) s += "/" + std::to_string(q.den);
    return s + " × ♩";
  }

  // ---- parts -------------------------------------------------------------------------------

  SongPart& Part() {
    if (part_ == nullptr) StartPart(0);
    return *part_;
  }

  void StartPart(std::int32_t score) {
    out_.song.parts.emplace_back();
    part_ = &out_.song.parts.back();
    if (out_.song.parts.size() == 1) {
      // Real music spends some 6-8 bytes of text on an event, words included, and 20 or more
      // on a bar: room for that twice over, so that the vectors are not copied as they grow.
      Reserve(part_->events, n_ / 4);
      Reserve(part_->pitches, n_ / 4);
      Reserve(part_->bars, n_ / 16);
    }
    part_->score = score;
    if (out_.song.parts.size() == 1 || score != lastScore_) global_ = cur_;
    lastScore_ = score;
    part_->changes.push_back(MakeChange(SongChangeKind::Key, cur_.keySpan));
    part_->changes.push_back(MakeChange(SongChangeKind::Time, cur_.timeSpan));
    part_->changes.push_back(MakeChange(SongChangeKind::Tempo, cur_.tempoSpan));
    barStart_ = Fraction{};
    barFilled_ = Fraction{};
    barFirst_ = 0;
    barMetre_ = cur_.pickup.IsZero() ? cur_.BarLength() : cur_.pickup;
    barPickup_ = !cur_.pickup.IsZero();
    crossing_ = kNoEvent;
    barHoldsRest_ = false;
    lastEvent_ = kNoEvent;
    baseOctave_ = 0;
    keepLength_ = false;
    stickyMark_ = 4;
    lyricLine_ = 0;
    currentVerse_ = 0;
  }

  void NextPart(bool nextScore) {
    const std::int32_t score = part_ ? part_->score + (nextScore ? 1 : 0) : (nextScore ? 1 : 0);
    FinishLyricsBlock();
    EndPart();
    cur_ = nextScore ? State{} : global_;
    StartPart(score);
  }

  void EndPart() {
    if (part_ == nullptr) return;
    SongPart& part = *part_;
    CloseBar({}, false);
    pendingShort_ = false;  // the part's last bar
    for (const BraceOpen& b : braces_) {
      Add(SongFindingKind::UnclosedBracket, b.span, "a brace opened here is never closed: it ends with the part",
          "这里的括号 { 没有闭合，到声部结尾为止");
      Structure(b.kind == Brace::Repeat ? SongStructureKind::RepeatEnd : SongStructureKind::EndingsEnd, {}, 0, false);
    }
    braces_.clear();
    for (const OpenTupletState& t : tuplets_) {
      Add(SongFindingKind::UnclosedBracket, t.span, "a tuplet opened here is never closed with ]",
          "这里的连音没有用 ] 结束");
    }
    tuplets_.clear();
    tupletFactor_ = Fraction(1);
    for (const SongSlur& s : slurs_) {
      Add(SongFindingKind::UnclosedBracket, s.open, "a slur opened here is never closed with )", "这里的圆滑线没有用 ) 结束");
      part.slurs.push_back(s);
    }
    slurs_.clear();
    for (const SongGrace& g : pendingGraces_) Unknown(g.span);
    pendingGraces_.clear();
    for (const SongMark& m : pendingMarks_) {
      if (m.kind != SongMarkKind::Arpeggio) {
        SongMark kept = m;
        kept.event = static_cast<std::uint32_t>(part.events.size());
        part.marks.push_back(kept);
      }
    }
    pendingMarks_.clear();
    pendingArpeggio_ = false;
    bool segno = false, ds = false;
    Span dsSpan;
    for (const SongStructure& s : part.structure) {
      segno = segno || s.kind == SongStructureKind::Segno;
      if (s.kind == SongStructureKind::DalSegno && !ds) {
        ds = true;
        dsSpan = s.span;
      }
    }
    if (ds && !segno) {
      Add(SongFindingKind::JumpWithoutTarget, dsSpan, "DS (dal segno) but no Segno to go back to: played straight on",
          "有 DS（从记号处反复）却没有 Segno 记号：不反复，继续演奏");
    }
    AssignLyrics(part);
    part_ = nullptr;
  }

  // ---- lyrics ------------------------------------------------------------------------------

  SongVerse& Verse() { return Part().verses[currentVerse_]; }

  // The k-th lyric line after some music continues verse k (verse n when it says "n."): words
  // may stand under each line of music, or all together after it.
  void Lyrics(std::size_t begin, std::size_t end, bool characters) {
    FinishLyricsBlock();
    SongPart& part = Part();
    std::size_t p = begin + 2;
    while (p < end && IsBlank(static_cast<unsigned char>(t_[p]))) ++p;
    // A verse number: digits and a dot, then a blank.
    int number = 0;
    std::size_t k = p;
    while (k < end && IsDigit(static_cast<unsigned char>(t_[k]))) ++k;
    if (k > p && k < end && t_[k] == '.' && (k + 1 == end || IsBlank(static_cast<unsigned char>(t_[k + 1])))) {
      number = std::max(0, SmallNumber(t_.substr(p, k - p)));
      p = k + 1;
    }
    const std::size_t index = number > 0 ? static_cast<std::size_t>(std::min(number, 64) - 1) : lyricLine_;
    lyricLine_ = index + 1;
    while (part.verses.size() <= index) {
      part.verses.emplace_back();
      part.verses.back().span = {begin, end};
      part.verses.back().characters = characters;
    }
    currentVerse_ = index;
    SongVerse& verse = part.verses[index];
    if (number > 0) verse.number = number;
    verse.span.end = static_cast<std::uint32_t>(std::max<std::size_t>(verse.span.end, end));
    while (p < end && IsBlank(static_cast<unsigned char>(t_[p]))) ++p;
    if (p == end) {
      lyricsMore_ = true;  // the words follow on the lines after, up to a blank line
      return;
    }
    LyricText(p, end);
  }

  void FinishLyricsBlock() { lyricsMore_ = false; }

  static bool IsCjkPunctuation(std::uint32_t cp) {
    return (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF01 && cp <= 0xFF0F) || (cp >= 0xFF1A && cp <= 0xFF20) ||
           (cp >= 0xFF3B && cp <= 0xFF40) || (cp >= 0xFF5B && cp <= 0xFF65) || (cp >= 0x2010 && cp <= 0x206F);
  }
  static bool IsAsciiPunctuation(unsigned char c) {
    return c == ',' || c == '.' || c == '!' || c == '?' || c == ';' || c == ':' || c == '"' || c == '\'' ||
           c == ')' || c == ']';
  }

  // The code point of the UTF-8 character at p (its length in `len`); a stray byte is itself.
  std::uint32_t CodePoint(std::size_t p, std::size_t end, std::size_t& len) const {
    const auto c = static_cast<unsigned char>(t_[p]);
    if (c < 0x80) {
      len = 1;
      return c;
    }
    const std::size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (want == 1 || p + want > end) {
      len = 1;
      return c;
    }
    std::uint32_t cp = c & (want == 2 ? 0x1F : want == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < want; ++k) {
      const auto b = static_cast<unsigned char>(t_[p + k]);
      if ((b & 0xC0) != 0x80) {
        len = 1;
        return c;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    len = want;
    return cp;
  }

  void LyricText(std::size_t p, std::size_t end) {
    SongVerse& verse = Verse();
    auto& syl = verse.syllables;
    // A syllable takes 10 bytes or more, its note's share included; a song seldom has more
    // than four verses.
    if (syl.capacity() == 0 && currentVerse_ < 4 && out_.song.parts.size() == 1) Reserve(syl, n_ / 8);
    while (p < end) {
      while (p < end && IsBlank(static_cast<unsigned char>(t_[p]))) ++p;
      if (p >= end) break;
      std::size_t e = p;
      while (e < end && !IsBlank(static_cast<unsigned char>(t_[e]))) ++e;
      const std::string_view word(t_.data() + p, e - p);
      if (word == "__") {
        if (!syl.empty()) syl.back().extender = true;
      } else if (word == "_" || word == "--") {
        // A lone _ takes a note and shows nothing; -- is LilyPond's hyphen.
        if (word == "--" && !syl.empty()) {
          syl.back().hyphen = true;
        } else {
          NewSyllable(syl, p, p);
        }
      } else if (!verse.characters) {
        SongSyllable& s = NewSyllable(syl, p, e);
        s.joined = word.find('_') != std::string_view::npos;
        if (word.size() > 1 && word.back() == '-') {
          s.hyphen = true;
          --s.text.end;
        }
      } else {
        Characters(syl, p, e);
      }
      p = e;
    }
  }

  // Made in place, as the events.
  static SongSyllable& NewSyllable(std::vector<SongSyllable>& syl, std::size_t begin, std::size_t end) {
    SongSyllable& s = syl.emplace_back();
    s.text = {begin, end};
    return s;
  }

  // The word [p, e) of an H: line: one Chinese character a syllable; a run of other letters is
  // one word; punctuation and _ stay with the syllable before.
  void Characters(std::vector<SongSyllable>& syl, std::size_t p, std::size_t e) {
    std::size_t k = p;
    bool join = false;
    while (k < e) {
      std::size_t len = 1;
      const std::uint32_t cp = CodePoint(k, e, len);
      const bool punct = cp < 0x80 ? IsAsciiPunctuation(static_cast<unsigned char>(cp)) : IsCjkPunctuation(cp);
      const bool after = !syl.empty() && syl.back().text.end == k;  // it follows a syllable
      if (cp == '_') {
        join = true;
        if (after) {
          syl.back().joined = true;
          syl.back().text.end = k + 1;
        }
      } else if (cp == '-' && k + 1 == e && !syl.empty()) {
        syl.back().hyphen = true;
      } else if (punct && after) {
        syl.back().text.end = k + len;
      } else if (join && after) {
        syl.back().text.end = k + len;
        join = false;
      } else if (cp < 0x80 && !punct && after && k > p && static_cast<unsigned char>(t_[k - 1]) < 0x80 &&
                 !IsAsciiPunctuation(static_cast<unsigned char>(t_[k - 1]))) {
        syl.back().text.end = k + len;  // the rest of a Latin word
      } else {
        NewSyllable(syl, k, k + len);
      }
      k += len;
    }
  }

  // Syllables go to the notes in order; rests, tied-over notes, continuations and the notes of a
  // slur after its first take none.
  void AssignLyrics(SongPart& part) {
    for (SongVerse& verse : part.verses) {
      std::size_t s = 0;
      bool tiedFrom = false;
      std::size_t notes = 0;
      for (std::uint32_t e = 0; e < part.events.size(); ++e) {
        const SongEvent& ev = part.events[e];
        const bool takes = ev.kind == SongEventKind::Note && !tiedFrom && !ev.Has(kContinuation) &&
                           !(ev.Has(kSlurred) && !ev.Has(kSlurStart));
        tiedFrom = ev.kind == SongEventKind::Note && ev.Has(kTieToNext);
        if (!takes) continue;
        ++notes;
        if (s < verse.syllables.size()) verse.syllables[s++].event = e;
      }
      if (s < verse.syllables.size()) {
        Add(SongFindingKind::MoreSyllables, verse.syllables[s].text.end > verse.syllables[s].text.begin ? verse.syllables[s].text : verse.span,
            "the words have " + std::to_string(verse.syllables.size()) + " syllables for " + std::to_string(notes) +
                " notes: the rest take none",
            "歌词有 " + std::to_string(verse.syllables.size()) + " 个字（音节），却只有 " + std::to_string(notes) +
                " 个音：多出的字没有音");
      } else if (verse.syllables.size() < notes) {
        Add(SongFindingKind::FewerSyllables, verse.span,
            "the words have " + std::to_string(verse.syllables.size()) + " syllables for " + std::to_string(notes) +
                " notes",
            "歌词只有 " + std::to_string(verse.syllables.size()) + " 个字（音节），却有 " + std::to_string(notes) + " 个音");
      }
    }
  }

  // ---- chord symbols -----------------------------------------------------------------------

  void ChordSymbols(std::size_t p, std::size_t end) {
    SongPart& part = Part();
    while (p < end) {
      while (p < end && IsBlank(static_cast<unsigned char>(t_[p]))) ++p;
      if (p >= end) break;
      if (t_[p] == '%') break;
      std::size_t e = p;
      while (e < end && !IsBlank(static_cast<unsigned char>(t_[e]))) ++e;
      // root letters, then the length digits and dots, then :quality or /bass.
      std::size_t k = p;
      while (k < e && IsLetter(static_cast<unsigned char>(t_[k]))) ++k;
      std::size_t d = k;
      while (d < e && IsDigit(static_cast<unsigned char>(t_[d]))) ++d;
      int dots = 0;
      std::size_t q = d;
      while (q < e && t_[q] == '.') {
        ++dots;
        ++q;
      }
      if (d > k) {
        const int unit = SmallNumber(t_.substr(k, d - k));
        if (IsPowerOfTwo(unit) && unit <= 64) chordLength_ = DottedUnit(unit, std::min(dots, 3));
      }
      if (k == p) {
        Unknown({p, e});
      } else {
        const bool spacer = (e - p >= 1) && (t_[p] == 's' || t_[p] == 'r' || t_[p] == 'R') && (k - p == 1);
        if (!spacer) part.chords.push_back({{p, e}, chordPos_, chordLength_});
        chordPos_ += chordLength_;
      }
      p = e;
    }
  }

  // Room for `count` elements, as far as kMaxReserveBytes allow: what is reserved and never
  // written takes no memory, and a vector that grows past it is copied, every page anew.
  template <typename T>
  static void Reserve(std::vector<T>& v, std::size_t count) {
    v.reserve(std::min(count + 16, kMaxReserveBytes / sizeof(T)));
  }
  static constexpr std::size_t kMaxReserveBytes = std::size_t{1} << 30;

  // ---- findings ----------------------------------------------------------------------------

  void AddShort(SongFindingKind kind, Span span, std::string english, std::string chinese) {
    short_ = {TextPos{}, span, kind, std::move(english), std::move(chinese)};
  }
  void FlushShort() {
    if (!pendingShort_) return;
    pendingShort_ = false;
    if (out_.findings.size() < kMaxFindings) out_.findings.push_back(std::move(short_));
  }

  void Add(SongFindingKind kind, Span span, std::string english, std::string chinese) {
    if (out_.findings.size() >= kMaxFindings) return;
    out_.findings.push_back({TextPos{}, span, kind, std::move(english), std::move(chinese)});
  }

  void Locate() {
    if (out_.findings.empty()) return;
    std::vector<std::size_t> lineStarts{0};
    for (std::size_t p = 0; p < n_;) {
      const void* nl = std::memchr(t_.data() + p, '\n', n_ - p);
      if (!nl) break;
      p = static_cast<const char*>(nl) - t_.data() + 1;
      lineStarts.push_back(p);
    }
    for (SongFinding& f : out_.findings) {
      const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), f.span.begin);
      const std::size_t line = static_cast<std::size_t>(it - lineStarts.begin());
      const std::size_t start = lineStarts[line - 1];
      std::size_t column = 1;
      for (std::size_t p = start; p < f.span.begin && p < n_; ++p) {
        column += (static_cast<unsigned char>(t_[p]) & 0xC0) != 0x80;
      }
      f.where = {line, column};
    }
  }

  static constexpr std::size_t kMaxFindings = 10000;

  enum class Brace { Repeat, Endings };
  struct BraceOpen {
    Brace kind;
    Span span;
  };
  struct OpenTupletState {
    Span span;
    std::size_t firstEvent;
    int actual, normal;
    Fraction factorBefore;
  };

  std::string_view t_;
  std::size_t n_;
  SongReading out_;
  SongPart* part_ = nullptr;  // the part being read, the last of out_.song.parts
  std::int32_t lastScore_ = 0;
  State cur_, global_;

  Fraction barStart_, barFilled_, barMetre_{1};
  std::uint32_t barFirst_ = 0;
  bool barPickup_ = false;
  bool barHoldsRest_ = false;
  std::uint32_t crossing_ = kNoEvent;
  std::uint32_t lastEvent_ = kNoEvent;

  int baseOctave_ = 0;
  bool keepLength_ = false;
  int stickyMark_ = 4;
  bool octavesBefore_ = false;
  bool angka_ = false;
  bool outOfRange_ = false;
  bool pendingArpeggio_ = false;

  std::vector<OpenTupletState> tuplets_;
  Fraction tupletFactor_{1};
  std::vector<BraceOpen> braces_;
  std::vector<SongSlur> slurs_;
  std::vector<SongGrace> pendingGraces_;
  std::vector<SongMark> pendingMarks_;

  bool lyricsMore_ = false;
  std::size_t lyricLine_ = 0;     // lyric lines since the last note
  std::size_t currentVerse_ = 0;  // the verse the lyric lines go to
  bool chordsMore_ = false;
  Fraction chordPos_, chordLength_{1, 4};

  bool pendingShort_ = false;
  SongFinding short_;
  Span lilyPondSeen_;
  std::size_t lilyPondCount_ = 0;
};

}  // namespace

SongReading ReadJianpuLy(std::string_view text) {
  if (text.size() > kMaxSongTextBytes) {
    // Byte offsets in spans are 32-bit.
    SongReading refused;
    const std::string bytes = std::to_string(text.size());
    refused.findings.push_back({TextPos{}, Span{}, SongFindingKind::TextTooLarge,
                                "the text is " + bytes + " bytes long, more than the 4 GiB that can be read: not read",
                                "文本有 " + bytes + " 字节，超过可读取的 4 GiB：未读取"});
    return refused;
  }
  SongReading reading = JlyReader(text).Run();
  reading.text = text;
  return reading;
}

TextPos LocateInText(std::string_view text, std::size_t offset) {
  TextPos pos;
  for (std::size_t p = 0; p < offset && p < text.size(); ++p) {
    if (text[p] == '\n') {
      ++pos.line;
      pos.column = 1;
    } else if ((static_cast<unsigned char>(text[p]) & 0xC0) != 0x80) {
      ++pos.column;
    }
  }
  return pos;
}

}  // namespace tindral
