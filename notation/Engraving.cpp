#include "Engraving.h"

#include <algorithm>
#include <cmath>

#include "EngravingLayout.h"

// The engraving's queries, and Engrave, which runs the layout's steps (EngravingLayout.h) in
// order and keeps the indexes the queries use.

namespace tindral {

namespace {

bool Before(const TextPos& a, const TextPos& b) {
  return a.line != b.line ? a.line < b.line : a.column < b.column;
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

LayoutContext::LayoutContext(std::span<const EngravingRow> parts, const EngravingStyle& style)
    : parts(parts),
      style(style),
      m(style.digitSize),
      several(parts.size() > 1),
      left(style.margin + (several ? m.rowLabel : 0)),
      available(std::max(m.u * 4, style.width - style.margin - left)) {
  rows.reserve(parts.size());
  for (const EngravingRow& part : parts) rows.push_back(Tokenize(*part.score, m));
}

void Engraving::IndexEvents(std::span<const EngravingRow> parts) {
  places_.resize(parts.size());
  eventText_.resize(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    places_[p].resize(parts[p].score->events.size());
    eventText_[p].reserve(parts[p].score->events.size());
    for (const WrittenEvent& w : parts[p].score->events) eventText_[p].push_back(w.where);
  }
}

double Engraving::AddStaff(LayoutContext& ctx, std::size_t p, std::size_t a, std::size_t b,
                           const std::vector<double>& lefts, bool first, double y,
                           EngravedSystem& system) {
  const Measures& m = ctx.m;
  const EngravingStyle& style = ctx.style;
  const RowLayout& row = ctx.rows[p];
  EngravedStaff staff;
  staff.part = static_cast<int>(p);
  staff.top = y;
  if (ctx.several && first) {
    const QRectF box(style.margin, y, style.width - 2 * style.margin, 1.0 * m.u);
    staff.texts.push_back({GlyphKind::Text, box, PartCaption(ctx.parts[p], row), 0.7 * m.u, false,
                           staff.part, {}});
    ctx.headerMarks.push_back({staff.part, box, box});
    y += 1.1 * m.u;
  }
  const StaffHeights heights = StaffExtent(row, a, b, m);
  staff.baseline = std::round(y + heights.above);
  staff.bottom = staff.baseline + heights.below;
  if (ctx.several) {
    const QRectF box(style.margin, staff.baseline - m.digitHeight, m.rowLabel - 0.3 * m.u, m.digitHeight);
    staff.texts.push_back({GlyphKind::Text, box,
                           ctx.parts[p].row >= 0 ? QString::number(ctx.parts[p].row + 1) : QString(),
                           0.6 * m.u, false, staff.part, {}});
  }
  std::size_t noteCount = 0, barCount = 0;
  for (std::size_t k = a; k < b; ++k) {
    noteCount += row.tokens[k].kind == TokenKind::Note;
    barCount += row.tokens[k].kind == TokenKind::Bar;
  }
  std::vector<EngravedNote>& notes = RoomFor(noteBlocks_, noteCount);
  std::vector<EngravedBarLine>& bars = RoomFor(barBlocks_, barCount);
  const std::size_t firstNote = notes.size(), firstBar = bars.size();
  LayStaffItems(row, *ctx.parts[p].score, a, b, lefts, staff.baseline, m, notes, bars, dashLefts);
  JoinUnderlines(row, a, b, lefts, staff.baseline, m, staff.underlines);
  for (std::size_t i = firstNote; i < notes.size(); ++i)
    places_[p][notes[i].event] = {static_cast<std::uint32_t>(systems.size()),
                                  static_cast<std::uint32_t>(system.staves.size()),
                                  static_cast<std::uint32_t>(i - firstNote)};
  staff.notes = {notes.data() + firstNote, noteCount};
  staff.barLines = {bars.data() + firstBar, barCount};
  system.staves.push_back(std::move(staff));
  return system.staves.back().bottom + 0.5 * m.u;
}

double Engraving::AddSystem(LayoutContext& ctx, const std::vector<std::size_t>& start,
                            const std::vector<std::size_t>& end,
                            const std::vector<std::vector<double>>& xs, bool first, double y) {
  EngravedSystem system;
  const double systemTop = y;
  for (std::size_t p = 0; p < ctx.rows.size(); ++p) {
    // A part that has ended leaves the systems after its last.
    if (!first && start[p] >= ctx.rows[p].tokens.size()) continue;
    y = AddStaff(ctx, p, start[p], end[p], xs[p], first, y, system);
  }
  system.box = QRectF(0, systemTop, style.width, y - systemTop);
  systems.push_back(std::move(system));
  return y + ctx.SystemGap();
}

Engraving Engrave(std::span<const EngravingRow> parts, const EngravingStyle& style) {
  Engraving e;
  e.style = style;
  LayoutContext ctx(parts, style);
  for (const RowLayout& row : ctx.rows) e.beatsPerBar.push_back(row.beatsPerBar);
  double y = LayHeading(ctx, e.headerGlyphs);
  e.header = QRectF(0, 0, style.width, y);
  e.IndexEvents(parts);

  const std::size_t partCount = ctx.rows.size();
  std::vector<std::size_t> start(partCount, 0);
  std::vector<std::vector<double>> xs(partCount);  // per part: x of its tokens in the system
  for (bool first = true;; first = false) {
    bool done = true;
    for (std::size_t p = 0; p < partCount; ++p) done = done && start[p] >= ctx.rows[p].tokens.size();
    if (done && !first) break;
    SystemEnding ending = BreakSystem(ctx, start);
    PlaceColumns(ctx, start, ending.end, ending.last, xs);
    y = e.AddSystem(ctx, start, ending.end, xs, first, y);
    start = std::move(ending.end);
  }
  e.size = QSizeF(style.width, y + style.margin);
  SpreadLines(ctx, e);
  PlaceMarks(ctx, e);
  return e;
}

}  // namespace tindral
