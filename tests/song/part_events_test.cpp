// The note ons and offs of a part: sorted, chords as several ons at one time, ties one note,
// and every note on with its note off, also where graces overlap a key that still sounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "JlyReader.h"
#include "PartEvents.h"
#include "SongPerformance.h"

namespace {

namespace fs = std::filesystem;

struct On {
  double ms;
  int key;
  bool on;
};

// Empty when the events are sorted and every key alternates on, off, on ... and ends off.
std::string PairingFault(const std::vector<tindral::PartEvent>& events) {
  std::array<bool, 128> sounding{};
  double last = -1e300;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const tindral::PartEvent& e = events[i];
    const std::string at = "event " + std::to_string(i) + " key " + std::to_string(e.key) + ": ";
    if (e.ms < last) return at + "out of order";
    last = e.ms;
    if (e.key > 127) return at + "not a MIDI key";
    if (e.on == sounding[e.key]) return at + (e.on ? "on while it sounds" : "off while silent");
    sounding[e.key] = e.on;
  }
  for (int k = 0; k < 128; ++k) {
    if (sounding[k]) return "key " + std::to_string(k) + " left sounding";
  }
  return {};
}

tindral::PartPerformance Perform(const std::string& text) {
  const tindral::SongPerformance perf = tindral::PerformSong(tindral::ReadJianpuLy(text).song);
  return perf.parts.empty() ? tindral::PartPerformance{} : perf.parts[0];
}

struct EventsCase {
  const char* name;
  const char* text;
  std::vector<On> events;
};

void PrintTo(const EventsCase& c, std::ostream* os) { *os << c.name; }

class PartEvents : public testing::TestWithParam<EventsCase> {};

TEST_P(PartEvents, PairEveryNoteOnWithItsOff) {
  const EventsCase& c = GetParam();
  const std::vector<tindral::PartEvent> got = tindral::PartEventsOf(Perform(c.text));
  EXPECT_EQ(PairingFault(got), "");
  ASSERT_EQ(got.size(), c.events.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_NEAR(got[i].ms, c.events[i].ms, 0.01);
    EXPECT_EQ(got[i].key, c.events[i].key);
    EXPECT_EQ(got[i].on, c.events[i].on);
  }
}

// A grace before a note is 11/48 of a semiquaver at 60 a minute (57.29 ms) before it, and
// sounds 1/1536 of a whole note (2.60 ms) less.
constexpr double kGraceOn = 2000 - 57.291667;
constexpr double kGraceOff = kGraceOn + 54.6875;

INSTANTIATE_TEST_SUITE_P(
    Cases, PartEvents,
    testing::Values(
        EventsCase{"chord_together", "4=60\n135 2",
                   {{0, 60, true}, {0, 64, true}, {0, 67, true}, {1000, 60, false}, {1000, 64, false},
                    {1000, 67, false}, {1000, 62, true}, {2000, 62, false}}},
        EventsCase{"tie_is_one_note", "4=60\n1 ~ 1 1",
                   {{0, 60, true}, {2000, 60, false}, {2000, 60, true}, {3000, 60, false}}},
        EventsCase{"key_twice_in_a_chord", "4=60\n11 2",
                   {{0, 60, true}, {1000, 60, false}, {1000, 62, true}, {2000, 62, false}}},
        // The tied note still holds the grace's key: it ends where the grace begins.
        EventsCase{"grace_over_a_tied_note", "4=60\n1 ~ 1 g[1] 2",
                   {{0, 60, true}, {kGraceOn, 60, false}, {kGraceOn, 60, true}, {kGraceOff, 60, false},
                    {2000, 62, true}, {3000, 62, false}}},
        EventsCase{"grace_over_a_tied_chord", "4=60\n135 ~ 135 g[5] 5",
                   {{0, 60, true}, {0, 64, true}, {0, 67, true}, {kGraceOn, 67, false}, {kGraceOn, 67, true},
                    {kGraceOff, 67, false}, {2000, 60, false}, {2000, 64, false}, {2000, 67, true},
                    {3000, 67, false}}}),
    [](const testing::TestParamInfo<EventsCase>& info) { return std::string(info.param.name); });

// Notes of no length (or a negative one) are on and off at one time, after the other notes
// that begin then; notes of one key that begin together are one.
TEST(PartEventsOf, NotesOfNoLength) {
  tindral::PartPerformance part;
  part.notes = {{0, 0, 60, 90, 0, 0}, {0, 100, 62, 90, 0, 1}, {100, -5, 60, 80, 0, 2}, {100, 50, 60, 70, 0, 3}};
  const std::vector<tindral::PartEvent> got = tindral::PartEventsOf(part);
  EXPECT_EQ(PairingFault(got), "");
  const std::vector<On> want = {{0, 60, true},    {0, 62, true},   {0, 60, false},
                                {100, 62, false}, {100, 60, true}, {150, 60, false}};
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_DOUBLE_EQ(got[i].ms, want[i].ms) << i;
    EXPECT_EQ(got[i].key, want[i].key) << i;
    EXPECT_EQ(got[i].on, want[i].on) << i;
  }
  EXPECT_EQ(got[4].velocity, 80);  // the loudest of the two at 100
}

// Chords, graces before and after, ties and tremolos over every part of the shared samples and a
// dense text: nothing left hanging.
TEST(PartEventsOf, EveryNoteOnHasItsOff) {
  std::vector<std::string> texts;
  std::string dense = "4=200\n";
  for (int bar = 0; bar < 200; ++bar) {
    dense += bar % 3 == 0 ? "g[135] 135 ~ 135 g[5] 5 [5'3']g q1 q1 | " : "11 g[d5&3] 53 q3 ~ q3 g[3] 1// 5 [1&5]g | ";
  }
  texts.push_back(dense);
  const fs::path folder(TINDRAL_JLY_SAMPLES);
  if (fs::is_directory(folder)) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".jly") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      texts.push_back(s.str());
    }
  }
  for (const std::string& text : texts) {
    const tindral::SongPerformance perf = tindral::PerformSong(tindral::ReadJianpuLy(text).song);
    for (const tindral::PartPerformance& part : perf.parts) {
      const std::vector<tindral::PartEvent> events = tindral::PartEventsOf(part);
      EXPECT_EQ(PairingFault(events), "") << text.substr(0, 80);
      EXPECT_FALSE(events.empty());
    }
  }
}

}  // namespace
