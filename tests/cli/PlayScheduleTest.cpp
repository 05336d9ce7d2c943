// The export's schedule is what the window's player sends: run the real player on a manual
// clock and compare every message and its moment.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "CliTestSupport.h"
#include "Export.h"
#include "ManualClock.h"
#include "MidiMessage.h"
#include "PlayRules.h"
#include "PlaySchedule.h"
#include "PlaySession.h"
#include "RecordingOutput.h"
#include "Row.h"
#include "RowSettings.h"
#include "ScoreFile.h"
#include "TMusicBook.h"
#include "TPlayMIDI.h"

namespace {

struct ScheduleCase {
  const char* title;
  std::string score;
  std::uint8_t row, program, volume;
  tindral::Practice practice = {};  // speed and transposition, as the window plays them
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.title; }

class PlayScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(PlayScheduleTest, MatchesThePlayer) {
  const ScheduleCase& c = GetParam();
  TMusicBook book;
  book.LoadText(c.score);
  const std::uint8_t velocity = tindral::VelocityForVolume(c.volume);

  tindral::ManualClock clock;
  tindral::RecordingOutput out(clock);
  tindral::RowSettings settings;
  settings.instrument = c.program;  // the percussion row plays program 0 all the same
  settings.velocity = velocity;
  settings.transpose = static_cast<std::int8_t>(c.row == tindral::kPercussionRow ? 0 : c.practice.transpose);
  const auto origin = clock.Now();
  {
    TPlayMIDI player(book, settings, out, clock);
    player.player = c.row;
    player.SetSpeed(c.practice.speedPercent / 100.0, origin);
    player.Start(origin);
    clock.AdvanceTo(origin + std::chrono::hours(24));
    player.WaitFor();
  }
  std::vector<tindral::TimedMessage> played;
  for (const auto& e : out.Messages())
    played.push_back(
        {std::chrono::duration_cast<std::chrono::milliseconds>(e.time - origin).count(),
         e.message});

  // The exports' rows at a speed and transposition: the reading as it plays then.
  const auto practised = tindral::RowReading(c.score).Practised(c.row, c.practice);
  const auto schedule = tindral::PlaySchedule(practised->Book(), c.row, c.program, velocity);
  ASSERT_EQ(schedule.size(), played.size());
  // At another speed the player's moments fall between whole milliseconds: the schedule's are
  // the nearest, the clock's here the one before.
  const int within = c.practice.speedPercent == 100 ? 0 : 1;
  for (std::size_t i = 0; i < played.size(); ++i) {
    EXPECT_NEAR(schedule[i].ms, played[i].ms, within) << "message " << i;
    EXPECT_EQ(schedule[i].message, played[i].message) << "message " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scores, PlayScheduleTest,
    ::testing::Values(
        ScheduleCase{"the help window's example",
                     "1=Eb\n120\n6v-7v-1-2-|  4-3-  3 | 3-6-6-3-|\n3.-2--2 | 2-4-3-2- | 2.-1--1 |\n"
                     "1-7v-6v-5v-| 6v  6v | 2.-3--1.-3--|\n7v.-3--6v-3-| 2.-3--1.-3--| 7v-3-6v |\n",
                     0, 0, 10},
        ScheduleCase{"rests, a repeated key and odd lengths", "1=C\n100\n1 1 0- 1. 0+ 5#-- 5#",
                     4, 40, 7},
        ScheduleCase{"keys above 127 and below 0", "1=C\n120\n7^^^^^ 1 1vvvvvv 2 0#", 2, 19, 3},
        ScheduleCase{"lengths of 0 and a negative tempo", "1=C\n-90\n1 2+ 3", 1, 0, 10},
        ScheduleCase{"the percussion row plays program 0", "1=C\n144\n1vv 2vv 4vv#- 4vv#-", 9, 33, 5},
        ScheduleCase{"silent row", "1=C\n120\n1 2", 15, 127, 0},
        ScheduleCase{"at 37 % a fifth higher", "1=C\n100\n1 1 0- 1. 0+ 5#-- 7^^^^", 4, 40, 7, {37, 7}},
        ScheduleCase{"at 200 % an octave lower", "1=Eb\n120\n6v-7v-1-2-| 4-3- 3 | 1vvvvv 2", 0, 0, 10, {200, -12}},
        ScheduleCase{"the percussion row is never moved", "1=C\n144\n1vv 2vv 4vv#-", 9, 33, 5, {150, 5}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct StretchCase {
  const char* title;
  std::string score;
  tindral::PlayStretch stretch;
  int passes, speedPercent;
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.title; }

class StretchScheduleTest : public ::testing::TestWithParam<StretchCase> {};

// A stretch of the score (from a place, after a lead-in, a loop pass after pass) is sent as
// its exact schedule says, to the end of the last pass (where the next one starts).
TEST_P(StretchScheduleTest, MatchesThePlayer) {
  const StretchCase& c = GetParam();
  TMusicBook book;
  book.LoadText(c.score);
  tindral::ManualClock clock;
  tindral::RecordingOutput out(clock);
  tindral::RowSettings settings;
  const auto schedule = tindral::StretchSchedule(book, 3, 0, 127, c.stretch, c.passes, c.speedPercent);
  ASSERT_FALSE(schedule.empty());
  const auto origin = clock.Now();
  {
    TPlayMIDI player(book, settings, out, clock);
    player.player = 3;
    player.SetSpeed(c.speedPercent / 100.0, origin);
    player.Start(origin, c.stretch);
    clock.AdvanceTo(origin + std::chrono::milliseconds(schedule.back().ms + 1));
  }
  const auto played = out.Messages();
  ASSERT_GE(played.size(), schedule.size());
  const int within = c.speedPercent == 100 ? 0 : 1;
  for (std::size_t i = 0; i < schedule.size(); ++i) {
    EXPECT_NEAR(schedule[i].ms,
                std::chrono::duration_cast<std::chrono::milliseconds>(played[i].time - origin).count(), within)
        << "message " << i;
    EXPECT_EQ(schedule[i].message, played[i].message) << "message " << i;
  }
  // Written out, the stretch has the same notes at the same moments (for the audio exports).
  const auto notesOf = [&](const std::vector<tindral::TimedMessage>& messages, bool scale) {
    std::vector<tindral::TimedMessage> notes;
    for (const auto& m : messages)
      if ((tindral::midi::Status(m.message) & tindral::midi::kStatusMask) != tindral::midi::kProgramChangeStatus)
        notes.push_back({scale ? tindral::AtSpeedMs(m.ms, c.speedPercent) : m.ms, m.message});
    return notes;
  };
  const auto written = notesOf(
      tindral::PlaySchedule(tindral::StretchBook(book, c.stretch, c.passes), 3, 0, 127), true);
  const auto expected = notesOf(schedule, false);
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i].ms, expected[i].ms) << "note message " << i;
    EXPECT_EQ(written[i].message, expected[i].message) << "note message " << i;
  }
}

tindral::PlayStretch Stretch(std::int64_t from, std::int64_t to, bool loop, std::int64_t leadIn) {
  tindral::PlayStretch s;
  s.fromMs = from;
  s.toMs = to;
  s.loop = loop;
  s.leadInMs = leadIn;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, StretchScheduleTest,
    ::testing::Values(
        StretchCase{"from the middle of a note", "1=C\n120\n1 2+ 0 3", Stretch(700, 0, false, 0), 1, 100},
        StretchCase{"after a lead-in at 75 %", "1=C\n120\n1 2+ 0 3", Stretch(0, 0, false, 2000), 1, 75},
        StretchCase{"a loop cutting notes at both ends, four passes", "1=C\n120\n1+ 2+ 0 3+ 4",
                    Stretch(500, 3500, true, 0), 4, 100},
        StretchCase{"a loop past the score's end at 130 %, after a lead-in", "1=C\n100\n1 2- 3--",
                    Stretch(300, 5000, true, 1800), 3, 130},
        StretchCase{"a loop of zero lengths and rests at 37 %", "1=C\n-90\n1 0 2+ 3 0- 4",
                    Stretch(0, 2400, true, 0), 3, 37}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct ClickCase {
  const char* title;
  std::vector<std::string> scores;  // rows 1, 2, ...
  bool countIn, metronome;
  int speedPercent;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.title; }

class ClickExportTest : public ::testing::TestWithParam<ClickCase> {};

// --count-in and --metronome export what the window plays: the session on a manual clock with
// its count-in and metronome, and the exported rows (LoadRows) with their clicks (ClickSchedule),
// have the same notes at the same moments (within the millisecond the speed rounds to).
TEST_P(ClickExportTest, AgreesWithTheSession) {
  const ClickCase& c = GetParam();
  clitest::ScratchDir dir;
  tindral::ExportOptions options;
  for (std::size_t i = 0; i < c.scores.size(); ++i)
    options.files.push_back(dir.Write("row" + std::to_string(i) + ".txt", c.scores[i]));
  options.countIn = c.countIn;
  options.metronome = c.metronome;
  options.practice.speedPercent = c.speedPercent;
  const tindral::RowSet rows = tindral::LoadRows(options);
  std::vector<tindral::TimedMessage> exported = tindral::PieceSchedule(rows);
  const auto clicks = tindral::ClickSchedule(rows, options);
  exported.insert(exported.end(), clicks.begin(), clicks.end());

  tindral::ManualClock clock;
  tindral::RecordingOutput out(clock);
  std::vector<tindral::TimedMessage> played;
  {
    tindral::PlaySession session([&] { return std::make_unique<tindral::ForwardingOutput>(out); }, clock);
    for (std::size_t i = 0; i < options.files.size(); ++i) session.SetFileName(static_cast<int>(i), options.files[i]);
    session.SetCountIn(c.countIn);
    session.SetMetronome(c.metronome);
    session.SetSpeed(c.speedPercent);
    const auto origin = clock.Now();
    session.Play();
    clock.Advance(std::chrono::minutes(1));
    for (const auto& e : out.Messages())
      played.push_back({std::chrono::duration_cast<std::chrono::milliseconds>(e.time - origin).count(), e.message});
    session.Close();
  }
  // The notes of each kind in time order: the program changes differ (the export's rows have one
  // at the count-in's rest).
  const auto notes = [](std::vector<tindral::TimedMessage> messages) {
    std::erase_if(messages, [](const tindral::TimedMessage& m) {
      return (tindral::midi::Status(m.message) & tindral::midi::kStatusMask) == tindral::midi::kProgramChangeStatus;
    });
    std::stable_sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
      return std::tie(a.message, a.ms) < std::tie(b.message, b.ms);
    });
    return messages;
  };
  const auto want = notes(exported), got = notes(played);
  ASSERT_EQ(want.size(), got.size());
  ASSERT_FALSE(want.empty());
  const int within = c.speedPercent == 100 ? 0 : 1;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].message, got[i].message) << "note " << i;
    EXPECT_NEAR(want[i].ms, got[i].ms, within) << "note " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ClickExportTest,
    ::testing::Values(
        ClickCase{"a count-in of 3/4", {"1=C\n120\n1 2 3 | 4 5 6 |\n"}, true, false, 100},
        ClickCase{"count-in and metronome at 75 %, two rows", {"1=C\n120\n1 2 | 3 4 | 5\n", "1=G\n120\n1+++\n"},
                  true, true, 75},
        ClickCase{"the metronome after a pickup at 150 %, no bar lines in the first row",
                  {"1=C\n90\n1 2 3\n", "1=C\n90\n1 | 2 3 4 | 5 6 7 |\n"}, false, true, 150},
        // A song's part of chords is several players on its row's channel: they send what the
        // export's one track holds, each at its velocity.
        ClickCase{"a song's chords, graces, ties and dynamics",
                  {"title=和弦\n1=C\n4=100\n135 - 246 \\f - | g[5] 1 3[ q1 q24 q1 ] 2 ~ 2 |\n"
                   "\\p 57' 1 ['1]g 4 \\< 5 6 \\! |\n"},
                  false, false, 100},
        ClickCase{"chords of a song beside a classic row at 75 %, counted in",
                  {"1=C\n120\n1 2 3 4 | 5\n", "title=x\n1=G\n4=120\n1'35 - q2 q4 q6 q1 | 246 |\n"},
                  true, true, 75}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
