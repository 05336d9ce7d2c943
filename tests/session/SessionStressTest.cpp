// The session with sixteen rows of fast notes under a storm of random commands, as a user
// could give them, on the real clock. Also run under ThreadSanitizer: no race, no deadlock,
// every note ended by its own note off before its row's next one, and none left sounding
// after Close.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "MidiMessage.h"
#include "PlaySession.h"
#include "RecordingOutput.h"

namespace {

using tindral::kRowCount;
using tindral::PlaySession;

// Sixteen scores of short notes, rests and keys past 127, at tempi of 2000-6000, in `dir`.
std::array<std::string, kRowCount> StormScores(const std::filesystem::path& dir, std::mt19937& random) {
  std::array<std::string, kRowCount> scores;
  std::uniform_int_distribution<int> digit(0, 7), sign(0, 9), tempo(2000, 6000);
  for (int i = 0; i < kRowCount; ++i) {
    std::string text = "1=C\n" + std::to_string(tempo(random)) + "\n";
    for (int n = 0; n < 400; ++n) {
      text += char('0' + digit(random));
      const int s = sign(random);
      if (s == 0) text += "^^^^^";  // above 127: silent, takes its time
      if (s == 1) text += "-";
      if (s == 2) text += "+";
      text += ' ';
    }
    scores[i] = (dir / ("row" + std::to_string(i) + ".txt")).string();
    std::ofstream(scores[i]) << text;
  }
  return scores;
}

// The real clock on a busy machine: every timed wait ends up to `maxLateMs` late (by chance,
// thread by thread), as when the threads that wait get a processor only a while after their
// moment.
class LateClock : public tindral::Clock {
 public:
  explicit LateClock(int maxLateMs) : late_(0, maxLateMs * 1000) {}
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint deadline) override {
    if (deadline == TimePoint::max()) {
      cv.wait(lock);
      return;
    }
    int lateUs;
    {
      std::lock_guard guard(mutex_);
      lateUs = late_(random_);
    }
    cv.wait_until(lock, deadline + std::chrono::microseconds(lateUs));
  }

 private:
  std::mutex mutex_;
  std::mt19937 random_{20260101};
  std::uniform_int_distribution<int> late_;
};

// The count-in's last click and the metronome's first are a few milliseconds apart at a fast
// tempo, each on a thread of its own: however late either comes, one click ends before the
// next starts on the percussion channel, and every click gets its note off.
TEST(SessionStress, ClicksNeverOverlapOnABusyMachine) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tindral-clicks-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  const std::string score = (dir / "fast.txt").string();
  // A beat of 5 ms: clicks of 2 ms, 3 ms apart; bars of four beats.
  std::ofstream(score) << "1=C\n12000\n1 2 3 4 | 5 6 7 1 | 1 2 3 4 | 5 6 7 1 |\n";

  LateClock clock(20);
  tindral::RecordingOutput output;
  PlaySession session([&output] { return std::make_unique<tindral::ForwardingOutput>(output); },
                      clock);
  session.SetFileName(0, score);
  session.SetCountIn(true);
  session.SetMetronome(true);
  std::array<int, 16> sounding{};
  for (int n = 0; n < 30; ++n) {
    session.Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // past the count-in
    session.Stop();
    ASSERT_EQ(output.SoundingNotes(), 0) << "after Play " << n;
    ASSERT_EQ(tindral::CheckNotePairs(output.Messages(), sounding), "") << "after Play " << n;
    output.Clear();
  }
  session.Close();
  std::filesystem::remove_all(dir);
}

TEST(SessionStress, RandomCommandsNeverLeaveANoteSounding) {
  std::mt19937 random(20261215);
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tindral-storm-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  const std::array<std::string, kRowCount> scores = StormScores(dir, random);

  tindral::RecordingOutput output;
  std::array<int, 16> sounding{};
  auto session = std::make_unique<PlaySession>(
      [&output] { return std::make_unique<tindral::ForwardingOutput>(output); },
      tindral::SteadyClock());
  std::uniform_int_distribution<int> command(0, 99), row(0, kRowCount - 1), program(0, 127),
      volume(0, tindral::kMaxVolume), coin(0, 1), pauseUs(0, 400);
  for (int n = 0; n < 2000; ++n) {
    const int c = command(random);
    if (c < 25) {  // Play with some rows named, the others empty
      for (int i = 0; i < kRowCount; ++i)
        session->SetFileName(i, c < 5 || coin(random) ? scores[i] : std::string());
      session->Play();
    } else if (c < 40) {
      session->Pause();
    } else if (c < 55) {
      session->Continue();
    } else if (c < 65) {
      session->Tick();
    } else if (c < 80) {
      session->SetInstrument(row(random), program(random));
    } else if (c < 95) {
      session->SetVolume(row(random), volume(random));
    } else if (c < 97) {  // the score view reads the rows while they play
      session->Read();
    } else {  // the window closes; a new one opens
      session->Close();
      ASSERT_EQ(output.SoundingNotes(), 0) << "after command " << n;
      ASSERT_EQ(tindral::CheckNotePairs(output.Messages(), sounding), "") << "after command " << n;
      output.Clear();
      session = std::make_unique<PlaySession>(
          [&output] { return std::make_unique<tindral::ForwardingOutput>(output); },
          tindral::SteadyClock());
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
  }
  session->Close();
  EXPECT_EQ(output.SoundingNotes(), 0);
  EXPECT_EQ(tindral::CheckNotePairs(output.Messages(), sounding), "");
  std::filesystem::remove_all(dir);
}

// The same storm with the practice controls: loops set and cleared, the count-in and the
// metronome switched, the speed changed, while the rows (all but the percussion row, whose
// channel the clicks share) play, pause and stop.
TEST(SessionStress, PracticeCommandsNeverLeaveANoteSounding) {
  std::mt19937 random(20261231);
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tindral-storm-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  const std::array<std::string, kRowCount> scores = StormScores(dir, random);

  tindral::RecordingOutput output;
  std::array<int, 16> sounding{};
  PlaySession session([&output] { return std::make_unique<tindral::ForwardingOutput>(output); },
                      tindral::SteadyClock());
  std::uniform_int_distribution<int> command(0, 99), coin(0, 1), pauseUs(0, 2000),
      moment(0, 3000), length(1, 800), speed(tindral::kMinSpeedPercent, tindral::kMaxSpeedPercent);
  for (int n = 0; n < 600; ++n) {
    const int c = command(random);
    if (c < 20) {
      for (int i = 0; i < kRowCount; ++i)
        session.SetFileName(i, i != tindral::kPercussionRow && coin(random) ? scores[i] : std::string());
      session.Play(moment(random));
    } else if (c < 30) {
      session.Pause();
    } else if (c < 40) {
      session.Continue();
    } else if (c < 50) {
      session.Stop();
    } else if (c < 60) {
      const int from = moment(random);
      session.SetLoop(from, from + length(random));
    } else if (c < 65) {
      session.ClearLoop();
    } else if (c < 75) {
      session.SetCountIn(coin(random));
    } else if (c < 85) {
      session.SetMetronome(coin(random));
    } else if (c < 90) {
      session.SetMetronomeVolume(coin(random) * tindral::kMaxVolume);
    } else if (c < 97) {
      session.SetSpeed(speed(random));
    } else {
      session.Tick();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
  }
  session.Close();
  EXPECT_EQ(output.SoundingNotes(), 0);
  EXPECT_EQ(tindral::CheckNotePairs(output.Messages(), sounding), "");
  int clicks = 0;
  for (const auto& e : output.Messages())
    if (tindral::midi::Status(e.message) == (tindral::midi::kNoteOnStatus | tindral::kPercussionRow)) ++clicks;
  EXPECT_GT(clicks, 0);  // the storm did click
  std::filesystem::remove_all(dir);
}

// Sixteen songs of fast chords, ties, graces and triplets (rows of several players on one
// channel), written in `dir`.
std::array<std::string, kRowCount> ChordScores(const std::filesystem::path& dir, std::mt19937& random) {
  static const char* const kTokens[] = {"135", "q246", "s1'3'5'", "1", "q5", "0", "1 ~ 1", "g[5] 1",
                                        "g[d4d5] 246", "3[ q1 q35 q1 ]", "1 ['1]g", "57 -", "x"};
  std::array<std::string, kRowCount> scores;
  std::uniform_int_distribution<int> token(0, std::size(kTokens) - 1), tempo(1500, 3000);
  for (int i = 0; i < kRowCount; ++i) {
    std::string text = "1=C\n4=" + std::to_string(tempo(random)) + "\n";
    for (int n = 0; n < 200; ++n) text += std::string(kTokens[token(random)]) + ' ';
    scores[i] = (dir / ("row" + std::to_string(i) + ".jly")).string();
    std::ofstream(scores[i]) << text;
  }
  return scores;
}

// Rows that play chords under the practice storm: every key's note on is ended by its own note
// off, none sounds twice at once on its channel, and none is left sounding.
TEST(SessionStress, ChordsNeverLeaveANoteSounding) {
  std::mt19937 random(20270105);
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tindral-chords-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  const std::array<std::string, kRowCount> scores = ChordScores(dir, random);

  tindral::RecordingOutput output;
  std::array<std::array<bool, 128>, 16> sounding{};
  PlaySession session([&output] { return std::make_unique<tindral::ForwardingOutput>(output); },
                      tindral::SteadyClock());
  std::uniform_int_distribution<int> command(0, 99), coin(0, 1), pauseUs(0, 2000), row(0, kRowCount - 1),
      moment(0, 3000), length(1, 800), speed(tindral::kMinSpeedPercent, tindral::kMaxSpeedPercent),
      program(0, 127), volume(0, tindral::kMaxVolume);
  for (int n = 0; n < 600; ++n) {
    const int c = command(random);
    if (c < 20) {
      for (int i = 0; i < kRowCount; ++i) session.SetFileName(i, coin(random) ? scores[i] : std::string());
      session.Play(moment(random));
    } else if (c < 32) {
      session.Pause();
    } else if (c < 44) {
      session.Continue();
    } else if (c < 52) {
      session.Stop();
    } else if (c < 60) {
      const int from = moment(random);
      session.SetLoop(from, from + length(random));
    } else if (c < 64) {
      session.ClearLoop();
    } else if (c < 72) {
      session.SetSpeed(speed(random));
    } else if (c < 82) {
      session.SetInstrument(row(random), program(random));
    } else if (c < 92) {
      session.SetVolume(row(random), volume(random));
    } else {
      session.Tick();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
  }
  session.Close();
  EXPECT_EQ(output.SoundingNotes(), 0);
  const auto messages = output.Messages();
  EXPECT_EQ(tindral::CheckChordPairs(messages, sounding), "");
  // The storm did play chords: at some moment three keys sounded on one channel.
  int most = 0;
  std::array<int, 16> now{};
  for (const auto& e : messages) {
    const int status = tindral::midi::Status(e.message) & tindral::midi::kStatusMask;
    const int channel = tindral::midi::Status(e.message) & tindral::midi::kChannelMask;
    if (status == tindral::midi::kNoteOnStatus) most = std::max(most, ++now[channel]);
    if (status == tindral::midi::kNoteOffStatus) --now[channel];
  }
  EXPECT_GE(most, 3);
  std::filesystem::remove_all(dir);
}

}  // namespace
