// What the performance plays for what the samples do not show: repeat passes with fewer
// endings, jumps, the bound on expansion, ties across bar lines and in chords, hairpins and
// accents, tuplets other than three, percussion beats and tremolos.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JlyReader.h"
#include "SongPerformance.h"

namespace {

// Leaves an expectation open: the test skips that comparison. It is negative because 0 is a real
// onset, that of the first note.
constexpr int kAny = -1;

// One expected note, in playing order. The key is a MIDI number, 60 for middle C; a case about
// order alone gives just the key, as in {60}.
struct Note {
  int key;
  double onset = kAny, length = kAny;  // milliseconds
  int velocity = kAny;
};

struct PerformanceCase {
  const char* name;
  const char* text;
  std::vector<Note> notes;  // part 1
};

class Performance : public testing::TestWithParam<PerformanceCase> {};

// Compares part 1 note by note. Findings of the reading and of the performance are not looked at,
// so a case passes on its notes alone.
TEST_P(Performance, PlaysWhatTheMusicMeans) {
  const PerformanceCase& c = GetParam();
  const tindral::SongReading reading = tindral::ReadJianpuLy(c.text);
  const tindral::SongPerformance perf = tindral::PerformSong(reading.song);
  ASSERT_FALSE(perf.parts.empty());
  const auto& got = perf.parts[0].notes;
  // All keys played, for the failure messages: a wrong jump shows in the whole row, not in a
  // single key.
  std::string keys;
  for (const auto& n : got) keys += std::to_string(n.key) + " ";
  // Fatal, because the loop below indexes c.notes by the position in got and would run past its
  // end if too many notes were played.
  ASSERT_EQ(got.size(), c.notes.size()) << keys;
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("note " + std::to_string(i) + ": " + keys);
    EXPECT_EQ(got[i].key, c.notes[i].key);
    if (c.notes[i].onset != kAny) {
      EXPECT_NEAR(got[i].onsetMs, c.notes[i].onset, 0.01);
    }
    if (c.notes[i].length != kAny) {
      EXPECT_NEAR(got[i].lengthMs, c.notes[i].length, 0.01);
    }
    if (c.notes[i].velocity != kAny) {
      EXPECT_EQ(got[i].velocity, c.notes[i].velocity);
    }
  }
}

// The numbers can be worked out by hand. R3 with two endings plays 1 2, 1 2, 1 3: the last pass
// takes the last ending, the passes before it share the first. The hairpin from p (69) to f (95)
// spreads 26 over three notes: 77.67, 86.33 and 95, rounded to 78, 86 and 95. In 6/8 with 4.=60 a
// plain 1 is a crotchet of 666.67 ms and the dash adds a whole dotted beat, 1000 ms, to the same
// note.
INSTANTIATE_TEST_SUITE_P(
    Cases, Performance,
    testing::Values(
        PerformanceCase{"first_ending_serves_first_passes", "1=C\nR3{ 1 } A{ 2 | 3 }",
                        {{60}, {62}, {60}, {62}, {60}, {64}}},
        PerformanceCase{"nested_repeats", "1=C\nR{ 1 R{ 2 } }", {{60}, {62}, {62}, {60}, {62}, {62}}},
        PerformanceCase{"ds_al_fine", "1=C\n1 | Segno 2 | 3 Fine | 4 DS", {{60}, {62}, {64}, {65}, {62}, {64}}},
        PerformanceCase{"dc_al_coda", "1=C\n1 | 2 ToCoda | 3 DC | 4", {{60}, {62}, {64}, {60}, {62}, {65}}},
        PerformanceCase{"repeat_once_after_dc_with_last_ending", "1=C\nR{ 1 } A{ 2 | 3 } 4 DC",
                        {{60}, {62}, {60}, {64}, {65}, {60}, {64}, {65}}},
        PerformanceCase{"tie_across_bar_by_dash", "1=C\n4=60\n1 2 3 4 | - 5 6 7 |",
                        {{60, 0, 1000}, {62, 1000, 1000}, {64, 2000, 1000}, {65, 3000, 2000}, {67, 5000, 1000},
                         {69, 6000, 1000}, {71, 7000, 1000}}},
        PerformanceCase{"chord_tied", "1=C\n4=60\n135 ~ 135 1",
                        {{60, 0, 2000}, {64, 0, 2000}, {67, 0, 2000}, {60, 2000, 1000}}},
        PerformanceCase{"hairpin_to_dynamic", "1=C\n1 \\p \\< 1 1 1 \\f",
                        {{60, kAny, kAny, 69}, {60, kAny, kAny, 78}, {60, kAny, kAny, 86}, {60, kAny, kAny, 95}}},
        PerformanceCase{"hairpin_ended_by_bang", "1=C\n1 \\mf \\> 1 1 \\! 1",
                        {{60, kAny, kAny, 86}, {60, kAny, kAny, 82}, {60, kAny, kAny, 77}, {60, kAny, kAny, 77}}},
        PerformanceCase{"accent_and_fp", "1=C\n1 \\p 1 \\sf 1 1 \\fp 1",
                        {{60, kAny, kAny, 69}, {60, kAny, kAny, 101}, {60, kAny, kAny, 69}, {60, kAny, kAny, 95},
                         {60, kAny, kAny, 69}}},
        PerformanceCase{"quintuplet", "1=C\n4=60\n5[ s1 s2 s3 s4 s5 ] 1",
                        {{60, 0, 200}, {62, 200, 200}, {64, 400, 200}, {65, 600, 200}, {67, 800, 200},
                         {60, 1000, 1000}}},
        PerformanceCase{"percussion_and_tremolo", "4=60\nx 1//",
                        {{38, 0, 1000}, {60, 1000, 250}, {60, 1250, 250}, {60, 1500, 250}, {60, 1750, 250}}},
        PerformanceCase{"dotted_beat_dash", "6/8\n4.=60\n1 -", {{60, 0, 1000 * (1.0 / 4) / (3.0 / 8) + 1000}}},
        PerformanceCase{"key_change_back_after_dc", "1=C\n1 | 1=D 1 DC", {{60}, {62}, {60}, {62}}},
        PerformanceCase{"octave_marks_and_base_octave", "1=C\n1' 1, < 1 > 8 9 #4 b7",
                        {{72}, {48}, {48}, {72}, {74}, {66}, {70}}}),
    [](const testing::TestParamInfo<PerformanceCase>& info) { return std::string(info.param.name); });

// Repeats nested a million times over are cut at the bound, with a finding.
TEST(PerformanceBound, StopsAndSaysSo) {
  // Played in full this is 1000 * 1000 * 1000 * 2 notes, two thousand million, so the test depends
  // on the performer stopping early.
  const std::string text = "R1000{ R1000{ R1000{ 1 2 } } }";
  const tindral::SongReading reading = tindral::ReadJianpuLy(text);
  tindral::PerformanceOptions options;
  options.maxEvents = 10000;
  options.text = text;
  const tindral::SongPerformance perf = tindral::PerformSong(reading.song, options);
  ASSERT_EQ(perf.parts.size(), 1u);
  // The bound is met exactly. The innermost repeat gives 2000 notes, so the cut falls after five
  // rounds of it.
  EXPECT_EQ(perf.parts[0].notes.size(), 10000u);
  ASSERT_EQ(perf.findings.size(), 1u);
  EXPECT_EQ(perf.findings[0].kind, tindral::SongFindingKind::ExpansionBounded);
  EXPECT_EQ(perf.findings[0].where.line, 1u);
}

// Empty repeats cost no notes but still end.
TEST(PerformanceBound, EmptyRepeatsEnd) {
  // A thousand million passes that add no note: a bound that counted notes alone would not stop
  // them.
  const tindral::SongReading reading = tindral::ReadJianpuLy("R1000{ R1000{ R1000{ } } } 1");
  tindral::PerformanceOptions options;
  options.maxEvents = 1000;
  const tindral::SongPerformance perf = tindral::PerformSong(reading.song, options);
  EXPECT_EQ(perf.findings.size(), 1u);
}

}  // namespace
