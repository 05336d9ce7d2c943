// A part as the lines that monophonic row players play: chords spread over lines, every line as
// long as the part, moments rounded without drift; and nothing of the performance lost on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "JlyReader.h"
#include "PartEvents.h"
#include "SongLines.h"
#include "SongPerformance.h"

namespace {

namespace fs = std::filesystem;
using tindral::kNoEvent;
using tindral::PlayLine;

// "key:ms key:ms ...", rests as key 0.
std::string Notes(const PlayLine& line) {
  std::string s;
  for (const TNote& n : line.book.Melody) s += (s.empty() ? "" : " ") + std::to_string(n.tune) + ":" + std::to_string(n.dur);
  return s;
}

// "velocity/event ..." with "-" for kNoEvent.
std::string Maps(const PlayLine& line) {
  // The number after the slash is the index of the written event. In 1 ~ 1 2 the tied pair gives
  // 90/0 and the 2 gives 90/2, so the second 1 still takes up index 1; in 1 g[2] 3 the grace and
  // its note share index 1. The loop needs events to be as long as velocities.
  std::string s;
  for (std::size_t i = 0; i < line.velocities.size(); ++i) {
    s += (s.empty() ? "" : " ") + std::to_string(line.velocities[i]) + "/" +
         (line.events[i] == kNoEvent ? std::string("-") : std::to_string(line.events[i]));
  }
  return s;
}

// Sums rests too, so the result is where the line ends, not how long it sounds.
std::int64_t Length(const PlayLine& line) {
  std::int64_t ms = 0;
  for (const TNote& n : line.book.Melody) ms += n.dur;
  return ms;
}

std::vector<PlayLine> LinesOf(const std::string& text, std::uint8_t beatKey = 38) {
  const tindral::SongReading reading = tindral::ReadJianpuLy(text);
  const tindral::SongPerformance perf = tindral::PerformSong(reading.song);
  return tindral::PartLines(reading.song, perf, 0, beatKey);
}

struct LinesCase {
  const char* name;
  const char* text;
  std::vector<std::string> lines;  // Notes of each line
  std::vector<std::string> maps = {};  // Maps of each line, when given
};

// This table has no name generator, so gtest numbers its tests; the name printed here tells which
// row failed.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class PartLinesTable : public testing::TestWithParam<LinesCase> {};

TEST_P(PartLinesTable, SpreadsThePartOverLinesOfOneLength) {
  const LinesCase& c = GetParam();
  // 42 differs from the default 38, so the row of x beats passes only if PartLines uses the key it
  // is given.
  const std::vector<PlayLine> lines = LinesOf(c.text, 42);
  ASSERT_EQ(lines.size(), c.lines.size());
  for (std::size_t l = 0; l < lines.size(); ++l) {
    SCOPED_TRACE("line " + std::to_string(l));
    // Lengths are differences of rounded moments. In the grace row 942.71, 997.40 and 1000 round
    // to 943, 997 and 1000, which gives 943, 54 and a rest of 3, and these still add up to 1000.
    EXPECT_EQ(Notes(lines[l]), c.lines[l]);
    if (!c.maps.empty()) {
      EXPECT_EQ(Maps(lines[l]), c.maps[l]);
    }
    // A line with fewer notes is filled up with rests: in 135 - 1 the second line is 2000 of key
    // 64 and 1000 of rest, 3000 like the first.
    EXPECT_EQ(Length(lines[l]), Length(lines[0]));
    EXPECT_EQ(lines[l].book.ptr, static_cast<std::int32_t>(lines[l].book.Melody.size()));
    EXPECT_EQ(lines[l].velocities.size(), lines[l].book.Melody.size());
    EXPECT_EQ(lines[l].events.size(), lines[l].book.Melody.size());
  }
}

// 4=60: a crotchet is 1000 ms. A semiquaver grace before a note starts 11/48 of its length
// (57.29 ms) before it and sounds 54.69 ms: on at 942.7, off at 997.4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartLinesTable,
    testing::Values(
        LinesCase{"melody_is_one_line", "1=C\n4=60\n1 2 0 3", {"60:1000 62:1000 0:1000 64:1000"},
                  {"90/0 90/1 0/- 90/3"}},
        LinesCase{"chord_of_three_takes_three_lines", "1=C\n4=60\n135 - 1",
                  {"60:2000 60:1000", "64:2000 0:1000", "67:2000 0:1000"}},
        LinesCase{"tie_is_one_note", "1=C\n4=60\n1 ~ 1 2", {"60:2000 62:1000"}, {"90/0 90/2"}},
        LinesCase{"grace_cuts_the_note_before", "1=C\n4=60\n1 g[2] 3", {"60:943 62:54 0:3 64:1000"},
                  {"90/0 90/1 0/- 90/1"}},
        LinesCase{"beats_play_the_beat_key", "4=60\nx x 0 x", {"42:1000 42:1000 0:1000 42:1000"}},
        LinesCase{"velocities_and_events", "1=C\n4=60\n1 \\p 0 13 \\f",
                  {"60:1000 0:1000 60:1000", "0:2000 64:1000"}, {"69/0 0/- 95/2", "0/- 95/2"}},
        LinesCase{"rests_only", "1=C\n4=60\n0 0 0", {"0:3000"}, {"0/-"}},
        LinesCase{"part_ends_after_its_notes", "1=C\n4=60\n15 0", {"60:1000 0:1000", "67:1000 0:1000"}}));

TEST(PartLines, SilentPartOfNoLengthHasNoEvents) {
  tindral::PartPerformance part;
  std::vector<PlayLine> lines = tindral::PartLines(part, 38, 100, 62);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].book.Melody.empty());
  EXPECT_EQ(lines[0].book.ptr, 0);
  // With a length but no notes the line is one rest, rounded from 1234.4 to 1234.
  part.endMs = 1234.4;
  lines = tindral::PartLines(part, 38, 100, 62);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Notes(lines[0]), "0:1234");
}

TEST(PartLines, BookTakesTheTempoAndTonic) {
  // 4.=60 is 90 crotchets a minute; 1=D is 62.
  const std::vector<PlayLine> lines = LinesOf("1=D\n6/8\n4.=60\n1 2 3");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].book.beat, 90);
  EXPECT_EQ(lines[0].book.beatMs, 667);
  EXPECT_EQ(lines[0].book.midTune, 62);
  const std::vector<PlayLine> plain = tindral::PartLines(tindral::PartPerformance{}, 38, 84.4, 60);
  EXPECT_EQ(plain[0].book.beat, 84);
  // beatMs follows from the rounded beat: 60000 / 84 = 714.29 gives 714, where 60000 / 84.4 =
  // 710.9 would give 711.
  EXPECT_EQ(plain[0].book.beatMs, 714);
}

// At 84 a minute a triplet quaver lasts 238.095 ms: rounding each length would lose 6 ms over
// 21 crotchets; the rounded moments keep every onset within half a ms and the end exact.
TEST(PartLines, RoundsMomentsSoThatNothingDrifts) {
  std::string text = "1=C\n4=84\n";
  for (int k = 0; k < 21; ++k) text += "3[ q1 q2 q3 ] ";
  const std::vector<PlayLine> lines = LinesOf(text);
  ASSERT_EQ(lines.size(), 1u);
  const auto& melody = lines[0].book.Melody;
  ASSERT_EQ(melody.size(), 63u);
  std::int64_t at = 0;
  for (std::size_t i = 0; i < melody.size(); ++i) {
    // at is the sum of the lengths before note i, thus its rounded onset. Note 1 is due at 238.095
    // and begins at 238, note 2 is due at 476.19 and begins at 476.
    EXPECT_NEAR(static_cast<double>(at), i * 60000.0 / 84 / 3, 0.5) << "note " << i;
    at += melody[i].dur;
  }
  // 21 crotchets of 60000 / 84 ms are 15000 exactly; 63 lengths of 238 would be 14994.
  EXPECT_EQ(at, 15000);
}

// The notes of a part's note ons and offs: (onset, key, length, velocity).
using Sounding = std::tuple<std::int64_t, int, std::int64_t, int>;

// Pairs each off with the latest open on of its key. open holds indices into out, one stack per
// key, and on keeps the unrounded onset at the same index, so the length can be filled in when the
// off arrives.
std::vector<Sounding> FromEvents(const tindral::PartPerformance& part, std::uint8_t beatKey) {
  std::vector<Sounding> out;
  std::array<std::vector<std::size_t>, 128> open;
  std::vector<double> on;
  for (const tindral::PartEvent& e : tindral::PartEventsOf(part)) {
    const int key = (e.flags & tindral::kPerformedBeat) ? beatKey : e.key;
    if (e.on) {
      // Stacked under the event's own key, not the beat key written to out, because the off looks
      // it up by e.key. The index is taken before the entry is added.
      open[e.key].push_back(out.size());
      on.push_back(e.ms);
      out.emplace_back(std::llround(e.ms), key, 0, e.velocity);
    } else {
      EXPECT_FALSE(open[e.key].empty());
      // The expectation only records the failure and goes on, and back() on an empty vector is
      // undefined.
      if (open[e.key].empty()) continue;
      const std::size_t i = open[e.key].back();
      open[e.key].pop_back();
      // Rounds the difference, while the lines subtract rounded moments, so the two can be 1 ms
      // apart: a grace from 942.71 to 997.40 lasts 55 here and 54 in a line.
      std::get<2>(out[i]) = std::llround(e.ms - on[i]);
    }
  }
  return out;
}

std::vector<Sounding> FromLines(const std::vector<PlayLine>& lines) {
  std::vector<Sounding> out;
  for (const PlayLine& line : lines) {
    std::int64_t at = 0;
    for (std::size_t i = 0; i < line.book.Melody.size(); ++i) {
      const TNote& n = line.book.Melody[i];
      // Tune 0 is a rest: it yields no note but still moves the time on.
      if (n.tune != 0) out.emplace_back(at, n.tune, n.dur, line.velocities[i]);
      at += n.dur;
    }
  }
  return out;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PartLines, SamplesLoseNoNote) {
  const fs::path folder(TINDRAL_JLY_SAMPLES);
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no samples at " << folder;
  int samples = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".jly") continue;
    ++samples;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string text = ReadAll(entry.path());
    const tindral::SongReading reading = tindral::ReadJianpuLy(text);
    const tindral::SongPerformance perf = tindral::PerformSong(reading.song);
    for (std::size_t p = 0; p < perf.parts.size(); ++p) {
      SCOPED_TRACE("part " + std::to_string(p));
      const std::vector<PlayLine> lines = tindral::PartLines(reading.song, perf, p, 38);
      std::vector<Sounding> expected = FromEvents(perf.parts[p], 38);
      std::vector<Sounding> got = FromLines(lines);
      // FromEvents gives notes in time order and FromLines gives them line by line, so both are
      // sorted before they are compared by index.
      std::sort(expected.begin(), expected.end());
      std::sort(got.begin(), got.end());
      ASSERT_EQ(got.size(), expected.size());
      ASSERT_FALSE(got.empty());
      for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        EXPECT_NEAR(std::get<0>(got[i]), std::get<0>(expected[i]), 1);
        EXPECT_EQ(std::get<1>(got[i]), std::get<1>(expected[i]));
        EXPECT_NEAR(std::get<2>(got[i]), std::get<2>(expected[i]), 1);
        EXPECT_EQ(std::get<3>(got[i]), std::get<3>(expected[i]));
      }
      // Checks the ends against the performance itself, so a wrong rest after the last note shows
      // up too.
      for (const PlayLine& line : lines) EXPECT_EQ(Length(line), std::llround(perf.parts[p].endMs));
    }
  }
  EXPECT_GT(samples, 0);
}

}  // namespace
