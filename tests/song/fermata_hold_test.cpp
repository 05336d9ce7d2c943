// Fermatas held as the window plays them: the note twice its length, and the whole score waits
// with it, so that the parts stay together; off, the notes are only flagged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JlyReader.h"
#include "SongPerformance.h"

namespace {

struct Heard {
  int key;
  double onset, length;  // ms
};

// parts and endMs are both indexed by the performed part. Only the size of parts is asserted, so a
// new case must give endMs one entry for each part.
struct HoldCase {
  const char* name;
  const char* text;
  bool hold;
  std::vector<std::vector<Heard>> parts;
  std::vector<double> endMs;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the raw bytes of the struct.
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class FermataHold : public testing::TestWithParam<HoldCase> {};

TEST_P(FermataHold, HoldsTheWholeScore) {
  const HoldCase& c = GetParam();
  tindral::PerformanceOptions options;
  options.holdFermatas = c.hold;
  // Only the song is used here. Findings of the reader are dropped, so a mistake in a case's text
  // shows only through wrong notes.
  const tindral::SongPerformance perf = tindral::PerformSong(tindral::ReadJianpuLy(c.text).song, options);
  ASSERT_EQ(perf.parts.size(), c.parts.size());
  for (std::size_t p = 0; p < c.parts.size(); ++p) {
    SCOPED_TRACE("part " + std::to_string(p));
    const auto& got = perf.parts[p].notes;
    // Stops this case before the loop can index past the shorter of the two lists.
    ASSERT_EQ(got.size(), c.parts[p].size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i));
      EXPECT_EQ(got[i].key, c.parts[p][i].key);
      EXPECT_NEAR(got[i].onsetMs, c.parts[p][i].onset, 0.01);
      EXPECT_NEAR(got[i].lengthMs, c.parts[p][i].length, 0.01);
    }
    // The end is checked apart from the notes because a hold moves it in parts without a fermata
    // too: two crotchets last 2000 ms, but end at 3000 when the other part holds one for 1000 ms
    // more.
    EXPECT_NEAR(perf.parts[p].endMs, c.endMs[p], 0.01);
  }
}

// 4=60: a crotchet is 1000 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, FermataHold,
    testing::Values(
        HoldCase{"off_plays_as_written", "1=C\n4=60\n1 \\fermata 2\nNextPart\n5 6", false,
                 {{{60, 0, 1000}, {62, 1000, 1000}}, {{67, 0, 1000}, {69, 1000, 1000}}}, {2000, 2000}},
        HoldCase{"fermata_in_one_part_holds_both", "1=C\n4=60\n1 \\fermata 2\nNextPart\n5 6", true,
                 {{{60, 0, 2000}, {62, 2000, 1000}}, {{67, 0, 1000}, {69, 2000, 1000}}}, {3000, 3000}},
        HoldCase{"a_note_across_it_is_held_on", "1=C\n4=60\n1 \\fermata 2 3\nNextPart\n5 - 6", true,
                 {{{60, 0, 2000}, {62, 2000, 1000}, {64, 3000, 1000}}, {{67, 0, 3000}, {69, 3000, 1000}}},
                 {4000, 4000}},
        // A crotchet and a quaver under fermatas that end together: one hold, the longer.
        HoldCase{"fermatas_at_one_moment_hold_once", "1=C\n4=60\n1 \\fermata 2\nNextPart\nq5 q6 \\fermata 7", true,
                 {{{60, 0, 2000}, {62, 2000, 1000}}, {{67, 0, 500}, {69, 500, 1500}, {71, 2000, 1000}}},
                 {3000, 3000}},
        HoldCase{"fermatas_at_two_moments_hold_twice", "1=C\n4=60\n1 \\fermata 2 3\nNextPart\n5 6 \\fermata 7", true,
                 {{{60, 0, 2000}, {62, 2000, 1000}, {64, 4000, 1000}}, {{67, 0, 1000}, {69, 2000, 2000}, {71, 4000, 1000}}},
                 {5000, 5000}},
        HoldCase{"a_tied_chord_and_a_rest", "1=C\n4=60\n13 ~ 13 \\fermata 0 \\fermata 5", true,
                 {{{60, 0, 3000}, {64, 0, 3000}, {67, 5000, 1000}}}, {6000}},
        HoldCase{"another_score_does_not_wait", "1=C\n4=60\n1 \\fermata 2\nNextScore\n4=60\n5 6", true,
                 {{{60, 0, 2000}, {62, 2000, 1000}}, {{67, 0, 1000}, {69, 1000, 1000}}}, {3000, 2000}}));

}  // namespace
