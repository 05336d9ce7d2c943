// Practice on the session, on a manual clock with a recording output: a loop of a passage
// played over and over, a speed change in the middle of one, the count-in's bar and the
// metronome's clicks.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ManualClock.h"
#include "Metronome.h"
#include "MidiMessage.h"
#include "PlaySession.h"
#include "RecordingOutput.h"
#include "Row.h"

using namespace std::chrono_literals;
namespace midi = tindral::midi;
using tindral::PlaySession;

namespace {

// C major at 120 beats per minute (a beat is 500 ms), bars of two beats: 60 62 | 64 65 | 67 69 |
// 71 72, each 500 ms.
const std::string kScale = "1=C\n120\n1 2 | 3 4 | 5 6 | 7 1^ |\n";
// Two notes of 2 s: 67 from 0, 69 from 2000.
const std::string kLong = "1=C\n120\n5+++ 6+++\n";

// (ms since the first message, message) of every note on and off.
using Timed = std::vector<std::pair<long long, std::uint32_t>>;

class Practice : public ::testing::Test {
 protected:
  Practice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tindral-practice-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~Practice() override {
    session.Close();
    std::filesystem::remove_all(dir_);
  }

  void Row(int row, const std::string& score) {
    const auto path = dir_ / ("row" + std::to_string(row) + ".txt");
    std::ofstream(path, std::ios::binary) << score;
    session.SetFileName(row, path.string());
  }

  // Plays, runs the clock `forMs` on and stops there; the notes on and off since the start.
  Timed PlayFor(std::chrono::milliseconds forMs) {
    const auto origin = clock.Now();
    session.Play();
    clock.Advance(forMs);
    session.Stop();
    Timed sent;
    for (const auto& e : output.Messages()) {
      const int status = midi::Status(e.message) & midi::kStatusMask;
      if (status == midi::kNoteOnStatus || status == midi::kNoteOffStatus)
        sent.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(e.time - origin).count(),
                          e.message);
    }
    return sent;
  }

  std::filesystem::path dir_;
  tindral::ManualClock clock;
  tindral::RecordingOutput output{clock};
  PlaySession session{[this] { return std::make_unique<tindral::ForwardingOutput>(output); },
                      clock};
};

std::string NotePairs(const std::vector<tindral::RecordingOutput::Entry>& messages) {
  std::array<int, 16> sounding{};
  std::string fault = tindral::CheckNotePairs(messages, sounding);
  for (int channel = 0; channel < 16 && fault.empty(); ++channel)
    if (sounding[channel] != 0) fault = "a note left sounding on channel " + std::to_string(channel);
  return fault;
}

// The loop of the second and third bars [1000, 3000), played three times and stopped just
// before the fourth: every pass's messages two seconds after the last's, to the millisecond;
// the note sounding at the loop's end ends there before the first note of the next pass
// starts; a note that began before the loop plays what is left of it.
TEST_F(Practice, LoopOfTwoBarsPlaysThreeTimes) {
  Row(0, kScale);
  Row(1, kLong);
  session.SetLoop(1000, 3000);
  const Timed sent = PlayFor(5999ms);
  Timed expected;
  for (long long pass = 0; pass < 3; ++pass) {
    const long long at = pass * 2000;
    const Timed one = {
        {at, midi::NoteOn(0, 64, 127)},         {at, midi::NoteOn(1, 67, 127)},
        {at + 500, midi::NoteOff(0, 64, 127)},  {at + 500, midi::NoteOn(0, 65, 127)},
        {at + 1000, midi::NoteOff(0, 65, 127)}, {at + 1000, midi::NoteOn(0, 67, 127)},
        {at + 1000, midi::NoteOff(1, 67, 127)}, {at + 1000, midi::NoteOn(1, 69, 127)},
        {at + 1500, midi::NoteOff(0, 67, 127)}, {at + 1500, midi::NoteOn(0, 69, 127)},
        {at + 2000, midi::NoteOff(0, 69, 127)}, {at + 2000, midi::NoteOff(1, 69, 127)}};
    expected.insert(expected.end(), one.begin(), one.end());
  }
  // Stopped at 5999: the last notes end then, not at the loop's end.
  expected[expected.size() - 2].first = expected.back().first = 5999;
  auto sorted = [](Timed v) {
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return v;
  };
  EXPECT_EQ(sorted(sent).size(), expected.size());
  // Per channel, in the order sent: every note off of a pass comes before the next pass's
  // note on (CheckNotePairs), and the moments are the table's.
  for (int channel : {0, 1}) {
    Timed mine, theirs;
    for (const auto& m : sent)
      if ((midi::Status(m.second) & midi::kChannelMask) == channel) mine.push_back(m);
    for (const auto& m : sorted(expected))
      if ((midi::Status(m.second) & midi::kChannelMask) == channel) theirs.push_back(m);
    EXPECT_EQ(mine, theirs) << "channel " << channel;
  }
  EXPECT_EQ(NotePairs(output.Messages()), "");
}

// Where the rows are heard and the progress go back to the loop's start at its end, and a
// loop never finishes.
TEST_F(Practice, PositionAndProgressWrapInALoop) {
  Row(0, kScale);
  session.SetLoop(1000, 3000);
  session.Play();
  clock.Advance(2500ms);
  EXPECT_EQ(session.HeardPositionMs(0), 1500);
  EXPECT_EQ(session.HeardEvent(0), 3u);  // 65
  clock.Advance(2000ms);
  EXPECT_EQ(session.HeardPositionMs(0), 1500);
  // The progress starts at the loop's start (1 s) and goes round its two seconds.
  const std::vector<double> progress = {2, 1, 2, 1};
  for (double seconds : progress) {
    EXPECT_FALSE(session.Tick());
    EXPECT_EQ(session.PlayedTime(), seconds);
  }
  clock.Advance(60s);
  EXPECT_FALSE(session.Player(0)->Finished());
  // Heard 100 ms later than sent: just after the loop's start, the end of the pass before.
  tindral::RecordingOutput heard(clock);
  PlaySession late([&] { return std::make_unique<tindral::ForwardingOutput>(heard, 100ms); }, clock);
  late.SetFileName(0, session.GetRow(0).FileName());
  late.SetLoop(1000, 3000);
  late.Play();
  clock.Advance(50ms);  // the first pass: heard before the loop, as after a Play from a note
  EXPECT_EQ(late.HeardPositionMs(0), 950);
  clock.Advance(2000ms);
  EXPECT_EQ(late.HeardPositionMs(0), 2950);
  EXPECT_EQ(late.HeardEvent(0), 5u);
  late.Close();
  session.Stop();
  EXPECT_EQ(NotePairs(output.Messages()), "");
  // Cleared, Play plays the whole score once.
  session.ClearLoop();
  output.Clear();
  session.Play();
  clock.Advance(10s);
  EXPECT_TRUE(session.Player(0)->Finished());
  EXPECT_EQ(output.Messages().size(), 8u * 3);
}

// 50 % from the start, 200 % from the middle of a note of the first pass: the note sounding
// then ends on time at the new speed, and every later moment of every pass follows the new
// speed from the score's own moments (the clock's whole milliseconds, rounded down); no note
// is doubled or left sounding.
TEST_F(Practice, SpeedChangeInTheMiddleOfALoop) {
  Row(0, kScale);
  session.SetLoop(1000, 3000);
  session.SetSpeed(50);
  const auto origin = clock.Now();
  session.Play();
  clock.AdvanceTo(origin + 1250ms);  // the score at 1625, in 65
  session.SetSpeed(200);
  clock.AdvanceTo(origin + 2900ms);
  session.Stop();
  Timed sent;
  for (const auto& e : output.Messages())
    if ((midi::Status(e.message) & midi::kStatusMask) != midi::kProgramChangeStatus)
      sent.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(e.time - origin).count(), e.message);
  // The pass's moment t (1000-3000, then 3000-5000 for the second pass) at 1250 + (t - 1625) / 2.
  const Timed expected = {
      {0, midi::NoteOn(0, 64, 127)},    {1000, midi::NoteOff(0, 64, 127)}, {1000, midi::NoteOn(0, 65, 127)},
      {1437, midi::NoteOff(0, 65, 127)}, {1437, midi::NoteOn(0, 67, 127)},
      {1687, midi::NoteOff(0, 67, 127)}, {1687, midi::NoteOn(0, 69, 127)},
      {1937, midi::NoteOff(0, 69, 127)}, {1937, midi::NoteOn(0, 64, 127)},   // the second pass
      {2187, midi::NoteOff(0, 64, 127)}, {2187, midi::NoteOn(0, 65, 127)},
      {2437, midi::NoteOff(0, 65, 127)}, {2437, midi::NoteOn(0, 67, 127)},
      {2687, midi::NoteOff(0, 67, 127)}, {2687, midi::NoteOn(0, 69, 127)},
      {2900, midi::NoteOff(0, 69, 127)}};  // Stop
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(NotePairs(output.Messages()), "");
}

struct ClickCase {
  const char* title;
  std::string score;
  bool countIn, metronome;
  int speedPercent, volume;
  // In the score's ms (on the clock at the speed, rounded down): the row's first note on, and
  // the clicks' note ons in order (ms, key), each click's note off kClickMs later.
  long long rowStartsMs;
  std::vector<std::pair<long long, int>> clicks;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.title; }

class Clicks : public Practice, public ::testing::WithParamInterface<ClickCase> {};

// The count-in is one bar of the first row with bar lines (else four beats) before the rows,
// which start exactly a bar later; the metronome clicks on every beat of the score, the bar's
// first accented; both at the speed played and at the metronome's own volume, on the
// percussion channel.
TEST_P(Clicks, FallOnTheBeats) {
  const ClickCase& c = GetParam();
  Row(0, c.score);
  session.SetCountIn(c.countIn);
  session.SetMetronome(c.metronome);
  session.SetMetronomeVolume(c.volume);
  session.SetSpeed(c.speedPercent);
  const Timed sent = PlayFor(20s);
  const auto velocity = tindral::VelocityForVolume(c.volume);
  Timed clicks;
  long long firstNote = -1;
  for (const auto& [ms, m] : sent) {
    if ((midi::Status(m) & midi::kChannelMask) == tindral::kPercussionRow) {
      clicks.emplace_back(ms, m);
    } else if (firstNote < 0) {
      firstNote = ms;
    }
  }
  const auto onClock = [&](long long ms) { return ms * 100 / c.speedPercent; };
  EXPECT_EQ(firstNote, onClock(c.rowStartsMs));
  Timed expected;
  for (const auto& [ms, key] : c.clicks) {
    const auto k = static_cast<std::uint8_t>(key);
    expected.emplace_back(onClock(ms), midi::NoteOn(tindral::kPercussionRow, k, velocity));
    expected.emplace_back(onClock(ms + tindral::kClickMs), midi::NoteOff(tindral::kPercussionRow, k, velocity));
  }
  EXPECT_EQ(clicks, expected);
  EXPECT_EQ(NotePairs(output.Messages()), "");
}

constexpr int kHi = tindral::kAccentClickKey, kLo = tindral::kClickKey;

INSTANTIATE_TEST_SUITE_P(
    Practice, Clicks,
    ::testing::Values(
        ClickCase{"count-in of a 3/4 bar", "1=C\n120\n1 2 3 | 4 5 6 |\n", true, false, 100, 10, 1500,
                  {{0, kHi}, {500, kLo}, {1000, kLo}}},
        ClickCase{"count-in without bar lines is four beats, at 150 %", "1=C\n150\n1 2\n", true, false, 150, 4,
                  1600, {{0, kHi}, {400, kLo}, {800, kLo}, {1200, kLo}}},
        ClickCase{"metronome at 50 %, bars of two after a pickup", "1=C\n120\n1 | 2 3 | 4 5 |\n", false, true,
                  50, 10, 0, {{0, kLo}, {500, kHi}, {1000, kLo}, {1500, kHi}, {2000, kLo}}},
        ClickCase{"count-in then metronome", "1=C\n120\n1 2 | 3 4 |\n", true, true, 100, 7, 1000,
                  {{0, kHi}, {500, kLo}, {1000, kHi}, {1500, kLo}, {2000, kHi}, {2500, kLo}}},
        ClickCase{"neither: no click", "1=C\n120\n1 2 | 3 4 |\n", false, false, 100, 10, 0, {}},
        // A song names its metre: quavers of 6/8 at a dotted crotchet a second, after a pickup
        // of two of them.
        ClickCase{"metronome of a song in 6/8 after a pickup", "1=C\n6/8,4\n4.=60\n5 | 1. 2. | 3. 4. |\n", false,
                  true, 100, 10, 0,
                  {{0, kLo}, {333, kLo}, {666, kHi}, {999, kLo}, {1332, kLo}, {1665, kLo}, {1998, kLo},
                   {2331, kLo}, {2664, kHi}, {2997, kLo}, {3330, kLo}, {3663, kLo}, {3996, kLo}, {4329, kLo},
                   {4662, kHi}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The metronome's score: a click and a rest a beat, the bar's first beats accented after a
// pickup, a beat too short for a whole click halved; a score of absurd length gets a bounded
// number of clicks.
TEST(MetronomeBook, ClicksOnEveryBeatWithinBounds) {
  tindral::Beats beats;
  beats.beatMs = 50;
  beats.beatsPerBar = 3;
  beats.firstBarBeat = 1;
  const TMusicBook book = tindral::MetronomeBook(beats, 151);  // beats at 0, 50, 100, 150
  const std::vector<std::pair<int, int>> expected = {
      {kLo, 25}, {0, 25}, {kHi, 25}, {0, 25}, {kLo, 25}, {0, 25}, {kLo, 25}, {0, 25}};
  std::vector<std::pair<int, int>> events;
  for (const TNote& n : book.Melody) events.emplace_back(n.tune, n.dur);
  EXPECT_EQ(events, expected);
  EXPECT_EQ(book.ptr, 8);
  beats.beatMs = 1;
  EXPECT_EQ(tindral::MetronomeBook(beats, std::int64_t{1} << 40).Melody.size(),
            static_cast<std::size_t>(tindral::kMaxMetronomeBeats));  // a click of no rest, a beat
}

// The count-in's and the metronome's players share the clicks' channel: a click that starts
// ends the other player's that still sounds, and that one's late note off is left out.
TEST(ClickChannel, SoundsOneClickAtATime) {
  tindral::RecordingOutput out;
  tindral::ClickChannel channel(out);
  const auto p = static_cast<std::uint8_t>(tindral::kPercussionRow);
  channel.Player(0).Send(midi::ChangeProgram(p, 0));
  channel.Player(0).Send(midi::NoteOn(p, kLo, 90));
  channel.Player(1).Send(midi::ChangeProgram(p, 0));
  channel.Player(1).Send(midi::NoteOn(p, kHi, 90));  // the first still sounds
  channel.Player(0).Send(midi::NoteOff(p, kLo, 90));  // its own, too late
  channel.Player(1).Send(midi::NoteOff(p, kHi, 90));
  channel.Player(1).Send(midi::NoteOn(p, kLo, 90));
  channel.Player(0).Send(midi::NoteOff(p, kLo, 90));  // not its click
  channel.Player(1).Send(midi::NoteOff(p, kLo, 90));
  std::vector<std::uint32_t> sent;
  for (const auto& e : out.Messages()) sent.push_back(e.message);
  const std::vector<std::uint32_t> expected = {
      midi::ChangeProgram(p, 0), midi::NoteOn(p, kLo, 90), midi::ChangeProgram(p, 0),
      midi::NoteOff(p, kLo, 0),  midi::NoteOn(p, kHi, 90), midi::NoteOff(p, kHi, 90),
      midi::NoteOn(p, kLo, 90),  midi::NoteOff(p, kLo, 90)};
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(out.SoundingNotes(), 0);
}

struct PractisedCase {
  const char* title;
  std::string score;
  int speedPercent;
  std::int32_t beat, beatMs, firstMs;  // the tempo, a beat and the first note as they play
};

void PrintTo(const PractisedCase& c, std::ostream* os) { *os << c.title; }

class Practised : public ::testing::TestWithParam<PractisedCase> {};

// What the exports play at a speed: the tempo and the lengths scale with it, and what no
// longer fits 32 bits stays at the largest tempo or length instead of wrapping.
TEST_P(Practised, ScalesTheTempoAndTheLengths) {
  const PractisedCase& c = GetParam();
  tindral::Practice practice;
  practice.speedPercent = c.speedPercent;
  const auto practised = tindral::RowReading(c.score).Practised(0, practice);
  const TMusicBook& book = practised->Book();
  EXPECT_EQ(book.beat, c.beat);
  EXPECT_EQ(book.beatMs, c.beatMs);
  ASSERT_FALSE(book.Melody.empty());
  EXPECT_EQ(book.Melody[0].dur, c.firstMs);
}

INSTANTIATE_TEST_SUITE_P(
    Practice, Practised,
    ::testing::Values(
        PractisedCase{"120 at half speed", "1=C\n120\n1 2\n", 50, 60, 1000, 1000},
        PractisedCase{"120 at 200 %", "1=C\n120\n1 2\n", 200, 240, 250, 250},
        PractisedCase{"a tempo of 30 million at 200 %", "1=C\n30000000\n1\n", 200, 60000000, 0, 0},
        PractisedCase{"the largest tempo at 200 %", "1=C\n2147483647\n1\n", 200, INT32_MAX, 0, 0},
        PractisedCase{"the largest tempo at 25 %", "1=C\n2147483647\n1\n", 25, 536870911, 0, 0},
        PractisedCase{"the longest beat at half speed", "1=C\n0.00001\n1\n", 50, 60, INT32_MAX, INT32_MAX}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct SwitchCase {
  const char* title;
  std::vector<std::pair<long long, const char*>> steps;  // (ms on the clock, "on" "off" "pause" "go on" "loop")
  std::vector<std::pair<long long, int>> clicks;  // the clicks' note ons: (ms, key)
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.title; }

class MetronomeSwitch : public Practice, public ::testing::WithParamInterface<SwitchCase> {};

// Switched on while the rows play (at 50 %: a beat is 1 s, the score's eight beats take 8 s),
// the metronome clicks from their next beat on, in step through pauses and loops; switched off, its click ends at once and no
// other comes. The rows play on as they were.
TEST_P(MetronomeSwitch, TakesEffectAtOnce) {
  const SwitchCase& c = GetParam();
  Row(0, "1=C\n120\n1 2 3 4 | 5 6 7 1^ |\n");
  session.SetSpeed(50);
  const auto origin = clock.Now();
  session.Play();
  for (const auto& [ms, what] : c.steps) {
    clock.AdvanceTo(origin + std::chrono::milliseconds(ms));
    const std::string step = what;
    if (step == "on" || step == "off") session.SetMetronome(step == "on");
    if (step == "pause") session.Pause();
    if (step == "go on") session.Continue();
    if (step == "loop") {  // the second bar, from the next Play on
      session.SetLoop(2000, 4000);
      session.Play();
    }
  }
  clock.AdvanceTo(origin + 20s);
  session.Stop();
  std::vector<std::pair<long long, int>> clicks;
  int notes = 0;
  for (const auto& e : output.Messages()) {
    if ((midi::Status(e.message) & midi::kStatusMask) != midi::kNoteOnStatus) continue;
    if ((midi::Status(e.message) & midi::kChannelMask) == tindral::kPercussionRow)
      clicks.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(e.time - origin).count(),
                          midi::Data1(e.message));
    else
      ++notes;
  }
  EXPECT_EQ(clicks, c.clicks);
  EXPECT_GE(notes, 8);
  EXPECT_EQ(NotePairs(output.Messages()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Practice, MetronomeSwitch,
    ::testing::Values(
        SwitchCase{"on in the middle of a beat, then off in a click",
                   {{1250, "on"}, {4010, "off"}}, {{2000, kLo}, {3000, kLo}, {4000, kHi}}},
        SwitchCase{"on, paused and going on", {{1250, "on"}, {3500, "pause"}, {4500, "go on"}},
                   {{2000, kLo}, {3000, kLo}, {5000, kHi}, {6000, kLo}, {7000, kLo}, {8000, kLo}}},
        SwitchCase{"on while paused", {{1250, "pause"}, {2000, "on"}, {3000, "go on"}},
                   {{3750, kLo}, {4750, kLo}, {5750, kHi}, {6750, kLo}, {7750, kLo}, {8750, kLo}}},
        SwitchCase{"on during a loop of the second bar (4 s a pass)", {{500, "loop"}, {1700, "on"}, {9000, "off"}},
                   {{2500, kLo}, {3500, kLo}, {4500, kHi}, {5500, kLo}, {6500, kLo}, {7500, kLo},
                    {8500, kHi}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });


// Row 1 and row 2 play the scale (note ons at 0, 500, ..., 3500); what is done at a moment
// sounds from the next note on.
struct MixCase {
  const char* title;
  int volume2;  // row 2's volume
  std::vector<std::pair<long long, std::string>> steps;  // (ms, "solo 1", "unsolo 1", "mute 2", "unmute 2", "accompaniment 50")
  std::vector<int> velocities1, velocities2;  // of each row's eight note ons
};

void PrintTo(const MixCase& c, std::ostream* os) { *os << c.title; }

class SoloAndMute : public Practice, public ::testing::WithParamInterface<MixCase> {};

// Solo and mute change the rows' velocities while they play, from their next note on: a muted
// row's notes go by silent (velocity 0) and sound again at once when unmuted; under a solo the
// other rows sound at the accompaniment's share of their own volume.
TEST_P(SoloAndMute, SoundFromTheNextNote) {
  const MixCase& c = GetParam();
  Row(0, kScale);
  Row(1, kScale);
  session.SetVolume(1, c.volume2);
  const auto origin = clock.Now();
  session.Play();
  for (const auto& [ms, what] : c.steps) {
    clock.AdvanceTo(origin + std::chrono::milliseconds(ms));
    const std::string verb = what.substr(0, what.find(' '));
    const int n = std::stoi(what.substr(what.find(' ') + 1));
    if (verb == "solo" || verb == "unsolo") session.SetSolo(n - 1, verb == "solo");
    if (verb == "mute" || verb == "unmute") session.SetMute(n - 1, verb == "mute");
    if (verb == "accompaniment") session.SetAccompaniment(n);
  }
  clock.AdvanceTo(origin + 5s);
  session.Stop();
  std::array<std::vector<int>, 2> velocities;
  for (const auto& e : output.Messages())
    if ((midi::Status(e.message) & midi::kStatusMask) == midi::kNoteOnStatus)
      velocities[midi::Status(e.message) & midi::kChannelMask].push_back(midi::Data2(e.message));
  EXPECT_EQ(velocities[0], c.velocities1);
  EXPECT_EQ(velocities[1], c.velocities2);
}

INSTANTIATE_TEST_SUITE_P(
    Practice, SoloAndMute,
    ::testing::Values(
        MixCase{"mute row 2 for two notes", 10, {{1250, "mute 2"}, {2250, "unmute 2"}},
                {127, 127, 127, 127, 127, 127, 127, 127}, {127, 127, 127, 0, 0, 127, 127, 127}},
        MixCase{"solo row 1: row 2 at 30 %", 10, {{1250, "solo 1"}},
                {127, 127, 127, 127, 127, 127, 127, 127}, {127, 127, 127, 38, 38, 38, 38, 38}},
        MixCase{"row 2 at volume 7 under a solo, at 50 %, then the solo off", 7,
                {{250, "solo 1"}, {1250, "accompaniment 50"}, {2250, "unsolo 1"}},
                {127, 127, 127, 127, 127, 127, 127, 127}, {88, 26, 26, 44, 44, 88, 88, 88}},
        MixCase{"soloed and muted: silent, the other quiet", 10, {{1250, "solo 1"}, {1250, "mute 1"}},
                {127, 127, 127, 0, 0, 0, 0, 0}, {127, 127, 127, 38, 38, 38, 38, 38}},
        MixCase{"both soloed: both whole", 10, {{1250, "solo 1"}, {1750, "solo 2"}},
                {127, 127, 127, 127, 127, 127, 127, 127}, {127, 127, 127, 38, 127, 127, 127, 127}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The trainer's speed of each pass: from the start a step nearer the target, then the target;
// down as well as up; held to the speeds a row can play at.
TEST(SpeedSteps, PassPercent) {
  struct Case {
    tindral::SpeedSteps steps;
    std::vector<int> passes;  // passes 0, 1, 2, ...
  };
  const Case cases[] = {
      {{60, 100, 5}, {60, 65, 70, 75, 80, 85, 90, 95, 100, 100}},
      {{60, 100, 15}, {60, 75, 90, 100, 100}},
      {{100, 70, 10}, {100, 90, 80, 70, 70}},
      {{10, 300, 100}, {25, 125, 200, 200}},
      {{80, 120, 0}, {80, 80, 80}},  // off: the start's speed throughout
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (std::size_t pass = 0; pass < c.passes.size(); ++pass) got.push_back(c.steps.PassPercent(pass));
    EXPECT_EQ(got, c.passes) << c.steps.fromPercent << " to " << c.steps.toPercent << " by " << c.steps.stepPercent;
  }
  EXPECT_EQ((tindral::SpeedSteps{60, 100, 5}.PassPercent(std::int64_t{1} << 60)), 100);
}

// The (ms since the start, key) of every note on, channel by channel.
std::array<std::vector<std::pair<long long, int>>, 16> NoteOns(const std::vector<tindral::RecordingOutput::Entry>& messages,
                                                               tindral::Clock::TimePoint origin) {
  std::array<std::vector<std::pair<long long, int>>, 16> ons;
  for (const auto& e : messages)
    if ((midi::Status(e.message) & midi::kStatusMask) == midi::kNoteOnStatus)
      ons[midi::Status(e.message) & midi::kChannelMask].emplace_back(
          std::chrono::duration_cast<std::chrono::milliseconds>(e.time - origin).count(), midi::Data1(e.message));
  return ons;
}

// The loop of the second and third bars from 60 % to 100 % by 20 % a pass: every pass at its
// speed (a pass is 3333 ms, then 2500, then 2000), both rows changing together at the moment
// the pass before ends; the trainer says the pass and its speed, and the speed follows it.
TEST_F(Practice, SpeedTrainerPlaysEachPassAtItsSpeed) {
  Row(0, kScale);
  Row(1, kLong);
  session.SetLoop(1000, 3000);
  session.SetSpeedSteps({60, 100, 20});
  const auto origin = clock.Now();
  session.Play();
  EXPECT_EQ(session.GetPractice().speedPercent, 60);
  const std::vector<std::tuple<long long, std::int64_t, int>> seen = {
      {1000, 1, 60}, {4000, 2, 80}, {6000, 3, 100}, {9000, 4, 100}};
  for (const auto& [ms, pass, percent] : seen) {
    clock.AdvanceTo(origin + std::chrono::milliseconds(ms));
    ASSERT_TRUE(session.Training());
    EXPECT_EQ(session.Training()->pass, pass) << ms;
    EXPECT_EQ(session.Training()->speedPercent, percent) << ms;
    EXPECT_FALSE(session.Tick());
    EXPECT_EQ(session.GetPractice().speedPercent, percent) << ms;
  }
  clock.AdvanceTo(origin + 9800ms);  // before the fifth pass (9833)
  session.Stop();
  EXPECT_FALSE(session.Training());
  const auto ons = NoteOns(output.Messages(), origin);
  const std::vector<std::pair<long long, int>> scale = {
      {0, 64},    {833, 65},  {1666, 67}, {2500, 69},   // 60 %
      {3333, 64}, {3958, 65}, {4583, 67}, {5208, 69},   // 80 %
      {5833, 64}, {6333, 65}, {6833, 67}, {7333, 69},   // 100 %
      {7833, 64}, {8333, 65}, {8833, 67}, {9333, 69}};  // 100 %
  EXPECT_EQ(ons[0], scale);
  const std::vector<std::pair<long long, int>> held = {{0, 67},    {1666, 69}, {3333, 67}, {4583, 69},
                                                       {5833, 67}, {6833, 69}, {7833, 67}, {8833, 69}};
  EXPECT_EQ(ons[1], held);
  EXPECT_EQ(NotePairs(output.Messages()), "");
}

// With the count-in, its bar (two beats) comes before every pass at that pass's speed: 50 %,
// then 100 %.
TEST_F(Practice, SpeedTrainerCountsInBeforeEveryPass) {
  Row(0, kScale);
  session.SetLoop(1000, 3000);
  session.SetCountIn(true);
  session.SetSpeedSteps({50, 100, 50});
  const auto origin = clock.Now();
  session.Play();
  clock.AdvanceTo(origin + 1500ms);
  EXPECT_EQ(session.HeardPositionMs(0), 750);  // in the first count-in, before the loop
  clock.AdvanceTo(origin + 6250ms);
  EXPECT_EQ(session.HeardPositionMs(0), 250);  // in the second
  ASSERT_TRUE(session.Training());
  EXPECT_EQ(session.Training()->pass, 2);
  clock.AdvanceTo(origin + 11900ms);
  session.Stop();
  const auto ons = NoteOns(output.Messages(), origin);
  const std::vector<std::pair<long long, int>> rows = {
      {2000, 64}, {3000, 65},  {4000, 67},  {5000, 69},    // 50 %, after 2 s of count-in
      {7000, 64}, {7500, 65},  {8000, 67},  {8500, 69},    // 100 %, after 1 s
      {10000, 64}, {10500, 65}, {11000, 67}, {11500, 69}};
  EXPECT_EQ(ons[0], rows);
  const std::vector<std::pair<long long, int>> clicks = {{0, kHi},    {1000, kLo}, {6000, kHi},
                                                         {6500, kLo}, {9000, kHi}, {9500, kLo}};
  EXPECT_EQ(ons[tindral::kPercussionRow], clicks);
  EXPECT_EQ(NotePairs(output.Messages()), "");
}

}  // namespace
