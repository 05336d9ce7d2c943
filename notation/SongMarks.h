#pragma once

// What a song's part holds besides its notes, laid out with them (a step of the engraver,
// EngravingLayout.h): the words under the notes, verse by verse; ties and slurs as arcs;
// tuplets with their number; chords as stacked digits; grace notes; repeat bar lines, endings,
// jumps, Segno and Coda; dynamics and hairpins; fermatas, breath marks, texts, rehearsal marks
// and chord symbols. A classic score has none of them (EngravingRow::song is null), and every
// function here leaves its row as it was.
//
// Above a staff the marks stand in bands, from the notes up: stacked chord notes, ties and
// slurs, tuplets, texts (jumps, fermatas, breath marks ...), Segno and Coda, endings, chord
// symbols; below it: dynamics, then a line a
// verse. A band takes room only on a staff that has something in it.

#include <QString>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "EngravingLayout.h"

namespace tindral {

// The pixel size of the words, and the height of a verse's line.
inline double LyricSize(const Measures& m) { return 0.8 * m.u; }
inline double LyricLine(const Measures& m) { return 1.15 * m.u; }

// How wide `utf8` is drawn at pixel size `size`, generous for the fonts the painter uses: a
// Chinese character (or any wide one) a whole size, any other character 0.62 of it. `core`,
// when given, receives the width without the punctuation that ends it, which hangs after the
// character the word is centred by.
double SongTextWidth(std::string_view utf8, double size, double* core = nullptr);

// Step 1, after Tokenize: a song's part makes its row's tokens room for what it holds (the
// columns widen so that words never collide and grace notes fit before their note), turns bar
// lines into repeat bar lines, adds the ‖: of a repeat that opens the part, and gives every note
// its Token::songMarks digest.
void FitSongMarks(RowLayout& row, const EngravingRow& part, const Measures& m);

// Room a song's part needs left of its first column (a verse number before the first word,
// grace notes before the first note), beyond `have` that there is already.
double SongLeftRoom(const EngravingRow& part, const Measures& m, double have);

// The bands of marks over and under a staff of tokens [a, b), and the events it holds.
struct SongBands {
  double stack = 0, arcs = 0, tuplets = 0, texts = 0, signs = 0, endings = 0, symbols = 0;  // above
  double dynamics = 0;                                                           // below
  int verses = 0;  // lines of words under it
  double lyricLine = 0;
  std::size_t firstEvent = 0, lastEvent = 0;  // lastEvent < firstEvent: no note
  double Above() const { return stack + arcs + tuplets + texts + signs + endings + symbols; }
  double Below() const { return dynamics + verses * lyricLine; }
};
SongBands SongStaffBands(const EngravingRow& part, const RowLayout& row, std::size_t a, std::size_t b,
                         const Measures& m);

// The glyphs of a song's marks on a staff of tokens [a, b) placed at `lefts`, its notes `notes`
// (from LayStaffItems) on `baseline`; `base` is the staff's extent without the marks (StaffExtent),
// `bands` what SongStaffBands gave. Appended to `out`, each with `partIndex`.
void LaySongMarks(const EngravingRow& part, int partIndex, const RowLayout& row, std::size_t a,
                  std::size_t b, const std::vector<double>& lefts, double baseline, const StaffHeights& base,
                  const SongBands& bands, std::span<const EngravedNote> notes, const Measures& m,
                  std::vector<Glyph>& out);

// A chord symbol as a songbook prints it: "c2." "C", "g:7" "G7", "a:m" "Am", "f/c" "F/C";
// as a Roman numeral of the key with tonic `tonic` (a MIDI key) when `roman`.
QString ChordSymbolText(std::string_view written, bool roman, int tonic);

}  // namespace tindral
