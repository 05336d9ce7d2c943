// The engraver's steps one at a time (EngravingLayout.h): row tokens and time signatures,
// system breaking, the columns of a system, staff heights, underline joining, the heading and
// spreading lines down a page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngravingLayout.h"

namespace tindral {
namespace {

std::string Name(const std::string& text) {
  std::string out;
  for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

// A row's tokens as letters: N a note, D a dash, | a bar line, ] a final bar line.
std::string Kinds(const RowLayout& row) {
  std::string out;
  for (const Token& t : row.tokens) {
    if (t.kind == TokenKind::Note) out += 'N';
    if (t.kind == TokenKind::Dash) out += 'D';
    if (t.kind == TokenKind::Bar) out += t.barKind == GlyphKind::FinalBarLine ? ']' : '|';
  }
  return out;
}

struct TokenCase {
  std::string melody;
  std::string kinds;
  int beatsPerBar;
  std::vector<double> times;  // beats from the start, per token
};

void PrintTo(const TokenCase& c, std::ostream* out) { *out << c.melody; }

class TokenizeTest : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenizeTest, TokensInTextOrderWithTheirMomentsAndTimeSignature) {
  const TokenCase& c = GetParam();
  const WrittenScore score = ReadWrittenScore("1=C\n120\n" + c.melody);
  const RowLayout row = Tokenize(score, Measures(18));
  EXPECT_EQ(Kinds(row), c.kinds);
  EXPECT_EQ(row.beatsPerBar, c.beatsPerBar);
  std::vector<double> times;
  for (const Token& t : row.tokens) times.push_back(t.time);
  EXPECT_EQ(times, c.times);
  for (const Token& t : row.tokens) EXPECT_EQ(t.at, t.time * 500);  // 120 a minute
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TokenizeTest,
    testing::Values(
        // A dash stands where its beat starts; the text's last bar line becomes the final one.
        TokenCase{"1 2+ | 3 4 |", "NND|NN]", 0, {0, 1, 2, 3, 3, 4, 5}},
        TokenCase{"1 2 3 | 4 5 6 | 7", "NNN|NNN|N]", 3, {0, 1, 2, 3, 3, 4, 5, 6, 6, 7}},
        // A pickup and the bar it completes keep the time signature.
        TokenCase{"5 | 1 2 3 4 | 5 6 7 1 | 2 3 4 5 | 6", "N|NNNN|NNNN|NNNN|N]", 4,
                  {0, 1, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13, 13, 14}},
        TokenCase{"1 2 | 3 |", "NN|N]", 0, {0, 1, 2, 2, 3}},
        TokenCase{"1- 2- 3.", "NNN]", 0, {0, 0.5, 1, 2.5}},
        // Two "|" in a row are one double bar line.
        TokenCase{"1 || 2", "N|N]", 1, {0, 1, 1, 2}}),
    [](const auto& info) { return std::to_string(info.index) + "_" + Name(info.param.melody); });

// Parts laid out through the context, as Engrave does.
struct Parts {
  explicit Parts(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) scores.push_back(ReadWrittenScore(t));
    for (const WrittenScore& s : scores) rows.push_back({&s, -1, {}, {}});
  }
  std::vector<WrittenScore> scores;
  std::vector<EngravingRow> rows;
};

EngravingStyle Width(double width) {
  EngravingStyle style;
  style.width = width;
  return style;
}

TEST(BreakSystemTest, EndsSystemsAtBarLinesAndTakesTheRestLast) {
  std::string melody;
  for (int bar = 0; bar < 12; ++bar) melody += "1 2 3 4 | ";
  const Parts parts({"1=C\n120\n" + melody});
  const LayoutContext ctx(parts.rows, Width(400));
  const std::vector<Token>& tokens = ctx.rows[0].tokens;
  std::vector<std::size_t> start{0};
  int systems = 0;
  while (true) {
    const SystemEnding ending = BreakSystem(ctx, start);
    ++systems;
    ASSERT_GT(ending.end[0], start[0]);
    if (ending.last) {
      EXPECT_EQ(ending.end[0], tokens.size());
      break;
    }
    EXPECT_EQ(tokens[ending.end[0] - 1].kind, TokenKind::Bar) << "system " << systems;
    EXPECT_EQ(tokens[ending.end[0]].kind, TokenKind::Note) << "system " << systems;
    start = ending.end;
  }
  EXPECT_GT(systems, 2);
  // On a page wide enough, one system holds it all.
  const LayoutContext wide(parts.rows, Width(100000));
  const SystemEnding all = BreakSystem(wide, {0});
  EXPECT_TRUE(all.last);
  EXPECT_EQ(all.end[0], tokens.size());
}

TEST(PlaceColumnsTest, WhatSoundsAtOneMomentStandsAtOneXInEveryPart) {
  // Quarters at 120, half notes at 120, quarters at 60 (twice as long): the first beat of each
  // half note, and each quarter at 60, fall on every other quarter at 120.
  const Parts parts({"1=C\n120\n1 2 3 4 |", "1=C\n120\n1+ 3+ |", "1=C\n60\n1 2 |"});
  const LayoutContext ctx(parts.rows, Width(800));
  const std::vector<std::size_t> start{0, 0, 0};
  const SystemEnding ending = BreakSystem(ctx, start);
  ASSERT_TRUE(ending.last);
  std::vector<std::vector<double>> xs(3);
  PlaceColumns(ctx, start, ending.end, ending.last, xs);
  // Tokens: quarters N N N N | ], halves N D N D | ], slow N N | ].
  const auto digitX = [&](std::size_t part, std::size_t token) { return xs[part][token]; };
  EXPECT_EQ(digitX(1, 0), digitX(0, 0));
  EXPECT_EQ(digitX(1, 1), digitX(0, 1));  // the dash of the first half note
  EXPECT_EQ(digitX(1, 2), digitX(0, 2));
  EXPECT_EQ(digitX(2, 1), digitX(0, 2));
  EXPECT_EQ(digitX(2, 2), digitX(0, 4));  // the bar lines
  for (std::size_t k = 1; k < xs[0].size(); ++k) EXPECT_GT(xs[0][k], xs[0][k - 1]);
}

struct ExtentCase {
  std::string melody;
  int above;  // -1, 0 or 1: reaches less, as far or further above than a plain "1"
  int below;
};

class StaffExtentTest : public testing::TestWithParam<ExtentCase> {};

int Compare(double a, double b) { return a < b - 1e-9 ? -1 : a > b + 1e-9 ? 1 : 0; }

TEST_P(StaffExtentTest, ReachesOverItsDotsAndUnderlines) {
  const Measures m(18);
  const RowLayout plain = Tokenize(ReadWrittenScore("1=C\n120\n1"), m);
  const RowLayout row = Tokenize(ReadWrittenScore("1=C\n120\n" + GetParam().melody), m);
  const StaffHeights base = StaffExtent(plain, 0, plain.tokens.size(), m);
  const StaffHeights h = StaffExtent(row, 0, row.tokens.size(), m);
  EXPECT_EQ(Compare(h.above, base.above), GetParam().above);
  EXPECT_EQ(Compare(h.below, base.below), GetParam().below);
}

INSTANTIATE_TEST_SUITE_P(Staves, StaffExtentTest,
                         testing::Values(ExtentCase{"1 2 3", 0, 0}, ExtentCase{"1^^", 1, 0},
                                         ExtentCase{"1vv", 0, 1}, ExtentCase{"1--", 0, 1},
                                         ExtentCase{"1^^ 1vv-", 1, 1}, ExtentCase{"1# 1. 1+", 0, 0}),
                         [](const auto& info) { return std::to_string(info.index) + "_" + Name(info.param.melody); });

struct UnderlineCase {
  std::string melody;
  std::vector<int> levels;  // the level of each line, in order
  std::vector<int> spans;   // how many notes each line runs under
};

class JoinUnderlinesTest : public testing::TestWithParam<UnderlineCase> {};

TEST_P(JoinUnderlinesTest, OneLinePerLevelThroughTheNotesOfABeat) {
  const UnderlineCase& c = GetParam();
  const Parts parts({"1=C\n120\n" + c.melody});
  const LayoutContext ctx(parts.rows, Width(2000));
  const RowLayout& row = ctx.rows[0];
  std::vector<std::vector<double>> xs(1);
  const SystemEnding ending = BreakSystem(ctx, {0});
  PlaceColumns(ctx, {0}, ending.end, ending.last, xs);
  std::vector<QRectF> lines;
  const double baseline = 100;
  JoinUnderlines(row, 0, ending.end[0], xs[0], baseline, ctx.m, lines);
  ASSERT_EQ(lines.size(), c.levels.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_DOUBLE_EQ(lines[i].top(), ctx.m.UnderlineTop(baseline, c.levels[i])) << "line " << i;
    int under = 0;  // notes whose digits the line runs under
    for (std::size_t k = 0; k < row.tokens.size(); ++k) {
      if (row.tokens[k].kind != TokenKind::Note) continue;
      const double digitMid = xs[0][k] + ctx.m.cell / 2;
      under += lines[i].left() < digitMid && digitMid < lines[i].right();
    }
    EXPECT_EQ(under, c.spans[i]) << "line " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Beats, JoinUnderlinesTest,
    testing::Values(UnderlineCase{"1 2", {}, {}}, UnderlineCase{"1-2-", {1}, {2}},
                    UnderlineCase{"1-2- 3-4-", {1, 1}, {2, 2}},
                    UnderlineCase{"1-2--3--", {1, 2}, {3, 2}},
                    UnderlineCase{"1--2--3-", {1, 2}, {3, 2}},
                    // A halved note alone in its beat has a line of its own.
                    UnderlineCase{"1. 2- | 3-4-", {1, 1}, {1, 2}}),
    [](const auto& info) { return std::to_string(info.index) + "_" + Name(info.param.melody); });

TEST(LayHeadingTest, ALonePartHasKeyAndTempoInTheHeadingSeveralPartsOnlyTheTitle) {
  EngravingStyle style = Width(800);
  style.title = QStringLiteral("Tune");
  const Parts one({"1=Eb\n96\n1"});
  LayoutContext lone(one.rows, style);
  std::vector<Glyph> glyphs;
  const double below = LayHeading(lone, glyphs);
  QString text;
  int flats = 0;
  for (const Glyph& g : glyphs) {
    text += g.text + QStringLiteral(" ");
    flats += g.kind == GlyphKind::Flat;
    EXPECT_LE(g.box.bottom(), below);
  }
  EXPECT_EQ(text, QStringLiteral("Tune 1=  E ♩=96 "));
  EXPECT_EQ(flats, 1);
  ASSERT_EQ(lone.headerMarks.size(), 1u);

  const Parts two({"1=Eb\n96\n1", "1=C\n120\n1"});
  LayoutContext several(two.rows, style);
  glyphs.clear();
  const double belowTitle = LayHeading(several, glyphs);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0].text, QStringLiteral("Tune"));
  EXPECT_LT(belowTitle, below);
  EXPECT_TRUE(several.headerMarks.empty());
}

TEST(SpreadLinesTest, FillsAPageOfAFixedHeightWithEqualGaps) {
  std::string melody;
  for (int bar = 0; bar < 10; ++bar) melody += "1 2 3 4 | ";
  const Parts parts({"1=C\n120\n" + melody});
  EngravingStyle style = Width(300);
  Engraving e = Engrave(parts.rows, style);
  ASSERT_GE(e.systems.size(), 3u);
  const double natural = e.size.height();
  const double bottom = e.systems.back().box.bottom();
  style.height = natural + 300;
  LayoutContext ctx(parts.rows, style);
  SpreadLines(ctx, e);
  EXPECT_EQ(e.size.height(), style.height);
  // The last line's foot at the bottom margin (within the whole pixel lines move by).
  EXPECT_NEAR(e.systems.back().box.bottom(), style.height - style.margin, 1.0);
  std::vector<double> gaps;
  gaps.push_back(e.systems[0].box.top() - e.header.bottom());
  for (std::size_t s = 1; s < e.systems.size(); ++s)
    gaps.push_back(e.systems[s].box.top() - e.systems[s - 1].box.bottom());
  for (double gap : gaps) EXPECT_NEAR(gap, gaps[0], 1.0);
  EXPECT_GT(gaps[0], ctx.SystemGap());

  // A page shorter than the score changes nothing.
  Engraving again = Engrave(parts.rows, Width(300));
  style.height = natural - 1;
  LayoutContext shorter(parts.rows, style);
  SpreadLines(shorter, again);
  EXPECT_EQ(again.size.height(), natural);
  EXPECT_EQ(again.systems.back().box.bottom(), bottom);
}

}  // namespace
}  // namespace tindral
