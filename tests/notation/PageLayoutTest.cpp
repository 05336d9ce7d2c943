// What stands on a page around the music: the heading of a song (title, subtitle, composer,
// poet, key, time and tempo), the parts named and joined by a bracket, the first system
// indented, bar numbers at each system's start, and key, time and tempo changes over their notes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EngravingLayout.h"
#include "JlyReader.h"
#include "SongWritten.h"

namespace tindral {
namespace {

// Every part of a jianpu-ly text, as the engraver is given them.
struct SongParts {
  explicit SongParts(std::string source) : text(std::move(source)), reading(ReadJianpuLy(text)) {
    for (std::size_t p = 0; p < reading.song.parts.size(); ++p)
      scores.push_back(std::make_unique<WrittenScore>(SongPartWritten(reading.song, p, text, reading.findings)));
    for (std::size_t p = 0; p < scores.size(); ++p) {
      EngravingRow& row = rows.emplace_back();
      row.score = scores[p].get();
      row.row = static_cast<int>(p);
      row.instrument = QStringLiteral("大钢琴");
      row.fileName = QStringLiteral("song.jly");
      SetSong(row, &reading, p);
    }
  }
  std::string text;
  SongReading reading;
  std::vector<std::unique_ptr<WrittenScore>> scores;
  std::vector<EngravingRow> rows;
};

EngravingStyle Paper(double width = 595) {
  EngravingStyle style;
  style.width = width;
  style.margin = 40;
  style.digitSize = 14;
  style.forWindow = false;
  return style;
}

// The heading line by line, each line's glyphs left to right: "^" before a centred text, ">"
// before one against the right margin, "b" and "#" for a drawn flat or sharp.
std::vector<std::string> HeadingLines(const Engraving& e) {
  std::vector<Glyph> glyphs = e.headerGlyphs;
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const Glyph& a, const Glyph& b) { return a.box.center().y() < b.box.center().y(); });
  // A flat sits a little higher than its letter: within half a unit, the same line.
  std::vector<std::vector<Glyph>> lines;
  for (const Glyph& g : glyphs) {
    if (lines.empty() || g.box.center().y() - lines.back().front().box.center().y() > 0.5 * e.Unit()) lines.emplace_back();
    lines.back().push_back(g);
  }
  std::vector<std::string> out;
  for (std::vector<Glyph>& line : lines) {
    std::stable_sort(line.begin(), line.end(), [](const Glyph& a, const Glyph& b) { return a.box.left() < b.box.left(); });
    std::string words;
    for (const Glyph& g : line)
      words += (words.empty() ? "" : " ") + (g.kind == GlyphKind::Flat    ? std::string("b")
                                             : g.kind == GlyphKind::Sharp ? std::string("#")
                                             : (g.centred ? "^" : g.rightAligned ? ">" : "") + g.text.toStdString());
    out.push_back(words);
  }
  return out;
}

struct HeadingCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

void PrintTo(const HeadingCase& c, std::ostream* out) { *out << c.name; }

class SongHeadingTest : public testing::TestWithParam<HeadingCase> {};

TEST_P(SongHeadingTest, ShowsTheSongsHeadersKeyTimeAndTempo) {
  const SongParts song(GetParam().text);
  const Engraving e = Engrave(song.rows, Paper());
  EXPECT_EQ(HeadingLines(e), GetParam().lines);
  const double inner = e.style.width - 2 * e.style.margin;
  for (const Glyph& g : e.headerGlyphs) {
    EXPECT_GE(g.box.left(), e.style.margin - 1e-6);
    EXPECT_LE(g.box.right(), e.style.margin + inner + 1e-6);
    EXPECT_LE(g.box.bottom(), e.header.bottom() + 1e-6);
    // Centred and right-aligned texts are laid in the width between the margins.
    if (g.centred || g.rightAligned) EXPECT_DOUBLE_EQ(g.box.width(), inner);
  }
  ASSERT_FALSE(e.systems.empty());
  EXPECT_GE(e.systems.front().box.top(), e.header.bottom());
}

INSTANTIATE_TEST_SUITE_P(
    Songs, SongHeadingTest,
    testing::Values(
        HeadingCase{"all_headers",
                    "title=春天\nsubtitle=合唱\ncomposer=曲：张三\narranger=编：王五\npoet=词：李四\n"
                    "1=Eb\n3/4\n4=96\n1 2 3 |",
                    {"^春天", "^合唱", "词：李四 >曲：张三", ">编：王五", "1= b E 3/4", "♩=96"}},
        HeadingCase{"minor_key_as_written", "6=F#\n2/4\n4=90\n6, 1 |", {"6= # F 2/4", "♩=90"}},
        // No tempo written: none shown (the song plays at the default); 4/4 when no time is.
        HeadingCase{"no_tempo_no_time", "title=Song\n1=G\n1 2 3 4 |", {"^Song", "1= G 4/4"}},
        HeadingCase{"dotted_beat", "1=D\n6/8\n4.=60\n1 2 3 4 5 6 |", {"1= D 6/8", "♩.=60"}},
        // Parts that share key, time and tempo share one heading.
        HeadingCase{"two_parts", "title=二声部\n1=C\n4/4\n4=100\n3 4 5 5 |\nNextPart\n1 - 5 - |",
                    {"^二声部", "1= C 4/4", "♩=100"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A glyph's text, whatever its kind, from every staff of every system.
std::vector<const Glyph*> StaffTexts(const Engraving& e) {
  std::vector<const Glyph*> out;
  for (const EngravedSystem& s : e.systems)
    for (const EngravedStaff& staff : s.staves)
      for (const Glyph& g : staff.texts) out.push_back(&g);
  return out;
}

std::string TwoLongParts() {
  std::string text = "title=二声部\n1=C\n4/4\n4=100\ninstrument=Flute\n";
  for (int bar = 0; bar < 40; ++bar) text += "3 4 5 5 | ";
  text += "\nNextPart\ninstrument=Cello\n";
  for (int bar = 0; bar < 40; ++bar) text += "1, - 5,, - | ";
  return text + "\n";
}

// On paper the parts are named by their instruments at the left of the first system, with no
// row number or file name anywhere; every system's staves are joined by a bracket left of the
// music; the first system is indented. In the window, the row numbers and captions stay.
TEST(PartsOnPaperTest, NamedByInstrumentJoinedByABracketFirstSystemIndented) {
  const SongParts song(TwoLongParts());
  ASSERT_EQ(song.rows.size(), 2u);
  const Engraving paper = Engrave(song.rows, Paper());
  ASSERT_GE(paper.systems.size(), 3u);
  std::vector<QString> names;
  for (const Glyph* g : StaffTexts(paper)) {
    EXPECT_FALSE(g->text.contains(QStringLiteral("song.jly"))) << g->text.toStdString();
    EXPECT_FALSE(g->text.contains(QStringLiteral("大钢琴"))) << g->text.toStdString();
    if (g->kind == GlyphKind::Text && g->rightAligned) names.push_back(g->text);
  }
  EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Flute"), QStringLiteral("Cello")}));
  const double firstLeft = paper.systems[0].staves[0].notes.front().box.left();
  for (std::size_t s = 0; s < paper.systems.size(); ++s) {
    const EngravedSystem& system = paper.systems[s];
    ASSERT_EQ(system.staves.size(), 2u);
    const double left = system.staves[0].notes.front().box.left();
    if (s > 0) EXPECT_GT(firstLeft, left + 1.5 * paper.Unit()) << "system " << s;
    // The bracket's strokes reach from over the top staff's digits down to the last staff's foot,
    // left of every note and right of the names.
    double top = 1e9, bottom = -1e9, right = -1e9;
    for (const EngravedStaff& staff : system.staves)
      for (const Glyph& g : staff.texts)
        if (g.kind == GlyphKind::Bracket) {
          top = std::min(top, g.box.top());
          bottom = std::max(bottom, g.box.bottom());
          right = std::max(right, g.box.right());
        }
    EXPECT_LE(top, system.staves[0].notes.front().digit.top()) << "system " << s;
    EXPECT_GE(bottom, system.staves[1].baseline) << "system " << s;
    EXPECT_LT(right, left) << "system " << s;
    if (s == 0)
      for (const Glyph& g : system.staves[0].texts)
        if (g.rightAligned) EXPECT_LT(g.box.right(), right - 0.2 * paper.Unit());
  }

  EngravingStyle window = Paper();
  window.forWindow = true;
  const Engraving view = Engrave(song.rows, window);
  QString all;
  for (const Glyph* g : StaffTexts(view)) all += g->text + u'|';
  EXPECT_TRUE(all.contains(QStringLiteral("|1|")) && all.contains(QStringLiteral("|2|"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("song.jly"))) << all.toStdString();
}

// A lone part on paper: its first system indented, no bracket; NoIndent keeps it flush.
// A likely mistake (a bar too long) is marked in the window's view, not on a page to hand out.
TEST(PartsOnPaperTest, MarksOfMistakesStayInTheWindow) {
  const SongParts song("1=C\n4/4\n1 2 3 4 5 |\n");
  const auto marks = [&](bool forWindow) {
    EngravingStyle style = Paper();
    style.forWindow = forWindow;
    const Engraving e = Engrave(song.rows, style);
    const std::vector<Glyph> glyphs = e.Glyphs(QRectF(QPointF(0, 0), e.size));
    return std::count_if(glyphs.begin(), glyphs.end(), [](const Glyph& g) { return g.kind == GlyphKind::Mark; });
  };
  EXPECT_GT(marks(true), 0);
  EXPECT_EQ(marks(false), 0);
}

TEST(PartsOnPaperTest, ALonePartIsIndentedUnlessNoIndent) {
  std::string bars;
  for (int bar = 0; bar < 40; ++bar) bars += "1 2 3 4 | ";
  for (const bool indented : {true, false}) {
    const SongParts song(std::string(indented ? "" : "NoIndent\n") + "1=C\n" + bars);
    const Engraving e = Engrave(song.rows, Paper());
    ASSERT_GE(e.systems.size(), 2u);
    const double first = e.systems[0].staves[0].notes.front().box.left();
    const double second = e.systems[1].staves[0].notes.front().box.left();
    EXPECT_EQ(first > second + e.Unit(), indented);
    for (const Glyph* g : StaffTexts(e)) EXPECT_NE(g->kind, GlyphKind::Bracket);
  }
}

struct BarNumberCase {
  const char* name;
  std::string text;
  bool numbered;
  int pickup;  // 1 when the first bar is a pickup: it counts as bar 0
};

void PrintTo(const BarNumberCase& c, std::ostream* out) { *out << c.name; }

class BarNumberTest : public testing::TestWithParam<BarNumberCase> {};

// Each system but the first shows over its top staff the number of the bar it starts with: one
// more than the bar lines of the systems before.
TEST_P(BarNumberTest, EachSystemButTheFirstShowsItsFirstBarsNumber) {
  const BarNumberCase& c = GetParam();
  const SongParts song(c.text);
  const Engraving e = Engrave(song.rows, Paper(300));
  ASSERT_GE(e.systems.size(), 3u);
  std::size_t barsBefore = 0;
  for (std::size_t s = 0; s < e.systems.size(); ++s) {
    const EngravedStaff& top = e.systems[s].staves.front();
    std::vector<QString> numbers;
    for (const Glyph& g : top.texts)
      if (g.kind == GlyphKind::Text && g.textSize == 0.5 * e.Unit()) numbers.push_back(g.text);
    if (s == 0 || !c.numbered) {
      EXPECT_TRUE(numbers.empty()) << "system " << s;
    } else {
      ASSERT_EQ(numbers.size(), 1u) << "system " << s;
      EXPECT_EQ(numbers[0], QString::number(static_cast<int>(barsBefore) + 1 - c.pickup)) << "system " << s;
      // Over the staff's first digit, never on it.
      for (const Glyph& g : top.texts)
        if (g.textSize == 0.5 * e.Unit()) EXPECT_LE(g.box.bottom(), top.notes.front().box.top());
    }
    barsBefore += top.barLines.size();
  }
}

std::string Bars(const std::string& bar, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += bar + " | ";
  return out + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Songs, BarNumberTest,
    testing::Values(BarNumberCase{"four_four", "1=C\n4/4\n" + Bars("1 2 3 4", 30), true, 0},
                    BarNumberCase{"pickup", "1=C\n3/4,4\n5, | " + Bars("1 2 3", 30), true, 1},
                    BarNumberCase{"no_bar_nums", "NoBarNums\n1=C\n4/4\n" + Bars("1 2 3 4", 30), false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The text drawn over event `event` of part 0, empty when none.
QString ChangeOver(const Engraving& e, std::size_t event) {
  for (const EngravedSystem& s : e.systems)
    for (const EngravedStaff& staff : s.staves)
      for (const Glyph& g : staff.texts)
        if (g.kind == GlyphKind::Text && g.event == event && staff.part == 0) {
          const EngravedNote* note = e.FindNote(0, event);
          EXPECT_TRUE(note != nullptr);
          if (note) {
            EXPECT_DOUBLE_EQ(g.box.left(), note->box.left());
            EXPECT_LE(g.box.bottom(), note->box.top());
          }
          return g.text;
        }
  return {};
}

// A key, time or tempo change mid-piece is written over the note it starts at; the starting
// ones only in the heading. An edit of a change is drawn anew.
TEST(ChangeMarkTest, AKeyTimeOrTempoChangeStandsOverItsNote) {
  const std::string text = "1=C\n4/4\n4=100\n1 2 3 4 | 5 - - - |\n1=D\n4=140\n1 2 3 4 |\n3/4\n5 - - |\n";
  const SongParts song(text);
  EngravingStyle style = Paper();
  style.forWindow = true;
  Engraver engraver(song.rows, style);
  engraver.LayTo(1e9);
  const Engraving& e = engraver.Result();
  EXPECT_EQ(ChangeOver(e, 0), QString());
  EXPECT_EQ(ChangeOver(e, 5), QStringLiteral("1=D  ♩=140"));
  EXPECT_EQ(ChangeOver(e, 9), QStringLiteral("3/4"));
  for (std::size_t event : {1, 2, 3, 4, 6, 7, 8}) EXPECT_EQ(ChangeOver(e, event), QString()) << event;

  // 1=D becomes 1=Bb: the same notes, a new change drawn.
  std::string edited = text;
  edited.replace(edited.find("1=D"), 3, "1=Bb");
  const SongParts after(edited);
  ASSERT_TRUE(engraver.Replace(0, after.rows[0]));
  engraver.LayTo(1e9);
  EXPECT_EQ(ChangeOver(engraver.Result(), 5), QStringLiteral("1=♭B  ♩=140"));
  EXPECT_LE(engraver.RedrawFrom(), engraver.Result().FindNote(0, 5)->box.top());
}

}  // namespace
}  // namespace tindral
