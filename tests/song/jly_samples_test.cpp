// Every shared sample (NAME.jly beside NAME.notes: onset ms, MIDI key, length ms, track,
// velocity) must play exactly those notes: key, onset and length within 1 ms, velocity, and the
// part (track 2 is the first part).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "JlyReader.h"
#include "SongPerformance.h"

namespace {

namespace fs = std::filesystem;

// One record serves both sides: the numbers listed in a .notes file and the notes performed from
// the .jly file of the same name. Both lists are sorted by the same key and then compared index by
// index, so neither the order in the file nor the order of performance matters.
struct Played {
  double onset;
  int key;
  double length;
  int track;
  int velocity;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Track comes first so that parts are not mixed, then onset, then key, which gives the notes of a
// chord one fixed order.
void SortPlayed(std::vector<Played>& notes) {
  std::sort(notes.begin(), notes.end(), [](const Played& a, const Played& b) {
    return std::tie(a.track, a.onset, a.key) < std::tie(b.track, b.onset, b.key);
  });
}

TEST(JlySamples, PlayTheNotesTheyList) {
  const fs::path folder(TINDRAL_JLY_SAMPLES);
  // Samples are optional, but a folder that exists must hold at least one, as asserted below.
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no samples at " << folder;
  std::vector<fs::path> samples;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".jly") samples.push_back(entry.path());
  }
  std::sort(samples.begin(), samples.end());
  ASSERT_FALSE(samples.empty());
  for (const fs::path& jly : samples) {
    SCOPED_TRACE(jly.filename().string());
    fs::path notesPath = jly;
    notesPath.replace_extension(".notes");
    // A sample without its list of notes is a failure, not a skip.
    ASSERT_TRUE(fs::exists(notesPath));
    std::vector<Played> expected;
    std::istringstream lines(ReadAll(notesPath));
    // The loop below adds a record only when all five numbers were read, and stops at the first
    // text that does not parse.
    Played p{};
    while (lines >> p.onset >> p.key >> p.length >> p.track >> p.velocity) expected.push_back(p);
    ASSERT_FALSE(expected.empty());

    const std::string text = ReadAll(jly);
    const tindral::SongReading reading = tindral::ReadJianpuLy(text);
    const tindral::SongPerformance perf = tindral::PerformSong(reading.song);
    std::vector<Played> got;
    for (std::size_t part = 0; part < perf.parts.size(); ++part) {
      for (const tindral::PerformedNote& n : perf.parts[part].notes) {
        // Track numbers start at 2, so part 0 becomes track 2 and part 1 track 3.
        got.push_back({n.onsetMs, n.key, n.lengthMs, static_cast<int>(part) + 2, n.velocity});
      }
    }
    SortPlayed(expected);
    SortPlayed(got);
    // Must come before the loop, which indexes both lists with one counter.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i) + " expected at " + std::to_string(expected[i].onset) + " ms");
      EXPECT_EQ(got[i].key, expected[i].key);
      EXPECT_NEAR(got[i].onset, expected[i].onset, 1.0);
      EXPECT_NEAR(got[i].length, expected[i].length, 1.0);
      EXPECT_EQ(got[i].track, expected[i].track);
      EXPECT_EQ(got[i].velocity, expected[i].velocity);
    }
  }
}

}  // namespace
