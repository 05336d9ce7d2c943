// The built-in synthesizer, rendered offline and measured: no audio device needed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

#include "BuiltInSynth.h"
#include "MidiMessage.h"
#include "PlayRules.h"

namespace {

using tindral::BuiltInSynth;

int Frames(double ms) { return static_cast<int>(ms * BuiltInSynth::kSampleRate / 1000); }

class Synth : public testing::Test {
 protected:
  void SetUp() override {
    const std::string font = BuiltInSynth::FindSoundFont();
    if (font.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    synth_ = std::make_unique<BuiltInSynth>(font, BuiltInSynth::Audio::kNone);
  }

  // The left channel of the next `ms` milliseconds.
  std::vector<float> Render(double ms) {
    std::vector<float> left(Frames(ms)), right(left.size());
    synth_->Render(left.data(), right.data(), static_cast<int>(left.size()));
    return left;
  }

  std::unique_ptr<BuiltInSynth> synth_;
};

double Rms(const std::vector<float>& s, std::size_t from = 0) {
  double sum = 0;
  for (std::size_t i = from; i < s.size(); ++i) sum += double{s[i]} * s[i];
  return s.size() > from ? std::sqrt(sum / (s.size() - from)) : 0;
}

// Sign changes per second: a few hundred to a few thousand for pitched notes, far more for noise
// such as cymbals.
double ZeroCrossingsPerSecond(const std::vector<float>& s) {
  int count = 0;
  for (std::size_t i = 1; i < s.size(); ++i) count += (s[i] >= 0) != (s[i - 1] >= 0);
  return count * double{BuiltInSynth::kSampleRate} / s.size();
}

struct NoteCase {
  std::uint8_t channel, program, key;
};

void PrintTo(const NoteCase& c, std::ostream* os) {
  *os << "channel " << int{c.channel} << " program " << int{c.program} << " key " << int{c.key};
}

class SynthNote : public Synth, public testing::WithParamInterface<NoteCase> {};

TEST_P(SynthNote, SoundsAfterNoteOnAndDecaysToSilenceAfterNoteOff) {
  const NoteCase c = GetParam();
  const double before = Rms(Render(100));
  synth_->Send(tindral::midi::ChangeProgram(c.channel, c.program));
  synth_->Send(tindral::midi::NoteOn(c.channel, c.key, 100));
  const double sounding = Rms(Render(300));
  synth_->Send(tindral::midi::NoteOff(c.channel, c.key, 100));
  const std::vector<float> after = Render(4000);
  const double tail = Rms(after, after.size() - Frames(200));

  EXPECT_LT(before, 1e-6);
  EXPECT_GT(sounding, 3e-4);
  EXPECT_LT(tail, 1e-6);
  EXPECT_LT(tail, sounding / 1000);
}

INSTANTIATE_TEST_SUITE_P(Notes, SynthNote,
                         testing::Values(NoteCase{0, 0, 60},     // piano, middle C
                                         NoteCase{5, 40, 72},    // violin
                                         NoteCase{15, 127, 60},  // the last program
                                         NoteCase{9, 0, 38}));   // snare drum

class SynthPreload : public Synth, public testing::WithParamInterface<NoteCase> {};

// A preloaded program is the channel's program from then on: a note with no program change of
// its own sounds exactly as after the program change a player sends (on channel 9, the drum
// kit stays a drum kit).
TEST_P(SynthPreload, SelectsTheProgramAPlayerWouldSend) {
  const NoteCase c = GetParam();
  auto note = [&](BuiltInSynth& synth) {
    synth.Send(tindral::midi::NoteOn(c.channel, c.key, 100));
    std::vector<float> left(Frames(200)), right(left.size());
    synth.Render(left.data(), right.data(), static_cast<int>(left.size()));
    return left;
  };
  synth_->Preload(c.channel, c.program);
  synth_->WaitForPreloads();
  const std::vector<float> preloaded = note(*synth_);

  BuiltInSynth changed(BuiltInSynth::FindSoundFont(), BuiltInSynth::Audio::kNone);
  changed.Send(tindral::midi::ChangeProgram(c.channel, c.program));
  const std::vector<float> expected = note(changed);

  ASSERT_GT(Rms(expected), 3e-4);
  double largest = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    largest = std::max(largest, double{std::fabs(preloaded[i] - expected[i])});
  }
  EXPECT_LT(largest, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Programs, SynthPreload,
                         testing::Values(NoteCase{5, 40, 72},    // violin
                                         NoteCase{15, 127, 60},  // the last program
                                         NoteCase{9, 0, 42}));   // closed hi-hat

TEST_F(Synth, Channel9PlaysADrumKit) {
  auto play = [&](std::uint8_t channel, std::uint8_t key) {
    synth_->Send(tindral::midi::ChangeProgram(channel, 0));
    synth_->Send(tindral::midi::NoteOn(channel, key, 100));
    const std::vector<float> sound = Render(300);
    synth_->Send(tindral::midi::NoteOff(channel, key, 100));
    Render(3000);
    return ZeroCrossingsPerSecond(sound);
  };
  const double drumKick = play(9, 36), drumHat = play(9, 42);
  const double pianoLow = play(0, 36), pianoHigher = play(0, 42);

  // Program 0 on channel 0 is a piano: six semitones up barely changes its sound. On channel 9
  // the same program is a drum kit: key 36 is a bass drum, key 42 a closed hi-hat (noise).
  EXPECT_LT(pianoHigher / pianoLow, 2.0);
  EXPECT_GT(drumHat / drumKick, 10.0);
  EXPECT_GT(drumHat, 5 * pianoHigher);
}

// Sixteen rows at full velocity on the loudest programs (measured: FluidR3_GM's fifteen loudest,
// see bench_synth_gain) plus drums, fast random notes, as the audio device gets them: the master
// stage keeps them below its ceiling, where the synthesizer alone goes far over full scale.
TEST_F(Synth, SixteenLoudRowsStayBelowFullScale) {
  constexpr std::uint8_t kLoudest[15] = {82, 81, 95, 62, 100, 63, 88, 87, 51, 93, 96, 50, 86, 84, 83};
  struct Event {
    int frame;
    std::uint32_t message;
  };
  std::mt19937 random(1);
  std::vector<Event> events;
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    const bool drums = channel == tindral::kPercussionRow;
    std::uniform_int_distribution<int> key(drums ? 35 : 48, drums ? 57 : 84), length(50, 400);
    for (int at = 0; at < 6000;) {
      const std::uint8_t k = key(random);
      const int len = length(random);
      events.push_back({Frames(at), tindral::midi::ChangeProgram(channel, drums ? 0 : kLoudest[channel % 15])});
      events.push_back({Frames(at), tindral::midi::NoteOn(channel, k, 127)});
      events.push_back({Frames(at + len), tindral::midi::NoteOff(channel, k, 127)});
      at += len;
    }
  }
  std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.frame < b.frame; });

  const float ceiling = static_cast<float>(std::pow(10.0, tindral::MasterStage::kCeilingDb / 20));
  for (bool mastered : {false, true}) {
    synth_ = std::make_unique<BuiltInSynth>(synth_->SoundFontPath(), BuiltInSynth::Audio::kNone);
    constexpr int kBlock = 64;
    std::vector<float> left(kBlock), right(kBlock);
    float peak = 0;
    std::size_t next = 0;
    for (int frame = 0; frame < Frames(6500); frame += kBlock) {
      while (next < events.size() && events[next].frame <= frame) synth_->Send(events[next++].message);
      if (mastered) {
        synth_->RenderMastered(left.data(), right.data(), kBlock);
      } else {
        synth_->Render(left.data(), right.data(), kBlock);
      }
      for (int i = 0; i < kBlock; ++i) peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    }
    if (mastered) {
      EXPECT_LE(peak, ceiling);
      EXPECT_GT(peak, ceiling / 2);  // it did play loudly
    } else {
      EXPECT_GT(peak, 2.0f) << "without the stage this is far too loud: the test shows nothing";
    }
  }
}

// The stage's delay, which whoever shows the notes as they sound must allow for, is its
// look-ahead and a few frames: some milliseconds.
TEST_F(Synth, ReportsTheStagesLatency) {
  EXPECT_GE(synth_->LatencyFrames(), Frames(tindral::MasterStage::kLookAheadMs));
  EXPECT_LT(synth_->LatencyFrames(), Frames(10));
  synth_->Send(tindral::midi::NoteOn(0, 60, 127));
  std::vector<float> left(Frames(100)), right(left.size());
  synth_->RenderMastered(left.data(), right.data(), static_cast<int>(left.size()));
  const auto first = std::find_if(left.begin(), left.end(), [](float v) { return v != 0; });
  EXPECT_EQ(first - left.begin(), synth_->LatencyFrames());
}

TEST(BuiltInSynthOpen, MissingSoundFontSaysWhy) {
  try {
    BuiltInSynth synth("/nonexistent/none.sf2", BuiltInSynth::Audio::kNone);
    FAIL() << "opened without a SoundFont";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/none.sf2"), std::string::npos) << e.what();
  }
}

}  // namespace

namespace {

constexpr int kMadeAtOnce = 8;

// Run in a process of its own (see below): makes kMadeAtOnce synthesizers at the same moment
// on as many threads, plays one note on each and prints each one's level.
TEST(BuiltInSynthFreshProcess, DISABLED_MakeSeveralAtOnce) {
  const std::string font = BuiltInSynth::FindSoundFont();
  std::vector<std::unique_ptr<BuiltInSynth>> synths(kMadeAtOnce);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kMadeAtOnce; ++i)
    threads.emplace_back([&, i] {
      ++ready;
      while (ready.load() < kMadeAtOnce) {
      }
      synths[i] = std::make_unique<BuiltInSynth>(font, BuiltInSynth::Audio::kNone);
    });
  for (auto& t : threads) t.join();
  for (auto& synth : synths) {
    synth->Send(tindral::midi::NoteOn(0, 60, 100));
    std::vector<float> left(Frames(300)), right(left.size());
    synth->Render(left.data(), right.data(), static_cast<int>(left.size()));
    std::printf("level %.9f\n", Rms(left));
  }
}

// FluidSynth sets itself up at the first synthesizer a process makes; synthesizers made at that
// moment on other threads once copied that set-up half-made and played 1.7 times too loud. Only
// a fresh process shows it, so each try runs the test above in a new one.
TEST(BuiltInSynth, SynthesizersMadeAtOnceSoundAlike) {
  if (BuiltInSynth::FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  for (int attempt = 0; attempt < 6; ++attempt) {
    const std::string command = "/proc/" + std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=BuiltInSynthFreshProcess.DISABLED_MakeSeveralAtOnce";
    std::unique_ptr<FILE, int (*)(FILE*)> child(popen(command.c_str(), "r"), &pclose);
    ASSERT_TRUE(child);
    std::vector<double> levels;
    char line[256];
    while (std::fgets(line, sizeof line, child.get()))
      if (double level; std::sscanf(line, "level %lf", &level) == 1) levels.push_back(level);
    ASSERT_EQ(levels.size(), std::size_t{kMadeAtOnce});
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_GT(*low, 0.0);
    EXPECT_LT(*high / *low, 1.01) << "attempt " << attempt;
  }
}

}  // namespace
