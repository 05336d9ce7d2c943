#pragma once

// The engraver's steps, each a function over what the steps before it made, so that a test can
// call any one of them. Engrave (Engraving.cpp) runs them in this order:
//   1. row tokens (RowTokens.cpp): each part's notes, dashes and bar lines in text order, with
//      their moments and natural widths;
//   2. heading (PageLayout.cpp): title, key, time signature and tempo;
//   3. system breaking (SystemBreaking.cpp): where each line of music ends;
//   4. the columns of a system (SystemBreaking.cpp): the x of every token in it;
//   5. staff layout (StaffLayout.cpp): a staff's heights, the boxes of its notes and bar
//      lines, and its underlines joined through the notes of a beat;
//   6. spreading lines down a page of a fixed height (PageLayout.cpp);
//   7. marks of likely mistakes (PageLayout.cpp).
// Inside the notation library and its tests only: Engraving.h is what the rest of the program
// sees.

#include <QRectF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "Engraving.h"
#include "WrittenScore.h"

namespace tindral {

inline constexpr double kLayoutEps = 1e-9;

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

// A dash in the cell at `left` on `baseline`, and the box of a long note's length written
// after its last dash (at `lastDash`) up to `right`.
inline QRectF DashBox(double left, double baseline, const Measures& m) {
  const double thick = std::max(1.5, 0.1 * m.u);
  return QRectF(left + 0.1 * m.u, baseline - m.digitHeight / 2 - thick / 2, m.cell - 0.2 * m.u, thick);
}
inline QRectF LengthTextBox(double lastDash, double right, double baseline, const Measures& m) {
  const double left = lastDash + m.cell + 0.2 * m.u;
  return QRectF(left, baseline - m.digitHeight, right - left, m.digitHeight);
}

// ---- 1. Row tokens ------------------------------------------------------------------------

// Past this many, more marks of a kind only make a note unreadable (and a page as long as the
// text is wide); its length in beats still counts every sign.
inline constexpr int kMostMarks = 16;

// A note of more added beats than kMostMarks draws this many dashes and then its length written
// out, "(1001拍)": whole, and as wide as a short note's dashes, however long it is.
inline constexpr int kLongNoteDashes = 3;

// Marks of a kind, at most kMostMarks each.
struct Shape {
  std::int8_t degree = 0, octave = 0, accidental = 0, underlines = 0, dots = 0, dashes = 0;
  // A long note's (kLongNoteDashes), and its last dash's: the length is written after it.
  bool lengthWritten = false;
  double beats = 1;
};

// What the drawing needs of an event as written: its marks, each kind clamped to kMostMarks.
inline Shape ShapeOf(const WrittenEvent& e) {
  const auto most = [](std::int32_t n) {
    return static_cast<std::int8_t>(std::clamp<std::int32_t>(n, -kMostMarks, kMostMarks));
  };
  const bool isLong = e.addedBeats > kMostMarks;
  return {static_cast<std::int8_t>(e.digit - '0'), most(e.octaves), most(e.accidental), most(e.halvings),
          most(e.dots), isLong ? std::int8_t{kLongNoteDashes} : most(e.addedBeats), isLong, e.LengthInBeats()};
}

// A long note's length as written after its dashes: "(1001拍)", "(20.5拍)".
QString LengthText(double beats);
// Room for it at the size it is drawn (LengthTextSize), generous for any sans-serif font.
double LengthTextWidth(double beats, const Measures& m);
inline double LengthTextSize(const Measures& m) { return 0.7 * m.u; }

// A caption's text on one line: a line break shows as ⏎, other control characters as spaces
// (a file may be named with them).
QString OneLine(QString text);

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
  // Of a song's part: a digest of what its event carries besides the note (words, arcs, marks;
  // FitSongMarks), so that an edit of them lays the note's system out again. 0 for none.
  std::uint32_t songMarks = 0;
};

struct RowLayout {
  std::vector<Token> tokens;
  int beatsPerBar = 0;  // the time signature's N of N/4, 0 for none
};

inline double NoteWidth(const Shape& s, const Measures& m) {
  return m.AccidentalWidth(s.accidental) + m.cell + s.dots * (m.dotGap + 2 * m.dotRadius);
}

// No time signature has more beats than this: bars longer than that have no regular length.
inline constexpr int kMostBeatsPerBar = 16;

// The time signature's beats from the length of every stretch between bar lines (the first and
// last included) when every full bar has that whole number of beats, at most kMostBeatsPerBar;
// 0 otherwise.
int TimeSignature(const std::vector<double>& bars, long barLines);

// A part's tokens, a final bar line at its end (drawn when the text has none).
RowLayout Tokenize(const WrittenScore& score, const Measures& m);

// ---- The shared layout context ------------------------------------------------------------

// Where a part's key and tempo are written (the heading of a lone part, else its caption):
// where the marks of findings about them go.
struct HeaderMark {
  int part;
  QRectF key, tempo;
};

// What a page shows around its systems, decided once from the parts (FramePage).
struct PageFrame {
  // The key, time and tempo stand in the heading: a lone part's, or on a page to hand out those
  // that every part shares. Otherwise each part's caption says its own.
  bool sharedHeading = false;
  bool barNumbers = true;   // the bar number over each system's start but the first's (NoBarNums: none)
  bool bracket = false;     // several parts: a bracket joins each system's staves
  bool rowNumbers = false;  // the window's view of several parts: the row number by every staff
  std::vector<QString> names;  // per part, left of its staff in the first system; may be empty
  double nameWidth = 0;        // room for the longest of them
  double firstLeft = 0, laterLeft = 0;  // where the first system's columns may start, the others'
};

// What every step reads: the parts, the style and its measures, and each part's tokens.
struct LayoutContext {
  LayoutContext(std::span<const EngravingRow> parts, const EngravingStyle& style);

  std::span<const EngravingRow> parts;
  EngravingStyle style;
  Measures m;
  bool several;      // more than one part: captions and row numbers
  double left;       // where a system's first column may stand
  double available;  // the width a system spreads over
  std::vector<RowLayout> rows;          // per part
  std::vector<HeaderMark> headerMarks;  // filled by the heading and the first system

  // The space below a system, before the next one.
  double SystemGap() const { return (several ? 0.8 : 0.2) * m.u; }

  // `left` and `available` above are those of the system being laid out (SpanSystem).
  PageFrame frame;
  std::vector<std::vector<std::uint32_t>> barTokens;  // per part: its bar lines' tokens, in order
};

// ---- 2. Heading ---------------------------------------------------------------------------

// The key as the key line names it: its letter, and the accidentals that move it to midTune
// (as ♯ and ♭ before the letter when `unicode`; always counted in `accidentals` when given).
// Moved `transpose` semitones, the key it then is, by its usual name.
QString KeyText(const WrittenScore& s, bool unicode, int* accidentals, int transpose = 0);

// The title, then key, time signature and tempo of a lone part, from the page's top margin.
// Appends the glyphs and the lone part's HeaderMark; returns the y below the heading.
double LayHeading(LayoutContext& ctx, std::vector<Glyph>& glyphs);

// The frame of the page for these parts (from their tokens, `rows`).
PageFrame FramePage(std::span<const EngravingRow> parts, const std::vector<RowLayout>& rows,
                    const EngravingStyle& style, const Measures& m);

// Sets ctx.left and ctx.available for the first system (indented on a page to hand out) or
// another.
void SpanSystem(LayoutContext& ctx, bool first);

// Part `p`'s bar lines among its tokens (ctx.barTokens), after its tokens changed.
void IndexBars(LayoutContext& ctx, std::size_t p);

// The number of the bar that token `token` of part `p` stands in: from 1, a pickup bar 0.
int BarNumberAt(const LayoutContext& ctx, std::size_t p, std::size_t token);

// Whether the song's layout words include `word` (NoBarNums, NoIndent ...).
bool HasLayoutWord(const EngravingRow& part, std::string_view word);

// The caption over part `p`'s first staff, empty for none: in the window, PartCaption; on a
// page to hand out, the key, time and tempo unless the heading has them.
QString StaffCaption(const LayoutContext& ctx, std::size_t p);

// A song part's key, time and tempo changes within its events [first, last], each drawn over
// the note it starts at ("1=D", "3/4", "♩=140"): the text of each such event, in event order.
// Its starting state, written before its first event, is in the heading or caption instead.
struct ChangeMark {
  std::uint32_t event;
  QString text;
};
std::vector<ChangeMark> ChangesWithin(const EngravingRow& part, std::size_t first, std::size_t last);

// The words a heading shows for the parts, to tell after an edit whether it is to be laid again.
QString HeadingWords(const LayoutContext& ctx);

// ---- 3. System breaking and 4. the columns of a system ------------------------------------

// Where a system that starts at `start` (per part, a token index) ends: at the latest place
// that keeps it within the page, at the best place found (a bar line, else a beat); the whole
// rest, with `last` set, when it fits. At least one note goes in whatever its width. The end is
// per part the first token of the next system.
struct SystemEnding {
  std::vector<std::size_t> end;
  bool last = true;
  // Per part, one past the last token the decision looked at: a change before it may move the
  // end, a change from it on cannot.
  std::vector<std::size_t> looked;
};
SystemEnding BreakSystem(const LayoutContext& ctx, const std::vector<std::size_t>& start);

// The x of every token of a system (xs[part][token - start[part]]): natural places, then the
// spare width shared out over the time between columns, so that long notes get more of it
// than short ones and bar lines stand midway. Every system spans the page, except a last one
// that is much shorter. Rounded to whole units, for crisp lines on a screen.
void PlaceColumns(const LayoutContext& ctx, const std::vector<std::size_t>& start,
                  const std::vector<std::size_t>& end, bool last,
                  std::vector<std::vector<double>>& xs);

// ---- 5. Staff layout ----------------------------------------------------------------------

// How far a staff of tokens [a, b) reaches above and below its baseline: room for the highest
// octave dots, the deepest underlines and the lowest octave dots.
struct StaffHeights {
  double above = 0, below = 0;
};
StaffHeights StaffExtent(const RowLayout& row, std::size_t a, std::size_t b, const Measures& m);

// The caption over a part's first staff: row number, instrument, file, key, time and tempo.
QString PartCaption(const EngravingRow& part, const RowLayout& row);

// The notes and bar lines of tokens [a, b) placed at `lefts` (from PlaceColumns) on
// `baseline`, appended to `notes` and `bars` in order; each note's dashes to `dashLefts`. A
// note counts the dashes that stand in [a, b) (the rest begin the next system).
void LayStaffItems(const RowLayout& row, const WrittenScore& score, std::size_t a, std::size_t b,
                   const std::vector<double>& lefts, double baseline, const Measures& m,
                   std::vector<EngravedNote>& notes, std::vector<EngravedBarLine>& bars,
                   std::vector<double>& dashLefts);

// The dashes that begin tokens [a, b), of a note held on from the system before: Dash glyphs
// of its event (and its length after the last, when written out) for `part`, appended to
// `glyphs`.
void LayCarriedDashes(const RowLayout& row, std::size_t a, std::size_t b, const std::vector<double>& lefts,
                      double baseline, const Measures& m, int part, std::vector<Glyph>& glyphs);

// The underlines of tokens [a, b): one line per level through the notes of a beat that have
// that level, from the first of them to the last; appended in the order of their first notes.
void JoinUnderlines(const RowLayout& row, std::size_t a, std::size_t b,
                    const std::vector<double>& lefts, double baseline, const Measures& m,
                    std::vector<QRectF>& underlines);

// ---- 6. Spreading lines and 7. marks ------------------------------------------------------

// Moves a system and everything in it `dy` down the page.
void MoveDown(EngravedSystem& system, double dy);

// A page of a fixed height (style.height) taller than the score: its lines spread down to fill
// it, with equal gaps below the heading and between them; the captions' marks move along.
void SpreadLines(LayoutContext& ctx, Engraving& e);

// A mark for each finding of each part: at the note it concerns, else at the heading or
// caption.
void PlaceMarks(const LayoutContext& ctx, Engraving& e);

}  // namespace tindral
