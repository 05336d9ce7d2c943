#include "Engraving.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tindral {

namespace {

constexpr double kEps = 1e-9;

bool Before(const TextPos& a, const TextPos& b) {
  return a.line != b.line ? a.line < b.line : a.column < b.column;
}

// Every length on the page, in pixels, from the digit size `u`.
struct Measures {
  explicit Measures(double u)
      : u(u),
        cell(0.64 * u),
        digitHeight(0.73 * u),
        dotRadius(std::max(1.2, 0.085 * u)),
        dotGap(0.12 * u),
        sharpWidth(0.42 * u),
        flatWidth(0.36 * u),
        noteGap(0.1 * u),
        beatGap(0.5 * u),
        barGap(0.4 * u),
        line(std::max(1.0, std::round(0.06 * u))),
        underlineStep(0.18 * u),
        dotStep(0.26 * u),
        rowLabel(1.4 * u) {}
  double u, cell, digitHeight, dotRadius, dotGap, sharpWidth, flatWidth, noteGap, beatGap,
      barGap, line, underlineStep, dotStep, rowLabel;

  double BarWidth(GlyphKind kind) const {
    if (kind == GlyphKind::DoubleBarLine) return 2 * line + 0.2 * u;
    if (kind == GlyphKind::FinalBarLine) return line + 0.2 * u + 2.5 * line;
    return line;
  }
  double AccidentalWidth(int accidental) const {
    return accidental > 0 ? accidental * sharpWidth : -accidental * flatWidth;
  }
  // Top of underline `level` (1-based) under a staff's baseline.
  double UnderlineTop(double baseline, int level) const {
    return baseline + 0.14 * u + (level - 1) * underlineStep;
  }
  double OctaveDotAboveY(double baseline, int k) const {  // centre of dot k (0-based)
    return baseline - digitHeight - 0.16 * u - dotRadius - k * dotStep;
  }
  double OctaveDotBelowY(double baseline, int underlines, int k) const {
    return UnderlineTop(baseline, underlines + 1) + 0.04 * u + dotRadius + k * dotStep;
  }
};

// Past this many, more marks of a kind only make a note unreadable (and a page as long as the
// text is wide); its length in beats still counts every sign.
constexpr int kMostMarks = 16;

// Marks of a kind, at most kMostMarks each.
struct Shape {
  std::int8_t degree = 0, octave = 0, accidental = 0, underlines = 0, dots = 0, dashes = 0;
  double beats = 1;
};

// What the drawing needs of an event as written: its marks, each kind clamped to kMostMarks.
Shape ShapeOf(const WrittenEvent& e) {
  const auto most = [](std::int32_t n) {
    return static_cast<std::int8_t>(std::clamp<std::int32_t>(n, -kMostMarks, kMostMarks));
  };
  return {static_cast<std::int8_t>(e.digit - '0'), most(e.octaves), most(e.accidental), most(e.halvings),
          most(e.dots), most(e.addedBeats), e.LengthInBeats()};
}

// What a part draws, in text order: notes (and rests), the dashes of their added beats, and bar
// lines.
enum class TokenKind : std::uint8_t { Note, Dash, Bar };

// A long score has hundreds of thousands of them, so they are kept small.
struct Token {
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  Shape shape;           // a note's
  TokenKind kind = TokenKind::Note;
  GlyphKind barKind = GlyphKind::BarLine;
  // A note's event, or the note's a dash belongs to; a bar line's first "|" in the score's
  // barLines (kNone for a final bar line the text does not have).
  std::uint32_t event = 0;
  std::uint32_t beatGroup = 0;  // underlined notes of one beat share a group; 0 for none
  float posInBar = 0;    // beats from the last bar line
  double time = 0;       // beats from the part's start
  double at = 0;         // the same in the part's milliseconds: where parts line up
  float width = 0;       // a note's excludes its dashes, which are tokens of their own
  float lead = 0;        // a note's accidentals, left of the digit that lines up
  float gapAfter = 0;    // natural gap to the next token
};

struct RowLayout {
  std::vector<Token> tokens;
  int beatsPerBar = 0;
};

double NoteWidth(const Shape& s, const Measures& m) {
  return m.AccidentalWidth(s.accidental) + m.cell + s.dots * (m.dotGap + 2 * m.dotRadius);
}

int TimeSignature(const std::vector<double>& bars, long barLines) {
  // bars: the length of every stretch between bar lines, the first and last included.
  if (barLines == 0) return 0;
  std::map<long, int> count;
  for (double b : bars) {
    const double r = std::round(b);
    if (std::abs(b - r) < kEps && r >= 1) ++count[static_cast<long>(r)];
  }
  long best = 0;
  int most = 0;
  for (const auto& [beats, n] : count)
    if (n > most) best = beats, most = n;
  if (best == 0) return 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const bool edge = i == 0 || i + 1 == bars.size();  // a pickup, or the bar it completes
    if (edge ? bars[i] > best + kEps : std::abs(bars[i] - best) > kEps) return 0;
  }
  return static_cast<int>(best);
}

RowLayout Tokenize(const WrittenScore& score, const Measures& m) {
  RowLayout p;
  const std::size_t n = score.events.size();
  if (n == 0) return p;
  // Parts line up by the moment a note is heard: beats times the part's own beat length.
  const double beatMs = std::max<std::int32_t>(score.book.beatMs, 1);
  std::size_t dashes = 0;
  for (const WrittenEvent& e : score.events) dashes += static_cast<std::size_t>(e.addedBeats);
  p.tokens.reserve(n + dashes + score.barLines.size() + 1);
  std::size_t nextBar = 0;
  double time = 0, pos = 0;
  long bar = 0;
  std::vector<double> barLengths;
  std::uint32_t group = 0;
  long groupKey = -1;
  auto addBars = [&](std::size_t eventsBefore) {
    const std::size_t first = nextBar;
    while (nextBar < score.barLines.size() && score.barLines[nextBar].eventsBefore == eventsBefore) ++nextBar;
    if (nextBar == first) return false;
    Token t;
    t.kind = TokenKind::Bar;
    t.barKind = nextBar - first > 1 ? GlyphKind::DoubleBarLine : GlyphKind::BarLine;
    t.event = static_cast<std::uint32_t>(first);
    t.time = time;
    p.tokens.push_back(t);
    barLengths.push_back(pos);
    pos = 0;
    ++bar;
    return true;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) addBars(i);
    Token t;
    t.event = static_cast<std::uint32_t>(i);
    t.shape = ShapeOf(score.events[i]);
    t.time = time;
    t.posInBar = static_cast<float>(pos);
    if (t.shape.underlines > 0) {
      const long key = bar * 4096 + static_cast<long>(std::floor(pos + kEps));
      if (key != groupKey) ++group, groupKey = key;
      t.beatGroup = group;
    }
    p.tokens.push_back(t);
    // A dash stands where its beat starts: the beats the digit itself holds come first.
    const int dashes = t.shape.dashes;
    const double beats = t.shape.beats, own = beats - dashes;
    for (int k = 1; k <= dashes; ++k) {
      Token d;
      d.kind = TokenKind::Dash;
      d.event = static_cast<std::uint32_t>(i);
      d.time = time + (own > kEps ? own + (k - 1) : beats * k / (dashes + 1));
      p.tokens.push_back(d);
    }
    time += beats;
    pos += beats;
  }
  const bool closed = addBars(n);
  if (!closed || pos > kEps) barLengths.push_back(pos);
  if (closed) {
    p.tokens.back().barKind = GlyphKind::FinalBarLine;
  } else {
    Token t;
    t.kind = TokenKind::Bar;
    t.barKind = GlyphKind::FinalBarLine;
    t.event = Token::kNone;
    t.time = time;
    p.tokens.push_back(t);
  }
  p.beatsPerBar = TimeSignature(barLengths, bar);

  for (std::size_t k = 0; k < p.tokens.size(); ++k) {
    Token& t = p.tokens[k];
    t.at = t.time * beatMs;
    t.width = static_cast<float>(t.kind == TokenKind::Bar    ? m.BarWidth(t.barKind)
                                 : t.kind == TokenKind::Dash ? m.cell
                                                             : NoteWidth(t.shape, m));
    if (t.kind == TokenKind::Note) t.lead = static_cast<float>(m.AccidentalWidth(t.shape.accidental));
    if (k + 1 < p.tokens.size()) {
      const Token& next = p.tokens[k + 1];
      double gap = m.beatGap;
      if (t.kind == TokenKind::Bar || next.kind == TokenKind::Bar)
        gap = m.barGap;
      else if (t.kind == TokenKind::Note && next.kind == TokenKind::Note && t.beatGroup != 0 &&
               t.beatGroup == next.beatGroup)
        gap = m.noteGap;  // the notes of a beat stay together
      t.gapAfter = static_cast<float>(gap);
    }
  }
  return p;
}

// The first note at or after token `k`: where a part's next system starts.
std::size_t NextNote(const RowLayout& row, std::size_t k) {
  while (k < row.tokens.size() && row.tokens[k].kind != TokenKind::Note) ++k;
  return k;
}

// Moments of different parts that are one moment, though worked out from different tempos.
bool SameMoment(double a, double b) {
  return a == b || std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
}

// Where a token lines up with the other parts: its moment, and bar lines before the notes that
// start at the moment they end a bar on.
struct ColumnKey {
  double at = 0;
  int slot = 0;  // 0: a bar line; 1: a note or a dash
};

ColumnKey KeyOf(const Token& t) { return {t.at, t.kind == TokenKind::Bar ? 0 : 1}; }

bool SameColumn(const ColumnKey& a, const ColumnKey& b) { return a.slot == b.slot && SameMoment(a.at, b.at); }

bool EarlierColumn(const ColumnKey& a, const ColumnKey& b) {
  return SameMoment(a.at, b.at) ? a.slot < b.slot : a.at < b.at;
}

// The tokens of every part in time order, a column at a time: tokens of different parts at the
// same moment share a column and so an x (a note's digit's: accidentals stand out to its left),
// which is as far left as each one's own part and the column before allow (the natural spacing
// of a system). Each part walks from `head` up to `end`.
class ColumnWalk {
 public:
  ColumnWalk(const std::vector<RowLayout>& rows, const std::vector<std::size_t>& from,
             const std::vector<std::size_t>& to, double left, const Measures& m)
      : head(from), end(to), ready(rows.size(), left), rows_(&rows),
        left_(left), apart_(0.3 * m.u) {}

  // The next column's key and whether it holds a note (not only dashes); false at the end.
  bool Peek(ColumnKey* key, bool* hasNote) {
    bool any = false;
    for (std::size_t p = 0; p < rows_->size(); ++p) {
      if (head[p] >= end[p]) continue;
      const ColumnKey k = KeyOf((*rows_)[p].tokens[head[p]]);
      if (!any || EarlierColumn(k, *key)) *key = k;
      any = true;
    }
    if (!any) return false;
    *hasNote = false;
    members_.clear();
    for (std::size_t p = 0; p < rows_->size(); ++p) {
      if (head[p] >= end[p]) continue;
      const Token& t = (*rows_)[p].tokens[head[p]];
      if (!SameColumn(KeyOf(t), *key)) continue;
      members_.push_back(p);
      *hasNote = *hasNote || t.kind == TokenKind::Note;
    }
    return true;
  }

  // The parts with a token in the column Peek found; each one's token is at head[part] until
  // Place moves on.
  const std::vector<std::size_t>& Members() const { return members_; }

  // Places the column `key` that Peek gave and returns its x.
  double Place(const ColumnKey& key) {
    double x = placed_ ? (SameMoment(key.at, lastAt_) ? lastX_ : lastX_ + apart_) : left_;
    for (std::size_t p : members_) x = std::max(x, ready[p] + (*rows_)[p].tokens[head[p]].lead);
    for (std::size_t p : members_) {
      const Token& t = (*rows_)[p].tokens[head[p]];
      const double right = x - t.lead + t.width;
      ready[p] = right + t.gapAfter;
      widest = std::max(widest, right);
      ++head[p];
    }
    placed_ = true;
    lastX_ = x;
    lastAt_ = key.at;
    return x;
  }

  // How far right the system reaches if it ends before the next column: the dashes and bar
  // lines before each part's next note stay in it, placed after everything so far. `scratch`
  // is any walk, reused to spare allocations.
  double WidestIfEndedHere(ColumnWalk& scratch) const {
    bool pending = false;
    for (std::size_t p = 0; p < rows_->size() && !pending; ++p)
      pending = head[p] < (*rows_)[p].tokens.size() && (*rows_)[p].tokens[head[p]].kind != TokenKind::Note;
    if (!pending) return widest;
    scratch = *this;
    for (std::size_t p = 0; p < rows_->size(); ++p) scratch.end[p] = NextNote((*rows_)[p], head[p]);
    ColumnKey key;
    bool hasNote = false;
    while (scratch.Peek(&key, &hasNote)) scratch.Place(key);
    return scratch.widest;
  }

  std::vector<std::size_t> head, end;
  std::vector<double> ready;  // per part: the least x its next token may take
  double widest = 0;          // the right edge of everything placed

 private:
  const std::vector<RowLayout>* rows_;
  std::vector<std::size_t> members_;  // the parts in the column Peek found
  double left_, apart_;  // apart_: between columns of different moments that share no part
  bool placed_ = false;
  double lastX_ = 0, lastAt_ = 0;
};


// How good a place to end a system before part p's next token is, at moment `at`: 2 at a bar
// line (or once the part has ended), 1 at a beat, 0 within a beat or inside a note.
int BreakLevel(const RowLayout& row, std::size_t head, double at) {
  const auto& tokens = row.tokens;
  if (NextNote(row, head) >= tokens.size()) return 2;
  const Token& t = tokens[head];
  if (t.kind != TokenKind::Note || !SameMoment(t.at, at)) return 0;
  if (head > 0 && tokens[head - 1].kind == TokenKind::Bar) return 2;
  return std::abs(t.posInBar - std::round(t.posInBar)) < kEps ? 1 : 0;
}

QString KeyText(const WrittenScore& s, bool unicode, int* accidentals) {
  char letter = s.keyLetter ? s.keyLetter : 'C';
  int base = 60;
  for (const auto& k : KeyLetters)
    if (k.letter == letter) base = k.key;
  int shift = ((s.book.midTune - base) % 12 + 12) % 12;
  if (shift > 6) shift -= 12;
  if (accidentals) *accidentals = shift;
  QString text;
  if (unicode) text = QString(std::abs(shift), shift > 0 ? u'♯' : u'♭');
  return text + QChar(letter);
}

// Where a system that starts at `start` (per part, a token index) ends: at the latest place
// that keeps it within `right`, at the best level found (BreakLevel); the whole rest, with
// `last` set, when it fits. At least one note goes in whatever its width. The end is per
// part the first token of the next system.
struct SystemEnding {
  std::vector<std::size_t> end;
  bool last = true;
};

SystemEnding SystemEnd(const std::vector<RowLayout>& layouts, const std::vector<std::size_t>& start,
                       double left, double right, const Measures& m) {
  const std::size_t partCount = layouts.size();
  SystemEnding ending;
  for (const RowLayout& l : layouts) ending.end.push_back(l.tokens.size());
  ColumnWalk walk(layouts, start, ending.end, left, m), scratch = walk;
  std::vector<std::size_t> best[3], first;
  const auto here = [&](std::vector<std::size_t>& to) {
    to.resize(partCount);
    for (std::size_t p = 0; p < partCount; ++p) to[p] = NextNote(layouts[p], walk.head[p]);
  };
  bool notePlaced = false;
  ColumnKey key;
  bool hasNote = false;
  while (walk.Peek(&key, &hasNote)) {
    if (hasNote && notePlaced) {
      if (first.empty()) here(first);
      if (walk.WidestIfEndedHere(scratch) > right) {
        ending.last = false;
        break;
      }
      int level = 2;
      for (std::size_t p = 0; p < partCount; ++p)
        level = std::min(level, BreakLevel(layouts[p], walk.head[p], key.at));
      here(best[level]);
    }
    walk.Place(key);
    notePlaced = notePlaced || hasNote;
  }
  if (ending.last && walk.widest > right && !first.empty()) ending.last = false;
  if (!ending.last) {
    ending.end = !best[2].empty() ? best[2] : !best[1].empty() ? best[1] : !best[0].empty() ? best[0] : first;
  }
  return ending;
}

// The x of every token of a system (per part, from start to end): natural places, then the
// spare width shared out over the time between columns, so that long notes get more of it
// than short ones and bar lines stand midway. Every system spans the page, except a last one
// that is much shorter. Rounded to whole units, for crisp lines on a screen.
void PlaceSystem(const std::vector<RowLayout>& layouts, const std::vector<std::size_t>& start,
                 const std::vector<std::size_t>& end, double left, double available, bool last,
                 const Measures& m, std::vector<std::vector<double>>& xs) {
  struct Column {
    double x, at;
    int slot;
  };
  std::vector<Column> columns;
  std::vector<std::vector<std::uint32_t>> columnOf(layouts.size());  // per part: per token
  ColumnWalk walk(layouts, start, end, left, m);
  for (std::size_t p = 0; p < layouts.size(); ++p) columnOf[p].assign(end[p] - start[p], 0);
  ColumnKey key;
  bool hasNote = false;
  while (walk.Peek(&key, &hasNote)) {
    for (std::size_t p : walk.Members())
      columnOf[p][walk.head[p] - start[p]] = static_cast<std::uint32_t>(columns.size());
    columns.push_back({walk.Place(key), key.at, key.slot});
  }
  const double natural = walk.widest - left;
  const bool stretch = !last || natural > 0.8 * available;
  const auto moment = [&](std::size_t i) {
    return columns[i].slot == 0 && i > 0 ? (columns[i - 1].at + columns[i].at) / 2 : columns[i].at;
  };
  std::vector<double> shift(columns.size(), 0);
  double weights = 0;
  for (std::size_t c = 1; c < columns.size(); ++c) {
    weights += std::max(0.0, moment(c) - moment(c - 1));
    shift[c] = weights;
  }
  const double spare = stretch && weights > 0 ? std::max(0.0, available - natural) / weights : 0;
  for (std::size_t p = 0; p < layouts.size(); ++p) {
    xs[p].resize(end[p] - start[p]);
    for (std::size_t i = 0; i < xs[p].size(); ++i) {
      const std::uint32_t c = columnOf[p][i];
      xs[p][i] = std::round(columns[c].x + spare * shift[c]);
    }
  }
}

// Moves a system and everything in it `dy` down the page. Its staves' notes and bar lines are
// read-only to the engraving's users; the blocks behind the views are the engraving's own.
void MoveDown(EngravedSystem& system, double dy) {
  system.box.translate(0, dy);
  for (EngravedStaff& staff : system.staves) {
    staff.top += dy;
    staff.baseline += dy;
    staff.bottom += dy;
    for (QRectF& u : staff.underlines) u.translate(0, dy);
    for (Glyph& g : staff.texts) g.box.translate(0, dy);
    for (const EngravedNote& n : staff.notes) {
      auto& note = const_cast<EngravedNote&>(n);
      note.digit.translate(0, dy);
      note.box.translate(0, dy);
    }
    for (const EngravedBarLine& bar : staff.barLines) const_cast<EngravedBarLine&>(bar).box.translate(0, dy);
  }
}

// A block with room for `n` more elements, which it takes without moving the ones it has.
template <typename T>
std::vector<T>& RoomFor(std::vector<std::vector<T>>& blocks, std::size_t n) {
  constexpr std::size_t kBlockBytes = 48 * 1024;  // well under glibc's threshold for mapping
  if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < n) {
    blocks.emplace_back();
    blocks.back().reserve(std::max(n, kBlockBytes / sizeof(T)));
  }
  return blocks.back();
}

}  // namespace

std::vector<Glyph> Engraving::NoteGlyphs(const EngravedNote& note, int part) const {
  const Measures m(Unit());
  std::vector<Glyph> out;
  const double baseline = note.digit.bottom();
  const auto add = [&](GlyphKind kind, QRectF box, QString text = {}) {
    out.push_back({kind, box, std::move(text), 0, false, part, note.event});
  };
  double x = note.box.left();
  const double accTop = baseline - m.digitHeight - 0.05 * m.u;
  for (int k = 0; k < note.accidental; ++k, x += m.sharpWidth)
    add(GlyphKind::Sharp, QRectF(x, accTop, m.sharpWidth * 0.9, 0.55 * m.u));
  for (int k = 0; k < -note.accidental; ++k, x += m.flatWidth)
    add(GlyphKind::Flat, QRectF(x, accTop, m.flatWidth * 0.9, 0.55 * m.u));
  add(GlyphKind::Digit, note.digit, QString(QChar(u'0' + note.degree)));
  const double r = m.dotRadius;
  const double cx = note.digit.center().x();
  for (int k = 0; k < note.octave; ++k)
    add(GlyphKind::OctaveDotAbove, QRectF(cx - r, m.OctaveDotAboveY(baseline, k) - r, 2 * r, 2 * r));
  for (int k = 0; k < -note.octave; ++k)
    add(GlyphKind::OctaveDotBelow,
        QRectF(cx - r, m.OctaveDotBelowY(baseline, note.underlines, k) - r, 2 * r, 2 * r));
  double after = note.digit.right();
  const double mid = baseline - m.digitHeight / 2;
  for (int k = 0; k < note.dots; ++k) {
    add(GlyphKind::AugmentationDot, QRectF(after + m.dotGap, mid - r, 2 * r, 2 * r));
    after += m.dotGap + 2 * r;
  }
  const double dashThick = std::max(1.5, 0.1 * m.u);
  for (int k = 0; k < note.dashes; ++k) {
    const double left = dashLefts[note.firstDash + k];
    add(GlyphKind::Dash, QRectF(left + 0.1 * m.u, mid - dashThick / 2, m.cell - 0.2 * m.u, dashThick));
  }
  return out;
}

std::pair<std::size_t, std::size_t> Engraving::SystemsBetween(double top, double bottom) const {
  const auto first = std::partition_point(systems.begin(), systems.end(),
                                          [&](const EngravedSystem& s) { return s.box.bottom() < top; });
  const auto last = std::partition_point(first, systems.end(),
                                         [&](const EngravedSystem& s) { return s.box.top() < bottom; });
  return {static_cast<std::size_t>(first - systems.begin()),
          static_cast<std::size_t>(last - systems.begin())};
}

std::vector<Glyph> Engraving::Glyphs(const QRectF& area) const {
  std::vector<Glyph> out;
  for (const Glyph& g : headerGlyphs)
    if (g.box.intersects(area)) out.push_back(g);
  const auto [first, last] = SystemsBetween(area.top(), area.bottom());
  const Measures m(Unit());
  for (std::size_t s = first; s < last; ++s) {
    for (const EngravedStaff& staff : systems[s].staves) {
      if (staff.bottom < area.top() || staff.top > area.bottom()) continue;
      for (const Glyph& g : staff.texts)
        if (g.box.intersects(area)) out.push_back(g);
      for (const QRectF& u : staff.underlines)
        if (u.intersects(area)) out.push_back({GlyphKind::Underline, u, {}, 0, false, staff.part, {}});
      for (const EngravedBarLine& b : staff.barLines)
        if (b.box.intersects(area)) out.push_back({b.kind, b.box, {}, 0, false, staff.part, {}});
      const auto from = std::partition_point(staff.notes.begin(), staff.notes.end(),
                                             [&](const EngravedNote& n) { return n.box.right() < area.left(); });
      for (auto it = from; it != staff.notes.end() && it->box.left() <= area.right(); ++it)
        for (Glyph& g : NoteGlyphs(*it, staff.part)) out.push_back(std::move(g));
    }
  }
  for (const EngravedMark& mark : marks)
    if (mark.box.intersects(area))
      out.push_back({GlyphKind::Mark, mark.box, mark.chinese, 0, false, mark.part, mark.event});
  return out;
}

const EngravedNote* Engraving::FindNote(int part, std::size_t event) const {
  if (part < 0 || static_cast<std::size_t>(part) >= places_.size() || event >= places_[part].size())
    return nullptr;
  const NotePlace& p = places_[part][event];
  return &systems[p.system].staves[p.staff].notes[p.note];
}

const EngravedNote* Engraving::NoteAt(QPointF point, int* part) const {
  const double reach = 0.25 * Unit();
  const auto [first, last] = SystemsBetween(point.y(), point.y());
  for (std::size_t s = first; s < last; ++s) {
    for (const EngravedStaff& staff : systems[s].staves) {
      if (point.y() < staff.top || point.y() > staff.bottom) continue;
      const auto it = std::partition_point(staff.notes.begin(), staff.notes.end(), [&](const EngravedNote& n) {
        return n.box.right() + reach < point.x();
      });
      if (it == staff.notes.end() || it->box.left() - reach > point.x()) return nullptr;
      if (it + 1 != staff.notes.end() && (it + 1)->box.left() <= point.x()) return &*(it + 1);
      if (part) *part = staff.part;
      return &*it;
    }
  }
  return nullptr;
}

const EngravedNote* Engraving::NoteAtText(int part, TextPos where) const {
  if (part < 0 || static_cast<std::size_t>(part) >= eventText_.size()) return nullptr;
  const auto& texts = eventText_[part];
  const auto it = std::upper_bound(texts.begin(), texts.end(), where, Before);
  if (it == texts.begin()) return nullptr;
  return FindNote(part, static_cast<std::size_t>(it - texts.begin() - 1));
}

const EngravedMark* Engraving::MarkAt(QPointF point) const {
  for (const EngravedMark& mark : marks)
    if (mark.box.contains(point)) return &mark;
  return nullptr;
}

Engraving Engrave(std::span<const EngravingRow> parts, const EngravingStyle& style) {
  Engraving e;
  e.style = style;
  const Measures m(style.digitSize);
  const bool several = parts.size() > 1;
  const double left = style.margin + (several ? m.rowLabel : 0);
  const double available = std::max(m.u * 4, style.width - style.margin - left);

  std::vector<RowLayout> layouts;
  layouts.reserve(parts.size());
  for (const EngravingRow& part : parts) {
    layouts.push_back(Tokenize(*part.score, m));
    e.beatsPerBar.push_back(layouts.back().beatsPerBar);
  }

  // The header: title, then key, time signature and tempo of a lone part.
  double y = style.margin;
  const double textSize = 0.8 * m.u;
  const double charWidth = 0.75 * textSize;  // generous: room for any sans-serif font
  struct HeaderMark {
    int part;
    QRectF key, tempo;
  };
  std::vector<HeaderMark> headerMarks;
  if (!style.title.isEmpty()) {
    Glyph g{GlyphKind::Text, QRectF(style.margin, y, style.width - 2 * style.margin, 1.4 * m.u),
            style.title, 1.1 * m.u, true, -1, {}};
    e.headerGlyphs.push_back(g);
    y += 1.6 * m.u;
  }
  if (parts.size() == 1) {
    const WrittenScore& s = *parts[0].score;
    const double h = 1.1 * m.u;
    double x = style.margin;
    const auto text = [&](const QString& t) {
      const QRectF box(x, y, charWidth * t.size(), h);
      e.headerGlyphs.push_back({GlyphKind::Text, box, t, textSize, false, 0, {}});
      x += box.width();
      return box;
    };
    QRectF key = text(QStringLiteral("1="));
    int accidentals = 0;
    const QString letter = KeyText(s, false, &accidentals);
    const double accH = 0.7 * h;
    for (int k = 0; k < std::abs(accidentals); ++k) {
      const double w = accidentals > 0 ? m.sharpWidth : m.flatWidth;
      e.headerGlyphs.push_back({accidentals > 0 ? GlyphKind::Sharp : GlyphKind::Flat,
                                QRectF(x, y + 0.05 * h, w * 0.9, accH), {}, 0, false, 0, {}});
      x += w;
    }
    key = key.united(text(letter));
    x += m.u;
    if (layouts[0].beatsPerBar > 0) {
      text(QStringLiteral("%1/4").arg(layouts[0].beatsPerBar));
      x += m.u;
    }
    const QRectF tempo = text(QStringLiteral("♩=%1").arg(s.book.beat));
    headerMarks.push_back({0, key, tempo});
    y += h + 0.5 * m.u;
  }
  e.header = QRectF(0, 0, style.width, y);

  const std::size_t partCount = layouts.size();
  std::vector<std::size_t> start(partCount, 0), ends(partCount);
  e.places_.resize(partCount);
  e.eventText_.resize(partCount);
  for (std::size_t p = 0; p < partCount; ++p) {
    ends[p] = layouts[p].tokens.size();
    e.places_[p].resize(parts[p].score->events.size());
    e.eventText_[p].reserve(parts[p].score->events.size());
    for (const WrittenEvent& w : parts[p].score->events) e.eventText_[p].push_back(w.where);
  }
  bool firstSystem = true;
  std::vector<std::vector<double>> xs(partCount);  // per part: x of its tokens in the system
  while (true) {
    bool done = true;
    for (std::size_t p = 0; p < partCount; ++p) done = done && start[p] >= ends[p];
    if (done && !firstSystem) break;

    const auto [chosen, last] = SystemEnd(layouts, start, left, left + available + kEps, m);
    PlaceSystem(layouts, start, chosen, left, available, last, m, xs);

    EngravedSystem system;
    const double systemTop = y;
    for (std::size_t p = 0; p < partCount; ++p) {
      // A part that has ended leaves the systems after its last.
      if (!firstSystem && start[p] >= ends[p]) continue;
      const RowLayout& layout = layouts[p];
      const WrittenScore& score = *parts[p].score;
      EngravedStaff staff;
      staff.part = static_cast<int>(p);
      staff.top = y;
      if (several && firstSystem) {
        QString caption;
        if (parts[p].row >= 0) caption += QString::number(parts[p].row + 1) + QStringLiteral("  ");
        if (!parts[p].instrument.isEmpty()) caption += parts[p].instrument + QStringLiteral("  ");
        if (!parts[p].fileName.isEmpty()) caption += parts[p].fileName + QStringLiteral("  ");
        caption += QStringLiteral("1=") + KeyText(score, true, nullptr);
        if (layout.beatsPerBar > 0) caption += QStringLiteral("  %1/4").arg(layout.beatsPerBar);
        caption += QStringLiteral("  ♩=%1").arg(score.book.beat);
        const QRectF box(style.margin, y, style.width - 2 * style.margin, 1.0 * m.u);
        staff.texts.push_back({GlyphKind::Text, box, caption, 0.7 * m.u, false, staff.part, {}});
        headerMarks.push_back({staff.part, box, box});
        y += 1.1 * m.u;
      }
      const std::size_t a = start[p], b = chosen[p];
      int up = 0, down = 0, levels = 0;
      for (std::size_t k = a; k < b; ++k) {
        const Shape& s = layout.tokens[k].shape;
        if (layout.tokens[k].kind != TokenKind::Note) continue;
        up = std::max(up, int{s.octave});
        down = std::max(down, -int{s.octave});
        levels = std::max(levels, int{s.underlines});
      }
      double above = m.digitHeight + 0.3 * m.u;
      if (up > 0) above = std::max(above, m.digitHeight + 0.16 * m.u + up * m.dotStep + 0.1 * m.u);
      double below = std::max(0.4 * m.u, m.UnderlineTop(0, levels + 1));
      if (down > 0) below = m.OctaveDotBelowY(0, levels, down - 1) + m.dotRadius + 0.1 * m.u;
      staff.baseline = std::round(y + above);
      staff.bottom = staff.baseline + below;
      if (several) {
        const QRectF box(style.margin, staff.baseline - m.digitHeight, m.rowLabel - 0.3 * m.u, m.digitHeight);
        staff.texts.push_back({GlyphKind::Text, box,
                               parts[p].row >= 0 ? QString::number(parts[p].row + 1) : QString(),
                               0.6 * m.u, false, staff.part, {}});
      }

      const double barTop = staff.baseline - m.digitHeight - 0.3 * m.u;
      const double barBottom = staff.baseline + 0.4 * m.u;
      const std::vector<double>& lefts = xs[p];
      std::size_t noteCount = 0, barCount = 0;
      for (std::size_t k = a; k < b; ++k) {
        noteCount += layout.tokens[k].kind == TokenKind::Note;
        barCount += layout.tokens[k].kind == TokenKind::Bar;
      }
      std::vector<EngravedNote>& notes = RoomFor(e.noteBlocks_, noteCount);
      std::vector<EngravedBarLine>& bars = RoomFor(e.barBlocks_, barCount);
      const std::size_t firstNote = notes.size(), firstBar = bars.size();
      for (std::size_t k = a; k < b; ++k) {
        const Token& t = layout.tokens[k];
        const double lx = lefts[k - a] - t.lead;
        if (t.kind == TokenKind::Dash) continue;  // drawn with its note
        if (t.kind == TokenKind::Bar) {
          std::optional<TextPos> where;
          if (t.event != Token::kNone) where = score.barLines[t.event].where;
          bars.push_back({t.barKind, QRectF(lx, barTop, t.width, barBottom - barTop), where});
          continue;
        }
        EngravedNote note;
        note.event = t.event;
        note.where = score.events[t.event].where;
        note.degree = static_cast<std::int8_t>(t.shape.degree);
        note.octave = static_cast<std::int8_t>(t.shape.octave);
        note.accidental = static_cast<std::int8_t>(t.shape.accidental);
        note.underlines = static_cast<std::uint8_t>(t.shape.underlines);
        note.dots = static_cast<std::uint8_t>(t.shape.dots);
        note.dashes = static_cast<std::uint8_t>(t.shape.dashes);
        note.start = t.time;
        note.beats = t.shape.beats;
        note.firstDash = static_cast<std::uint32_t>(e.dashLefts.size());
        double noteRight = lx + t.width;
        for (std::size_t d = k + 1; d < b && layout.tokens[d].kind == TokenKind::Dash; ++d) {
          e.dashLefts.push_back(lefts[d - a]);
          noteRight = lefts[d - a] + layout.tokens[d].width;
        }
        const double digitLeft = lx + m.AccidentalWidth(note.accidental);
        note.digit = QRectF(digitLeft, staff.baseline - m.digitHeight, m.cell, m.digitHeight);
        double top = staff.baseline - m.digitHeight - 0.1 * m.u;
        if (note.octave > 0) top = m.OctaveDotAboveY(staff.baseline, note.octave - 1) - m.dotRadius;
        double bottom = note.underlines > 0 ? m.UnderlineTop(staff.baseline, note.underlines) + m.line
                                            : staff.baseline + 0.1 * m.u;
        if (note.octave < 0)
          bottom = m.OctaveDotBelowY(staff.baseline, note.underlines, -note.octave - 1) + m.dotRadius;
        note.box = QRectF(lx, top, noteRight - lx, bottom - top);
        // Underlines: one line per level through the notes of a beat that have that level;
        // it starts at the first of them.
        const auto joined = [&](std::size_t j, int level) {
          return j + 1 < b && layout.tokens[j + 1].kind == TokenKind::Note && layout.tokens[j].beatGroup != 0 &&
                 layout.tokens[j + 1].beatGroup == layout.tokens[j].beatGroup &&
                 layout.tokens[j + 1].shape.underlines >= level;
        };
        for (int level = 1; level <= note.underlines; ++level) {
          if (k > a && joined(k - 1, level) && layout.tokens[k - 1].shape.underlines >= level) continue;
          std::size_t j = k;
          while (joined(j, level)) ++j;
          const double end = lefts[j - a] - layout.tokens[j].lead + layout.tokens[j].width;
          staff.underlines.push_back(QRectF(lx, m.UnderlineTop(staff.baseline, level), end - lx, m.line));
        }
        e.places_[p][t.event] = {static_cast<std::uint32_t>(e.systems.size()),
                                 static_cast<std::uint32_t>(system.staves.size()),
                                 static_cast<std::uint32_t>(notes.size() - firstNote)};
        notes.push_back(note);
      }
      staff.notes = {notes.data() + firstNote, noteCount};
      staff.barLines = {bars.data() + firstBar, barCount};
      y = staff.bottom + 0.5 * m.u;
      system.staves.push_back(std::move(staff));
    }
    system.box = QRectF(0, systemTop, style.width, y - systemTop);
    y += (several ? 0.8 : 0.2) * m.u;
    e.systems.push_back(std::move(system));
    start = chosen;
    firstSystem = false;
  }
  e.size = QSizeF(style.width, y + style.margin);
  if (style.height > e.size.height() && !e.systems.empty()) {
    // Equal gaps below the header and between lines; the last line's own gap below its
    // staves is no longer needed at the foot.
    const double gap = (several ? 0.8 : 0.2) * m.u;
    const auto n = static_cast<double>(e.systems.size());
    const double each = (style.height - e.size.height() + gap + (n - 1) * gap) / n;
    const auto shift = [&](std::size_t s) { return std::floor((s + 1) * each - s * gap); };
    for (HeaderMark& h : headerMarks)  // the parts' captions, in the first line
      if (h.key.top() >= e.header.bottom()) h.key.translate(0, shift(0)), h.tempo.translate(0, shift(0));
    for (std::size_t s = 0; s < e.systems.size(); ++s) MoveDown(e.systems[s], shift(s));
    e.size.setHeight(style.height);
  }

  // Marks: at the note a finding concerns, else at the header or caption.
  for (std::size_t p = 0; p < partCount; ++p) {
    const WrittenScore& score = *parts[p].score;
    for (const Finding& f : score.findings) {
      EngravedMark mark{QRectF(), f.where, f.kind, QString::fromStdString(f.chinese),
                        QString::fromStdString(f.english), static_cast<int>(p), std::nullopt};
      const HeaderMark* head = nullptr;
      for (const HeaderMark& h : headerMarks)
        if (h.part == static_cast<int>(p)) head = &h;
      switch (f.kind) {
        case FindingKind::NoKey:
          if (head) mark.box = head->key;
          break;
        case FindingKind::TempoMissing:
        case FindingKind::TempoNotNumber:
          if (head) mark.box = head->tempo;
          break;
        case FindingKind::ReadingEnded: {
          const EngravedStaff& staff = e.systems.front().staves[p];
          mark.box = QRectF(left, staff.baseline - m.digitHeight - 0.1 * m.u, 2 * m.cell,
                            m.digitHeight + 0.2 * m.u);
          break;
        }
        case FindingKind::SignInWord:
        case FindingKind::KeyOutOfRange:
        case FindingKind::DurationNotPositive:
          if (const EngravedNote* note = e.NoteAtText(static_cast<int>(p), f.where)) {
            mark.box = note->box.adjusted(-0.1 * m.u, -0.1 * m.u, 0.1 * m.u, 0.1 * m.u);
            mark.event = note->event;
          }
          break;
      }
      if (!mark.box.isNull()) e.marks.push_back(std::move(mark));
    }
  }
  return e;
}

}  // namespace tindral
