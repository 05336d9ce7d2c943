#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

#include "ManualClock.h"
#include "MidiMessage.h"
#include "RecordingOutput.h"
#include "RowSettings.h"
#include "TMusicBook.h"
#include "TPlayMIDI.h"

namespace {

using std::chrono::milliseconds;
using tindral::ManualClock;
using tindral::RecordingOutput;
using tindral::RowSettings;

// One message as a test expects it: milliseconds after the clock's start, and the message.
struct Sent {
  long long ms;
  std::uint32_t message;
  bool operator==(const Sent&) const = default;
};

void PrintTo(const Sent& s, std::ostream* os) {
  char text[48];
  std::snprintf(text, sizeof text, "{%lld ms, 0x%08X}", s.ms, s.message);
  *os << text;
}

std::vector<Sent> Recorded(const RecordingOutput& out, ManualClock::TimePoint origin) {
  std::vector<Sent> sent;
  for (const auto& e : out.Messages()) {
    sent.push_back({std::chrono::duration_cast<milliseconds>(e.time - origin).count(), e.message});
  }
  return sent;
}

TMusicBook Book(std::vector<TNote> notes) {
  TMusicBook book;
  book.Melody = std::move(notes);
  book.ptr = static_cast<std::int32_t>(book.Melody.size());
  return book;
}

enum class Do { kSuspend, kResume, kTerminate, kInstrument, kVelocity, kSpeed };

struct Action {
  long long ms;  // when, after the clock's start
  Do what;
  std::uint8_t value = 0;  // instrument, velocity, or speed in percent
};

struct PlayerCase {
  const char* name;
  std::uint8_t row;
  std::uint8_t instrument;
  std::uint8_t velocity;
  std::vector<TNote> notes;
  std::vector<Action> actions;
  std::vector<Sent> expected;
  long long startMs = 0;  // the start moment, after the clock's start
};

void PrintTo(const PlayerCase& c, std::ostream* os) { *os << c.name; }

class PlayerSchedule : public testing::TestWithParam<PlayerCase> {};

TEST_P(PlayerSchedule, SendsExactlyTheseMessagesAtTheseMoments) {
  const PlayerCase& c = GetParam();
  ManualClock clock;
  RecordingOutput out(clock);
  RowSettings settings;
  settings.instrument = c.instrument;
  settings.velocity = c.velocity;
  const TMusicBook book = Book(c.notes);
  const auto origin = clock.Now();
  {
    TPlayMIDI player(book, settings, out, clock);
    player.player = c.row;
    player.Start(origin + milliseconds(c.startMs));
    for (const Action& a : c.actions) {
      clock.AdvanceTo(origin + milliseconds(a.ms));
      switch (a.what) {
        case Do::kSuspend: player.Suspend(); break;
        case Do::kResume: player.Resume(); break;
        case Do::kTerminate: player.Terminate(); player.WaitFor(); break;
        case Do::kInstrument: settings.instrument = a.value; break;
        case Do::kVelocity: settings.velocity = a.value; break;
        case Do::kSpeed: player.SetSpeed(a.value / 100.0, clock.Now()); break;
      }
    }
    clock.AdvanceTo(origin + std::chrono::hours(2));
    EXPECT_TRUE(player.Finished());
  }
  EXPECT_EQ(Recorded(out, origin), c.expected);
  EXPECT_EQ(out.SoundingNotes(), 0);
}

const PlayerCase kCases[] = {
    {"EmptyScoreSendsNothing", 0, 0, 127, {}, {}, {}},
    {"NotesAndRests", 0, 5, 100,
     {{60, 500}, {0, 250}, {62, 100}}, {},
     {{0, tindral::midi::ChangeProgram(0, 5)}, {0, tindral::midi::NoteOn(0, 60, 100)},
      {500, tindral::midi::NoteOff(0, 60, 100)}, {500, tindral::midi::ChangeProgram(0, 5)},
      {750, tindral::midi::ChangeProgram(0, 5)}, {750, tindral::midi::NoteOn(0, 62, 100)},
      {850, tindral::midi::NoteOff(0, 62, 100)}}},
    {"ZeroAndNegativeDurationsWaitNothing", 3, 1, 90,
     {{60, 0}, {62, -100}, {0, -5}, {64, 100}}, {},
     {{0, tindral::midi::ChangeProgram(3, 1)}, {0, tindral::midi::NoteOn(3, 60, 90)}, {0, tindral::midi::NoteOff(3, 60, 90)},
      {0, tindral::midi::ChangeProgram(3, 1)}, {0, tindral::midi::NoteOn(3, 62, 90)}, {0, tindral::midi::NoteOff(3, 62, 90)},
      {0, tindral::midi::ChangeProgram(3, 1)},
      {0, tindral::midi::ChangeProgram(3, 1)}, {0, tindral::midi::NoteOn(3, 64, 90)}, {100, tindral::midi::NoteOff(3, 64, 90)}}},
    {"PercussionRowPlaysOnChannel9", 9, 0, 80,
     {{36, 200}, {42, 100}}, {},
     {{0, tindral::midi::ChangeProgram(9, 0)}, {0, tindral::midi::NoteOn(9, 36, 80)},
      {200, tindral::midi::NoteOff(9, 36, 80)}, {200, tindral::midi::ChangeProgram(9, 0)}, {200, tindral::midi::NoteOn(9, 42, 80)},
      {300, tindral::midi::NoteOff(9, 42, 80)}}},
    {"VolumeZeroSendsVelocityZeroUnchanged", 15, 127, 0,
     {{60, 100}}, {},
     {{0, tindral::midi::ChangeProgram(15, 127)}, {0, tindral::midi::NoteOn(15, 60, 0)}, {100, tindral::midi::NoteOff(15, 60, 0)}}},
    {"KeysAbove127OnlyWait", 2, 0, 127,
     {{200, 100}, {128, 50}, {127, 100}}, {},
     {{0, tindral::midi::ChangeProgram(2, 0)}, {100, tindral::midi::ChangeProgram(2, 0)},
      {150, tindral::midi::ChangeProgram(2, 0)}, {150, tindral::midi::NoteOn(2, 127, 127)}, {250, tindral::midi::NoteOff(2, 127, 127)}}},
    {"InstrumentAndVolumeChangedMidNote", 1, 0, 127,
     {{60, 200}, {62, 200}},
     {{100, Do::kInstrument, 40}, {100, Do::kVelocity, 30}},
     {{0, tindral::midi::ChangeProgram(1, 0)}, {0, tindral::midi::NoteOn(1, 60, 127)},
      {200, tindral::midi::NoteOff(1, 60, 30)}, {200, tindral::midi::ChangeProgram(1, 40)}, {200, tindral::midi::NoteOn(1, 62, 30)},
      {400, tindral::midi::NoteOff(1, 62, 30)}}},
    // A pause ends the sounding note at once; Continue sounds it again for the rest of its
    // length, then the score goes on as late as the pause was long.
    {"PauseMidNoteKeepsTheRestOfTheWait", 0, 0, 100,
     {{60, 1000}, {62, 100}},
     {{300, Do::kSuspend}, {2300, Do::kResume}},
     {{0, tindral::midi::ChangeProgram(0, 0)}, {0, tindral::midi::NoteOn(0, 60, 100)},
      {300, tindral::midi::NoteOff(0, 60, 100)},
      {2300, tindral::midi::ChangeProgram(0, 0)}, {2300, tindral::midi::NoteOn(0, 60, 100)},
      {3000, tindral::midi::NoteOff(0, 60, 100)}, {3000, tindral::midi::ChangeProgram(0, 0)}, {3000, tindral::midi::NoteOn(0, 62, 100)},
      {3100, tindral::midi::NoteOff(0, 62, 100)}}},
    {"PauseDuringRestAndTwice", 0, 0, 100,
     {{0, 400}, {60, 100}},
     {{100, Do::kSuspend}, {1100, Do::kResume}, {1200, Do::kSuspend}, {1250, Do::kSuspend},
      {1300, Do::kResume}, {1300, Do::kResume}},
     {{0, tindral::midi::ChangeProgram(0, 0)},
      {1500, tindral::midi::ChangeProgram(0, 0)}, {1500, tindral::midi::NoteOn(0, 60, 100)}, {1600, tindral::midi::NoteOff(0, 60, 100)}}},
    {"StopMidLongNoteActsAtOnce", 4, 0, 127,
     {{60, 60000}, {62, 100}},
     {{500, Do::kTerminate}},
     {{0, tindral::midi::ChangeProgram(4, 0)}, {0, tindral::midi::NoteOn(4, 60, 127)}, {500, tindral::midi::NoteOff(4, 60, 127)}}},
    {"StopWhilePausedEndsTheNote", 0, 0, 127,
     {{60, 1000}, {62, 100}},
     {{200, Do::kSuspend}, {700, Do::kTerminate}},
     {{0, tindral::midi::ChangeProgram(0, 0)}, {0, tindral::midi::NoteOn(0, 60, 127)}, {200, tindral::midi::NoteOff(0, 60, 127)}}},
    // The note sounds again with the instrument and volume chosen during the pause; a second
    // pause in it ends it again.
    {"PausedNoteSoundsAgainAsTheRowIsNow", 2, 0, 127,
     {{60, 1000}, {62, 500}},
     {{400, Do::kSuspend}, {500, Do::kInstrument, 40}, {500, Do::kVelocity, 30}, {900, Do::kResume},
      {1000, Do::kSuspend}, {1100, Do::kResume}},
     {{0, tindral::midi::ChangeProgram(2, 0)}, {0, tindral::midi::NoteOn(2, 60, 127)},
      {400, tindral::midi::NoteOff(2, 60, 127)},
      {900, tindral::midi::ChangeProgram(2, 40)}, {900, tindral::midi::NoteOn(2, 60, 30)},
      {1000, tindral::midi::NoteOff(2, 60, 30)},
      {1100, tindral::midi::ChangeProgram(2, 40)}, {1100, tindral::midi::NoteOn(2, 60, 30)},
      {1600, tindral::midi::NoteOff(2, 60, 30)}, {1600, tindral::midi::ChangeProgram(2, 40)},
      {1600, tindral::midi::NoteOn(2, 62, 30)}, {2100, tindral::midi::NoteOff(2, 62, 30)}}},
    {"StopDuringRestSendsNothingMore", 0, 0, 127,
     {{0, 10000}, {60, 100}},
     {{50, Do::kTerminate}},
     {{0, tindral::midi::ChangeProgram(0, 0)}}},
    {"WaitsForALaterStartMoment", 0, 0, 127,
     {{60, 100}}, {},
     {{250, tindral::midi::ChangeProgram(0, 0)}, {250, tindral::midi::NoteOn(0, 60, 127)}, {350, tindral::midi::NoteOff(0, 60, 127)}},
     250},
    {"PauseBeforeTheStartMomentDoesNotShiftIt", 0, 0, 127,
     {{60, 100}},
     {{200, Do::kSuspend}, {700, Do::kResume}},
     {{1000, tindral::midi::ChangeProgram(0, 0)}, {1000, tindral::midi::NoteOn(0, 60, 127)}, {1100, tindral::midi::NoteOff(0, 60, 127)}},
     1000},
    // Speed: set before the start moment it scales every wait; changed mid-note the score
    // keeps its place and the rest of the note is scaled; changed while paused, from where the
    // pause halted it.
    {"HalfSpeedFromTheStart", 0, 0, 127,
     {{60, 500}, {62, 250}},
     {{0, Do::kSpeed, 50}},
     {{0, tindral::midi::ChangeProgram(0, 0)}, {0, tindral::midi::NoteOn(0, 60, 127)},
      {1000, tindral::midi::NoteOff(0, 60, 127)}, {1000, tindral::midi::ChangeProgram(0, 0)}, {1000, tindral::midi::NoteOn(0, 62, 127)},
      {1500, tindral::midi::NoteOff(0, 62, 127)}}},
    {"SpeedChangedMidNote", 0, 0, 127,
     {{60, 1000}, {62, 100}},
     {{400, Do::kSpeed, 200}},
     {{0, tindral::midi::ChangeProgram(0, 0)}, {0, tindral::midi::NoteOn(0, 60, 127)},
      {700, tindral::midi::NoteOff(0, 60, 127)}, {700, tindral::midi::ChangeProgram(0, 0)}, {700, tindral::midi::NoteOn(0, 62, 127)},
      {750, tindral::midi::NoteOff(0, 62, 127)}}},
    {"SpeedChangedWhilePaused", 0, 0, 127,
     {{60, 1000}},
     {{200, Do::kSuspend}, {500, Do::kSpeed, 50}, {1000, Do::kResume}},
     {{0, tindral::midi::ChangeProgram(0, 0)}, {0, tindral::midi::NoteOn(0, 60, 127)},
      {200, tindral::midi::NoteOff(0, 60, 127)},
      {1000, tindral::midi::ChangeProgram(0, 0)}, {1000, tindral::midi::NoteOn(0, 60, 127)},
      {2600, tindral::midi::NoteOff(0, 60, 127)}}},
    {"SpeedChangedBeforeTheStartMoment", 0, 0, 127,
     {{60, 100}},
     {{100, Do::kSpeed, 25}},
     {{500, tindral::midi::ChangeProgram(0, 0)}, {500, tindral::midi::NoteOn(0, 60, 127)}, {900, tindral::midi::NoteOff(0, 60, 127)}},
     500},
};

INSTANTIATE_TEST_SUITE_P(Scores, PlayerSchedule, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows of one Play share a start moment and stay together, whatever order they were made in.
TEST(Player, RowsStartedTogetherPlayTogether) {
  ManualClock clock;
  RecordingOutput out(clock);
  RowSettings settings;
  const TMusicBook slow = Book({{60, 300}, {62, 300}});
  const TMusicBook fast = Book({{0, 100}, {64, 200}, {65, 300}});
  const auto origin = clock.Now();
  TPlayMIDI a(slow, settings, out, clock);
  TPlayMIDI b(fast, settings, out, clock);
  a.player = 0;
  b.player = 1;
  a.Start(origin);
  clock.Advance(milliseconds(40));  // the second row's file took a while to read
  b.Start(origin);
  clock.AdvanceTo(origin + milliseconds(1000));
  std::vector<Sent> onsets;
  for (const Sent& s : Recorded(out, origin)) {
    if ((tindral::midi::Status(s.message) & tindral::midi::kStatusMask) == tindral::midi::kNoteOnStatus) {
      onsets.push_back(s);
    }
  }
  // Rows sending at the same moment may come in either order.
  std::sort(onsets.begin(), onsets.end(), [](const Sent& x, const Sent& y) {
    return std::tie(x.ms, x.message) < std::tie(y.ms, y.message);
  });
  const std::vector<Sent> expected = {{0, tindral::midi::NoteOn(0, 60, 127)}, {100, tindral::midi::NoteOn(1, 64, 127)},
                                      {300, tindral::midi::NoteOn(0, 62, 127)}, {300, tindral::midi::NoteOn(1, 65, 127)}};
  // The second row came late to its first event: its rest began at 40 ms, not at 0, but ended on time.
  EXPECT_EQ(onsets, expected);
}

TEST(Player, ReportsPauseAndEnd) {
  ManualClock clock;
  RecordingOutput out(clock);
  RowSettings settings;
  const TMusicBook book = Book({{60, 100}});
  TPlayMIDI player(book, settings, out, clock);
  EXPECT_FALSE(player.Finished());
  player.Start();
  clock.Settle();
  player.Suspend();
  EXPECT_TRUE(player.Suspended());
  clock.Advance(milliseconds(500));
  EXPECT_FALSE(player.Finished());
  player.Resume();
  EXPECT_FALSE(player.Suspended());
  clock.Advance(milliseconds(100));
  EXPECT_TRUE(player.Finished());
  EXPECT_FALSE(player.Suspend());  // an ended player cannot be halted
  EXPECT_FALSE(player.Suspended());
}

// An output that calls `onSend` on the player's thread after recording each message: a test's
// way to land a call exactly between two steps of the player.
class HookedOutput : public RecordingOutput {
 public:
  using RecordingOutput::RecordingOutput;
  std::function<void(std::uint32_t)> onSend;
  void Send(std::uint32_t message) override {
    RecordingOutput::Send(message);
    if (onSend) onSend(message);
  }
};

// A Pause that lands after the last event's wait, before the player has marked itself finished
// (here: while its last note off goes out), must agree with the finish: when it halted the
// player, the player stays halted until Resume and only then finishes, so Continue finds it
// halted and the window's progress goes on to the end.
TEST(Player, PauseAsTheLastNoteEndsHoldsUntilResume) {
  ManualClock clock;
  HookedOutput out(clock);
  RowSettings settings;
  const TMusicBook book = Book({{60, 100}});
  TPlayMIDI player(book, settings, out, clock);
  bool halted = false;
  // A Pause on the player's thread as the note off leaves.
  out.onSend = [&](std::uint32_t message) {
    if (message == tindral::midi::NoteOff(0, 60, 127)) halted = player.Suspend();
  };
  player.Start();
  clock.Advance(milliseconds(100));
  clock.Advance(milliseconds(500));
  ASSERT_TRUE(halted);
  EXPECT_TRUE(player.Suspended());
  EXPECT_FALSE(player.Finished());
  EXPECT_EQ(player.PositionMs(), 100);
  player.Resume();
  clock.Settle();
  EXPECT_TRUE(player.Finished());
  EXPECT_FALSE(player.Suspended());
  EXPECT_EQ(out.SoundingNotes(), 0);
}

// Close while a row is halted in the middle of a note: the note got its note off at the
// pause, and gets no second one.
TEST(Player, DestroyedWhilePausedMidNoteEndsTheNote) {
  ManualClock clock;
  RecordingOutput out(clock);
  RowSettings settings;
  const TMusicBook book = Book({{60, 60000}});
  auto player = std::make_unique<TPlayMIDI>(book, settings, out, clock);
  const auto origin = clock.Now();
  player->Start();
  clock.Advance(milliseconds(10));
  EXPECT_EQ(out.SoundingNotes(), 1);
  player->Suspend();
  player->WaitSilent();
  EXPECT_EQ(out.SoundingNotes(), 0);
  clock.Advance(milliseconds(10));
  player.reset();
  EXPECT_EQ(out.SoundingNotes(), 0);
  const std::vector<Sent> expected = {{0, tindral::midi::ChangeProgram(0, 0)},
                                      {0, tindral::midi::NoteOn(0, 60, 127)},
                                      {10, tindral::midi::NoteOff(0, 60, 127)}};
  EXPECT_EQ(Recorded(out, origin), expected);
}

// A player that was made but never started ends without a thread and sends nothing.
TEST(Player, NeverStartedSendsNothing) {
  ManualClock clock;
  RecordingOutput out(clock);
  RowSettings settings;
  const TMusicBook book = Book({{60, 100}});
  { TPlayMIDI player(book, settings, out, clock); }
  EXPECT_TRUE(out.Messages().empty());
  EXPECT_EQ(clock.Threads(), 0u);
}

}  // namespace
