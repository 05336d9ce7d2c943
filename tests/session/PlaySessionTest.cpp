// The rows' playback without a window: Play, Pause and Continue, the tick, instrument and
// volume changes and Close, on a manual clock with a recording output.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <fstream>
#include <set>
#include <thread>

#include "ManualClock.h"
#include "MidiMessage.h"
#include "PlayControl.h"
#include "PlaySchedule.h"
#include "PlaySession.h"
#include "RecordingOutput.h"
#include "RowLoader.h"

using namespace std::chrono_literals;
namespace midi = tindral::midi;
using tindral::kRowCount;
using tindral::PlaySession;

namespace {

// C major at 120 beats per minute: one beat is 500 ms.
const std::string kThreeNotes = "1=C\n120\n1 2 0 3 | 结束\n";  // 60, 62, rest, 64: 2 s
const std::string kShort = "1=C\n120\n5\n";                    // 0.5 s
const std::string kLong = "1=C\n120\n1+++ 2+++\n";             // two notes of 2 s

int Channel(std::uint32_t m) { return midi::Status(m) & midi::kChannelMask; }

// Names `files` in the session's rows, in row order ("" for none), and plays them.
PlaySession::PlayResult PlayFiles(PlaySession& session,
                                  const std::array<std::string, kRowCount>& files,
                                  std::int64_t fromMs = 0) {
  for (int i = 0; i < kRowCount; ++i) session.SetFileName(i, files[i]);
  return session.Play(fromMs);
}

// A session on a manual clock, recording what it sends; a folder for its score files.
class Session : public ::testing::Test {
 protected:
  Session() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tindral-session-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~Session() override {
    session.Close();
    std::filesystem::remove_all(dir_);
  }

  // Writes a score file and names it in row `row`.
  void Row(int row, const std::string& score) {
    const auto path = dir_ / ("row" + std::to_string(row) + ".txt");
    std::ofstream(path, std::ios::binary) << score;
    files[row] = path.string();
  }

  int NoteOns(int channel) const {
    int count = 0;
    for (const auto& e : output.Messages())
      if (midi::Status(e.message) == (midi::kNoteOnStatus | channel)) ++count;
    return count;
  }

  std::set<int> Channels() const {
    std::set<int> channels;
    for (const auto& e : output.Messages()) channels.insert(Channel(e.message));
    return channels;
  }

  std::filesystem::path dir_;
  tindral::ManualClock clock;
  tindral::RecordingOutput output{clock};
  PlaySession session{[this] { return std::make_unique<tindral::ForwardingOutput>(output); },
                      clock};
  std::array<std::string, kRowCount> files;
};

struct SettingsCase {
  const char* title;
  int row, instrument, volume;
  std::uint8_t program, velocity;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.title; }

class SessionSettings : public Session, public ::testing::WithParamInterface<SettingsCase> {};

// Channel, program and velocity of every message come from the row.
TEST_P(SessionSettings, EveryMessageCarriesTheRowsSettings) {
  const SettingsCase& c = GetParam();
  Row(c.row, kThreeNotes);
  if (c.instrument >= 0) session.SetInstrument(c.row, c.instrument);
  session.SetVolume(c.row, c.volume);

  EXPECT_EQ(PlayFiles(session, files).started, std::vector<int>{c.row});
  clock.Advance(10s);

  ASSERT_TRUE(session.Player(c.row) && session.Player(c.row)->Finished());
  const auto ch = static_cast<std::uint8_t>(c.row);
  const std::vector<std::uint32_t> expected{
      midi::ChangeProgram(ch, c.program), midi::NoteOn(ch, 60, c.velocity),
      midi::NoteOff(ch, 60, c.velocity), midi::ChangeProgram(ch, c.program),
      midi::NoteOn(ch, 62, c.velocity), midi::NoteOff(ch, 62, c.velocity),
      midi::ChangeProgram(ch, c.program),  // the rest
      midi::ChangeProgram(ch, c.program), midi::NoteOn(ch, 64, c.velocity),
      midi::NoteOff(ch, 64, c.velocity)};
  std::vector<std::uint32_t> sent;
  for (const auto& e : output.Messages()) sent.push_back(e.message);
  EXPECT_EQ(sent, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SessionSettings,
    ::testing::Values(SettingsCase{"row 1 defaults", 0, -1, 10, 0, 127},
                      SettingsCase{"row 5 violin, half volume", 4, 40, 5, 40, 63},
                      SettingsCase{"row 10 percussion plays program 0", 9, 33, 1, 0, 12},
                      SettingsCase{"row 16 last program, silent", 15, 127, 0, 127, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Instrument and volume changes reach a row that is playing, from its next message on.
TEST_F(Session, ChangesReachAPlayingRowAtOnce) {
  Row(2, kThreeNotes);
  PlayFiles(session, files);
  clock.Advance(100ms);  // in the first note
  session.SetInstrument(2, 73);
  session.SetVolume(2, 3);
  clock.Advance(10s);
  const auto messages = output.Messages();
  ASSERT_EQ(messages.size(), 10u);
  EXPECT_EQ(messages[1].message, midi::NoteOn(2, 60, 127));
  EXPECT_EQ(messages[2].message, midi::NoteOff(2, 60, 38));
  EXPECT_EQ(messages[3].message, midi::ChangeProgram(2, 73));
  EXPECT_EQ(messages[4].message, midi::NoteOn(2, 62, 38));
}

// Practice: two rows at 50 %, then at 150 % from the middle of a note on, stay together and
// agree with the exact schedule at each speed; the progress counts the score's seconds.
TEST_F(Session, SpeedScalesEveryRowTogetherEvenMidNote) {
  Row(0, kLong);        // 60 for 2 s, 62 for 2 s
  Row(3, kThreeNotes);  // 60, 62, rest, 64: 0.5 s each
  session.SetSpeed(50);
  PlayFiles(session, files);
  clock.Advance(1500ms);  // 0.75 s into both scores: row 4 in its second note
  session.SetSpeed(150);
  clock.Advance(10s);
  std::vector<std::pair<long long, std::uint32_t>> sent;
  const auto origin = output.Messages().front().time;
  for (const auto& e : output.Messages())
    if (midi::Status(e.message) != (midi::kProgramChangeStatus | Channel(e.message)))
      sent.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(e.time - origin).count(), e.message);
  // Up to 0.75 s of the scores (1.5 s) twice as long; after it, score moment t at
  // 1500 + (t - 750) / 1.5 ms (the clock's whole milliseconds, rounded down).
  const std::vector<std::pair<long long, std::uint32_t>> expected = {
      {0, midi::NoteOn(0, 60, 127)},     {0, midi::NoteOn(3, 60, 127)},
      {1000, midi::NoteOff(3, 60, 127)}, {1000, midi::NoteOn(3, 62, 127)},
      {1666, midi::NoteOff(3, 62, 127)},                                   // t = 1000
      {2000, midi::NoteOn(3, 64, 127)},                                    // t = 1500
      {2333, midi::NoteOff(3, 64, 127)}, {2333, midi::NoteOff(0, 60, 127)}, {2333, midi::NoteOn(0, 62, 127)},
      {3666, midi::NoteOff(0, 62, 127)}};                                  // t = 4000
  auto sorted = [](auto v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(sent), sorted(expected));
  EXPECT_EQ(session.GetPractice().speedPercent, 150);
  session.SetSpeed(1000);
  EXPECT_EQ(session.GetPractice().speedPercent, tindral::kMaxSpeedPercent);
  // A second of playing at 50 % is half a second of the score.
  session.SetSpeed(50);
  PlayFiles(session, files);
  session.Tick();
  EXPECT_EQ(session.PlayedTime(), 0.5);
}

// Every pitched row moves; the percussion row never does; a key pushed past MIDI's range is
// silent, as a written one is; a change reaches the next note, and a sounding note ends on the
// key it began with.
TEST_F(Session, TransposeMovesThePitchedRowsOnly) {
  Row(0, "1=C\n120\n1^^^^^ 1\n");  // 120: 128 at +8, silent; then 60
  Row(1, "1=C\n120\n1vvvvv 2\n");  // a rest as written (key 0) stays one; then 62
  Row(2, "1=C\n120\n1 2\n");
  Row(9, "1=C\n120\n1 2\n");       // drums
  session.SetTranspose(8);
  PlayFiles(session, files);
  clock.Advance(250ms);  // in the first notes
  session.SetTranspose(-12);
  clock.Advance(10s);
  std::multiset<std::uint32_t> ons;
  std::vector<std::uint32_t> offs;
  for (const auto& e : output.Messages()) {
    if (midi::Status(e.message) == (midi::kNoteOnStatus | Channel(e.message))) ons.insert(e.message);
    if (midi::Status(e.message) == (midi::kNoteOffStatus | Channel(e.message))) offs.push_back(e.message);
  }
  EXPECT_EQ(ons, (std::multiset<std::uint32_t>{midi::NoteOn(2, 68, 127), midi::NoteOn(9, 60, 127),
                                               midi::NoteOn(0, 48, 127), midi::NoteOn(1, 50, 127),
                                               midi::NoteOn(2, 50, 127), midi::NoteOn(9, 62, 127)}));
  EXPECT_NE(std::find(offs.begin(), offs.end(), midi::NoteOff(2, 68, 127)), offs.end());
  session.SetTranspose(-40);
  EXPECT_EQ(session.GetPractice().transpose, -tindral::kMaxTranspose);
}

// A manual clock that moves a millisecond each time the test's own thread reads it: time
// passes while Play reads file after file, as it does on a real clock, so a row started at a
// moment of its own would start later than the rows before it.
class MovingClock : public tindral::ManualClock {
 public:
  TimePoint Now() const override {
    if (std::this_thread::get_id() == reader_)
      const_cast<MovingClock*>(this)->AdvanceTo(ManualClock::Now() + 1ms);
    return ManualClock::Now();
  }

 private:
  std::thread::id reader_ = std::this_thread::get_id();
};

// Rows with a file play, on their own channels, from one moment taken once every file has been
// read.
TEST_F(Session, RowsWithFilesStartTogether) {
  MovingClock clock;
  tindral::RecordingOutput output(clock);
  PlaySession session([&] { return std::make_unique<tindral::ForwardingOutput>(output); }, clock);
  for (int row : {0, 5, 11, 15}) Row(row, kLong);
  files[3] = (dir_ / "missing.txt").string();
  files[6] = dir_.string();  // a folder is no score file
  const PlaySession::PlayResult result = PlayFiles(session, files);
  clock.Advance(3s);  // the first notes end

  EXPECT_EQ(result.started, (std::vector<int>{0, 5, 11, 15}));
  EXPECT_FALSE(result.error);
  for (int i = 0; i < kRowCount; ++i) {
    const bool plays = i == 0 || i == 5 || i == 11 || i == 15;
    EXPECT_EQ(session.Player(i) != nullptr, plays) << i;
    EXPECT_EQ(session.GetRow(i).Reading() != nullptr, plays) << i;
  }
  std::set<tindral::Clock::TimePoint> firstNoteEnds;
  for (const auto& e : output.Messages())
    if (midi::Status(e.message) == (midi::kNoteOffStatus | Channel(e.message)) &&
        midi::Data1(e.message) == 60)
      firstNoteEnds.insert(e.time);
  EXPECT_EQ(firstNoteEnds.size(), 1u) << "the rows did not start at one moment";
  std::set<int> channels;
  for (const auto& e : output.Messages()) channels.insert(Channel(e.message));
  EXPECT_EQ(channels, (std::set<int>{0, 5, 11, 15}));
  EXPECT_EQ(session.TotalTime(), 4.0);
  session.Close();
}

// Play again: the rows with a file start anew; a row whose name was cleared goes on.
TEST_F(Session, PlayAgainLeavesRowsWithoutAFileAlone) {
  Row(0, kLong);
  Row(1, kLong);
  PlayFiles(session, files);
  clock.Settle();
  const TPlayMIDI* const second = session.Player(1);
  files[1].clear();
  PlayFiles(session, files);
  clock.Settle();
  EXPECT_EQ(NoteOns(0), 2);  // row 1 started again
  EXPECT_EQ(NoteOns(1), 1);  // row 2 goes on with its first note
  EXPECT_EQ(session.Player(1), second);
  EXPECT_FALSE(session.Player(1)->Finished());
}

struct PauseCase {
  const char* title;
  std::vector<std::string> scores;  // rows 1, 2, ...
  bool play;
  int advanceMs;                    // before Pause
  std::vector<int> halted;
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.title; }

class SessionPause : public Session, public ::testing::WithParamInterface<PauseCase> {};

// Pause halts what plays (silencing it, time paused does not count) and says whether anything
// was halted; Continue lets it go on.
TEST_P(SessionPause, HaltsWhatPlaysAndGoesOnWhereItWas) {
  const PauseCase& c = GetParam();
  for (std::size_t i = 0; i < c.scores.size(); ++i) Row(static_cast<int>(i), c.scores[i]);
  if (c.play) PlayFiles(session, files);
  clock.Advance(std::chrono::milliseconds(c.advanceMs));

  EXPECT_EQ(session.Pause(), !c.halted.empty());
  for (std::size_t i = 0; i < c.scores.size(); ++i) {
    const bool halted = std::find(c.halted.begin(), c.halted.end(), int(i)) != c.halted.end();
    EXPECT_EQ(session.Player(i)->Suspended(), halted) << i;
  }
  const auto sentBefore = output.Messages().size();
  clock.Advance(60s);
  EXPECT_EQ(output.Messages().size(), sentBefore) << "nothing goes on while paused";
  EXPECT_EQ(output.SoundingNotes(), 0) << "nothing sounds while paused";

  EXPECT_EQ(session.Continue(), !c.halted.empty());
  clock.Advance(60s);
  for (std::size_t i = 0; i < c.scores.size(); ++i) EXPECT_TRUE(session.Player(i)->Finished());
  EXPECT_EQ(output.SoundingNotes(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, SessionPause,
    ::testing::Values(PauseCase{"before any Play", {}, false, 0, {}},
                      PauseCase{"while playing", {kLong, kLong}, true, 100, {0, 1}},
                      PauseCase{"one row finished", {kShort, kLong}, true, 1000, {1}},
                      PauseCase{"every row finished", {kShort, kShort}, true, 1000, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct SilenceCase {
  const char* title;
  const char* then;  // after 10 s of pause: "continue", "stop", "play" (row 1 only), "close"
  std::vector<std::pair<long long, std::uint32_t>> row0;  // row 1's messages (ms, message)
};

void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.title; }

class PauseSilence : public Session, public ::testing::WithParamInterface<SilenceCase> {};

// An organ holds its note as long as the note on lasts: Pause ends every row's note at once,
// nothing sounds while paused, and whatever comes next gives each note on its note off. At
// Continue each halted note sounds again for what is left of it.
TEST_P(PauseSilence, EveryRowFallsSilentAtOnce) {
  const SilenceCase& c = GetParam();
  Row(0, kLong);
  Row(1, kLong);
  session.SetInstrument(0, 19);  // church organ
  session.SetMetronome(true);
  const auto origin = clock.Now();
  PlayFiles(session, files);
  clock.Advance(510ms);  // every row in its first note, the metronome in its second click
  ASSERT_EQ(output.SoundingNotes(), 3);

  EXPECT_TRUE(session.Pause());
  EXPECT_EQ(output.SoundingNotes(), 0) << "as Pause returns";
  const auto sent = output.Messages().size();
  clock.Advance(10s);
  EXPECT_EQ(output.Messages().size(), sent) << "nothing while paused";

  const std::string then = c.then;
  if (then == "continue") {
    EXPECT_TRUE(session.Continue());
  }
  if (then == "stop") session.Stop();
  if (then == "play") {
    files[1].clear();
    PlayFiles(session, files);
  }
  if (then == "close") session.Close();
  clock.Advance(60s);
  if (then == "play") session.Stop();

  EXPECT_EQ(output.SoundingNotes(), 0);
  std::array<int, 16> sounding{};
  EXPECT_EQ(tindral::CheckNotePairs(output.Messages(), sounding), "");
  EXPECT_EQ(sounding, (std::array<int, 16>{}));
  std::vector<std::pair<long long, std::uint32_t>> row0;
  for (const auto& e : output.Messages())
    if (Channel(e.message) == 0)
      row0.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(e.time - origin).count(),
                        e.message);
  EXPECT_EQ(row0, c.row0);
}

INSTANTIATE_TEST_SUITE_P(
    Then, PauseSilence,
    ::testing::Values(
        SilenceCase{"Continue sounds the note again for the rest of it",
                    "continue",
                    {{0, midi::ChangeProgram(0, 19)}, {0, midi::NoteOn(0, 60, 127)},
                     {510, midi::NoteOff(0, 60, 127)},
                     {10510, midi::ChangeProgram(0, 19)}, {10510, midi::NoteOn(0, 60, 127)},
                     {12000, midi::NoteOff(0, 60, 127)}, {12000, midi::ChangeProgram(0, 19)},
                     {12000, midi::NoteOn(0, 62, 127)}, {14000, midi::NoteOff(0, 62, 127)}}},
        SilenceCase{"Stop sends no second note off",
                    "stop",
                    {{0, midi::ChangeProgram(0, 19)}, {0, midi::NoteOn(0, 60, 127)},
                     {510, midi::NoteOff(0, 60, 127)}}},
        SilenceCase{"Close sends no second note off",
                    "close",
                    {{0, midi::ChangeProgram(0, 19)}, {0, midi::NoteOn(0, 60, 127)},
                     {510, midi::NoteOff(0, 60, 127)}}},
        SilenceCase{"Play of row 1 alone starts it anew, the others stay halted and silent",
                    "play",
                    {{0, midi::ChangeProgram(0, 19)}, {0, midi::NoteOn(0, 60, 127)},
                     {510, midi::NoteOff(0, 60, 127)},
                     {10510, midi::ChangeProgram(0, 19)}, {10510, midi::NoteOn(0, 60, 127)},
                     {12510, midi::NoteOff(0, 60, 127)}, {12510, midi::ChangeProgram(0, 19)},
                     {12510, midi::NoteOn(0, 62, 127)}, {14510, midi::NoteOff(0, 62, 127)}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Play while paused: the new players play at once, the halted ones stay halted until Continue.
TEST_F(Session, PlayWhilePausedPlaysTheNewRowsAtOnce) {
  Row(0, kLong);
  Row(1, kLong);
  PlayFiles(session, files);
  clock.Advance(100ms);
  ASSERT_TRUE(session.Pause());
  const TPlayMIDI* const halted = session.Player(1);
  files[1].clear();

  PlayFiles(session, files);
  clock.Settle();
  EXPECT_FALSE(session.Player(0)->Suspended());
  EXPECT_EQ(NoteOns(0), 2);
  EXPECT_TRUE(halted->Suspended());
  clock.Advance(2s);
  EXPECT_EQ(NoteOns(0), 3);
  EXPECT_EQ(NoteOns(1), 1);

  EXPECT_TRUE(session.Continue());
  clock.Advance(60s);
  EXPECT_TRUE(session.Player(0)->Finished() && session.Player(1)->Finished());
  EXPECT_EQ(output.SoundingNotes(), 0);
}

// The tick counts whole seconds of playing time and says when it has run out: 8 s of music
// (32 half beats, where one beat per event would say 15.5 s) lets Play come back on the
// ninth tick.
TEST_F(Session, TickCountsThePlayingTime) {
  Row(2, kThreeNotes);
  Row(5, "1=C\n120\n" + [] {
    std::string halves;
    for (int i = 0; i < 32; ++i) halves += "1-";
    return halves;
  }());
  PlayFiles(session, files);
  EXPECT_EQ(session.TotalTime(), 8.0);
  const struct {
    double played;
    bool done;
    int position;  // on a slider of 0-100, halves to even
  } ticks[] = {{1, false, 12}, {2, false, 25}, {3, false, 38}, {4, false, 50}, {5, false, 62},
               {6, false, 75}, {7, false, 88}, {8, false, 100}, {8, true, 100}, {8, true, 100}};
  for (const auto& t : ticks) {
    EXPECT_EQ(session.Tick(), t.done) << t.played;
    EXPECT_EQ(session.PlayedTime(), t.played);
    EXPECT_EQ(tindral::ProgressPosition(session.PlayedTime(), session.TotalTime(), 0, 100),
              t.position);
  }
  PlayFiles(session, files);
  EXPECT_EQ(session.PlayedTime(), 0.0);
}

TEST_F(Session, NothingToPlayIsDoneAtTheFirstTick) {
  files[0] = (dir_ / "no such file.txt").string();
  EXPECT_TRUE(PlayFiles(session, files).started.empty());
  EXPECT_EQ(session.TotalTime(), 0.0);
  EXPECT_TRUE(session.Tick());
  EXPECT_TRUE(output.Messages().empty());
}

// Row 1 plays, row 2 cannot be read (reading /proc/self/mem at its start fails with EIO, even
// for root), row 3 is not touched.
TEST_F(Session, AReadErrorStopsPlayThereAndTheRowsBeforePlay) {
  Row(0, kThreeNotes);
  files[1] = "/proc/self/mem";
  Row(2, kLong);
  const PlaySession::PlayResult result = PlayFiles(session, files);
  clock.Settle();

  ASSERT_TRUE(result.error);
  EXPECT_NE(result.error->find("/proc/self/mem"), std::string::npos) << *result.error;
  EXPECT_EQ(result.errorFile, "/proc/self/mem");
  EXPECT_EQ(result.errorNumber, EIO);
  EXPECT_EQ(result.started, std::vector<int>{0});
  EXPECT_TRUE(session.Player(0) && !session.Player(0)->Finished());
  EXPECT_TRUE(!session.GetRow(1).Reading() && !session.Player(1));
  EXPECT_TRUE(!session.GetRow(2).Reading() && !session.Player(2));
  EXPECT_EQ(Channels(), std::set<int>{0});
  EXPECT_EQ(session.TotalTime(), 2.0);
}

// Close ends every row at once, paused or not, and no note is left sounding.
TEST_F(Session, CloseLeavesNoNoteSounding) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    tindral::ManualClock clock;
    tindral::RecordingOutput output(clock);
    PlaySession session([&] { return std::make_unique<tindral::ForwardingOutput>(output); },
                        clock);
    for (int row : {0, 9, 15}) Row(row, kLong);
    PlayFiles(session, files);
    clock.Advance(100ms);  // every row in its first note, 2 s long
    EXPECT_EQ(output.SoundingNotes(), 3);
    if (paused) session.Pause();
    EXPECT_EQ(output.SoundingNotes(), paused ? 0 : 3);

    session.Close();

    EXPECT_EQ(output.SoundingNotes(), 0);
    for (int i = 0; i < kRowCount; ++i) EXPECT_TRUE(!session.Player(i) && !session.GetRow(i).Reading());
    EXPECT_EQ(session.Output(), nullptr);
    EXPECT_TRUE(PlayFiles(session, files).started.empty()) << "a closed session plays nothing";
  }
}

// Play from a moment: each row starts with the event sounding then, for what is left of it,
// and goes on as from the start; rows over by then play nothing.
TEST_F(Session, PlayFromAMomentStartsEachRowInItsEvent) {
  Row(0, kThreeNotes);  // 60 0-500, 62 500-1000, rest 1000-1500, 64 1500-2000
  Row(1, kShort);       // 67 0-500: over by 700
  const auto origin = clock.Now();
  const PlaySession::PlayResult result = PlayFiles(session, files, 700);
  EXPECT_EQ(result.started, (std::vector<int>{0, 1}));
  clock.Advance(5s);

  std::vector<std::pair<std::int64_t, std::uint32_t>> sent;
  for (const auto& e : output.Messages())
    sent.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(e.time - origin).count(),
                      e.message);
  const std::vector<std::pair<std::int64_t, std::uint32_t>> expected = {
      {0, midi::ChangeProgram(0, 0)},   {0, midi::NoteOn(0, 62, 127)},
      {300, midi::NoteOff(0, 62, 127)}, {300, midi::ChangeProgram(0, 0)},  // the rest
      {800, midi::ChangeProgram(0, 0)}, {800, midi::NoteOn(0, 64, 127)},
      {1300, midi::NoteOff(0, 64, 127)}};
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(session.TotalTime(), 2.0);
  EXPECT_EQ(session.PlayedTime(), 1.0);  // 0.7 s in, to the nearest second
  EXPECT_FALSE(session.Tick());
  EXPECT_TRUE(session.Tick());
}

// Where each row is in its score, on the players' clock: paused time does not count, and a
// row played from a moment counts from there.
TEST_F(Session, PositionFollowsThePlayersClock) {
  Row(0, kLong);
  Row(1, kLong);
  PlayFiles(session, files);
  clock.Advance(1200ms);
  EXPECT_EQ(session.Player(0)->PositionMs(), 1200);
  session.Pause();
  clock.Advance(5s);
  EXPECT_EQ(session.Player(0)->PositionMs(), 1200);
  session.Continue();
  clock.Advance(300ms);
  EXPECT_EQ(session.Player(1)->PositionMs(), 1500);

  files[1].clear();
  PlayFiles(session, files, 2500);
  clock.Advance(100ms);
  EXPECT_EQ(session.Player(0)->PositionMs(), 2600);
  EXPECT_EQ(session.Player(1)->PositionMs(), 1600) << "row 2 goes on where it was";
}

// What is heard lags what the players send by the output's latency: the view lights the event
// heard now, not the one just sent. Row 1: 60 0-500, 62 500-1000, rest 1000-1500, 64 1500-2000.
TEST(HeardPosition, AllowsForTheOutputsLatency) {
  tindral::ManualClock clock;
  tindral::RecordingOutput output(clock);
  PlaySession session(
      [&] { return std::make_unique<tindral::ForwardingOutput>(output, 200ms); }, clock);
  std::string pattern = (std::filesystem::temp_directory_path() / "tindral-heard-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  std::ofstream(dir / "a.txt") << kThreeNotes;
  session.SetFileName(0, (dir / "a.txt").string());
  session.SetFileName(1, (dir / "none.txt").string());
  EXPECT_EQ(session.HeardPositionMs(0), std::nullopt) << "nothing plays yet";
  session.Play();

  const struct {
    int advanceMs, lookAheadMs;
    std::optional<std::int64_t> heard;
    std::optional<std::size_t> event;
  } steps[] = {
      {0, 0, -200, std::nullopt},  // nothing is heard yet
      {600, 0, 400, 0},            // 62 is sent, 60 still heard
      {0, 8, 408, 0},              // half a frame ahead
      {500, 0, 900, 1},
      {500, 0, 1400, 2},
      {700, 0, std::nullopt, std::nullopt},  // finished
  };
  for (const auto& step : steps) {
    clock.Advance(std::chrono::milliseconds(step.advanceMs));
    EXPECT_EQ(session.HeardPositionMs(0, step.lookAheadMs), step.heard);
    EXPECT_EQ(session.HeardEvent(0, step.lookAheadMs), step.event);
    EXPECT_EQ(session.HeardEvent(1), std::nullopt) << "a row without a file plays nothing";
  }
  session.Close();
  std::filesystem::remove_all(dir);
}

// The session says what changed, so that every view of a row follows it; pause is a state of
// the session, not of a button.
TEST_F(Session, TellsItsListenerWhatChanged) {
  struct Heard : tindral::SessionListener {
    std::vector<std::string> told;
    void RowChanged(int row) override { told.push_back("row " + std::to_string(row)); }
    void RowsRead() override { told.push_back("read"); }
    void StateChanged() override { told.push_back("state"); }
    void PracticeChanged() override { told.push_back("practice"); }
  } heard;
  session.SetListener(&heard);
  Row(3, kLong);
  session.SetFileName(3, files[3]);
  session.SetFileName(3, files[3]);  // the same name: nothing changes
  session.SetInstrument(4, 40);
  session.SetVolume(5, 2);
  EXPECT_EQ(heard.told, (std::vector<std::string>{"row 3", "row 4", "row 5"}));
  EXPECT_EQ(session.GetRow(4).Instrument(), 40);
  EXPECT_EQ(session.GetRow(5).Volume(), 2);

  const struct {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> told;
    bool paused;
  } steps[] = {
      {"play", [&] { session.Play(); }, {"read", "state"}, false},
      {"pause", [&] { session.Pause(); }, {"state"}, true},
      {"read", [&] { session.Read(); }, {"read"}, true},
      {"continue", [&] { session.Continue(); }, {"state"}, false},
      {"pause", [&] { session.Pause(); }, {"state"}, true},
      {"stop", [&] { session.Stop(); }, {"state"}, false},
      {"pause with nothing playing", [&] { session.Pause(); }, {"state"}, true},
      // A view that shows the key the rows sound in hears a transposition as it hears the rest.
      {"speed", [&] { session.SetSpeed(50); }, {"state", "practice"}, true},
      {"transposition", [&] { session.SetTranspose(2); }, {"state", "practice"}, true},
  };
  for (const auto& step : steps) {
    heard.told.clear();
    step.act();
    EXPECT_EQ(heard.told, step.told) << step.what;
    EXPECT_EQ(session.Paused(), step.paused) << step.what;
  }
  session.SetListener(nullptr);
}

// An output whose status the test sets, and that keeps the instruments it was asked to load;
// shared with the test, since the session owns (and closes) what the opener returns.
struct OutputProbe {
  std::mutex mutex;
  std::vector<std::pair<int, int>> preloads;  // (channel, program)
  std::atomic<tindral::OutputStatus> status{tindral::OutputStatus::kSounding};
};

class ProbedOutput : public tindral::MidiOutput {
 public:
  explicit ProbedOutput(OutputProbe& probe) : probe_(probe) {}
  void Send(std::uint32_t) override {}
  std::string Name() const override { return "probe"; }
  tindral::OutputStatus Status() const override { return probe_.status.load(); }
  void Preload(int channel, int program) override {
    const std::lock_guard lock(probe_.mutex);
    probe_.preloads.emplace_back(channel, program);
  }

 private:
  OutputProbe& probe_;
};

// A row's instrument loads as it is chosen, on the row's channel and with the program the row
// will play; one chosen while the output still opens loads once it has opened.
TEST(SessionOutput, LoadsEachRowsInstrumentAsItIsChosen) {
  tindral::ManualClock clock;
  OutputProbe probe;
  std::promise<void> mayOpen;
  std::shared_future<void> opening = mayOpen.get_future().share();
  PlaySession session(
      [&probe, opening] {
        opening.wait();
        return std::make_unique<ProbedOutput>(probe);
      },
      clock);
  session.SetInstrument(3, 40);  // while the output opens
  mayOpen.set_value();
  ASSERT_NE(session.Output(), nullptr);
  {
    const std::lock_guard lock(probe.mutex);
    EXPECT_EQ(probe.preloads.size(), static_cast<std::size_t>(kRowCount)) << "every row once";
    EXPECT_NE(std::find(probe.preloads.begin(), probe.preloads.end(), std::pair(3, 40)),
              probe.preloads.end());
  }

  const struct {
    int row, instrument;
    std::pair<int, int> loaded;
  } cases[] = {
      {0, 40, {0, 40}},
      {15, 127, {15, 127}},
      {tindral::kPercussionRow, 40, {tindral::kPercussionRow, 0}},  // the drum kit stays
      {3, 0, {3, 0}},
  };
  for (const auto& c : cases) {
    {
      const std::lock_guard lock(probe.mutex);
      probe.preloads.clear();
    }
    session.SetInstrument(c.row, c.instrument);
    const std::lock_guard lock(probe.mutex);
    EXPECT_EQ(probe.preloads, (std::vector<std::pair<int, int>>{c.loaded})) << "row " << c.row;
  }
}

// The listener hears when the output's status changes, once per change, and OutputState says
// what it is now.
TEST(SessionOutput, TellsItsListenerWhenTheOutputsStatusChanges) {
  using tindral::OutputStatus;
  tindral::ManualClock clock;
  OutputProbe probe;
  PlaySession session([&probe] { return std::make_unique<ProbedOutput>(probe); }, clock);
  struct Heard : tindral::SessionListener {
    int told = 0;
    void OutputChanged() override { ++told; }
  } heard;
  session.SetListener(&heard);
  session.Output();

  const struct {
    OutputStatus status;
    int told;  // in all, since the start
  } steps[] = {
      {OutputStatus::kSounding, 0},    {OutputStatus::kServerLost, 1}, {OutputStatus::kServerLost, 1},
      {OutputStatus::kSounding, 2},    {OutputStatus::kNoSoundServer, 3}, {OutputStatus::kNoSoundFont, 4},
  };
  for (const auto& step : steps) {
    probe.status.store(step.status);
    session.CheckOutput();
    EXPECT_EQ(session.OutputState(), step.status);
    EXPECT_EQ(heard.told, step.told) << static_cast<int>(step.status);
  }
  session.SetListener(nullptr);
}

// Reading the rows again (the score view does) changes what the rows show, not what plays: a
// player keeps the reading it plays, and a new name drops the old name's reading.
TEST_F(Session, ReadingAgainLeavesWhatPlaysAlone) {
  Row(0, kThreeNotes);
  PlayFiles(session, files);
  clock.Advance(100ms);
  const auto played = session.GetRow(0).Reading();
  Row(0, kShort);
  EXPECT_FALSE(session.Read());
  ASSERT_TRUE(session.GetRow(0).Reading());
  EXPECT_NE(session.GetRow(0).Reading(), played);
  EXPECT_EQ(session.GetRow(0).Reading()->Book().Melody.size(), 1u);
  EXPECT_EQ(session.GetRow(0).Reading()->Written().events.size(), 1u);
  clock.Advance(10s);
  EXPECT_EQ(NoteOns(0), 3) << "the player went on with the score it started";

  session.SetFileName(0, (dir_ / "other.txt").string());
  EXPECT_FALSE(session.GetRow(0).Reading());
}

// An editor's text is what the row shows and plays, saved or not, until the editor lets go;
// then the file counts again. A new score without a file plays too.
TEST_F(Session, AnEditorsTextPlaysInsteadOfTheFile) {
  Row(0, kThreeNotes);
  PlayFiles(session, files);
  clock.Advance(10s);
  session.SetText(0, kShort);
  session.SetText(1, kLong);  // no file named yet
  EXPECT_FALSE(session.Read());
  EXPECT_EQ(session.GetRow(0).Reading()->Book().Melody.size(), 1u) << "the editor's, not the file's";
  output.Clear();
  EXPECT_EQ(session.Play().started, (std::vector<int>{0, 1}));
  clock.Advance(10s);
  EXPECT_EQ(NoteOns(0), 1);
  EXPECT_EQ(NoteOns(1), 2);

  session.ReleaseText(0);
  session.Read();
  EXPECT_EQ(session.GetRow(0).Reading()->Book().Melody.size(), 4u) << "the file's again";
}

// Stop ends every row at once, paused or not; nothing goes on, and Play starts anew.
TEST_F(Session, StopEndsEveryRowAtOnce) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    for (int row : {0, 9, 15}) Row(row, kLong);
    PlayFiles(session, files);
    clock.Advance(100ms);
    session.Tick();
    ASSERT_EQ(output.SoundingNotes(), 3);
    if (paused) session.Pause();
    ASSERT_EQ(output.SoundingNotes(), paused ? 0 : 3);

    session.Stop();

    EXPECT_EQ(output.SoundingNotes(), 0);
    EXPECT_EQ(session.PlayedTime(), 0.0);
    const auto sent = output.Messages().size();
    clock.Advance(60s);
    EXPECT_EQ(output.Messages().size(), sent);
    EXPECT_TRUE(session.GetRow(0).Reading()) << "the readings stay for the view";
  }
  PlayFiles(session, files);
  clock.Settle();
  EXPECT_EQ(output.SoundingNotes(), 3);
}

// Which event sounds at a moment: its start <= moment < its end; events of no length never do.
// And where each event starts.
TEST(EventAt, FindsTheEventSoundingAtAMoment) {
  TMusicBook book;
  book.LoadText("1=C\n120\n1 2---------- 3- 0\n");  // 0-500, 500 (no length), 500-750, 750-1250
  const struct {
    std::int64_t ms;
    std::optional<std::size_t> event;
  } cases[] = {{-1, std::nullopt}, {0, 0},   {499, 0},  {500, 2},
               {749, 2},           {750, 3}, {1249, 3}, {1250, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(tindral::EventAt(book, c.ms), c.event) << c.ms;
  EXPECT_EQ(tindral::EventAt(TMusicBook{}, 0), std::nullopt);
  const std::int64_t starts[] = {0, 500, 500, 750, 1250};  // the last: past the end
  for (std::size_t event = 0; event < std::size(starts); ++event)
    EXPECT_EQ(tindral::EventStartMs(book, event), starts[event]) << event;
}

// The reading's index answers as the schedule does: at every event's edges, across the
// index's blocks, with events of no length at a block's first and last place.
TEST(EventAt, TheReadingsIndexAnswersAsTheSchedule) {
  std::string text = "1=C\n120\n";
  for (int i = 0; i < 3000; ++i) {
    const bool none = i % 1024 == 0 || i % 1024 == 1023 || i % 97 == 5;
    text += none ? "2---------- " : (i % 3 ? "1 " : "3- ");
  }
  const tindral::RowReading reading(text);
  const TMusicBook& book = reading.Book();
  ASSERT_EQ(book.Melody.size(), 3000u);
  EXPECT_EQ(reading.LengthMs(), tindral::PlayLengthMs(book));
  std::vector<std::int64_t> moments = {-1, reading.LengthMs() - 1, reading.LengthMs(), reading.LengthMs() + 1};
  for (std::size_t event = 0; event < book.Melody.size(); ++event) {
    const std::int64_t start = tindral::EventStartMs(book, event);
    moments.insert(moments.end(), {start - 1, start, start + 1});
  }
  for (const std::int64_t ms : moments) EXPECT_EQ(reading.EventAt(ms), tindral::EventAt(book, ms)) << ms;
  EXPECT_EQ(tindral::RowReading("").EventAt(0), std::nullopt);
}

// The beginning of a long text that the view and the count-in decode ends between two notes
// and never inside a character: in GBK a character's second byte may be '|' (亅 is 0x81 0x7C),
// so only a line end or a space may end it. Its notation is that of the text cut there.
TEST(RowReadingBeginning, EndsAtALineEndOrASpace) {
  const std::string gbk = "1=C\n120\n1 2 3 \x81\x7c" "5 6\n7 1 2";
  const std::size_t trail = gbk.find('\x7c');
  const struct {
    const char* name;
    std::string text;
    std::size_t bytes;
    std::size_t size;  // of the beginning
  } cases[] = {
      {"no longer than asked", "1=C\n120\n1 2 3", 100, 13},
      {"at the last space", "1=C\n120\n1 2 3 4", 13, 13},
      {"at the last line end", "1=C\n120\n1234", 10, 7},
      {"not at a GBK character's '|'", gbk, trail + 1, trail - 2},
      {"none: all of it", "1=C", 2, 3},
  };
  for (const auto& c : cases) {
    const tindral::RowReading reading(c.text);
    const std::size_t size = reading.BeginningSize(c.bytes);
    EXPECT_EQ(size, c.size) << c.name;
    const tindral::WrittenScore cut = tindral::ReadWrittenScore(c.text.substr(0, size));
    EXPECT_EQ(reading.WrittenBeginning(size).events.size(), cut.events.size()) << c.name;
  }
}

// Long files read on a loader's thread play as Play's own reading would: every row started
// together, a row named anew meanwhile read now, a file that cannot be read stopping Play there
// with its error; short files are not worth a loader.
TEST_F(Session, RowsALoaderReadPlayAsTheirFilesWould) {
  Row(0, kThreeNotes);
  Row(1, kShort);
  for (int i = 0; i < kRowCount; ++i) session.SetFileName(i, files[i]);
  EXPECT_EQ(session.LoadRows(), nullptr);

  std::string longText = "1=C\n120\n";
  while (longText.size() < tindral::RowLoader::kLongBytes) longText += "1 2 3 4 5 6 7 1 |\n";
  Row(0, longText);
  files[2] = "/proc/self/mem";  // a regular file that cannot be read (EIO)
  Row(3, kShort);
  for (int i = 0; i < kRowCount; ++i) session.SetFileName(i, files[i]);
  std::unique_ptr<tindral::RowLoader> loader = session.LoadRows();
  ASSERT_NE(loader, nullptr);
  const std::vector<tindral::RowLoad> loads = loader->Take();
  EXPECT_EQ(loader->Progress(), 1.0);
  ASSERT_EQ(loads.size(), 4u);
  files[1] = (dir_ / "other.txt").string();  // named anew after the loader read the row
  std::ofstream(files[1], std::ios::binary) << kLong;
  session.SetFileName(1, files[1]);

  const PlaySession::PlayResult result = session.Play(0, loads);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.errorFile, "/proc/self/mem");
  EXPECT_EQ(result.errorNumber, EIO);
  EXPECT_EQ(result.started, (std::vector<int>{0, 1}));
  EXPECT_EQ(session.GetRow(0).Reading(), loads[0].reading);
  EXPECT_EQ(session.GetRow(1).Reading()->Book().Melody.size(), 2u);  // kLong's, read now
  EXPECT_EQ(session.TotalTime(), tindral::PlayingTime(loads[0].reading->Book()));
  clock.Settle();
  // Together: both rows' first note at the same moment.
  std::vector<tindral::Clock::TimePoint> firsts;
  for (int channel : {0, 1})
    for (const auto& e : output.Messages())
      if (midi::Status(e.message) == (midi::kNoteOnStatus | channel)) {
        firsts.push_back(e.time);
        break;
      }
  ASSERT_EQ(firsts.size(), 2u);
  EXPECT_EQ(firsts[0], firsts[1]);

  // A cancelled loader comes to nothing.
  Row(0, longText + "1 |\n");  // changed: read again
  std::unique_ptr<tindral::RowLoader> cancelled = session.LoadRows();
  ASSERT_NE(cancelled, nullptr);
  cancelled->Cancel();
  EXPECT_TRUE(cancelled->Take().empty());
}

// A full stop is added when the last character comes after "." in character order.
TEST(ErrorBoxText, AddsAFullStopAfterLettersDigitsAndBeyondAscii) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"cannot read a.txt: Input/output error", "cannot read a.txt: Input/output error."},
      {"Done.", "Done."},
      {"code 5", "code 5."},
      {"path/", "path/."},  // "/" comes after "."
      {"read (x)", "read (x)"},
      {"a,", "a,"},
      {"a-", "a-"},
      {"a ", "a "},
      {"无法读取", "无法读取."},
      {"错误。", "错误。."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tindral::ErrorBoxText(c.message), c.shown) << c.message;
}

// The read error's box speaks Chinese for the common reasons, names the file, and keeps the
// system's own words only for a reason it has no Chinese for.
TEST(ReadErrorBoxText, NamesTheFileAndTheCommonReasonsInChinese) {
  const struct {
    int errorNumber;
    const char* reason;  // what the box must say; null: the system's own words
  } cases[] = {
      {ENOENT, "文件不存在"}, {EACCES, "权限"},   {EPERM, "权限"},
      {EISDIR, "文件夹"},     {EIO, "输入/输出错误"}, {ENOMEM, "内存不足"},
      {EMFILE, nullptr},
  };
  const std::string file = "/home/me/曲 1.txt";
  for (const auto& c : cases) {
    const std::string text = tindral::ReadErrorBoxText(file, c.errorNumber);
    const std::string system = std::strerror(c.errorNumber);
    EXPECT_NE(text.find("“" + file + "”"), std::string::npos) << text;
    EXPECT_NE(text.find("无法读取"), std::string::npos) << text;
    if (c.reason) {
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
      EXPECT_EQ(text.find(system), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find(system), std::string::npos) << text;
    }
    EXPECT_EQ(text, tindral::ErrorBoxText(text)) << "the box's full stop: " << text;
  }
}

}  // namespace

namespace {

// An opener that waits until the test lets it finish, and counts its calls.
struct HeldOpener {
  explicit HeldOpener(tindral::RecordingOutput& out) : output(out) {}
  tindral::RecordingOutput& output;
  std::promise<void> mayOpen;
  std::shared_future<void> opening = mayOpen.get_future().share();
  std::atomic<int> calls{0};

  PlaySession::OutputOpener Opener() {
    return [this] {
      ++calls;
      opening.wait();
      return std::make_unique<tindral::ForwardingOutput>(output);
    };
  }
};

// The output opens only when the session is asked to (the window asks last, once its rows are
// built), on a thread of its own. A Play or a Pause meanwhile never waits for it: the rows
// start once it has opened, from that moment, and keep the pause. (Waiting would hang here.)
TEST_F(Session, PlayWhileTheOutputOpensStartsTheRowsOnceItHasOpened) {
  HeldOpener held(output);
  PlaySession early(held.Opener(), clock);
  EXPECT_FALSE(early.OutputOpening());
  Row(0, kThreeNotes);  // 60 0-500, 62 500-1000, rest, 64 1500-2000
  Row(1, kShort);
  early.SetFileName(0, files[0]);
  early.SetFileName(1, files[1]);
  early.OpenOutput();
  ASSERT_TRUE(early.OutputOpening());

  EXPECT_EQ(early.Play().started, (std::vector<int>{0, 1}));
  ASSERT_TRUE(early.Player(0) && !early.Player(0)->Finished());
  EXPECT_TRUE(early.Pause()) << "rows that wait for the output can be paused";
  EXPECT_TRUE(early.Continue());
  clock.Advance(300ms);  // the opening takes a while
  EXPECT_TRUE(output.Messages().empty());

  const auto opened = clock.Now();
  held.mayOpen.set_value();
  while (early.OutputOpening()) std::this_thread::yield();  // takes it, and starts the rows
  clock.Advance(10s);
  ASSERT_TRUE(early.Player(0)->Finished() && early.Player(1)->Finished());
  std::vector<std::pair<long long, std::uint32_t>> noteOns;
  for (const auto& e : output.Messages())
    if ((midi::Status(e.message) & midi::kStatusMask) == midi::kNoteOnStatus)
      noteOns.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(e.time - opened).count(),
                           e.message);
  std::sort(noteOns.begin(), noteOns.end());
  EXPECT_EQ(noteOns, (std::vector<std::pair<long long, std::uint32_t>>{
                         {0, midi::NoteOn(0, 60, 127)},
                         {0, midi::NoteOn(1, 67, 127)},
                         {500, midi::NoteOn(0, 62, 127)},
                         {1500, midi::NoteOn(0, 64, 127)}}));
  EXPECT_EQ(held.calls.load(), 1);
  early.Close();
}

// Closing while the output still opens returns at once and leaves no row waiting; the output
// that opens afterwards is closed with the session, never played on.
TEST_F(Session, CloseWhileTheOutputOpensDoesNotWaitForIt) {
  HeldOpener held(output);
  {
    PlaySession early(held.Opener(), clock);
    Row(0, kLong);
    early.SetFileName(0, files[0]);
    early.OpenOutput();
    early.Play();
    early.Close();
    EXPECT_EQ(early.Player(0), nullptr);
    EXPECT_EQ(early.Output(), nullptr);
    early.OpenOutput();  // nothing opens after Close
    held.mayOpen.set_value();
  }
  EXPECT_TRUE(output.Messages().empty());
  EXPECT_EQ(held.calls.load(), 1);
}

}  // namespace
