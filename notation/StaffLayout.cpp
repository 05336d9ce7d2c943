/*
 * Measures one part's staff within a system and turns its tokens [a, b) into positioned notes, bar
 * lines, dashes and underlines. Horizontal positions come in as one x per token counted from a, so
 * token k stands at lefts[k - a]; a note's accidentals reach t.lead to the left of that. Dashes
 * after a note on this staff are laid with it, while those that open the staff belong to a note on
 * an earlier one and are laid separately. Results are appended to the caller's vectors.
 */
#include "EngravingLayout.h"

// Step 5 of the engraver: one part's staff within a system.

namespace tindral {

// The maxima are taken separately over the notes, so a note with two underlines and another with a
// low octave dot reserve room as if one note had both. A staff without notes still gets the
// minimum height.
StaffHeights StaffExtent(const RowLayout& row, std::size_t a, std::size_t b, const Measures& m) {
  int up = 0, down = 0, levels = 0;
  for (std::size_t k = a; k < b; ++k) {
    const Shape& s = row.tokens[k].shape;
    if (row.tokens[k].kind != TokenKind::Note) continue;
    up = std::max(up, int{s.octave});
    down = std::max(down, -int{s.octave});
    levels = std::max(levels, int{s.underlines});
  }
  StaffHeights h;
  h.above = m.digitHeight + 0.3 * m.u;
  if (up > 0) h.above = std::max(h.above, m.digitHeight + 0.16 * m.u + up * m.dotStep + 0.1 * m.u);
  // Reaches to where one more underline would start, which leaves a gap under the lowest one.
  h.below = std::max(0.4 * m.u, m.UnderlineTop(0, levels + 1));
  // Dot indexes count from 0, so two octaves down measures dot 1, the outermost.
  if (down > 0) h.below = m.OctaveDotBelowY(0, levels, down - 1) + m.dotRadius + 0.1 * m.u;
  return h;
}

QString PartCaption(const EngravingRow& part, const RowLayout& row) {
  QString caption;
  // part.row counts from 0 and is shown from 1; a negative row shows no number.
  if (part.row >= 0) caption += QString::number(part.row + 1) + QStringLiteral("  ");
  if (!part.instrument.isEmpty()) caption += OneLine(part.instrument) + QStringLiteral("  ");
  if (!part.fileName.isEmpty()) caption += OneLine(part.fileName) + QStringLiteral("  ");
  if (!part.language.isEmpty()) caption += part.language + QStringLiteral("  ");
  caption += QStringLiteral("1=") + KeyText(*part.score, true, nullptr, part.transpose);
  if (row.beatsPerBar > 0) caption += QStringLiteral("  %1/4").arg(row.beatsPerBar);
  caption += QStringLiteral("  ♩=%1").arg(part.score->book.beat);
  return caption;
}

namespace {

// A note at `lx` (its accidentals' left) on `baseline`; its box reaches to `right`.
EngravedNote NoteAt(const Token& t, const WrittenScore& score, double lx, double right,
                    double baseline, const Measures& m) {
  EngravedNote note;
  note.event = t.event;
  note.where = score.events[t.event].where;
  note.degree = static_cast<std::int8_t>(t.shape.degree);
  note.octave = static_cast<std::int8_t>(t.shape.octave);
  note.accidental = static_cast<std::int8_t>(t.shape.accidental);
  note.underlines = static_cast<std::uint8_t>(t.shape.underlines);
  note.dots = static_cast<std::uint8_t>(t.shape.dots);
  note.dashes = static_cast<std::uint8_t>(t.shape.dashes);
  note.lengthWritten = t.shape.lengthWritten;
  note.start = t.time;
  note.beats = t.shape.beats;
  // The digit starts after its accidental, while the box below starts at lx and so takes the
  // accidental in.
  const double digitLeft = lx + m.AccidentalWidth(note.accidental);
  note.digit = QRectF(digitLeft, baseline - m.digitHeight, m.cell, m.digitHeight);
  double top = baseline - m.digitHeight - 0.1 * m.u;
  if (note.octave > 0) top = m.OctaveDotAboveY(baseline, note.octave - 1) - m.dotRadius;
  double bottom = note.underlines > 0 ? m.UnderlineTop(baseline, note.underlines) + m.line
                                      : baseline + 0.1 * m.u;
  if (note.octave < 0)
    bottom = m.OctaveDotBelowY(baseline, note.underlines, -note.octave - 1) + m.dotRadius;
  note.box = QRectF(lx, top, right - lx, bottom - top);
  return note;
}

}  // namespace

void LayStaffItems(const RowLayout& row, const WrittenScore& score, std::size_t a, std::size_t b,
                   const std::vector<double>& lefts, double baseline, const Measures& m,
                   std::vector<EngravedNote>& notes, std::vector<EngravedBarLine>& bars,
                   std::vector<double>& dashLefts) {
  const double barTop = baseline - m.digitHeight - 0.3 * m.u;
  const double barBottom = baseline + 0.4 * m.u;
  for (std::size_t k = a; k < b; ++k) {
    const Token& t = row.tokens[k];
    const double lx = lefts[k - a] - t.lead;
    if (t.kind == TokenKind::Dash) continue;  // drawn with its note
    if (t.kind == TokenKind::Bar) {
      std::optional<TextPos> where;
      // A bar token's event indexes score.barLines, not score.events; with kNone the bar line has
      // no place in the text.
      if (t.event != Token::kNone) where = score.barLines[t.event].where;
      bars.push_back({t.barKind, QRectF(lx, barTop, t.width, barBottom - barTop), where});
      continue;
    }
    // Taken before the note's dashes are added, so it is the index of its first one in dashLefts,
    // which may already hold other notes' dashes.
    const auto firstDash = static_cast<std::uint32_t>(dashLefts.size());
    double right = lx + t.width;
    std::size_t d = k + 1;
    for (; d < b && row.tokens[d].kind == TokenKind::Dash; ++d) {
      dashLefts.push_back(lefts[d - a]);
      right = lefts[d - a] + row.tokens[d].width;
    }
    EngravedNote& note = notes.emplace_back(NoteAt(t, score, lx, right, baseline, m));
    note.firstDash = firstDash;
    // Replaces the written count with the dashes found before b: of three dashes with one on this
    // staff, this is 1, and 1 != 3 then clears lengthWritten.
    note.dashes = static_cast<std::uint8_t>(d - k - 1);
    // Its length goes with its last dash, which may stand in the next system.
    note.lengthWritten = note.lengthWritten && d - k - 1 == static_cast<std::size_t>(t.shape.dashes);
  }
}

void LayCarriedDashes(const RowLayout& row, std::size_t a, std::size_t b, const std::vector<double>& lefts,
                      double baseline, const Measures& m, int part, std::vector<Glyph>& glyphs) {
  // Stops at the first token that is not a dash, so a staff that opens with a note adds nothing
  // here.
  for (std::size_t k = a; k < b && row.tokens[k].kind == TokenKind::Dash; ++k) {
    const Token& t = row.tokens[k];
    glyphs.push_back({GlyphKind::Dash, DashBox(lefts[k - a], baseline, m), {}, 0, false, part, t.event});
    if (t.shape.lengthWritten)
      glyphs.push_back({GlyphKind::Text, LengthTextBox(lefts[k - a], lefts[k - a] + t.width, baseline, m),
                        LengthText(t.shape.beats), LengthTextSize(m), false, part, t.event});
  }
}

void JoinUnderlines(const RowLayout& row, std::size_t a, std::size_t b,
                    const std::vector<double>& lefts, double baseline, const Measures& m,
                    std::vector<QRectF>& underlines) {
  const auto& tokens = row.tokens;
  // Whether token j's line of `level` goes on to the note after it.
  const auto joined = [&](std::size_t j, int level) {
    // Group 0 never joins, and a dash or bar line between two notes ends the line.
    return j + 1 < b && tokens[j + 1].kind == TokenKind::Note && tokens[j].beatGroup != 0 &&
           tokens[j + 1].beatGroup == tokens[j].beatGroup && tokens[j + 1].shape.underlines >= level;
  };
  for (std::size_t k = a; k < b; ++k) {
    const Token& t = tokens[k];
    if (t.kind != TokenKind::Note) continue;
    const double lx = lefts[k - a] - t.lead;
    for (int level = 1; level <= t.shape.underlines; ++level) {
      // An earlier note's line already covers this one. joined() tests only the later note's
      // level, so the earlier one's is tested too: with underlines 1, 2, 2 in one group, level 1
      // is a single line under all three, and level 2 starts at the second note.
      if (k > a && joined(k - 1, level) && tokens[k - 1].shape.underlines >= level) continue;
      std::size_t j = k;
      while (joined(j, level)) ++j;
      const double end = lefts[j - a] - tokens[j].lead + tokens[j].width;
      underlines.push_back(QRectF(lx, m.UnderlineTop(baseline, level), end - lx, m.line));
    }
  }
}

}  // namespace tindral
