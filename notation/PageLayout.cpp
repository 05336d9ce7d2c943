#include "EngravingLayout.h"
#include "KeyName.h"

// Steps 2, 6 and 7 of the engraver: what stands on the page around the systems.

namespace tindral {

QString KeyText(const WrittenScore& s, bool unicode, int* accidentals, int transpose) {
  char letter = s.keyLetter ? s.keyLetter : 'C';
  int base = 60;
  for (const auto& k : KeyLetters)
    if (k.letter == letter) base = k.key;
  int shift = ((s.book.midTune - base) % 12 + 12) % 12;
  if (shift > 6) shift -= 12;
  if (transpose != 0) {
    const KeyName name = UsualKeyName(s.book.midTune + transpose);
    letter = name.letter;
    shift = name.accidental;
  }
  if (accidentals) *accidentals = shift;
  QString text;
  if (unicode) text = QString(std::abs(shift), shift > 0 ? u'♯' : u'♭');
  return text + QChar(letter);
}

double LayHeading(LayoutContext& ctx, std::vector<Glyph>& glyphs) {
  const EngravingStyle& style = ctx.style;
  const Measures& m = ctx.m;
  double y = style.margin;
  const double textSize = 0.8 * m.u;
  const double charWidth = 0.75 * textSize;  // generous: room for any sans-serif font
  if (!style.title.isEmpty()) {
    Glyph g{GlyphKind::Text, QRectF(style.margin, y, style.width - 2 * style.margin, 1.4 * m.u),
            OneLine(style.title), 1.1 * m.u, true, -1, {}};
    glyphs.push_back(g);
    y += 1.6 * m.u;
  }
  if (ctx.parts.size() != 1) return y;
  const WrittenScore& s = *ctx.parts[0].score;
  const double h = 1.1 * m.u;
  double x = style.margin;
  const auto text = [&](const QString& t) {
    const QRectF box(x, y, charWidth * t.size(), h);
    glyphs.push_back({GlyphKind::Text, box, t, textSize, false, 0, {}});
    x += box.width();
    return box;
  };
  QRectF key = text(QStringLiteral("1="));
  int accidentals = 0;
  const QString letter = KeyText(s, false, &accidentals, ctx.parts[0].transpose);
  const double accH = 0.7 * h;
  for (int k = 0; k < std::abs(accidentals); ++k) {
    const double w = accidentals > 0 ? m.sharpWidth : m.flatWidth;
    glyphs.push_back({accidentals > 0 ? GlyphKind::Sharp : GlyphKind::Flat,
                      QRectF(x, y + 0.05 * h, w * 0.9, accH), {}, 0, false, 0, {}});
    x += w;
  }
  key = key.united(text(letter));
  x += m.u;
  if (ctx.rows[0].beatsPerBar > 0) {
    text(QStringLiteral("%1/4").arg(ctx.rows[0].beatsPerBar));
    x += m.u;
  }
  const QRectF tempo = text(QStringLiteral("♩=%1").arg(s.book.beat));
  ctx.headerMarks.push_back({0, key, tempo});
  return y + h + 0.5 * m.u;
}

// The staves' notes and bar lines are read-only to the engraving's users; the blocks behind
// the views are the engraving's own.
void MoveDown(EngravedSystem& system, double dy) {
  system.box.translate(0, dy);
  for (EngravedStaff& staff : system.staves) {
    staff.top += dy;
    staff.baseline += dy;
    staff.bottom += dy;
    for (QRectF& u : staff.underlines) u.translate(0, dy);
    for (Glyph& g : staff.texts) g.box.translate(0, dy);
    for (Glyph& g : staff.songGlyphs) g.box.translate(0, dy);
    for (const EngravedNote& n : staff.notes) {
      auto& note = const_cast<EngravedNote&>(n);
      note.digit.translate(0, dy);
      note.box.translate(0, dy);
    }
    for (const EngravedBarLine& bar : staff.barLines) const_cast<EngravedBarLine&>(bar).box.translate(0, dy);
  }
}

void SpreadLines(LayoutContext& ctx, Engraving& e) {
  const double height = ctx.style.height;
  if (height <= e.size.height() || e.systems.empty()) return;
  // Equal gaps below the header and between lines; the last line's own gap below its
  // staves is no longer needed at the foot.
  const double gap = ctx.SystemGap();
  const auto n = static_cast<double>(e.systems.size());
  const double each = (height - e.size.height() + gap + (n - 1) * gap) / n;
  const auto shift = [&](std::size_t s) { return std::floor((s + 1) * each - s * gap); };
  for (HeaderMark& h : ctx.headerMarks)  // the parts' captions, in the first line
    if (h.key.top() >= e.header.bottom()) h.key.translate(0, shift(0)), h.tempo.translate(0, shift(0));
  for (std::size_t s = 0; s < e.systems.size(); ++s) MoveDown(e.systems[s], shift(s));
  e.size.setHeight(height);
}

void PlaceMarks(const LayoutContext& ctx, Engraving& e) {
  const Measures& m = ctx.m;
  for (std::size_t p = 0; p < ctx.parts.size(); ++p) {
    const WrittenScore& score = *ctx.parts[p].score;
    const HeaderMark* head = nullptr;
    for (const HeaderMark& h : ctx.headerMarks)
      if (h.part == static_cast<int>(p)) head = &h;
    for (const Finding& f : score.findings) {
      EngravedMark mark{QRectF(), f.where, f.kind, QString::fromStdString(f.chinese),
                        QString::fromStdString(f.english), static_cast<int>(p), std::nullopt};
      switch (f.kind) {
        case FindingKind::NoKey:
          if (head) mark.box = head->key;
          break;
        case FindingKind::TempoMissing:
        case FindingKind::TempoNotNumber:
          if (head) mark.box = head->tempo;
          break;
        case FindingKind::ReadingEnded: {
          if (e.systems.front().staves.empty()) break;  // dropped: marked once laid out again
          const EngravedStaff& staff = e.systems.front().staves[p];
          mark.box = QRectF(ctx.left, staff.baseline - m.digitHeight - 0.1 * m.u, 2 * m.cell,
                            m.digitHeight + 0.2 * m.u);
          break;
        }
        case FindingKind::SignInWord:
        case FindingKind::KeyOutOfRange:
        case FindingKind::DurationNotPositive:
        case FindingKind::Song:
          if (const EngravedNote* note = e.NoteAtText(static_cast<int>(p), f.where)) {
            mark.box = note->box.adjusted(-0.1 * m.u, -0.1 * m.u, 0.1 * m.u, 0.1 * m.u);
            mark.event = note->event;
          }
          break;
      }
      if (!mark.box.isNull()) e.marks.push_back(std::move(mark));
    }
  }
}

}  // namespace tindral
