#include <map>

#include "EngravingLayout.h"

// Step 1 of the engraver: each part's tokens in text order, with their moments and widths.

namespace tindral {

int TimeSignature(const std::vector<double>& bars, long barLines) {
  if (barLines == 0) return 0;
  std::map<long, int> count;
  for (double b : bars) {
    const double r = std::round(b);
    if (std::abs(b - r) < kLayoutEps && r >= 1) ++count[static_cast<long>(r)];
  }
  long best = 0;
  int most = 0;
  for (const auto& [beats, n] : count)
    if (n > most) best = beats, most = n;
  if (best == 0 || best > kMostBeatsPerBar) return 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const bool edge = i == 0 || i + 1 == bars.size();  // a pickup, or the bar it completes
    if (edge ? bars[i] > best + kLayoutEps : std::abs(bars[i] - best) > kLayoutEps) return 0;
  }
  return static_cast<int>(best);
}

QString LengthText(double beats) {
  QString number = QString::number(beats, 'f', 2);
  while (number.endsWith(QLatin1Char('0'))) number.chop(1);
  if (number.endsWith(QLatin1Char('.'))) number.chop(1);
  return QStringLiteral("(%1拍)").arg(number);
}

double LengthTextWidth(double beats, const Measures& m) {
  const QString text = LengthText(beats);
  // 0.75 of the size for a digit or a bracket, a whole one for 拍, and a little gap before it.
  return LengthTextSize(m) * (0.75 * (text.size() - 1) + 1.0) + 0.2 * m.u;
}

QString OneLine(QString text) {
  for (QChar& c : text) {
    if (c == QLatin1Char('\n'))
      c = QChar(0x23CE);  // ⏎
    else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      c = QLatin1Char(' ');
  }
  return text;
}

namespace {

// Each token's moment in the part's milliseconds, its natural width and its gap to the next.
void SizeTokens(std::vector<Token>& tokens, double beatMs, const Measures& m) {
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    Token& t = tokens[k];
    t.at = t.time * beatMs;
    t.width = static_cast<float>(t.kind == TokenKind::Bar    ? m.BarWidth(t.barKind)
                                 : t.kind == TokenKind::Dash
                                     ? m.cell + (t.shape.lengthWritten ? LengthTextWidth(t.shape.beats, m) : 0)
                                     : NoteWidth(t.shape, m));
    if (t.kind == TokenKind::Note) t.lead = static_cast<float>(m.AccidentalWidth(t.shape.accidental));
    if (k + 1 < tokens.size()) {
      const Token& next = tokens[k + 1];
      double gap = m.beatGap;
      if (t.kind == TokenKind::Bar || next.kind == TokenKind::Bar)
        gap = m.barGap;
      else if (t.kind == TokenKind::Note && next.kind == TokenKind::Note && t.beatGroup != 0 &&
               t.beatGroup == next.beatGroup)
        gap = m.noteGap;  // the notes of a beat stay together
      t.gapAfter = static_cast<float>(gap);
    }
  }
}

// A part's tokens one after another: bar lines where the score has them, a digit per event
// and a dash per beat it is held on, each at its moment in beats from the part's start.
class TokenRun {
 public:
  TokenRun(const WrittenScore& score, std::vector<Token>& tokens) : score_(score), tokens_(tokens) {}

  // The bar lines that stand before event `eventsBefore`, as one token; false when none.
  bool Bars(std::size_t eventsBefore) {
    const std::size_t first = nextBar_;
    while (nextBar_ < score_.barLines.size() && score_.barLines[nextBar_].eventsBefore == eventsBefore) ++nextBar_;
    if (nextBar_ == first) return false;
    Token t;
    t.kind = TokenKind::Bar;
    t.barKind = nextBar_ - first > 1 ? GlyphKind::DoubleBarLine : GlyphKind::BarLine;
    t.event = static_cast<std::uint32_t>(first);
    t.time = time_;
    tokens_.push_back(t);
    barLengths_.push_back(pos_);
    pos_ = 0;
    ++bar_;
    return true;
  }

  void Event(std::size_t i) {
    Token t;
    t.event = static_cast<std::uint32_t>(i);
    t.shape = ShapeOf(score_.events[i]);
    t.time = time_;
    t.posInBar = static_cast<float>(pos_);
    if (t.shape.underlines > 0) {
      const long key = bar_ * 4096 + static_cast<long>(std::floor(pos_ + kLayoutEps));
      if (key != groupKey_) ++group_, groupKey_ = key;
      t.beatGroup = group_;
    }
    tokens_.push_back(t);
    // A dash stands where its beat starts: the beats the digit itself holds come first.
    const int dashes = t.shape.dashes;
    const double beats = t.shape.beats, own = beats - dashes;
    for (int k = 1; k <= dashes; ++k) {
      Token d;
      d.kind = TokenKind::Dash;
      d.event = static_cast<std::uint32_t>(i);
      d.time = time_ + (own > kLayoutEps ? own + (k - 1) : beats * k / (dashes + 1));
      if (k == dashes && t.shape.lengthWritten) {
        d.shape.lengthWritten = true;
        d.shape.beats = beats;
      }
      tokens_.push_back(d);
    }
    time_ += beats;
    pos_ += beats;
  }

  // The closing bar line after the last of `n` events (a final one, drawn where the score has
  // none); returns the beats per bar the part's bars show (TimeSignature).
  int Finish(std::size_t n) {
    const bool closed = Bars(n);
    if (!closed || pos_ > kLayoutEps) barLengths_.push_back(pos_);
    if (closed) {
      tokens_.back().barKind = GlyphKind::FinalBarLine;
    } else {
      Token t;
      t.kind = TokenKind::Bar;
      t.barKind = GlyphKind::FinalBarLine;
      t.event = Token::kNone;
      t.time = time_;
      tokens_.push_back(t);
    }
    return TimeSignature(barLengths_, bar_);
  }

 private:
  const WrittenScore& score_;
  std::vector<Token>& tokens_;
  std::size_t nextBar_ = 0;
  double time_ = 0, pos_ = 0;  // beats: from the part's start, from the bar's
  long bar_ = 0;
  std::vector<double> barLengths_;
  std::uint32_t group_ = 0;  // the beat group of notes drawn with underlines together
  long groupKey_ = -1;
};

}  // namespace

RowLayout Tokenize(const WrittenScore& score, const Measures& m) {
  RowLayout p;
  const std::size_t n = score.events.size();
  if (n == 0) return p;
  // Parts line up by the moment a note is heard: beats times the part's own beat length.
  const double beatMs = std::max<std::int32_t>(score.book.beatMs, 1);
  std::size_t dashes = 0;
  for (const WrittenEvent& e : score.events) dashes += static_cast<std::size_t>(std::min<std::int32_t>(e.addedBeats, kMostMarks));
  p.tokens.reserve(n + dashes + score.barLines.size() + 1);
  TokenRun run(score, p.tokens);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) run.Bars(i);
    run.Event(i);
  }
  p.beatsPerBar = run.Finish(n);
  SizeTokens(p.tokens, beatMs, m);
  return p;
}

}  // namespace tindral
