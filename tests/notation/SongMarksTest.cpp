// A song's part engraved with what it holds (SongMarks.h): words under their notes, arcs
// between the right notes, stacked chords, tuplets, graces, repeats, endings over the right
// bars, jumps, dynamics, chord symbols; and a classic score drawn as before.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Engraving.h"
#include "SongMarks.h"
#include "SongRows.h"

namespace tindral {
namespace {

// Everything but the width keeps its default, so the width alone decides where systems break. Most
// cases pass 800; those about broken systems pass 300 or 250.
EngravingStyle Width(double width) {
  EngravingStyle style;
  style.width = width;
  return style;
}

// Returns copies in engraving order: by system, then staff, then the order within the staff's
// songGlyphs. Callers index the result (arcs[k], digits[0]) and so depend on that order.
std::vector<Glyph> SongGlyphs(const Engraving& e, GlyphKind kind) {
  std::vector<Glyph> out;
  for (const EngravedSystem& s : e.systems)
    for (const EngravedStaff& staff : s.staves)
      for (const Glyph& g : staff.songGlyphs)
        if (g.kind == kind) out.push_back(g);
  return out;
}

// Finds the staff by address: FindNote has to point into a staff's notes vector, and the staff
// whose first and last elements enclose that pointer is the one. The empty check comes before
// front() and back(), which need at least one note.
const EngravedStaff& StaffOf(const Engraving& e, int part, std::size_t event) {
  const EngravedNote* note = e.FindNote(part, event);
  for (const EngravedSystem& s : e.systems)
    for (const EngravedStaff& staff : s.staves)
      if (staff.part == part && !staff.notes.empty() && &staff.notes.front() <= note && note <= &staff.notes.back())
        return staff;
  // ADD_FAILURE records the failure but does not leave the function, and a fatal ASSERT cannot be
  // used where a value is returned. The first staff is handed back just to have a valid reference,
  // so the engraving must hold at least one.
  ADD_FAILURE() << "no staff for event " << event;
  return e.systems.front().staves.front();
}

// ---- Words ------------------------------------------------------------------------------

struct LyricCase {
  std::string name;
  std::string text;
  double width;
  // Per verse, the syllables drawn in order, and the events they stand under.
  std::vector<std::vector<std::string>> syllables;
  // Runs parallel to syllables: events[v][k] is the note under which syllables[v][k] stands, so
  // both lists need the same lengths.
  std::vector<std::vector<std::size_t>> events;
  // Totals over the whole engraving, across verses and systems. A case that leaves them out
  // expects none.
  int hyphens = 0, extenders = 0;
};

// GoogleTest finds this overload through the namespace of the type and prints the case's name in
// its messages instead of the raw bytes of the struct.
void PrintTo(const LyricCase& c, std::ostream* out) { *out << c.name; }

class LyricsTest : public testing::TestWithParam<LyricCase> {};

// Each syllable stands under its note (its character centred under the digit), below every
// note of its staff, a verse a line; the syllables of a line never overlap one another, and a
// verse number stands before the verse's first syllable on its line.
TEST_P(LyricsTest, ASyllableUnderEachNoteVersesStackedNeverOverlapping) {
  const LyricCase& c = GetParam();
  SongRows song(c.text);
  const Engraving e = Engrave(song.rows, Width(c.width));
  const Measures m(e.Unit());
  const std::vector<Glyph> texts = SongGlyphs(e, GlyphKind::Text);
  // Starts above the page, so that the first verse passes the stacking check wherever its line is;
  // y grows downwards.
  double lastLineTop = -1;
  // Verses may share a syllable on the same event: in the Chinese case 天, 里, 来 and 花 occur in both
  // at events 1, 2, 3 and 5. Each glyph found is kept here so the next verse must find one of its
  // own. The pointers stay valid because texts is never changed.
  std::vector<const Glyph*> used;
  for (std::size_t v = 0; v < c.syllables.size(); ++v) {
    std::vector<const Glyph*> line;
    for (std::size_t k = 0; k < c.syllables[v].size(); ++k) {
      // The syllable drawn for that note, not yet taken by a verse above.
      const auto it = std::find_if(texts.begin(), texts.end(), [&](const Glyph& g) {
        return g.text.toStdString() == c.syllables[v][k] && g.event == std::optional<std::size_t>(c.events[v][k]) &&
               std::find(used.begin(), used.end(), &g) == used.end();
      });
      // Fatal, since the iterator is dereferenced on the next line and must not be the end.
      ASSERT_NE(it, texts.end()) << "verse " << v << " has no " << c.syllables[v][k] << " under event " << c.events[v][k];
      line.push_back(&*it);
      used.push_back(&*it);
    }
    for (std::size_t k = 0; k < line.size(); ++k) {
      const Glyph& g = *line[k];
      const EngravedNote* note = e.FindNote(0, c.events[v][k]);
      ASSERT_NE(note, nullptr);
      // SongTextWidth fills core with the width that is to be centred, counted from the left edge
      // of the glyph. For 香， that leaves out the comma, which hangs to the right; centring the
      // whole box would push the character off its digit.
      double core = 0;
      SongTextWidth(g.text.toStdString(), g.textSize, &core);
      EXPECT_NEAR(g.box.left() + core / 2, note->digit.center().x(), 0.5) << g.text.toStdString();
      const EngravedStaff& staff = StaffOf(e, 0, c.events[v][k]);
      for (const EngravedNote& other : staff.notes) EXPECT_GE(g.box.top(), other.box.bottom()) << g.text.toStdString();
      // The staff's own extent has to take in the lyric lines; the 0.01 allows for rounding.
      EXPECT_LE(g.box.bottom(), staff.bottom + 0.01);
      // Equal tops mean the same line. Neighbours that a system break separates have different
      // tops and are not compared, as the later one starts again at the left. The right edge of
      // the earlier one comes from its measured text, not from its box.
      if (k > 0 && line[k - 1]->box.top() == g.box.top()) {
        const Glyph& before = *line[k - 1];
        EXPECT_LE(before.box.left() + SongTextWidth(before.text.toStdString(), before.textSize), g.box.left())
            << before.text.toStdString() << " runs into " << g.text.toStdString();
      }
    }
    // Verses stack downwards.
    EXPECT_GT(line.front()->box.top(), lastLineTop);
    // Verses are compared by their first syllables alone, so each verse in a case needs at least
    // one.
    lastLineTop = line.front()->box.top();
  }
  int numbers = 0;
  for (const Glyph& g : texts) {
    // Picks out verse numbers by shape: a leading digit, a closing dot and at most three
    // characters, as in "1." or "12.". An empty text fails endsWith first, so text[0] is never
    // read on it.
    if (!g.text.endsWith(QLatin1Char('.')) || g.text.size() > 3 || !g.text[0].isDigit()) continue;
    ++numbers;
    // Left of the first syllable, on its line.
    const auto first = std::find_if(texts.begin(), texts.end(), [&](const Glyph& x) {
      // A verse number carries the same event as the first syllable of its verse, so event and
      // line together lead to that syllable.
      return &x != &g && x.box.top() == g.box.top() && x.event == g.event;
    });
    ASSERT_NE(first, texts.end());
    EXPECT_LE(g.box.right(), first->box.left());
    // The number hangs to the left of the first note's syllable, so the layout must leave room for
    // it inside the page.
    EXPECT_GE(g.box.left(), 0);
  }
  // One number for each numbered verse in the whole engraving, so a verse that runs on over
  // several systems must not repeat it. A verse written without a number has 0 and draws none.
  EXPECT_EQ(numbers, std::count_if(song.reading.song.parts[0].verses.begin(), song.reading.song.parts[0].verses.end(),
                                   [](const SongVerse& v) { return v.number != 0; }));
  // Hyphens stand between the syllables they join, extenders under the melisma.
  const std::vector<Glyph> rules = SongGlyphs(e, GlyphKind::Rule);
  int hyphens = 0, extenders = 0;
  // Hyphens and extenders are both Rule glyphs and are told apart by length: shorter than half a
  // unit is a hyphen, anything else an extender. The conditional yields the counter itself, which
  // is then raised.
  for (const Glyph& r : rules) (r.box.width() < 0.5 * m.u ? hyphens : extenders) += 1;
  EXPECT_EQ(hyphens, c.hyphens);
  EXPECT_EQ(extenders, c.extenders);
}

// A dash within a bar lengthens its note and is no event, so in the Chinese case 1' is event 3 and
// the 6 after the dash is 4. Hyphen counts: won-der-ful-ly has three and ex-tra-or-di-nar-y five,
// which makes 8; sev-en has one and e-lev-en two, which makes 3. In Melisma the slur starts on the
// note before the bracket, so events 1 to 3 are sung on "Glo" and "ri" falls on 4.
INSTANTIATE_TEST_SUITE_P(
    Songs, LyricsTest,
    testing::Values(
        // Chinese: a character a note, the punctuation after its character; two verses.
        LyricCase{"Chinese",
                  "1=F\n3/4\n5 3 5 | 1' - 6 | 5 - 3 |\nH: 1. 春天里来百花香，\nH: 2. 夏天里来荷花开，\n",
                  800,
                  {{"春", "天", "里", "来", "百", "花", "香，"}, {"夏", "天", "里", "来", "荷", "花", "开，"}},
                  {{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}}},
        // Long words on semiquavers widen their columns; hyphens between syllables of a word.
        LyricCase{"WideWords",
                  "1=C\n4/4\ns1 s2 s3 s4 s5 s6 s7 s1' 2 3 |\nL: won- der- ful- ly ex- tra- or- di- nar- y\n",
                  800,
                  {{"won", "der", "ful", "ly", "ex", "tra", "or", "di", "nar", "y"}},
                  {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                  8},
        // A melisma: the slurred notes take no syllable, an extender runs under them.
        LyricCase{"Melisma", "1=C\n4/4\n1 ( 2 3 4 ) | 5 - 6 - |\nL: Glo __ ri a\n", 800,
                  {{"Glo", "ri", "a"}}, {{0, 4, 5}}, 0, 1},
        // Broken over systems at a narrow width: every syllable still under its note.
        LyricCase{"Systems",
                  "1=C\n4/4\n1 2 3 4 | 5 6 7 1' | 1' 7 6 5 | 4 3 2 1 |\nL: one two three four five six "
                  "sev- en eight nine ten e- lev- en twelve last\n",
                  300,
                  {{"one", "two", "three", "four", "five", "six", "sev", "en", "eight", "nine", "ten", "e", "lev", "en",
                    "twelve", "last"}},
                  {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                  3}),
    [](const auto& info) { return info.param.name; });

// ---- Arcs ---------------------------------------------------------------------------------

struct ArcCase {
  std::string name;
  std::string melody;
  double width;
  // One entry for each piece drawn, because the test compares the counts; an arc broken over two
  // systems is entered twice.
  std::vector<std::pair<std::size_t, std::size_t>> arcs;  // from, to: events; to past the
                                                          // staff: the arc runs to its edge
};

void PrintTo(const ArcCase& c, std::ostream* out) { *out << c.name; }

class ArcsTest : public testing::TestWithParam<ArcCase> {};

// An arc from one note's digit to the other's, above both and every digit between; one broken
// over two systems is drawn to the first's right and from the second's left.
TEST_P(ArcsTest, ArcsJoinTheRightNotesAboveThem) {
  const ArcCase& c = GetParam();
  SongRows song("1=C\n4/4\n" + c.melody + "\n");
  const Engraving e = Engrave(song.rows, Width(c.width));
  std::vector<Glyph> arcs = SongGlyphs(e, GlyphKind::Arc);
  // Fatal, because the loop indexes c.arcs by the position of the drawn arc.
  ASSERT_EQ(arcs.size(), c.arcs.size());
  for (std::size_t k = 0; k < arcs.size(); ++k) {
    const auto [from, to] = c.arcs[k];
    const EngravedNote* x = e.FindNote(0, from);
    const EngravedNote* y = e.FindNote(0, to);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    const QRectF& a = arcs[k].box;
    // Digits on one staff share their bottom edge, so different bottoms mean that a system break
    // lies between the two notes.
    const bool broken = x->digit.bottom() != y->digit.bottom();
    if (!broken) {
      EXPECT_NEAR(a.left(), x->digit.center().x(), 0.2 * e.Unit()) << k;
      EXPECT_NEAR(a.right(), y->digit.center().x(), 0.2 * e.Unit()) << k;
      // Compares with the whole note box, which is what makes the HighNotes case bite: the arc has
      // to clear the octave dots, not just the digits.
      for (std::size_t ev = from; ev <= to; ++ev) EXPECT_LE(a.bottom(), e.FindNote(0, ev)->box.top()) << k;
    } else {
      // The first piece over `from`, on to the right of its staff; the second over `to`.
      ASSERT_LT(k + 1, arcs.size());
      EXPECT_NEAR(a.left(), x->digit.center().x(), 0.2 * e.Unit());
      EXPECT_GT(a.right(), x->box.right());
      EXPECT_LE(a.bottom(), x->digit.top());
      // The second piece must directly follow the first in glyph order. Raising k here steps over
      // it, so the loop goes on with the next arc and stays in step with the doubled entry in
      // c.arcs.
      const QRectF& b = arcs[++k].box;
      EXPECT_NEAR(b.right(), y->digit.center().x(), 0.2 * e.Unit());
      EXPECT_LT(b.left(), y->box.left());
      EXPECT_LE(b.bottom(), y->digit.top());
    }
  }
}

// A slur is written after its first note: in "5 ( 6 5 ) 3" it runs from event 0 to 2. In
// BrokenOverSystems, bars of four notes put the ends of the tie at events 15 and 16, so the case
// holds only while a system ends between the fourth and fifth bars at width 250. If the style's
// spacing changes, this width may have to change too.
INSTANTIATE_TEST_SUITE_P(
    Melodies, ArcsTest,
    testing::Values(ArcCase{"TieInABar", "1 2 3 ~ 3 | 1 - - - |", 800, {{2, 3}}},
                    ArcCase{"Slur", "5 ( 6 5 ) 3 | 1 - - - |", 800, {{0, 2}}},
                    // A dash after a bar line: the digit repeated, tied to the one before.
                    ArcCase{"TieOverABarLine", "1 2 3 4 | - 2 3 4 |", 800, {{3, 4}}},
                    ArcCase{"HighNotes", "1'' ~ 1'' 5 ( 3'' ) |", 800, {{0, 1}, {2, 3}}},
                    ArcCase{"BrokenOverSystems",
                            "1 2 3 4 | 5 6 7 1 | 2 3 4 5 | 6 7 1 2 ~ | 2 3 4 5 | 6 7 1 2 | 3 4 5 6 |", 250,
                            {{15, 16}, {15, 16}}}),
    [](const auto& info) { return info.param.name; });

// ---- Chords, tuplets, graces --------------------------------------------------------------

TEST(SongMarksTest, ChordNotesStackAboveTheFirstInItsColumn) {
  // The lowest-written note of each chord is the staff's ordinary note; the others become Digit
  // glyphs. 135 gives 3 and 5, and 5,1'3' gives 1 and 3, four in all. The first chord is event 0,
  // and after 2 and 3 the second is event 3.
  SongRows song("1=C\n4/4\n135 - 2 3 | 5,1'3' - - - |\n");
  const Engraving e = Engrave(song.rows, Width(800));
  const std::vector<Glyph> digits = SongGlyphs(e, GlyphKind::Digit);
  ASSERT_EQ(digits.size(), 4u);
  const EngravedNote* chord = e.FindNote(0, 0);
  EXPECT_EQ(digits[0].text, QStringLiteral("3"));
  EXPECT_EQ(digits[1].text, QStringLiteral("5"));
  // Exact equality: the stacked digits start at the same x as the chord's own digit, with no
  // tolerance.
  EXPECT_EQ(digits[0].box.left(), chord->digit.left());
  EXPECT_LE(digits[0].box.bottom(), chord->digit.top());
  EXPECT_LE(digits[1].box.bottom(), digits[0].box.top());
  // The dots of the high notes of the second chord are between its digits, none overlapping.
  const EngravedNote* second = e.FindNote(0, 3);
  EXPECT_EQ(digits[2].text, QStringLiteral("1"));
  for (const Glyph& dot : SongGlyphs(e, GlyphKind::OctaveDotAbove)) {
    EXPECT_FALSE(dot.box.intersects(digits[2].box));
    EXPECT_FALSE(dot.box.intersects(digits[3].box));
  }
  // Measured from the box of the bottom note, not from its digit as in the first chord.
  EXPECT_LE(digits[2].box.bottom(), second->box.top());
  // The staff is taller than the stack.
  EXPECT_LE(e.systems[0].staves[0].top, digits[1].box.top());
}

TEST(SongMarksTest, ATupletHasItsNumberOverAnArcOverItsNotes) {
  SongRows song("1=C\n2/4\n3[ q1 q2 q3 ] 4 | 5[ s1 s2 s3 s4 s5 ] 2 |\n");
  const Engraving e = Engrave(song.rows, Width(800));
  const std::vector<Glyph> arcs = SongGlyphs(e, GlyphKind::Arc);
  // Tuplet numbers share the ItalicText kind with jump words and dynamics. This song has neither,
  // so the two glyphs found are the 3 and the 5.
  const std::vector<Glyph> numbers = SongGlyphs(e, GlyphKind::ItalicText);
  ASSERT_EQ(arcs.size(), 2u);
  ASSERT_EQ(numbers.size(), 2u);
  // First and last event of each group: the triplet is 0 to 2, the single 4 is event 3, and the
  // group of five is 4 to 8.
  const std::pair<std::size_t, std::size_t> groups[] = {{0, 2}, {4, 8}};
  for (std::size_t k = 0; k < 2; ++k) {
    const EngravedNote* first = e.FindNote(0, groups[k].first);
    const EngravedNote* last = e.FindNote(0, groups[k].second);
    // Unlike a tie or slur, which runs from digit centre to digit centre, a tuplet's arc spans the
    // outer edges of its first and last digits.
    EXPECT_NEAR(arcs[k].box.left(), first->digit.left(), 0.5);
    EXPECT_NEAR(arcs[k].box.right(), last->digit.right(), 0.5);
    EXPECT_LE(arcs[k].box.bottom(), first->box.top());
    EXPECT_EQ(numbers[k].text, QString::number(k == 0 ? 3 : 5));
    EXPECT_NEAR(numbers[k].box.center().x(), arcs[k].box.center().x(), 0.5);
    EXPECT_LE(numbers[k].box.bottom(), arcs[k].box.top() + 0.01);
  }
  // The note after a group is not under it.
  EXPECT_GT(e.FindNote(0, 3)->digit.left(), arcs[0].box.right());
}

TEST(SongMarksTest, GraceNotesStandSmallBeforeOrAfterTheirNoteInRoomMadeForThem) {
  SongRows song("1=C\n4/4\n1 g[d4d5s6] 2 3 ['1]g 4 |\n");
  const Engraving e = Engrave(song.rows, Width(800));
  std::vector<Glyph> graces;
  // Graces are Text glyphs and are recognised by their size, under 0.6 of a unit.
  for (const Glyph& g : SongGlyphs(e, GlyphKind::Text))
    if (g.textSize < 0.6 * e.Unit()) graces.push_back(g);
  ASSERT_EQ(graces.size(), 4u);
  // Graces do not count as events: the four full-size notes remain 0 to 3 although four graces
  // stand among them.
  const EngravedNote* one = e.FindNote(0, 0);
  const EngravedNote* two = e.FindNote(0, 1);
  const EngravedNote* three = e.FindNote(0, 2);
  const EngravedNote* four = e.FindNote(0, 3);
  for (int k = 0; k < 3; ++k) {
    // The graces before a note carry that note's event, here 1 for the note 2, and must fit in
    // order between the boxes of 1 and 2.
    EXPECT_EQ(graces[k].event, std::optional<std::size_t>(1));
    EXPECT_GE(graces[k].box.left(), one->box.right());
    EXPECT_LE(graces[k].box.right(), two->box.left() + 0.01);
    if (k > 0) EXPECT_LE(graces[k - 1].box.right(), graces[k].box.left() + 0.01);
  }
  EXPECT_EQ(graces[3].text, QStringLiteral("1"));
  EXPECT_GE(graces[3].box.left(), three->digit.right());
  EXPECT_LE(graces[3].box.right(), four->box.left());
}

// ---- Repeats, endings, jumps --------------------------------------------------------------

TEST(SongMarksTest, RepeatBarLinesAndEndingsOverTheRightBars) {
  SongRows song("1=G\n4/4\nR{ 1 2 3 4 } A{ 5 5 5 5 | 6 6 6 6 } 1 - - - |\n");
  const Engraving e = Engrave(song.rows, Width(800));
  const EngravedStaff& staff = e.systems[0].staves[0];
  std::vector<GlyphKind> bars;
  for (const EngravedBarLine& b : staff.barLines) bars.push_back(b.kind);
  // In order: the opening repeat, the bar line after 1 2 3 4, the closing repeat after the first
  // ending, the bar line after the second ending, and the last | drawn as a final bar line. The
  // checks below rely on index 2 being the closing repeat.
  EXPECT_EQ(bars, (std::vector<GlyphKind>{GlyphKind::RepeatBegin, GlyphKind::BarLine, GlyphKind::RepeatEnd,
                                          GlyphKind::BarLine, GlyphKind::FinalBarLine}));
  EXPECT_LT(staff.barLines[0].box.right(), e.FindNote(0, 0)->box.left());
  const std::vector<Glyph> first = SongGlyphs(e, GlyphKind::VoltaClosed);
  // The two endings differ in kind: the first is a VoltaClosed, the second a plain Volta.
  const std::vector<Glyph> second = SongGlyphs(e, GlyphKind::Volta);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  // The first over bar 2 (events 4-7), closed before the :‖; the second over bar 3 (8-11).
  EXPECT_LE(first[0].box.left(), e.FindNote(0, 4)->box.left());
  EXPECT_GT(first[0].box.left(), e.FindNote(0, 3)->box.right());
  EXPECT_GE(first[0].box.right(), e.FindNote(0, 7)->box.right());
  EXPECT_LE(first[0].box.right(), staff.barLines[2].box.right());
  EXPECT_LE(second[0].box.left(), e.FindNote(0, 8)->box.left());
  EXPECT_GE(second[0].box.left(), staff.barLines[2].box.left());
  EXPECT_GE(second[0].box.right(), e.FindNote(0, 11)->box.right());
  // The second ending covers one bar and must stop before the closing note, event 12.
  EXPECT_LT(second[0].box.right(), e.FindNote(0, 12)->box.left());
  for (const Glyph* v : {&first[0], &second[0]}) EXPECT_LE(v->box.bottom(), staff.notes.front().box.top());
  // The song has no words or chord symbols, so its Text glyphs are just the ending numbers, in
  // drawing order.
  std::vector<QString> numbers;
  for (const Glyph& g : SongGlyphs(e, GlyphKind::Text)) numbers.push_back(g.text);
  EXPECT_EQ(numbers, (std::vector<QString>{QStringLiteral("1."), QStringLiteral("2.")}));
}

struct JumpCase {
  std::string name, melody;
  // The text is the one drawn, which can differ from what the melody says: a DC in a song with a
  // Fine becomes "D.C. al Fine".
  std::vector<std::pair<std::string, std::size_t>> words;  // ends at that event's right
  // An empty list is checked too: it means that no such sign may be drawn.
  std::vector<std::size_t> segno, coda;                     // over those events
};

void PrintTo(const JumpCase& c, std::ostream* out) { *out << c.name; }

class JumpsTest : public testing::TestWithParam<JumpCase> {};

TEST_P(JumpsTest, JumpWordsAndSignsStandWhereTheyAreWritten) {
  const JumpCase& c = GetParam();
  SongRows song("1=C\n2/4\n" + c.melody + "\n");
  const Engraving e = Engrave(song.rows, Width(800));
  const std::vector<Glyph> words = SongGlyphs(e, GlyphKind::ItalicText);
  ASSERT_EQ(words.size(), c.words.size());
  for (std::size_t k = 0; k < words.size(); ++k) {
    EXPECT_EQ(words[k].text.toStdString(), c.words[k].first);
    const EngravedNote* at = e.FindNote(0, c.words[k].second);
    EXPECT_NEAR(words[k].box.right(), at->box.right(), 0.5 * e.Unit()) << c.words[k].first;
    EXPECT_LE(words[k].box.bottom(), at->box.top());
  }
  const auto over = [&](GlyphKind kind, const std::vector<std::size_t>& events) {
    const std::vector<Glyph> signs = SongGlyphs(e, kind);
    // An ASSERT inside a lambda leaves the lambda, not the test, so a wrong number of segnos still
    // lets the codas be checked.
    ASSERT_EQ(signs.size(), events.size());
    for (std::size_t k = 0; k < signs.size(); ++k) {
      const EngravedNote* at = e.FindNote(0, events[k]);
      EXPECT_LE(signs[k].box.bottom(), at->box.top());
      // Signs are centred on the left edge of the note's box, where the bar starts, while the
      // words end at a note's right edge.
      EXPECT_NEAR(signs[k].box.center().x(), at->box.left(), 0.6 * e.Unit());
      for (const Glyph& w : words) EXPECT_FALSE(w.box.intersects(signs[k].box)) << w.text.toStdString();
    }
  };
  over(GlyphKind::Segno, c.segno);
  over(GlyphKind::Coda, c.coda);
}

// In DalSegnoAlCoda each bar holds two events. ToCoda after event 5 puts a coda sign at the start
// of the next bar, event 6, and the second sign stands at event 8, the first note after DS, though
// no word is written there.
INSTANTIATE_TEST_SUITE_P(
    Melodies, JumpsTest,
    testing::Values(JumpCase{"DaCapoAlFine", "1 2 | 3 4 Fine | 5 6 | 7 1' DC", {{"Fine", 3}, {"D.C. al Fine", 7}}, {}, {}},
                    JumpCase{"DalSegnoAlCoda", "1 1 | Segno 2 2 | 3 3 ToCoda | 4 4 DS | 5 5 | 6 6 |",
                             {{"D.S. al Coda", 7}}, {2}, {6, 8}}),
    [](const auto& info) { return info.param.name; });

// ---- Dynamics, counts, chord symbols ------------------------------------------------------

TEST(SongMarksTest, DynamicsAndHairpinsStandUnderTheNotesAboveTheWords) {
  // Marks follow the note they belong to: \p belongs to event 0, \f to event 6, and the hairpin
  // runs from event 3 to event 5, where \! closes it. The backslashes are doubled for C++.
  SongRows song("1=C\n3/4\n1 \\p 1 1 | 3 \\< 2 1 \\! | 5 \\f - - |\nL: a b c d e f g\n");
  const Engraving e = Engrave(song.rows, Width(800));
  const std::vector<Glyph> dynamics = SongGlyphs(e, GlyphKind::ItalicText);
  ASSERT_EQ(dynamics.size(), 2u);
  EXPECT_EQ(dynamics[0].text, QStringLiteral("p"));
  EXPECT_EQ(dynamics[1].text, QStringLiteral("f"));
  const std::size_t at[] = {0, 6};
  // The Text glyphs of this song are its syllables, so the smallest top is the upper edge of the
  // words; the large start value gives way to the first one.
  double lyricsTop = 1e9;
  for (const Glyph& g : SongGlyphs(e, GlyphKind::Text)) lyricsTop = std::min(lyricsTop, g.box.top());
  for (int k = 0; k < 2; ++k) {
    const EngravedNote* note = e.FindNote(0, at[k]);
    EXPECT_NEAR(dynamics[k].box.center().x(), note->digit.center().x(), 0.5);
    EXPECT_GE(dynamics[k].box.top(), note->box.bottom());
    EXPECT_LE(dynamics[k].box.bottom(), lyricsTop + 0.01);
  }
  const std::vector<Glyph> hairpins = SongGlyphs(e, GlyphKind::Crescendo);
  ASSERT_EQ(hairpins.size(), 1u);
  // The hairpin starts at the left of its first digit and ends at the right of its last note's
  // box, so it covers the closing note as well.
  EXPECT_NEAR(hairpins[0].box.left(), e.FindNote(0, 3)->digit.left(), 0.5);
  EXPECT_NEAR(hairpins[0].box.right(), e.FindNote(0, 5)->box.right(), 0.5);
  EXPECT_GE(hairpins[0].box.top(), e.FindNote(0, 4)->box.bottom());
  EXPECT_LE(hairpins[0].box.bottom(), lyricsTop + 0.01);
}

TEST(SongMarksTest, BarsRestCountAndChordSymbolsStandOverTheirNotes) {
  // R*3 is a single event, number 4, for three bars of rest. The chord line runs by duration: c2
  // fills two beats from event 0, g:7 takes over the same length from event 2, and c1 then falls
  // on the rest, which so carries both the count 3 and a C.
  SongRows song("1=C\n4/4\n1 2 3 4 | R*3 | 5 6 7 1' |\nchords=c2 g:7 c1\n");
  const Engraving e = Engrave(song.rows, Width(800));
  std::vector<std::pair<QString, std::size_t>> texts;
  for (const Glyph& g : SongGlyphs(e, GlyphKind::Text)) {
    ASSERT_TRUE(g.event.has_value());
    EXPECT_LE(g.box.bottom(), e.FindNote(0, *g.event)->box.top()) << g.text.toStdString();
    texts.push_back({g.text, *g.event});
  }
  // Sorted by event, then by text, so the test does not depend on the order in which counts and
  // chord symbols are drawn. At event 4 this puts "3" before "C".
  std::sort(texts.begin(), texts.end(),
            [](const auto& a, const auto& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  EXPECT_EQ(texts, (std::vector<std::pair<QString, std::size_t>>{
                       {QStringLiteral("C"), 0}, {QStringLiteral("G7"), 2}, {QStringLiteral("3"), 4}, {QStringLiteral("C"), 4}}));
}

TEST(SongMarksTest, ChordSymbolsAsSongbooksWriteThem) {
  // The tonic matters for Roman numerals and counts semitones above C: with 2, a d is the first
  // degree, I. A written duration, as in c2. or fis4:dim, is dropped. Names ending in -is and -es
  // give sharps and flats, and a minor chord shows as a lower-case numeral without the m.
  const struct {
    const char* written;
    bool roman;
    int tonic;
    const char* shown;
  } cases[] = {{"c2.", false, 0, "C"},    {"g:7", false, 0, "G7"},     {"a:m", false, 0, "Am"},   {"bes:maj7", false, 0, "B♭maj7"},
               {"fis4:dim", false, 0, "F♯°"}, {"f/c", false, 0, "F/C"}, {"g:7", true, 0, "V7"}, {"a:m", true, 0, "vi"},
               {"d", true, 2, "I"},      {"es", false, 0, "E♭"}};
  for (const auto& c : cases)
    EXPECT_EQ(ChordSymbolText(c.written, c.roman, c.tonic).toStdString(), c.shown) << c.written;
}

// ---- What a classic score and an edit give -------------------------------------------------

TEST(SongMarksTest, AClassicScoreHasNoSongMarks) {
  const WrittenScore score = ReadWrittenScore("1=C\n120\n1 2 3 4 | 5+ 6- 7- |\n");
  EngravingRow row;
  // The row holds a pointer to the score, which must therefore outlive the engraving of it.
  row.score = &score;
  const Engraving e = Engrave(std::vector<EngravingRow>{row}, Width(800));
  for (const EngravedSystem& s : e.systems)
    for (const EngravedStaff& staff : s.staves) EXPECT_TRUE(staff.songGlyphs.empty());
}

// Words edited (the notes as they were): the systems that show them are laid out again.
TEST(SongMarksTest, AnEditOfTheWordsAloneIsDrawn) {
  // The two songs differ in one syllable, ti against si, so an engraver that compared the notes
  // alone would find nothing to redraw.
  SongRows before("1=C\n4/4\n1 2 3 4 | 5 6 7 1' |\nL: do re mi fa so la ti do\n");
  SongRows after("1=C\n4/4\n1 2 3 4 | 5 6 7 1' |\nL: do re mi fa so la si do\n");
  Engraver engraver(before.rows, Width(800));
  // 1e9 lies far below the last system, so the whole song is laid out before the edit and Replace
  // has to deal with finished systems.
  engraver.LayTo(1e9);
  // Fatal, because after a refused replacement the checks below would be reading the old layout.
  ASSERT_TRUE(engraver.Replace(0, after.rows[0]));
  engraver.LayTo(1e9);
  std::vector<QString> texts;
  for (const Glyph& g : SongGlyphs(engraver.Result(), GlyphKind::Text)) texts.push_back(g.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("si")), texts.end());
  // The old syllable must be gone as well; finding the new one alone would not show that the old
  // system was replaced.
  EXPECT_EQ(std::find(texts.begin(), texts.end(), QStringLiteral("ti")), texts.end());
}

}  // namespace
}  // namespace tindral
