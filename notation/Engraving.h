#pragma once

#include <QPointF>
#include <QSizeF>
#include <QRectF>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "JlyReader.h"
#include "Song.h"
#include "WrittenScore.h"

namespace tindral {

struct LayoutContext;  // EngravingLayout.h
class Engraver;

// A score laid out in numbered notation: where every digit, dot, underline and bar line goes,
// independent of any painting. Coordinates are units of a page `width` wide (pixels on a
// screen, points in a PDF), y downwards; the painter (EngravingPainter.h) draws them on any
// QPaintDevice. Measures come from the digit size alone, not from a font, so the layout is the
// same on every machine and needs no QGuiApplication.
//
// For a score view: an Engraver lays the score out a system at a time, so the first screen
// shows at once and the rest is laid out while the user reads, and after an edit of one part
// only the systems the edit reaches are laid out again; Engrave lays out the whole score at
// once (for files). Paint the visible area with PaintEngraving, whose cost follows the area,
// not the score; FindNote(part, event) gives the box to highlight or scroll to as an event
// plays (PaintOptions::highlighted paints it); NoteAt(point) answers a click; MarkAt(point)
// gives the tooltip (EngravedMark::chinese); NoteAtText maps a place in the text to its note.
// An Engraving holds no pointer into the scores it was made from.

// One row of a score of several parts.
struct EngravingRow {
  const WrittenScore* score = nullptr;  // not owned; must outlive Engrave (or the Engraver)
  int row = -1;                         // 0-15 as the window counts from 0; -1: no label
  QString instrument;                   // shown in the part's caption; may be empty
  QString fileName;                     // shown in the caption (or the title of one part)
  int transpose = 0;  // semitones the row plays moved: the key shown is the one it sounds in
  QString language{};  // the score language it is written in, shown after the file; may be empty
  // Of a song's part (jianpu-ly), the song and which part `score` shows: one written event per
  // SongEvent, same index, so that its words, arcs and marks find their notes. Not owned, like
  // `score`; null for a classic score.
  const Song* song = nullptr;
  std::size_t songPart = 0;
  // The text the song was read from, which its spans (words, texts of marks) point into; its
  // layout words are read from it (NoBarNums, NoIndent). Not owned; empty when not known.
  std::string_view songText = {};
};

// Points `row` at the song `reading` read (none: a classic score) and the part of it shown.
inline void SetSong(EngravingRow& row, const SongReading* reading, std::size_t part) {
  row.song = reading ? &reading->song : nullptr;
  row.songPart = part;
  row.songText = reading ? reading->text : std::string_view();
}

struct EngravingStyle {
  double width = 800;      // of the page
  double digitSize = 18;   // pixel size of the note digits; every other measure follows it
  double margin = 12;      // around the page
  QString title;           // drawn centred at the top when not empty
  // A picture of a fixed height: when the score is shorter, its lines are spread down to fill
  // it (the last line's foot at the bottom margin). 0: as tall as the score is.
  double height = 0;
  // For the window's view: each part's staves carry its row number and its first its caption
  // (row, instrument, file, key, time, tempo). False for a page to hand out: parts are named
  // by their instrument at the left of the first system, which is indented, and the key, time
  // and tempo they share stand in the heading.
  bool forWindow = true;
};

enum class GlyphKind : std::uint8_t {
  Digit,            // text: "0" to "7"
  Sharp,            // a sharp before a digit (or in the key)
  Flat,             // a flat
  OctaveDotAbove,   // box is the dot's bounding square
  OctaveDotBelow,
  AugmentationDot,  // the dot after a dotted note
  Dash,             // a dash for an added beat
  Underline,        // one level of underline; box is the line
  BarLine,          // thin line
  DoubleBarLine,    // two thin lines ("||" in the text)
  FinalBarLine,     // thin then thick, at a part's end
  Text,             // header, captions: text, size, alignment in box
  Mark,             // a likely mistake is here (box around what it concerns)
  // What a song's part holds besides its notes (SongMarks.h):
  Arc,              // a tie, slur or tuplet arc: its ends at the box's bottom corners
  Rule,             // a thin line filling the box: a word's extender, a hyphen
  Volta,            // an ending's bracket: a line along the top, a hook down at the left
  VoltaClosed,      // the same, hooked at the right too (a tuplet's bracket, a closed ending)
  RepeatBegin,      // thick, thin and two dots: ‖:
  RepeatEnd,        // two dots, thin and thick: :‖
  RepeatBoth,       // :‖: one repeat ends where the next begins
  Crescendo,        // a hairpin opening to the right
  Decrescendo,      // a hairpin closing to the right
  Segno,            // 𝄋, drawn by hand
  Coda,             // 𝄌, drawn by hand
  Fermata,          // an arc over a dot
  ItalicText,       // dynamics, jumps, texts above and below: text, size, alignment as Text
  Bracket,          // a stroke of the bracket that joins a system's staves (filled box)
};

struct Glyph {
  GlyphKind kind;
  QRectF box;
  QString text;        // Digit and Text
  double textSize = 0; // Text: pixel size
  bool centred = false;  // Text: centred in box (else left-aligned)
  int part = -1;       // index into the parts given to Engrave; -1 for the page's title
  std::optional<std::size_t> event;  // the event a note's glyph belongs to
  bool rightAligned = false;  // Text: against its box's right side (unless centred)
  int verse = -1;  // a syllable's verse (SongPart::verses, 0 the first); -1 for every other glyph
};

// A note or rest as drawn (at most 16 marks of a kind; `beats` counts every sign).
struct EngravedNote {
  std::size_t event = 0;   // index into the part's book.Melody
  TextPos where;           // its digit in the text
  std::int8_t degree = 0;  // 0 (rest) to 7
  std::int8_t octave = 0;  // dots above (> 0) or below (< 0)
  std::int8_t accidental = 0;  // sharps (> 0) or flats (< 0)
  std::uint8_t underlines = 0;
  std::uint8_t dots = 0;
  // Its dashes drawn after it in its system; those of a note held past the system's end go on
  // at the start of the next one (EngravedStaff::carried).
  std::uint8_t dashes = 0;
  bool lengthWritten = false;  // a long note: its length is written after its (last) dash
  double start = 0;        // beats from the part's beginning
  double beats = 0;        // length in beats, its signs applied in the order written
  std::uint32_t firstDash = 0;  // its dashes' places: its system's dashLefts from here on
  QRectF digit;            // the digit's box (its bottom is the staff's baseline)
  QRectF box;              // the whole note: accidentals to the last dash, dots above and below
};

struct EngravedBarLine {
  GlyphKind kind = GlyphKind::BarLine;  // BarLine, DoubleBarLine or FinalBarLine
  QRectF box;
  std::optional<TextPos> where;  // the "|" it stands for; none for a drawn final bar line
};

// A likely mistake, marked where it is; `chinese` is the tooltip, `english` as check words it.
struct EngravedMark {
  QRectF box;
  TextPos where;
  FindingKind kind;
  QString chinese;
  QString english;
  int part = 0;
  std::optional<std::size_t> event;
};

// One part's line within a system. Its notes and bar lines live in the system.
struct EngravedStaff {
  int part = 0;
  double top = 0, baseline = 0, bottom = 0;
  std::span<const EngravedNote> notes;         // left to right
  std::span<const EngravedBarLine> barLines;   // left to right
  std::vector<QRectF> underlines;          // one rectangle per level per run of notes
  std::vector<Glyph> texts;                // caption or row number
  // Of a song's part: its words, arcs, stacked chord notes, graces, repeats, endings, jumps,
  // dynamics and texts on this staff (SongMarks.h), drawn over the notes.
  std::vector<Glyph> songGlyphs;
  // Dashes at the staff's start of a note held on from the system before (its event's).
  std::vector<Glyph> carried;
};

// One line of music across the page: a staff per part, stacked in part order; a part that has
// ended has no staff in the systems after its last note (the first system has every part).
// A system far from what a view shows may be dropped (Engraver::DropOutside): its box stays,
// its staves and their storage go until it is laid out again.
struct EngravedSystem {
  EngravedSystem() = default;
  // Moves keep the staves' views of the notes (the vectors' storage stays); a copy would not.
  EngravedSystem(EngravedSystem&&) = default;
  EngravedSystem& operator=(EngravedSystem&&) = default;
  EngravedSystem(const EngravedSystem&) = delete;
  EngravedSystem& operator=(const EngravedSystem&) = delete;

  QRectF box;
  std::vector<EngravedStaff> staves;  // none while dropped
  // What the staves view: their notes and bar lines, filled once and never grown, and the left
  // of every dash drawn (each beat's at its moment), which a note's firstDash indexes.
  std::vector<EngravedNote> notes;
  std::vector<EngravedBarLine> barLines;
  std::vector<double> dashLefts;
};

class Engraving {
 public:
  Engraving() = default;
  // Moves keep the staves' views of the notes; a copy would not.
  Engraving(Engraving&&) = default;
  Engraving& operator=(Engraving&&) = default;
  Engraving(const Engraving&) = delete;
  Engraving& operator=(const Engraving&) = delete;

  QSizeF size;                          // the whole score, margins included
  QRectF header;                        // title, key, tempo and time signature
  std::vector<Glyph> headerGlyphs;
  std::vector<EngravedSystem> systems;  // top to bottom
  std::vector<EngravedMark> marks;
  std::vector<int> beatsPerBar;         // per part: the time signature's N of N/4, 0 for none
  EngravingStyle style;

  // Every glyph whose box meets `area`, header included, in painting order.
  std::vector<Glyph> Glyphs(const QRectF& area) const;
  // The glyphs of one note: accidentals, digit, dots, dashes (not the underlines).
  std::vector<Glyph> NoteGlyphs(const EngravedNote& note, int part) const;
  // The lefts of a laid-out note's dashes, one per dash.
  std::span<const double> DashLefts(const EngravedNote& note, int part) const;

  // The note of `part` holding event `event`, or null (events of no part, past the end, or not
  // laid out yet, or in a system dropped).
  const EngravedNote* FindNote(int part, std::size_t event) const;
  // The note under `point` (or within a quarter of Unit() beside its box), with its part; null
  // when none.
  const EngravedNote* NoteAt(QPointF point, int* part = nullptr) const;
  // The syllable of verse `verse` under event `event` of `part` (a Text glyph of its staff's
  // songGlyphs), or null (none there, or not laid out, or dropped).
  const Glyph* FindSyllable(int part, std::size_t event, int verse) const;
  // The syllable under `point`, with its part; null when none.
  const Glyph* SyllableAt(QPointF point, int* part = nullptr) const;
  // The note whose text runs from its digit up to the next event's digit and holds `where`.
  const EngravedNote* NoteAtText(int part, TextPos where) const;
  // The mark under `point`, for its tooltip; null when none.
  const EngravedMark* MarkAt(QPointF point) const;

  // Systems meeting the vertical range [top, bottom): first index and one past the last.
  std::pair<std::size_t, std::size_t> SystemsBetween(double top, double bottom) const;

  // How many of `part`'s events are laid out so far (from its first on).
  std::size_t LaidEvents(int part) const { return laidEvents_[part]; }

  // Every measure of the page follows this one (style.digitSize).
  double Unit() const { return style.digitSize; }

 private:
  friend class Engraver;
  // Lays out system `index` (the next one, or one dropped, laid out again as it was) from
  // `start` to `end` (per part, token indexes) at `xs`, `y` down the page; returns where the
  // next one starts.
  double AddSystem(LayoutContext& ctx, std::size_t index, const std::vector<std::size_t>& start,
                   const std::vector<std::size_t>& end, const std::vector<std::vector<double>>& xs,
                   bool first, double y);
  double AddStaff(LayoutContext& ctx, std::size_t index, std::size_t part, std::size_t a, std::size_t b,
                  const std::vector<double>& lefts, bool first, double y, EngravedSystem& system);
  // Drops the systems from `system` on, their notes and bar lines with them.
  void Forget(std::size_t system);
  struct NotePlace {
    std::uint32_t system, staff, note;
  };
  std::vector<std::vector<NotePlace>> places_;  // per part, per event
  std::vector<std::vector<TextPos>> eventText_; // per part, per event: where its digit is
  std::vector<std::size_t> laidEvents_;         // per part: its events laid out so far
};

// Lays the parts out as one score, a system at a time: systems of the page's width, each with
// a staff per part; a system holds the same stretch of time in every part and breaks at bar
// lines where it can. What sounds at one moment stands at one x in every part (notes, dashes of
// added beats, bar lines), by the moment each part's own tempo gives it.
class Engraver {
 public:
  // The scores must outlive the engraver (or be replaced by Replace first).
  Engraver(std::vector<EngravingRow> parts, const EngravingStyle& style);
  ~Engraver();
  Engraver(const Engraver&) = delete;
  Engraver& operator=(const Engraver&) = delete;

  // What is laid out so far: the heading and the systems from the top. Its size reaches the
  // foot of the last system laid out.
  const Engraving& Result() const { return e_; }
  const std::vector<EngravingRow>& Parts() const { return parts_; }
  const EngravingStyle& Style() const { return e_.style; }
  bool Done() const { return done_; }

  // Lays out systems for about `budget` (one at least); true when the score is laid out to its
  // end.
  bool LayFor(std::chrono::steady_clock::duration budget);
  // Lays out systems until the page reaches `bottom`, or the score ends.
  void LayTo(double bottom);
  // Lays out systems until `event` of `part` has its note (or the score ends), and its system
  // again if it was dropped.
  void LayToEvent(int part, std::size_t event);

  // For a long score, what is held follows what is shown: DropOutside drops the systems that
  // meet no part of [top, bottom) of the page (their boxes stay, so that the page keeps its
  // places), and LayBetween lays out down to `bottom` and again every dropped system meeting
  // [top, bottom), exactly as it was. How many systems hold their staves now.
  void DropOutside(double top, double bottom);
  void LayBetween(double top, double bottom);
  std::size_t HeldSystems() const { return held_.size(); }

  // Part `part` has a new score (a new reading of the same file, or its text edited): only the
  // systems from the first one that looked at what changed are laid out again (LayFor, LayTo
  // and LayToEvent lay them); a new key, time signature or tempo is written in the part's
  // caption (or the heading) where the old one was. False, and nothing changed, for a score of
  // another row: that needs a new Engraver.
  bool Replace(std::size_t part, const EngravingRow& row);
  // After Replace: the page from this y down may be drawn otherwise than before (systems laid
  // out again, a new caption or heading, marks that came or went); above it nothing changed.
  // The page's foot when nothing did.
  double RedrawFrom() const { return redrawFrom_; }

  // The whole score laid out, a page of a fixed height filled (style.height).
  Engraving Finish() &&;

 private:
  // Lays out the next system; false when the score was already laid out to its end.
  bool AddNext();
  // Lays out dropped system `system` again.
  void Relay(std::size_t system);
  void Recaption(std::size_t part, const QString& caption);
  void PlaceMarksSoFar();
  // After Replace: the systems from `system` on are laid out again (from its top).
  void LayAgainFrom(std::size_t system);
  // After Replace placed the marks again: redrawFrom_ goes up to the first mark that changed.
  void RedrawMarksFrom(const std::vector<EngravedMark>& before);

  std::vector<EngravingRow> parts_;
  std::unique_ptr<LayoutContext> ctx_;
  Engraving e_;
  // What each system laid out began from and looked at: per part, its first token, and one past
  // the last token its breaking looked at (a change there may move the break).
  struct Begun {
    std::vector<std::size_t> start, looked;
    double top = 0;
    std::size_t headerMarks = 0;
  };
  std::vector<Begun> begun_;
  std::vector<std::size_t> held_;  // the systems that hold their staves, in no order
  std::vector<std::size_t> next_;  // per part, where the next system starts
  double y_ = 0;                    // where it goes
  bool done_ = false;
  std::vector<QString> captions_;                // per part, as last laid out
  std::vector<std::vector<TextPos>> barText_;    // per part: where each "|" is
  std::vector<std::vector<double>> xs_;          // scratch: the x of a system's tokens
  double redrawFrom_ = 0;
  // The heading laid again (after Replace changed what it shows); when it is no longer as tall,
  // or `systemsToo`, every system below it too.
  void LayHeadingAgain(bool systemsToo);
  QString headingWords_;  // what the heading shows, as last laid out (HeadingWords)
  // Per part: the key, time and tempo changes drawn over its notes, (event, text).
  std::vector<std::vector<std::pair<std::uint32_t, QString>>> changeMarks_;
};

// The whole score at once (Engraver(...).Finish()).
Engraving Engrave(std::span<const EngravingRow> parts, const EngravingStyle& style);

}  // namespace tindral
