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

Shape ShapeOf(const WrittenEvent& e) {
  int octave = 0, accidental = 0, underlines = 0, dots = 0, dashes = 0;
  double beats = 1;
  for (char c : e.signs) {
    switch (c) {
      case '^': ++octave; break;
      case 'v': case 'V': --octave; break;
      case '#': ++accidental; break;
      case 'b': case 'B': --accidental; break;
      case '-': ++underlines; beats /= 2; break;
      case '.': ++dots; beats *= 1.5; break;
      case '+': ++dashes; beats += 1; break;
      default: break;
    }
  }
  const auto most = [](int n) { return static_cast<std::int8_t>(std::clamp(n, -kMostMarks, kMostMarks)); };
  return {static_cast<std::int8_t>(e.digit - '0'), most(octave), most(accidental), most(underlines),
          most(dots), most(dashes), beats};
}

// A note or a bar line of a part, in text order.
struct Token {
  bool bar = false;
  GlyphKind barKind = GlyphKind::BarLine;
  std::optional<TextPos> barWhere;
  std::size_t event = 0;
  Shape shape;
  double time = 0;       // beats from the part's start
  double posInBar = 0;   // beats from the last bar line
  long beatGroup = -1;   // underlined notes of one beat share a group
  double width = 0;
  double gapAfter = 0;   // natural gap to the next token
  int weight = 0;        // its share of the spare width
};

struct RowLayout {
  std::vector<Token> tokens;
  std::vector<double> cum;         // cum[k]: x of token k with natural spacing
  std::vector<std::size_t> notes;  // token indices of the notes
  std::vector<double> noteTimes;
  int beatsPerBar = 0;
};

double NoteWidth(const Shape& s, const Measures& m) {
  return m.AccidentalWidth(s.accidental) + m.cell + s.dots * (m.dotGap + 2 * m.dotRadius) +
         s.dashes * (m.beatGap + m.cell);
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

RowLayout Tokenize(const NotatedScore& score, const Measures& m) {
  RowLayout p;
  const std::size_t n = score.events.size();
  if (n == 0) return p;
  p.tokens.reserve(n + score.barLines.size() + 1);
  p.notes.reserve(n);
  p.noteTimes.reserve(n);
  std::size_t nextBar = 0;
  double time = 0, pos = 0;
  long bar = 0;
  std::vector<double> barLengths;
  auto addBars = [&](std::size_t eventsBefore) {
    int count = 0;
    std::optional<TextPos> where;
    while (nextBar < score.barLines.size() && score.barLines[nextBar].eventsBefore == eventsBefore) {
      if (!where) where = score.barLines[nextBar].where;
      ++count;
      ++nextBar;
    }
    if (count == 0) return false;
    Token t;
    t.bar = true;
    t.barKind = count > 1 ? GlyphKind::DoubleBarLine : GlyphKind::BarLine;
    t.barWhere = where;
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
    t.event = i;
    t.shape = ShapeOf(score.events[i]);
    t.time = time;
    t.posInBar = pos;
    if (t.shape.underlines > 0) t.beatGroup = bar * 4096 + static_cast<long>(std::floor(pos + kEps));
    p.notes.push_back(p.tokens.size());
    p.noteTimes.push_back(time);
    p.tokens.push_back(t);
    time += t.shape.beats;
    pos += t.shape.beats;
  }
  const bool closed = addBars(n);
  if (!closed || pos > kEps) barLengths.push_back(pos);
  if (closed) {
    p.tokens.back().barKind = GlyphKind::FinalBarLine;
  } else {
    Token t;
    t.bar = true;
    t.barKind = GlyphKind::FinalBarLine;
    t.time = time;
    p.tokens.push_back(t);
  }
  p.beatsPerBar = TimeSignature(barLengths, bar);

  p.cum.resize(p.tokens.size() + 1);
  for (std::size_t k = 0; k < p.tokens.size(); ++k) {
    Token& t = p.tokens[k];
    t.width = t.bar ? m.BarWidth(t.barKind) : NoteWidth(t.shape, m);
    if (k + 1 < p.tokens.size()) {
      const Token& next = p.tokens[k + 1];
      if (!t.bar && !next.bar && t.beatGroup >= 0 && t.beatGroup == next.beatGroup) {
        t.gapAfter = m.noteGap;  // the notes of a beat stay together
        t.weight = 0;
      } else {
        t.gapAfter = t.bar || next.bar ? m.barGap : m.beatGap;
        t.weight = 2;
      }
    }
    p.cum[k + 1] = p.cum[k] + t.width + t.gapAfter;
  }
  return p;
}

// The first token of a part at or after time t: the note that starts there (or later), so
// that bar lines before it close the previous system.
std::size_t SplitAt(const RowLayout& p, double t) {
  const auto it = std::lower_bound(p.noteTimes.begin(), p.noteTimes.end(), t - kEps);
  return it == p.noteTimes.end() ? p.tokens.size() : p.notes[it - p.noteTimes.begin()];
}

double NaturalWidth(const RowLayout& p, std::size_t a, std::size_t b) {
  return b <= a ? 0 : p.cum[b] - p.cum[a] - p.tokens[b - 1].gapAfter;
}

// How good a place to break a part at is: 2 at a bar line (or once the part has ended),
// 1 at a beat, 0 within a beat or inside a note.
int BreakLevel(const RowLayout& p, std::size_t split, double t) {
  if (split >= p.tokens.size() || p.notes.empty() || split > p.notes.back()) return 2;
  const Token& note = p.tokens[split];
  if (std::abs(note.time - t) > kEps) return 0;
  if (split > 0 && p.tokens[split - 1].bar) return 2;
  return std::abs(note.posInBar - std::round(note.posInBar)) < kEps ? 1 : 0;
}

QString KeyText(const NotatedScore& s, bool unicode, int* accidentals) {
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
    const double left = after + m.beatGap;
    add(GlyphKind::Dash, QRectF(left + 0.1 * m.u, mid - dashThick / 2, m.cell - 0.2 * m.u, dashThick));
    after = left + m.cell;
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
    const NotatedScore& s = *parts[0].score;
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

  // Candidate places to end a system: every time a note starts, in any part.
  std::vector<double> times;
  for (const RowLayout& p : layouts) times.insert(times.end(), p.noteTimes.begin(), p.noteTimes.end());
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end(), [](double a, double b) { return b - a < kEps; }),
              times.end());

  const std::size_t partCount = layouts.size();
  std::vector<std::size_t> start(partCount, 0), split(partCount);
  e.places_.resize(partCount);
  e.eventText_.resize(partCount);
  for (std::size_t p = 0; p < partCount; ++p) {
    e.places_[p].resize(parts[p].score->events.size());
    e.eventText_[p].reserve(parts[p].score->events.size());
    for (const WrittenEvent& w : parts[p].score->events) e.eventText_[p].push_back(w.where);
  }
  const auto fits = [&](const std::vector<std::size_t>& to, double* widest) {
    bool ok = true;
    for (std::size_t p = 0; p < partCount; ++p) {
      const double w = NaturalWidth(layouts[p], start[p], to[p]);
      if (widest) *widest = std::max(*widest, w);
      ok = ok && w <= available + kEps;
    }
    return ok;
  };

  std::size_t next = 0;  // first candidate after the current system's start
  double now = 0;        // the time the current system starts at
  const std::vector<std::size_t> ends = [&] {
    std::vector<std::size_t> v;
    for (const RowLayout& p : layouts) v.push_back(p.tokens.size());
    return v;
  }();
  bool firstSystem = true;
  std::vector<double> lefts;  // of the tokens of the staff being placed
  std::vector<std::size_t> noteAt(partCount);
  while (true) {
    bool done = true;
    for (std::size_t p = 0; p < partCount; ++p) done = done && start[p] >= ends[p];
    if (done && !firstSystem) break;

    // Where this system ends: the latest place that fits, at the best level found.
    std::vector<std::size_t> chosen = ends;
    while (next < times.size() && times[next] <= now + kEps) ++next;
    bool last = fits(ends, nullptr) || next == times.size();
    if (!last) {
      long best[3] = {-1, -1, -1};
      std::size_t c = next;
      // Each part's next note, walked forward with the candidates rather than searched for.
      for (std::size_t p = 0; p < partCount; ++p)
        noteAt[p] = static_cast<std::size_t>(
            std::lower_bound(layouts[p].noteTimes.begin(), layouts[p].noteTimes.end(), now - kEps) -
            layouts[p].noteTimes.begin());
      for (; c < times.size(); ++c) {
        for (std::size_t p = 0; p < partCount; ++p) {
          const RowLayout& l = layouts[p];
          while (noteAt[p] < l.noteTimes.size() && l.noteTimes[noteAt[p]] < times[c] - kEps) ++noteAt[p];
          split[p] = noteAt[p] < l.notes.size() ? l.notes[noteAt[p]] : l.tokens.size();
        }
        if (!fits(split, nullptr)) break;
        int level = 2;
        for (std::size_t p = 0; p < partCount; ++p)
          level = std::min(level, BreakLevel(layouts[p], split[p], times[c]));
        best[level] = static_cast<long>(c);
      }
      long pick = best[2] >= 0 ? best[2] : best[1] >= 0 ? best[1] : best[0];
      if (pick < 0) pick = static_cast<long>(std::min(c, times.size() - 1));  // too wide: overflow
      for (std::size_t p = 0; p < partCount; ++p) chosen[p] = SplitAt(layouts[p], times[pick]);
      now = times[pick];
    }

    // Spread every staff to the full width, except a last system that is much shorter.
    double widest = 0;
    fits(chosen, &widest);
    const bool stretch = !last || widest > 0.8 * available;

    EngravedSystem system;
    const double systemTop = y;
    for (std::size_t p = 0; p < partCount; ++p) {
      // A part that has ended leaves the systems after its last.
      if (!firstSystem && start[p] >= ends[p]) continue;
      const RowLayout& layout = layouts[p];
      const NotatedScore& score = *parts[p].score;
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
      int up = 0, down = 0, levels = 0;
      for (std::size_t k = start[p]; k < chosen[p]; ++k) {
        const Shape& s = layout.tokens[k].shape;
        if (layout.tokens[k].bar) continue;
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

      // Horizontal places.
      const std::size_t a = start[p], b = chosen[p];
      const double natural = NaturalWidth(layout, a, b);
      int weights = 0;
      for (std::size_t k = a; k + 1 < b; ++k) weights += layout.tokens[k].weight;
      const double spare = stretch && weights > 0 ? std::max(0.0, available - natural) / weights : 0;
      const double barTop = staff.baseline - m.digitHeight - 0.3 * m.u;
      const double barBottom = staff.baseline + 0.4 * m.u;
      double x = left;
      lefts.resize(b - a);
      staff.notes.reserve(b - a);
      for (std::size_t k = a; k < b; ++k) {
        lefts[k - a] = std::round(x);
        x += layout.tokens[k].width + layout.tokens[k].gapAfter + spare * layout.tokens[k].weight;
      }
      for (std::size_t k = a; k < b; ++k) {
        const Token& t = layout.tokens[k];
        const double lx = lefts[k - a];
        if (t.bar) {
          staff.barLines.push_back({t.barKind, QRectF(lx, barTop, t.width, barBottom - barTop), t.barWhere});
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
        const double digitLeft = lx + m.AccidentalWidth(note.accidental);
        note.digit = QRectF(digitLeft, staff.baseline - m.digitHeight, m.cell, m.digitHeight);
        double top = staff.baseline - m.digitHeight - 0.1 * m.u;
        if (note.octave > 0) top = m.OctaveDotAboveY(staff.baseline, note.octave - 1) - m.dotRadius;
        double bottom = note.underlines > 0 ? m.UnderlineTop(staff.baseline, note.underlines) + m.line
                                            : staff.baseline + 0.1 * m.u;
        if (note.octave < 0)
          bottom = m.OctaveDotBelowY(staff.baseline, note.underlines, -note.octave - 1) + m.dotRadius;
        note.box = QRectF(lx, top, t.width, bottom - top);
        // Underlines: one line per level through the notes of a beat that have that level;
        // it starts at the first of them.
        const auto joined = [&](std::size_t j, int level) {
          return j + 1 < b && !layout.tokens[j + 1].bar && layout.tokens[j].beatGroup >= 0 &&
                 layout.tokens[j + 1].beatGroup == layout.tokens[j].beatGroup &&
                 layout.tokens[j + 1].shape.underlines >= level;
        };
        for (int level = 1; level <= note.underlines; ++level) {
          if (k > a && !layout.tokens[k - 1].bar && layout.tokens[k - 1].shape.underlines >= level &&
              joined(k - 1, level))
            continue;
          std::size_t j = k;
          while (joined(j, level)) ++j;
          const Token& end = layout.tokens[j];
          const double right = lefts[j - a] + end.width - end.shape.dashes * (m.beatGap + m.cell);
          staff.underlines.push_back(QRectF(lx, m.UnderlineTop(staff.baseline, level), right - lx, m.line));
        }
        e.places_[p][t.event] = {static_cast<std::uint32_t>(e.systems.size()),
                                 static_cast<std::uint32_t>(system.staves.size()),
                                 static_cast<std::uint32_t>(staff.notes.size())};
        staff.notes.push_back(note);
      }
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

  // Marks: at the note a finding concerns, else at the header or caption.
  for (std::size_t p = 0; p < partCount; ++p) {
    const NotatedScore& score = *parts[p].score;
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
