// The master stage on made-up signals: where it must leave the sound alone, where it must hold
// it below the ceiling, and that it is the same however the sound is cut into blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

#include "MasterStage.h"

namespace {

using tindral::MasterStage;

constexpr int kRate = 44100;
const float kCeiling = static_cast<float>(std::pow(10.0, MasterStage::kCeilingDb / 20));

struct Stereo {
  std::vector<float> left, right;
};

Stereo Process(MasterStage& stage, Stereo in, int block = 512) {
  for (std::size_t at = 0; at < in.left.size(); at += block) {
    const int n = static_cast<int>(std::min<std::size_t>(block, in.left.size() - at));
    stage.Process(&in.left[at], &in.right[at], n);
  }
  return in;
}

float Peak(const Stereo& s, std::size_t from = 0) {
  float peak = 0;
  for (std::size_t i = from; i < s.left.size(); ++i)
    peak = std::max({peak, std::abs(s.left[i]), std::abs(s.right[i])});
  return peak;
}

// The peak between the samples too: the signal band-limited and 8x oversampled (a windowed
// sinc 6 times as long as the stage's own estimate).
float TruePeak(const std::vector<float>& x) {
  constexpr int kUp = 8, kHalf = 24;
  float peak = 0;
  for (std::size_t i = kHalf; i + kHalf < x.size(); ++i) {
    for (int p = 0; p < kUp; ++p) {
      double v = 0;
      for (int j = -kHalf + 1; j <= kHalf; ++j) {
        const double u = static_cast<double>(p) / kUp - j;
        const double sinc = u == 0 ? 1 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
        v += x[i + j] * sinc * (0.5 + 0.5 * std::cos(std::numbers::pi * u / kHalf));
      }
      peak = std::max(peak, static_cast<float>(std::abs(v)));
    }
  }
  return peak;
}

// `seconds` of a sine of `amplitude` at `hz`, the same on both sides; `phase` in radians.
Stereo Sine(double seconds, double amplitude, double hz, double phase = 0) {
  Stereo s;
  const auto n = static_cast<std::size_t>(seconds * kRate);
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate + phase));
    s.left.push_back(v);
    s.right.push_back(v);
  }
  return s;
}

struct LoudCase {
  const char* title;
  Stereo signal;
};

void PrintTo(const LoudCase& c, std::ostream* os) { *os << c.title; }

Stereo Impulses() {
  Stereo s{std::vector<float>(kRate), std::vector<float>(kRate)};
  for (int i = 1000; i < kRate; i += 3001) s.left[i] = 8.0f;  // a click 18 dB over full scale
  s.right[20000] = -3.0f;
  return s;
}

Stereo QuietThenLoud() {  // a sudden step: the look-ahead must have the gain down in time
  Stereo s = Sine(0.5, 0.05, 440);
  const Stereo loud = Sine(0.5, 6.0, 440);
  s.left.insert(s.left.end(), loud.left.begin(), loud.left.end());
  s.right.insert(s.right.end(), loud.right.begin(), loud.right.end());
  return s;
}

Stereo Noise() {
  std::mt19937 random(7);
  std::normal_distribution<float> n(0, 1.5f);
  Stereo s;
  for (int i = 0; i < kRate; ++i) {
    s.left.push_back(n(random));
    s.right.push_back(n(random));
  }
  return s;
}

class MasterStageLoud : public testing::TestWithParam<LoudCase> {};

TEST_P(MasterStageLoud, NeverReachesTheCeiling) {
  MasterStage stage(kRate);
  const Stereo out = Process(stage, GetParam().signal);
  EXPECT_LE(Peak(out), kCeiling);
  // Between the samples, too: what a resampler or a converter downstream would make of it.
  // The stage estimates with a short filter; its ceiling leaves 1 dB for what that misses.
  EXPECT_LT(TruePeak(out.left), 1.0f);
  EXPECT_LT(TruePeak(out.right), 1.0f);
  EXPECT_GT(Peak(out), kCeiling / 4) << "the limiter should limit, not silence";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, MasterStageLoud,
    testing::Values(LoudCase{"sine 12 dB over full scale", Sine(1, 4.0, 1000)},
                    // At a quarter of the sample rate, 45 degrees off, every sample is at
                    // 0.707 of the true peak: a sample-peak limiter lets it through 3 dB hot.
                    LoudCase{"intersample peaks", Sine(1, 1.2, kRate / 4.0, std::numbers::pi / 4)},
                    LoudCase{"single-sample clicks", Impulses()},
                    LoudCase{"quiet then suddenly loud", QuietThenLoud()},
                    LoudCase{"loud noise", Noise()}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Below the ceiling and with no rows playing, the stage only delays the sound.
TEST(MasterStage, LeavesAModerateSoundAloneButLate) {
  MasterStage stage(kRate);
  const Stereo in = Sine(0.5, 0.15, 440);  // RMS -19.5 dB full scale: below the leveller
  const Stereo out = Process(stage, in);
  const int late = stage.LatencyFrames();
  EXPECT_GT(late, 0);
  EXPECT_LT(late, kRate / 100);  // under 10 ms
  for (std::size_t i = late; i < in.left.size(); ++i) {
    ASSERT_FLOAT_EQ(out.left[i], in.left[i - late]) << "frame " << i;
    ASSERT_FLOAT_EQ(out.right[i], in.right[i - late]) << "frame " << i;
  }
}

// The gain is down before the loud part arrives, not after: the quiet part just before the
// step is already turned down, and the loud part's first cycle is at the ceiling.
TEST(MasterStage, LooksAhead) {
  MasterStage stage(kRate);
  const Stereo out = Process(stage, QuietThenLoud());
  const std::size_t step = kRate / 2 + stage.LatencyFrames();  // where the step comes out
  auto peakOf = [&](std::size_t from, std::size_t to) {
    float peak = 0;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(out.left[i]));
    return peak;
  };
  EXPECT_LT(peakOf(step - 60, step), 0.05f * 0.6f);
  EXPECT_GT(peakOf(step, step + 100), kCeiling * 0.9f);
}

// Whatever the blocks the audio driver or the file writer hands over, the sound is the same,
// also where the rows tell it about their notes between blocks.
TEST(MasterStage, SameOutputWhateverTheBlocks) {
  const Stereo in = QuietThenLoud();
  MasterStage whole(kRate);
  whole.NoteStarted(0, 127);
  whole.NoteStarted(1, 127);
  const Stereo reference = Process(whole, in, static_cast<int>(in.left.size()));

  std::mt19937 random(3);
  std::uniform_int_distribution<int> size(1, 700);
  MasterStage cut(kRate);
  cut.NoteStarted(0, 127);
  cut.NoteStarted(1, 127);
  Stereo s = in;
  for (std::size_t at = 0; at < s.left.size();) {
    const int n = static_cast<int>(std::min<std::size_t>(size(random), s.left.size() - at));
    cut.Process(&s.left[at], &s.right[at], n);
    at += n;
  }
  EXPECT_EQ(s.left, reference.left);
  EXPECT_EQ(s.right, reference.right);
}

struct RowsCase {
  const char* title;
  std::vector<int> velocities;  // one a row
  double gain;
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.title; }

class MasterStageRows : public testing::TestWithParam<RowsCase> {};

// Rows add up in power: sixteen rows at full volume are 4 times (12 dB) one row's amplitude.
// One row, or a few quiet ones, are left as they are, so that the volume sliders keep their
// meaning: volume 5 is velocity 63, a quarter of the amplitude of velocity 127.
TEST_P(MasterStageRows, RowGainFollowsTheRowsAndTheirVolumes) {
  const RowsCase& c = GetParam();
  EXPECT_NEAR(MasterStage::RowGain(c.velocities), c.gain, 0.005);

  // The stage reaches that gain within some milliseconds of the notes (a quiet sine, which
  // neither the leveller nor the limiter touch).
  MasterStage stage(kRate);
  for (std::size_t row = 0; row < c.velocities.size(); ++row)
    stage.NoteStarted(static_cast<int>(row), c.velocities[row]);
  Process(stage, Sine(0.1, 0.01, 440));
  EXPECT_NEAR(stage.LastPreGain(), c.gain, 0.005);
  EXPECT_FLOAT_EQ(stage.LastLimiterGain(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MasterStageRows,
    testing::Values(RowsCase{"no row", {}, 1.0}, RowsCase{"one row at full volume", {127}, 1.0},
                    RowsCase{"one row at volume 5", {63}, 1.0},
                    RowsCase{"two rows at full volume", {127, 127}, 1 / std::sqrt(2.0)},
                    RowsCase{"four rows at volume 5", {63, 63, 63, 63}, 1.0},
                    RowsCase{"sixteen rows at full volume", std::vector<int>(16, 127), 0.25},
                    RowsCase{"four rows, one quiet", {127, 127, 127, 38}, 1 / std::sqrt(3.008)},
                    RowsCase{"a volume at 0 plays no row", {127, 0, 0}, 1.0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// When rows stop, the others come back up to their own level, slowly, after the hold.
TEST(MasterStage, RowGainRisesAfterRowsStop) {
  MasterStage stage(kRate);
  for (int row = 0; row < 16; ++row) stage.NoteStarted(row, 127);
  const Stereo quiet = Sine(0.5, 0.01, 440);
  Process(stage, quiet);
  EXPECT_NEAR(stage.LastPreGain(), 0.25, 0.005);
  // Only row 0 goes on playing, a note every half second.
  double seconds = 0.5;
  for (; seconds < MasterStage::kRowHoldMs / 1000 - 0.5; seconds += 0.5) {
    stage.NoteStarted(0, 127);
    Process(stage, quiet);
  }
  EXPECT_NEAR(stage.LastPreGain(), 0.25, 0.005) << "the other rows still count, held";
  for (; seconds < MasterStage::kRowHoldMs / 1000 + 8; seconds += 0.5) {
    stage.NoteStarted(0, 127);
    Process(stage, quiet);
  }
  EXPECT_NEAR(stage.LastPreGain(), 1.0, 0.01);
}

// A loud sustained sound (a saw lead is 17 dB louder than a piano) is brought down slowly to
// an ordinary level by the leveller, so that the limiter does not have to do it all; a piano
// level sound is not touched.
TEST(MasterStage, LevellerTakesBackLoudSoundsOnly) {
  MasterStage loud(kRate), ordinary(kRate);
  Process(loud, Sine(3, 1.4, 220));      // RMS 0 dB full scale
  Process(ordinary, Sine(3, 0.15, 220));  // RMS -19.5 dB, below the leveller's threshold
  const double excess = 0 - MasterStage::kLevelThresholdDb;
  EXPECT_NEAR(20 * std::log10(loud.LastPreGain()), -excess * (1 - 1 / MasterStage::kLevelRatio),
              1.0);
  EXPECT_FLOAT_EQ(ordinary.LastPreGain(), 1.0f);
}

}  // namespace

namespace {

// Player threads tell the stage of their notes while the audio thread runs it (run under
// ThreadSanitizer by scripts/run-tests.sh): every note counts, whenever it comes.
TEST(MasterStage, NotesFromPlayerThreadsWhileTheAudioThreadRuns) {
  MasterStage stage(kRate);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<float> left(256, 0.01f), right(256, 0.01f);
    // At most a second of sound, well within the hold, however long the players take.
    for (int done = 0; !stop.load(); std::this_thread::yield()) {
      if (done < kRate) stage.Process(left.data(), right.data(), 256), done += 256;
    }
  });
  std::vector<std::thread> players;
  for (int row = 0; row < tindral::kRowCount; ++row)
    players.emplace_back([&stage, row] {
      for (int i = 0; i < 200; ++i) stage.NoteStarted(row, 127);
    });
  for (auto& p : players) p.join();
  stop.store(true);
  audio.join();
  // Then, within the hold, sixteen rows at full volume count: a quarter.
  Process(stage, Sine(0.1, 0.01, 440));
  EXPECT_NEAR(stage.LastPreGain(), 0.25, 0.005);
}

}  // namespace
