// Systems on the page: every one but the last reaches the right margin, nothing reaches past
// it, and a long note held past a system's end has its dashes go on at the next one's start,
// every dash drawn once.

#include <gtest/gtest.h>

#include <QString>
#include <map>
#include <string>
#include <vector>

#include "Engraving.h"
#include "WrittenScore.h"

namespace tindral {
namespace {

struct WidthCase {
  const char* name;
  std::vector<std::string> parts;  // whole scores
  double width;
};

void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.name; }

std::string Repeat(const std::string& bar, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += bar;
  return out;
}

// The right edge of what a system draws: its staves' notes, bar lines and carried dashes.
double RightOf(const EngravedSystem& system) {
  double right = 0;
  for (const EngravedStaff& staff : system.staves) {
    for (const EngravedNote& n : staff.notes) right = std::max(right, n.box.right());
    for (const EngravedBarLine& b : staff.barLines) right = std::max(right, b.box.right());
    for (const Glyph& g : staff.carried) right = std::max(right, g.box.right());
  }
  return right;
}

class SystemWidthTest : public testing::TestWithParam<WidthCase> {};

TEST_P(SystemWidthTest, JustifiedToTheMarginAndNeverPastIt) {
  const WidthCase& c = GetParam();
  std::vector<WrittenScore> scores;
  for (const std::string& text : c.parts) scores.push_back(ReadWrittenScore(text));
  std::vector<EngravingRow> parts;
  for (std::size_t p = 0; p < scores.size(); ++p) parts.push_back({&scores[p], static_cast<int>(p), {}, {}});
  EngravingStyle style;
  style.width = c.width;
  const Engraving e = Engrave(parts, style);
  ASSERT_GT(e.systems.size(), 1u);
  const double margin = c.width - style.margin;

  // Nothing past the margin, on either side.
  for (const Glyph& g : e.Glyphs(QRectF(QPointF(0, 0), e.size))) {
    EXPECT_GE(g.box.left(), style.margin - 1e-6) << int(g.kind) << " of event " << g.event.value_or(-1);
    EXPECT_LE(g.box.right(), margin + 1) << int(g.kind) << " of event " << g.event.value_or(-1);
  }
  // Every system but the last spans the page (to within the rounding to whole units).
  for (std::size_t s = 0; s + 1 < e.systems.size(); ++s)
    EXPECT_NEAR(RightOf(e.systems[s]), margin, 1.0) << "system " << s;

  // Every dash drawn once, of its note, wherever its system ends; a carried dash begins a
  // staff whose note is in the system before.
  for (std::size_t p = 0; p < scores.size(); ++p) {
    std::map<std::size_t, int> dashes;
    for (const Glyph& g : e.Glyphs(QRectF(QPointF(0, 0), e.size)))
      if (g.kind == GlyphKind::Dash && g.part == static_cast<int>(p)) ++dashes[*g.event];
    for (std::size_t i = 0; i < scores[p].events.size(); ++i) {
      const WrittenEvent& w = scores[p].events[i];
      const int expected = w.addedBeats > 16 ? 3 : w.addedBeats;
      EXPECT_EQ(dashes[i], expected) << "part " << p << ", event " << i;
    }
  }
  for (std::size_t s = 1; s < e.systems.size(); ++s)
    for (const EngravedStaff& staff : e.systems[s].staves)
      for (const Glyph& g : staff.carried) {
        const EngravedNote* note = e.FindNote(staff.part, *g.event);
        ASSERT_NE(note, nullptr);
        EXPECT_LT(note->box.bottom(), staff.top) << "a carried dash of a note in this system";
        if (!staff.notes.empty()) EXPECT_LT(g.box.right(), staff.notes.front().box.left());
      }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SystemWidthTest,
    testing::Values(
        WidthCase{"BarsOfQuarters", {"1=C\n120\n" + Repeat("1 2 3 4 | 5 6- 7- 1^ 2^ | ", 20)}, 400},
        WidthCase{"TwoParts", {"1=C\n120\n" + Repeat("1-2-3-4-5 6 | 4#. 5- 6+ | ", 12),
                               "1=G\n120\n" + Repeat("1v+++ | 5v 0 5v-5v- 1 | ", 12)}, 320},
        // A whole bar of one note is wider than a narrow page (a window made small): its dashes
        // go on at the next system's start.
        WidthCase{"HeldNoteWiderThanThePage", {"1=C\n120\n" + Repeat("5+++++++++++++++ | 1 2 3 4 | ", 3)}, 200},
        // A long note's length written out goes with its last dash.
        WidthCase{"LengthWrittenOut", {"1=C\n120\n1 2 3 4 5 6 7 1^ " + std::string("3") + std::string(40, '+') + " |"}, 150},
        // Under many short notes of another part.
        WidthCase{"HeldUnderShortNotes", {"1=C\n120\n" + Repeat("1-2-3-4-5-6-7-1^- 2^-3^-4^-5^-6^-7^-1^^-2^^- | ", 3),
                                          "1=C\n120\n" + Repeat("1+++++++ | ", 3)}, 260}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tindral
