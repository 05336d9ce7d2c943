/*
 * Lays a score out system by system, on demand, and answers what is drawn where. AddNext breaks
 * one system off the parts' tokens, places its columns and hands it to Engraving::AddSystem,
 * recording in begun_ what it started from. That record lets Relay rebuild a system whose storage
 * DropOutside released, and lets Replace rewind to the first system an edit touches. The queries
 * rely on systems standing in order down the page and on places_, whose entries count only below
 * laidEvents_. A note's glyphs are made when asked for, not stored.
 */
#include "Engraving.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "EngravingLayout.h"
#include "SongMarks.h"

// The engraving's queries, and Engrave, which runs the layout's steps (EngravingLayout.h) in
// order and keeps the indexes the queries use.

namespace tindral {

namespace {

bool Before(const TextPos& a, const TextPos& b) {
  return a.line != b.line ? a.line < b.line : a.column < b.column;
}

}  // namespace

// Makes a note's glyphs afresh from its measurements: accidentals from the box's left edge, the
// digit, octave dots centred on it, then augmentation dots and dashes to its right. Vertical
// places derive from the baseline, the digit's bottom. A note with dashes needs its system's
// storage in place, since DashLefts reads it.
std::vector<Glyph> Engraving::NoteGlyphs(const EngravedNote& note, int part) const {
  const Measures m(Unit());
  std::vector<Glyph> out;
  const double baseline = note.digit.bottom();
  const auto add = [&](GlyphKind kind, QRectF box, QString text = {}) {
    out.push_back({kind, box, std::move(text), 0, false, part, note.event});
  };
  double x = note.box.left();
  const double accTop = baseline - m.digitHeight - 0.05 * m.u;
  // The sign picks the loop: an accidental of 2 draws two sharps, the second one sharpWidth
  // further right, and the flat loop's bound of -2 lets it run no times. The two loops for octave
  // dots work the same way.
  for (int k = 0; k < note.accidental; ++k, x += m.sharpWidth)
    add(GlyphKind::Sharp, QRectF(x, accTop, m.sharpWidth * 0.9, 0.55 * m.u));
  for (int k = 0; k < -note.accidental; ++k, x += m.flatWidth)
    add(GlyphKind::Flat, QRectF(x, accTop, m.flatWidth * 0.9, 0.55 * m.u));
  // Shared strings: a screen has hundreds of digits, and a new string each is an allocation.
  static const QString kDigits[] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                    QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                    QStringLiteral("6"), QStringLiteral("7")};
  add(GlyphKind::Digit, note.digit, kDigits[std::clamp<int>(note.degree, 0, 7)]);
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
  // Most notes have none: their system's storage is not looked up.
  const std::span<const double> dashLefts = note.dashes > 0 ? DashLefts(note, part) : std::span<const double>();
  for (int k = 0; k < note.dashes; ++k) add(GlyphKind::Dash, DashBox(dashLefts[k], baseline, m));
  if (note.lengthWritten && note.dashes > 0) {
    const QRectF box = LengthTextBox(dashLefts[note.dashes - 1], note.box.right(), baseline, m);
    out.push_back({GlyphKind::Text, box, LengthText(note.beats), LengthTextSize(m), false, part, note.event});
  }
  return out;
}

// firstDash indexes the dashes of the whole system, not of the staff. The view ends with the
// system's storage, so it must not be kept past a drop or a new layout.
std::span<const double> Engraving::DashLefts(const EngravedNote& note, int part) const {
  const std::vector<double>& lefts = systems[places_[part][note.event].system].dashLefts;
  return std::span<const double>(lefts).subspan(note.firstDash, note.dashes);
}

// Gives a half-open range of system indexes, by binary search over boxes that follow each other
// down the page. With boxes at 0-100, 110-200 and 220-300, the band 105 to 215 gives {1, 2}, just
// the second system; a band within a gap gives an empty range. Dropped systems keep their boxes,
// so the search holds for them too.
std::pair<std::size_t, std::size_t> Engraving::SystemsBetween(double top, double bottom) const {
  const auto first = std::partition_point(systems.begin(), systems.end(),
                                          [&](const EngravedSystem& s) { return s.box.bottom() < top; });
  const auto last = std::partition_point(first, systems.end(),
                                         [&](const EngravedSystem& s) { return s.box.top() < bottom; });
  return {static_cast<std::size_t>(first - systems.begin()),
          static_cast<std::size_t>(last - systems.begin())};
}

// Collects what meets `area`, narrowing by system, then staff, then glyph. A dropped system has no
// staves and adds nothing, so Engraver::LayBetween has to run for the area first.
std::vector<Glyph> Engraving::Glyphs(const QRectF& area) const {
  std::vector<Glyph> out;
  for (const Glyph& g : headerGlyphs)
    if (g.box.intersects(area)) out.push_back(g);
  const auto [first, last] = SystemsBetween(area.top(), area.bottom());
  const Measures m(Unit());
  for (std::size_t s = first; s < last; ++s) {
    for (const EngravedStaff& staff : systems[s].staves) {
      // The gap below a staff holds the stroke of a bracket down to the next.
      if (staff.bottom + m.u < area.top() || staff.top > area.bottom()) continue;
      for (const Glyph& g : staff.texts)
        if (g.box.intersects(area)) out.push_back(g);
      for (const Glyph& g : staff.carried)
        if (g.box.intersects(area)) out.push_back(g);
      for (const QRectF& u : staff.underlines)
        if (u.intersects(area)) out.push_back({GlyphKind::Underline, u, {}, 0, false, staff.part, {}});
      for (const EngravedBarLine& b : staff.barLines)
        if (b.box.intersects(area)) out.push_back({b.kind, b.box, {}, 0, false, staff.part, {}});
      // Notes run left to right, so the loop starts at the first that reaches the area's left edge
      // and stops at the first beginning past its right edge.
      const auto from = std::partition_point(staff.notes.begin(), staff.notes.end(),
                                             [&](const EngravedNote& n) { return n.box.right() < area.left(); });
      for (auto it = from; it != staff.notes.end() && it->box.left() <= area.right(); ++it)
        for (Glyph& g : NoteGlyphs(*it, staff.part)) out.push_back(std::move(g));
      for (const Glyph& g : staff.songGlyphs)
        if (g.box.intersects(area)) out.push_back(g);
    }
  }
  // The marks of likely mistakes are the window's: a page to hand out leaves them to check.
  if (style.forWindow)
    for (const EngravedMark& mark : marks)
      if (mark.box.intersects(area))
        out.push_back({GlyphKind::Mark, mark.box, mark.chinese, 0, false, mark.part, mark.event});
  return out;
}

// Looks a note up through places_ without searching. The entries exist for every event but are
// filled as systems are laid, hence the check against laidEvents_. Null also means that the note's
// system is dropped.
const EngravedNote* Engraving::FindNote(int part, std::size_t event) const {
  if (part < 0 || static_cast<std::size_t>(part) >= places_.size() || event >= laidEvents_[part])
    return nullptr;
  const NotePlace& p = places_[part][event];
  const EngravedSystem& system = systems[p.system];
  return system.staves.empty() ? nullptr : &system.staves[p.staff].notes[p.note];
}

// A negative verse is refused at once, since song glyphs that are no syllables carry one
// (SyllableAt skips them). The glyphs are searched within the note's own staff only.
const Glyph* Engraving::FindSyllable(int part, std::size_t event, int verse) const {
  if (verse < 0 || part < 0 || static_cast<std::size_t>(part) >= places_.size() || event >= laidEvents_[part])
    return nullptr;
  const NotePlace& p = places_[part][event];
  const EngravedSystem& system = systems[p.system];
  if (system.staves.empty()) return nullptr;
  for (const Glyph& g : system.staves[p.staff].songGlyphs)
    if (g.verse == verse && g.event == event) return &g;
  return nullptr;
}

const Glyph* Engraving::SyllableAt(QPointF point, int* part) const {
  const auto [first, last] = SystemsBetween(point.y(), point.y());
  for (std::size_t s = first; s < last; ++s) {
    for (const EngravedStaff& staff : systems[s].staves) {
      for (const Glyph& g : staff.songGlyphs) {
        if (g.verse < 0 || !g.box.contains(point)) continue;
        if (part) *part = staff.part;
        return &g;
      }
    }
  }
  return nullptr;
}

const EngravedNote* Engraving::NoteAt(QPointF point, int* part) const {
  const double reach = 0.25 * Unit();
  const auto [first, last] = SystemsBetween(point.y(), point.y());
  for (std::size_t s = first; s < last; ++s) {
    for (const EngravedStaff& staff : systems[s].staves) {
      if (point.y() < staff.top || point.y() > staff.bottom) continue;
      // Finds the first note whose box, widened by `reach`, does not end left of the point; if
      // that one also begins right of it, the point lies between notes.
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

// Finds the last event starting at or before `where`. With events at columns 0, 4 and 8 of a line,
// column 5 makes upper_bound stop at index 2, and one less is event 1. Null before the first
// event, or when FindNote has no layout for the event.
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

namespace {

// The page's frame (FramePage), its columns moved right by the room a song's first words need
// (a verse number before them) and the grace notes before its first note.
PageFrame FrameOf(std::span<const EngravingRow> parts, const std::vector<RowLayout>& rows,
                  const EngravingStyle& style, const Measures& m) {
  PageFrame frame = FramePage(parts, rows, style, m);
  // The widest need of any part moves every part's columns, so that they stay aligned.
  double room = 0;
  for (const EngravingRow& part : parts)
    room = std::max(room, SongLeftRoom(part, m, frame.laterLeft - style.margin));
  frame.firstLeft += room;
  frame.laterLeft += room;
  return frame;
}

}  // namespace

// The steps build on each other: the frame needs the tokenised and fitted rows, and IndexBars and
// SpanSystem come after the frame. `available` never goes below four units, however narrow the
// page.
LayoutContext::LayoutContext(std::span<const EngravingRow> parts, const EngravingStyle& style)
    : parts(parts),
      style(style),
      m(style.digitSize),
      several(parts.size() > 1),
      left(style.margin + (several ? m.rowLabel : 0)),
      available(std::max(m.u * 4, style.width - style.margin - left)) {
  rows.reserve(parts.size());
  for (const EngravingRow& part : parts) {
    rows.push_back(Tokenize(*part.score, m));
    FitSongMarks(rows.back(), part, m);
  }
  frame = FrameOf(parts, rows, style, m);
  for (std::size_t p = 0; p < rows.size(); ++p) IndexBars(*this, p);
  SpanSystem(*this, true);
}

// Lays part p's tokens [a, b) as one staff of the system, going down from y: caption, bar number,
// row of changes, then the notes around the baseline. Notes, bar lines and dashes are appended to
// the system's storage, and the staff keeps views of its own notes and bar lines there. Returns
// the y at which the next staff begins, half a unit under this one.
double Engraving::AddStaff(LayoutContext& ctx, std::size_t index, std::size_t p, std::size_t a,
                           std::size_t b, const std::vector<double>& lefts, bool first, double y,
                           EngravedSystem& system) {
  const Measures& m = ctx.m;
  const EngravingStyle& style = ctx.style;
  const RowLayout& row = ctx.rows[p];
  EngravedStaff staff;
  staff.part = static_cast<int>(p);
  staff.top = y;
  if (ctx.frame.bracket) staff.texts.reserve(4);  // a row number, a bracket's strokes: one allocation
  // The caption comes first among the staff's texts (Recaption rewrites it).
  if (const QString caption = first ? StaffCaption(ctx, p) : QString(); !caption.isEmpty()) {
    const QRectF box(style.margin, y, style.width - 2 * style.margin, 1.0 * m.u);
    staff.texts.push_back({GlyphKind::Text, box, caption, 0.7 * m.u, false, staff.part, {}});
    // headerMarks grows whenever a captioned first system is laid, which is why AddNext notes its
    // size beforehand and Relay cuts off what a second layout adds.
    ctx.headerMarks.push_back({staff.part, box, box});
    y += 1.1 * m.u;
  }
  // Over a system's top staff but the first system's: the number of the bar it starts in.
  if (!first && system.staves.empty() && ctx.frame.barNumbers) {
    const QRectF box(std::max(style.margin, ctx.left - 0.1 * m.u), y, 4 * m.u, 0.6 * m.u);
    staff.texts.push_back({GlyphKind::Text, box, QString::number(BarNumberAt(ctx, p, a)), 0.5 * m.u, false,
                           staff.part, {}});
    y += 0.55 * m.u;
  }
  // A key, time or tempo that changes within the staff, over the note where it does.
  std::vector<ChangeMark> changes;
  if (ctx.parts[p].song) {
    // Starting from the largest value and 0 makes a stretch without notes fail the test below, so
    // it gets no changes.
    std::size_t firstEvent = SIZE_MAX, lastEvent = 0;
    for (std::size_t k = a; k < b; ++k) {
      if (row.tokens[k].kind != TokenKind::Note) continue;
      firstEvent = std::min<std::size_t>(firstEvent, row.tokens[k].event);
      lastEvent = row.tokens[k].event;
    }
    if (firstEvent <= lastEvent) changes = ChangesWithin(ctx.parts[p], firstEvent, lastEvent);
  }
  // The changes' row is remembered here but written after the notes are placed, because each text
  // takes its left edge from its note.
  const double changeTop = y;
  if (!changes.empty()) y += 0.8 * m.u;
  const StaffHeights base = StaffExtent(row, a, b, m);
  StaffHeights heights = base;
  const EngravingRow& part = ctx.parts[p];
  SongBands bands;
  if (part.song) {
    bands = SongStaffBands(part, row, a, b, m);
    heights.above += bands.Above();
    heights.below += bands.Below();
  }
  staff.baseline = std::round(y + heights.above);
  staff.bottom = staff.baseline + heights.below;
  if (ctx.frame.rowNumbers) {
    const QRectF box(style.margin, staff.baseline - m.digitHeight, m.rowLabel - 0.3 * m.u, m.digitHeight);
    staff.texts.push_back({GlyphKind::Text, box,
                           ctx.parts[p].row >= 0 ? QString::number(ctx.parts[p].row + 1) : QString(),
                           0.6 * m.u, false, staff.part, {}});
  }
  if (first && p < ctx.frame.names.size() && !ctx.frame.names[p].isEmpty()) {
    // Right-aligned against the bracket (or the indented first column).
    const double right = ctx.left - (ctx.frame.bracket ? 0.9 : 0.3) * m.u;
    const QRectF box(style.margin, staff.baseline - m.digitHeight - 0.1 * m.u, std::max(m.u, right - style.margin),
                     m.digitHeight + 0.2 * m.u);
    staff.texts.push_back({GlyphKind::Text, box, ctx.frame.names[p], 0.7 * m.u, false, staff.part, {}, true});
  }
  // The system's storage has room for every staff's (AddSystem): it never moves.
  std::vector<EngravedNote>& notes = system.notes;
  std::vector<EngravedBarLine>& bars = system.barLines;
  const std::size_t firstNote = notes.size(), firstBar = bars.size();
  LayCarriedDashes(row, a, b, lefts, staff.baseline, m, staff.part, staff.carried);
  LayStaffItems(row, *ctx.parts[p].score, a, b, lefts, staff.baseline, m, notes, bars, system.dashLefts);
  JoinUnderlines(row, a, b, lefts, staff.baseline, m, staff.underlines);
  const std::size_t noteCount = notes.size() - firstNote;
  if (part.song)
    LaySongMarks(part, staff.part, row, a, b, lefts, staff.baseline, base, bands,
                 std::span<const EngravedNote>(notes.data() + firstNote, noteCount), m, staff.songGlyphs);
  // The staff is not yet in system.staves, so that list's size is this staff's index. The note's
  // index counts from the staff's first note, as FindNote reads it from the staff's view.
  for (std::size_t i = firstNote; i < notes.size(); ++i)
    places_[p][notes[i].event] = {static_cast<std::uint32_t>(index),
                                  static_cast<std::uint32_t>(system.staves.size()),
                                  static_cast<std::uint32_t>(i - firstNote)};
  // A system laid out again lays out no event for the first time.
  if (noteCount > 0 && index == systems.size()) laidEvents_[p] = notes.back().event + 1;
  for (ChangeMark& change : changes) {
    const auto it = std::find_if(notes.begin() + static_cast<std::ptrdiff_t>(firstNote), notes.end(),
                                 [&](const EngravedNote& n) { return n.event == change.event; });
    if (it == notes.end()) continue;
    const QRectF box(it->box.left(), changeTop, 0.5 * m.u * static_cast<double>(change.text.size()) + m.u, 0.8 * m.u);
    staff.texts.push_back({GlyphKind::Text, box, std::move(change.text), 0.6 * m.u, false, staff.part, change.event});
  }
  staff.notes = {notes.data() + firstNote, noteCount};
  staff.barLines = {bars.data() + firstBar, bars.size() - firstBar};
  system.staves.push_back(std::move(staff));
  return system.staves.back().bottom + 0.5 * m.u;
}

// Lays the tokens from start[p] up to end[p] of each part as system `index`: an index equal to the
// number of systems appends, a smaller one replaces. Returns the top of the next system.
double Engraving::AddSystem(LayoutContext& ctx, std::size_t index, const std::vector<std::size_t>& start,
                            const std::vector<std::size_t>& end,
                            const std::vector<std::vector<double>>& xs, bool first, double y) {
  EngravedSystem system;
  // Room for all of the system's notes, bar lines and dashes at once (a few kilobytes, which
  // the allocator reuses as systems come and go): the staves' views never move.
  std::size_t notes = 0, bars = 0, dashes = 0;
  for (std::size_t p = 0; p < ctx.rows.size(); ++p) {
    for (std::size_t k = start[p]; k < end[p]; ++k) {
      const TokenKind kind = ctx.rows[p].tokens[k].kind;
      notes += kind == TokenKind::Note;
      bars += kind == TokenKind::Bar;
      dashes += kind == TokenKind::Dash;
    }
  }
  system.notes.reserve(notes);
  system.barLines.reserve(bars);
  system.dashLefts.reserve(dashes);
  const double systemTop = y;
  for (std::size_t p = 0; p < ctx.rows.size(); ++p) {
    // A part that has ended leaves the systems after its last.
    if (!first && start[p] >= ctx.rows[p].tokens.size()) continue;
    y = AddStaff(ctx, index, p, start[p], end[p], xs[p], first, y, system);
  }
  if (ctx.frame.bracket && system.staves.size() >= 2) {
    // A thick stroke down the staves' left, hooked at both ends, a piece by each staff.
    const Measures& m = ctx.m;
    const double x = ctx.left - 0.6 * m.u, thick = std::max(2.0, 0.14 * m.u);
    const double top = system.staves.front().baseline - m.digitHeight - 0.3 * m.u;
    // Each staff holds its own piece, reaching to the next staff's top, so that drawing part of a
    // system still gets the strokes it needs.
    for (std::size_t k = 0; k < system.staves.size(); ++k) {
      EngravedStaff& staff = system.staves[k];
      const double from = k == 0 ? top : staff.top;
      const double to = k + 1 < system.staves.size() ? system.staves[k + 1].top : staff.bottom;
      std::array<QRectF, 3> strokes;
      std::size_t count = 0;
      strokes[count++] = QRectF(x, from, thick, to - from);
      if (k == 0) strokes[count++] = QRectF(x, top, 0.45 * m.u, m.line);
      if (k + 1 == system.staves.size()) strokes[count++] = QRectF(x, to - m.line, 0.45 * m.u, m.line);
      // After the caption, which stays first (Recaption).
      const bool captioned = first && !StaffCaption(ctx, static_cast<std::size_t>(staff.part)).isEmpty();
      staff.texts.reserve(staff.texts.size() + count);
      // Taken after the reserve, which may move the texts. insert returns the new glyph's place,
      // and stepping past it keeps the strokes in order.
      auto at = staff.texts.begin() + (captioned ? 1 : 0);
      for (std::size_t j = 0; j < count; ++j, ++at)
        at = staff.texts.insert(at, {GlyphKind::Bracket, strokes[j], {}, 0, false, staff.part, {}});
    }
  }
  system.box = QRectF(0, systemTop, style.width, y - systemTop);
  if (index == systems.size()) {
    systems.push_back(std::move(system));
  } else {
    systems[index] = std::move(system);
  }
  return y + ctx.SystemGap();
}

void Engraving::Forget(std::size_t system) { systems.resize(std::min(system, systems.size())); }

namespace {

// The first event at or after token `k` of a part: the events before it are laid out once the
// systems before the token are.
std::size_t EventsBefore(const RowLayout& row, std::size_t k, std::size_t events) {
  for (; k < row.tokens.size(); ++k)
    if (row.tokens[k].kind == TokenKind::Note) return row.tokens[k].event;
  return events;
}

// Whether two tokens are drawn alike (a note's place in the text aside).
bool SameToken(const Token& a, const Token& b) {
  // Widths and times are compared exactly: any difference, however small, counts as a change and
  // has the token laid out again.
  const Shape &x = a.shape, &y = b.shape;
  return a.kind == b.kind && a.barKind == b.barKind && a.event == b.event &&
         a.beatGroup == b.beatGroup && a.posInBar == b.posInBar && a.time == b.time && a.at == b.at &&
         a.width == b.width && a.lead == b.lead && a.gapAfter == b.gapAfter && a.songMarks == b.songMarks && x.degree == y.degree &&
         x.octave == y.octave && x.accidental == y.accidental && x.underlines == y.underlines &&
         x.dots == y.dots && x.dashes == y.dashes && x.lengthWritten == y.lengthWritten &&
         x.beats == y.beats;
}

// A part's changes drawn over its notes, as Engraver keeps them.
std::vector<std::pair<std::uint32_t, QString>> ChangeList(const EngravingRow& part) {
  std::vector<std::pair<std::uint32_t, QString>> out;
  for (ChangeMark& c : ChangesWithin(part, 0, SIZE_MAX)) out.emplace_back(c.event, std::move(c.text));
  return out;
}

// The first token of the note of the first event whose change differs between `before` and
// `after`; `none` when they are the same.
std::size_t FirstChangedMark(const std::vector<std::pair<std::uint32_t, QString>>& before,
                             const std::vector<std::pair<std::uint32_t, QString>>& after, const RowLayout& row,
                             std::size_t none) {
  // Skips the common beginning, then takes the earlier event of the two lists. Changes at events 4
  // and 9 becoming 4, 7 and 9 stop at k = 1 with 9 against 7, so the first note token from event 7
  // on is given. A change past the last note gives the number of tokens.
  std::size_t k = 0;
  while (k < std::min(before.size(), after.size()) && before[k] == after[k]) ++k;
  if (k == before.size() && k == after.size()) return none;
  std::uint32_t event = UINT32_MAX;
  if (k < before.size()) event = std::min(event, before[k].first);
  if (k < after.size()) event = std::min(event, after[k].first);
  for (std::size_t t = 0; t < row.tokens.size(); ++t)
    if (row.tokens[t].kind == TokenKind::Note && row.tokens[t].event >= event) return t;
  return row.tokens.size();
}

std::vector<TextPos> BarText(const WrittenScore& score) {
  std::vector<TextPos> out;
  out.reserve(score.barLines.size());
  for (const WrittenBarLine& b : score.barLines) out.push_back(b.where);
  return out;
}

// The first token of `fresh` drawn otherwise than in `before`, or standing elsewhere in the
// text: a note whose digit, or a bar line whose "|", moved (`events`, `bars`: where they stand
// in `score`; `eventsBefore`, `barsBefore`: where they stood).
std::size_t FirstChangedToken(const std::vector<Token>& before, const std::vector<Token>& fresh,
                              const WrittenScore& score, const std::vector<TextPos>& eventsBefore,
                              const std::vector<TextPos>& bars, const std::vector<TextPos>& barsBefore) {
  // SameToken comes first because it shows that the event existed before, which makes indexing
  // eventsBefore and barsBefore valid. When one list is the beginning of the other, the result is
  // the shorter length.
  std::size_t changed = 0;
  for (; changed < std::min(before.size(), fresh.size()); ++changed) {
    const Token& t = fresh[changed];
    if (!SameToken(before[changed], t)) break;
    if (t.kind == TokenKind::Note && !(score.events[t.event].where == eventsBefore[t.event])) break;
    if (t.kind == TokenKind::Bar && t.event != Token::kNone && !(bars[t.event] == barsBefore[t.event])) break;
  }
  return changed;
}

}  // namespace

// Prepares everything but the systems: the heading is laid, and its bottom is where the first
// system begins. The context is built from parts_, as the argument has been moved from by then.
// Captions, bar places, changes and heading words are kept so that Replace can compare an edited
// part with them.
Engraver::Engraver(std::vector<EngravingRow> parts, const EngravingStyle& style)
    : parts_(std::move(parts)), ctx_(std::make_unique<LayoutContext>(parts_, style)) {
  e_.style = style;
  for (const RowLayout& row : ctx_->rows) e_.beatsPerBar.push_back(row.beatsPerBar);
  y_ = LayHeading(*ctx_, e_.headerGlyphs);
  headingWords_ = HeadingWords(*ctx_);
  e_.header = QRectF(0, 0, style.width, y_);
  e_.size = QSizeF(style.width, y_ + style.margin);
  const std::size_t count = parts_.size();
  e_.places_.resize(count);
  e_.eventText_.resize(count);
  e_.laidEvents_.assign(count, 0);
  next_.assign(count, 0);
  xs_.resize(count);
  for (std::size_t p = 0; p < count; ++p) {
    const WrittenScore& score = *parts_[p].score;
    e_.places_[p].resize(score.events.size());
    e_.eventText_[p].reserve(score.events.size());
    for (const WrittenEvent& w : score.events) e_.eventText_[p].push_back(w.where);
    captions_.push_back(PartCaption(parts_[p], ctx_->rows[p]));
    barText_.push_back(BarText(score));
    changeMarks_.push_back(ChangeList(parts_[p]));
  }
}

Engraver::~Engraver() = default;

// Lays one more system and returns whether it did. The parts advance together, each from its own
// place in next_, until all are used up. Marks are left to the caller, which places them once
// after a run of systems.
bool Engraver::AddNext() {
  if (done_) return false;
  const bool first = begun_.empty();
  bool ended = true;
  for (std::size_t p = 0; p < next_.size(); ++p) ended = ended && next_[p] >= ctx_->rows[p].tokens.size();
  // A score with no notes still has its first system: the parts' captions.
  if (ended && !first) {
    done_ = true;
    return false;
  }
  SpanSystem(*ctx_, first);
  SystemEnding ending = BreakSystem(*ctx_, next_);
  // Recorded before AddSystem, which changes y_ and headerMarks, and before next_ moves on.
  // LayAgainFrom returns to exactly this state.
  begun_.push_back({next_, std::move(ending.looked), y_, ctx_->headerMarks.size()});
  PlaceColumns(*ctx_, next_, ending.end, ending.last, xs_);
  held_.push_back(e_.systems.size());
  y_ = e_.AddSystem(*ctx_, e_.systems.size(), next_, ending.end, xs_, first, y_);
  next_ = std::move(ending.end);
  e_.size = QSizeF(e_.style.width, y_ + e_.style.margin);
  return true;
}

// The same steps from what the system began from give the same system.
void Engraver::Relay(std::size_t s) {
  // next_, y_ and begun_ stay untouched, so laying new systems goes on afterwards from where it
  // stood.
  const Begun& begun = begun_[s];
  SpanSystem(*ctx_, s == 0);
  const SystemEnding ending = BreakSystem(*ctx_, begun.start);
  PlaceColumns(*ctx_, begun.start, ending.end, ending.last, xs_);
  // The first system's captions have their marks' places from when it was first laid out.
  const std::size_t marks = ctx_->headerMarks.size();
  e_.AddSystem(*ctx_, s, begun.start, ending.end, xs_, s == 0, begun.top);
  ctx_->headerMarks.erase(ctx_->headerMarks.begin() + static_cast<std::ptrdiff_t>(marks), ctx_->headerMarks.end());
  held_.push_back(s);
}

// Only systems in held_ have storage to release, so the cost follows what is held and not the
// score's length. The test matches the one SystemsBetween uses, so what LayBetween fills for a
// band is kept by the same band here.
void Engraver::DropOutside(double top, double bottom) {
  std::erase_if(held_, [&](std::size_t s) {
    EngravedSystem& system = e_.systems[s];
    if (system.box.bottom() >= top && system.box.top() < bottom) return false;
    // Its box alone stays; the storage goes (an assignment of {} would keep it).
    EngravedSystem dropped;
    dropped.box = system.box;
    system = std::move(dropped);
    return true;
  });
}

// New systems are laid down to `bottom` first, then dropped ones within the band, recognised by
// having no staves, are laid again.
void Engraver::LayBetween(double top, double bottom) {
  LayTo(bottom);
  const auto [first, last] = e_.SystemsBetween(top, bottom);
  bool relaid = false;
  for (std::size_t s = first; s < last; ++s) {
    if (!e_.systems[s].staves.empty()) continue;
    Relay(s);
    relaid = true;
  }
  if (relaid) PlaceMarksSoFar();
}

// Adds systems until the last one's box reaches `bottom`: with boxes ending at 100 and 210, a
// bottom of 250 lays a third, and if that ends at 330 it stops.
void Engraver::LayTo(double bottom) {
  bool added = false;
  while (!done_ && (e_.systems.empty() || e_.systems.back().box.bottom() < bottom)) added |= AddNext();
  if (added) PlaceMarksSoFar();
}

// Covers two cases: an event not reached yet makes the systems up to it, and one reached but
// dropped has its own system laid again. An event past the part's last does neither.
void Engraver::LayToEvent(int part, std::size_t event) {
  if (part < 0 || static_cast<std::size_t>(part) >= parts_.size()) return;
  bool added = false;
  while (!done_ && e_.laidEvents_[part] <= event && event < e_.places_[part].size()) added |= AddNext();
  if (event < e_.laidEvents_[part]) {
    const std::size_t system = e_.places_[part][event].system;
    if (e_.systems[system].staves.empty()) {
      Relay(system);
      added = true;
    }
  }
  if (added) PlaceMarksSoFar();
}

// The clock is read after each system, so even a zero budget lays one and repeated calls get to
// the end. The result turns true only once AddNext has found nothing left, which can take one call
// more than the last system.
bool Engraver::LayFor(std::chrono::steady_clock::duration budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  bool added = false;
  do {
    added |= AddNext();
  } while (!done_ && std::chrono::steady_clock::now() < until);
  if (added) PlaceMarksSoFar();
  return done_;
}

// Takes over an edited part and rewinds only from the first system the edit can affect; the
// forgotten systems come back with the next call that lays some. Returns false, with nothing
// changed, for an unknown part or one with another row number. redrawFrom_ ends as the height from
// which the page must be drawn again.
bool Engraver::Replace(std::size_t p, const EngravingRow& row) {
  if (p >= parts_.size() || row.row != parts_[p].row) return false;
  RowLayout fresh = Tokenize(*row.score, ctx_->m);
  FitSongMarks(fresh, row, ctx_->m);
  const QString caption = PartCaption(row, fresh);
  const WrittenScore& score = *row.score;
  // Held aside until the comparison is done: barText_ and eventText_ must still describe the old
  // text when FirstChangedToken reads them.
  std::vector<TextPos> bars = BarText(score);
  std::vector<std::pair<std::uint32_t, QString>> changeMarks = ChangeList(row);
  const std::size_t changed =
      std::min(FirstChangedToken(ctx_->rows[p].tokens, fresh.tokens, score, e_.eventText_[p], bars, barText_[p]),
               FirstChangedMark(changeMarks_[p], changeMarks, fresh, SIZE_MAX));
  changeMarks_[p] = std::move(changeMarks);
  // Tokens added after the last: a system whose breaking came to the part's end looked at that
  // end too (the first notes of a new score go into its one empty system).
  const std::size_t end = ctx_->rows[p].tokens.size();
  const bool appended = changed == end && fresh.tokens.size() > end;
  parts_[p] = row;
  ctx_->rows[p] = std::move(fresh);
  e_.beatsPerBar[p] = ctx_->rows[p].beatsPerBar;
  IndexBars(*ctx_, p);
  // Starts at the page's old height, meaning nothing to redraw; the steps below only lower it.
  redrawFrom_ = e_.size.height();
  PageFrame frame = FrameOf(parts_, ctx_->rows, ctx_->style, ctx_->m);
  const PageFrame& was = ctx_->frame;
  const bool reframed = frame.sharedHeading != was.sharedHeading || frame.barNumbers != was.barNumbers ||
                        frame.firstLeft != was.firstLeft || frame.laterLeft != was.laterLeft || frame.names != was.names;
  ctx_->frame = std::move(frame);
  if (QString words = HeadingWords(*ctx_); reframed || words != headingWords_) {
    headingWords_ = std::move(words);
    captions_[p] = caption;
    LayHeadingAgain(reframed || !e_.style.forWindow);
  } else if (caption != captions_[p]) {
    Recaption(p, caption);
    redrawFrom_ = 0;
  }
  barText_[p] = std::move(bars);
  e_.eventText_[p].clear();
  for (const WrittenEvent& w : score.events) e_.eventText_[p].push_back(w.where);
  e_.places_[p].resize(score.events.size());
  // Systems that looked at nothing from `changed` on stay as they are.
  std::size_t keep = 0;
  // looked[p] is how far breaking a system read into part p. With 12, 25 and 40 and the first
  // change at token 25, two systems are kept and the third is laid again.
  while (keep < begun_.size() && begun_[keep].looked[p] <= changed &&
         !(appended && begun_[keep].looked[p] >= end))
    ++keep;
  if (keep < begun_.size()) LayAgainFrom(keep);
  // An edit can shorten the part, so the count may not exceed its events; FindNote indexes places_
  // by it.
  e_.laidEvents_[p] = std::min(e_.laidEvents_[p], score.events.size());
  std::vector<EngravedMark> marks = std::move(e_.marks);
  PlaceMarksSoFar();
  RedrawMarksFrom(marks);
  return true;
}

void Engraver::LayAgainFrom(std::size_t system) {
  // `from` refers into begun_, so all that is needed from it is read before the resize below.
  const Begun& from = begun_[system];
  redrawFrom_ = std::min(redrawFrom_, from.top);
  e_.Forget(system);
  std::erase_if(held_, [&](std::size_t s) { return s >= system; });
  ctx_->headerMarks.resize(from.headerMarks);
  next_ = from.start;
  y_ = from.top;
  begun_.resize(system);
  done_ = false;
  // Events in the forgotten systems no longer have a valid place; lowering the count makes
  // FindNote and FindSyllable refuse them.
  for (std::size_t q = 0; q < parts_.size(); ++q)
    e_.laidEvents_[q] = std::min(e_.laidEvents_[q], EventsBefore(ctx_->rows[q], next_[q], e_.places_[q].size()));
  e_.size = QSizeF(e_.style.width, y_ + e_.style.margin);
}

void Engraver::RedrawMarksFrom(const std::vector<EngravedMark>& before) {
  // Marks from the first that differs on, old and new, are drawn again.
  const std::vector<EngravedMark>& after = e_.marks;
  std::size_t same = 0;
  while (same < std::min(before.size(), after.size()) && before[same].box == after[same].box &&
         before[same].chinese == after[same].chinese)
    ++same;
  for (const auto* list : {&before, &after})
    for (std::size_t k = same; k < list->size(); ++k) redrawFrom_ = std::min(redrawFrom_, (*list)[k].box.top());
}

// A new key, time signature or tempo, written where the part's caption (or a lone part's
// heading) stands; they take no more room than before.
void Engraver::Recaption(std::size_t p, const QString& caption) {
  captions_[p] = caption;
  if (parts_.size() == 1 || !e_.style.forWindow) {
    LayHeadingAgain(!e_.style.forWindow);
    return;
  }
  // The caption is the first text of a staff in the first system, so it is overwritten in place.
  // If that system is dropped, Relay builds the caption anew from the updated row.
  if (e_.systems.empty()) return;
  for (EngravedStaff& staff : e_.systems.front().staves)  // none while it is dropped
    if (staff.part == static_cast<int>(p) && !staff.texts.empty()) staff.texts.front().text = StaffCaption(*ctx_, p);
}

void Engraver::LayHeadingAgain(bool systemsToo) {
  e_.headerGlyphs.clear();
  ctx_->headerMarks.clear();
  const double bottom = LayHeading(*ctx_, e_.headerGlyphs);
  redrawFrom_ = 0;
  // With the heading's height unchanged the systems can stay where they are, unless the caller
  // asks for them too.
  if (bottom == e_.header.bottom() && !systemsToo) return;
  e_.header = QRectF(0, 0, e_.style.width, bottom);
  if (begun_.empty()) {
    y_ = bottom;
    e_.size = QSizeF(e_.style.width, y_ + e_.style.margin);
    return;
  }
  // The first system's record is corrected before LayAgainFrom(0), which takes the start height
  // and the count of header marks from it.
  begun_.front().top = bottom;
  begun_.front().headerMarks = ctx_->headerMarks.size();
  LayAgainFrom(0);
}

// Rebuilds the whole list over the systems laid so far rather than adding to it, so calling it
// again gives no duplicates.
void Engraver::PlaceMarksSoFar() {
  e_.marks.clear();
  if (!e_.systems.empty()) PlaceMarks(*ctx_, e_);
}

// Lays all remaining systems and refills dropped ones, so that SpreadLines and the marks work on
// complete systems. The result is moved out, which leaves the Engraver spent; hence the && on the
// method.
Engraving Engraver::Finish() && {
  while (AddNext()) {
  }
  for (std::size_t s = 0; s < e_.systems.size(); ++s)
    if (e_.systems[s].staves.empty()) Relay(s);
  SpreadLines(*ctx_, e_);
  PlaceMarksSoFar();
  return std::move(e_);
}

Engraving Engrave(std::span<const EngravingRow> parts, const EngravingStyle& style) {
  return Engraver({parts.begin(), parts.end()}, style).Finish();
}

}  // namespace tindral
