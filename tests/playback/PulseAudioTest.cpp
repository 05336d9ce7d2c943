// The built-in synthesizer on a sound server: a private PulseAudio whose only output is a null
// sink, recorded back from the sink's monitor. Skipped where PulseAudio is not installed.
#include <gtest/gtest.h>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BuiltInSynth.h"
#include "MidiMessage.h"
#include "OpenMidiOutput.h"
#include "OutputError.h"
#include "PrivatePulseServer.h"
#include "PulseAudioSink.h"
#include "QuietAudioLibraries.h"

namespace {

using namespace std::chrono_literals;
using tindral::BuiltInSynth;
using tindral::PrivatePulseServer;
using tindral::PulseAudioSink;

constexpr int kRate = BuiltInSynth::kSampleRate;

// Long enough for anything that should end at once, on the busiest shared machine; not a
// measurement.
constexpr auto kGenerousWait = 30s;

std::chrono::microseconds FramesToTime(std::int64_t frames) {
  return std::chrono::microseconds(frames * 1'000'000 / kRate);
}

// What FluidSynth's own drivers would call the latency: the master stage and their buffers
// (audio.period-size x audio.periods, 64 x 16 frames by default), nothing of the server.
std::chrono::microseconds BufferOnlyEstimate(const BuiltInSynth& synth) {
  return FramesToTime(synth.LatencyFrames() + 64 * 16);
}

// Reads what reaches the null sink, from its monitor, in real time.
class MonitorRecorder {
 public:
  MonitorRecorder() {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = kRate / 50 * 2 * sizeof(float);  // 20 ms: what was played arrives at once
    int error = 0;
    stream_ = pa_simple_new(nullptr, "Tindral tests", PA_STREAM_RECORD, "testnull.monitor", "monitor",
                            &spec, nullptr, &attr, &error);
    if (stream_ == nullptr) throw std::runtime_error(std::string("cannot record: ") + pa_strerror(error));
  }
  ~MonitorRecorder() { pa_simple_free(stream_); }
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  // The RMS of the next `duration` of sound, both channels; blocks for about that long.
  double RecordRms(std::chrono::milliseconds duration) {
    std::vector<float> samples(2 * kRate * duration.count() / 1000);
    int error = 0;
    if (pa_simple_read(stream_, samples.data(), samples.size() * sizeof(float), &error) < 0) {
      ADD_FAILURE() << "recording failed: " << pa_strerror(error);
      return -1;
    }
    double sum = 0;
    for (float s : samples) sum += double{s} * s;
    return std::sqrt(sum / samples.size());
  }

 private:
  pa_simple* stream_ = nullptr;
};

// Records a second of what is played, in ten pieces, and reads `latency` after each: the
// loudest piece's RMS and the median reading. A reading is the server's latest figure, which
// follows the server's buffer as it drains and fills (with a null sink, between about half and
// all of it), so one reading alone says little.
template <typename Latency>
std::pair<double, std::chrono::microseconds> PlayAndReadLatency(MonitorRecorder& recorder, Latency latency) {
  double loudest = 0;
  std::vector<std::chrono::microseconds> readings;
  for (int i = 0; i < 10; ++i) {
    loudest = std::max(loudest, recorder.RecordRms(100ms));
    readings.push_back(latency());
  }
  std::nth_element(readings.begin(), readings.begin() + 5, readings.end());
  return {loudest, readings[5]};
}

// Runs `work` on a thread of its own and waits for it for kGenerousWait. When it has not
// returned by then, the process ends at once with a message: the stuck thread still uses the
// test's objects.
template <typename Work>
void ReturnsWithinGenerousWait(const char* what, Work work) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread thread([&] {
    work();
    done.set_value();
  });
  if (finished.wait_for(kGenerousWait) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: %s did not return within %lld s\n", what,
                 static_cast<long long>(kGenerousWait.count()));
    std::_Exit(1);
  }
  thread.join();
}

class OnPrivateServer : public testing::Test {
 protected:
  void SetUp() override {
    if (!PrivatePulseServer::Installed()) GTEST_SKIP() << "PulseAudio is not installed";
    font_ = BuiltInSynth::FindSoundFont();
    if (font_.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    tindral::QuietAudioLibraries();
    server_ = std::make_unique<PrivatePulseServer>();
  }

  std::string font_;
  std::unique_ptr<PrivatePulseServer> server_;
};

using PulseAudioSynth = OnPrivateServer;

// The device synthesizer plays on the server, and nothing sounds once it is gone, though its
// note was still held.
TEST_F(PulseAudioSynth, IsHeardOnTheServerAndFallsSilentWhenDestroyed) {
  MonitorRecorder recorder;
  auto synth = std::make_unique<BuiltInSynth>(font_, BuiltInSynth::Audio::kDevice);
  EXPECT_EQ(synth->AudioDriver(), "pulseaudio");
  EXPECT_NE(synth->Name().find("pulseaudio"), std::string::npos) << synth->Name();

  const double before = recorder.RecordRms(300ms);
  synth->Send(tindral::midi::ChangeProgram(0, 0));
  synth->Send(tindral::midi::NoteOn(0, 60, 100));
  const double playing = recorder.RecordRms(1000ms);
  synth.reset();
  recorder.RecordRms(300ms);  // what the server still held
  const double after = recorder.RecordRms(500ms);

  EXPECT_LT(before, 1e-4);
  EXPECT_GT(playing, 1e-3);
  EXPECT_LT(after, 1e-4);
}

struct LatencyCase {
  const char* name;
  const char* pulseLatencyMsec;  // PULSE_LATENCY_MSEC, which libpulse applies to every stream
  std::chrono::milliseconds atLeast, below;
};

void PrintTo(const LatencyCase& c, std::ostream* os) { *os << c.name; }

class PulseAudioSynthLatency : public OnPrivateServer, public testing::WithParamInterface<LatencyCase> {
 protected:
  void SetUp() override {
    if (const char* ms = GetParam().pulseLatencyMsec) {
      setenv("PULSE_LATENCY_MSEC", ms, 1);  // before any thread of this test starts
    } else {
      unsetenv("PULSE_LATENCY_MSEC");
    }
    OnPrivateServer::SetUp();
  }
  void TearDown() override { unsetenv("PULSE_LATENCY_MSEC"); }
};

// The figure is the server's: beyond the master stage, it holds what the server measured, and
// it follows the buffer the server really keeps (measured on the null sink: a median of 9 ms
// for our own 23 ms request, 275 ms when the user asks for 300), which an estimate from our
// own buffer sizes (28 ms in all) cannot do.
TEST_P(PulseAudioSynthLatency, ComesFromTheServer) {
  MonitorRecorder recorder;
  BuiltInSynth synth(font_, BuiltInSynth::Audio::kDevice);
  ASSERT_EQ(synth.AudioDriver(), "pulseaudio");
  synth.Send(tindral::midi::NoteOn(0, 60, 100));
  const auto [loudest, latency] = PlayAndReadLatency(recorder, [&] { return synth.Latency(); });
  synth.Send(tindral::midi::NoteOff(0, 60, 0));

  EXPECT_GT(loudest, 1e-3);
  EXPECT_GE(latency - FramesToTime(synth.LatencyFrames()), GetParam().atLeast);
  EXPECT_LT(latency, GetParam().below);
}

INSTANTIATE_TEST_SUITE_P(Buffers, PulseAudioSynthLatency,
                         testing::Values(LatencyCase{"Default", nullptr, 3ms, 200ms},
                                         LatencyCase{"UserAsksFor300ms", "300", 150ms, 1000ms}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sink whose render counts its blocks and plays a quiet 440 Hz tone.
struct CountingTone {
  std::atomic<std::int64_t> blocks{0};
  std::atomic<bool> mute{false};  // silence instead of the tone
  std::int64_t frame = 0;  // audio thread only

  PulseAudioSink::Render Render() {
    return [this](float* left, float* right, int frames) {
      blocks.fetch_add(1);
      if (mute.load()) return;
      for (int i = 0; i < frames; ++i, ++frame) {
        left[i] = right[i] = 0.1f * static_cast<float>(std::sin(2 * M_PI * 440.0 * frame / kRate));
      }
    };
  }
};

struct SinkBufferCase {
  int bufferFrames;
  std::chrono::milliseconds atLeast, below;
};

void PrintTo(const SinkBufferCase& c, std::ostream* os) { *os << c.bufferFrames << " frames"; }

class PulseAudioSinkBuffer : public OnPrivateServer, public testing::WithParamInterface<SinkBufferCase> {};

// The buffer the sink asks for is what the server keeps: the measured latency follows it
// (measured medians on the null sink: 12 ms for 23 ms, 183 ms for 400 ms).
TEST_P(PulseAudioSinkBuffer, LatencyFollowsTheRequestedBuffer) {
  MonitorRecorder recorder;
  CountingTone tone;
  PulseAudioSink sink(kRate, 64, GetParam().bufferFrames, tone.Render());
  const auto [loudest, latency] = PlayAndReadLatency(recorder, [&] { return sink.StreamLatency(); });
  EXPECT_GT(loudest, 0.05);  // the tone's RMS is 0.07
  EXPECT_GE(latency, GetParam().atLeast);
  EXPECT_LT(latency, GetParam().below);
}

INSTANTIATE_TEST_SUITE_P(Buffers, PulseAudioSinkBuffer,
                         testing::Values(SinkBufferCase{1024, 3ms, 100ms},       // 23 ms
                                         SinkBufferCase{17640, 120ms, 800ms}));  // 400 ms

// A tone whose rendering can be held: while it is, the sink writes nothing.
struct HeldTone : CountingTone {
  std::atomic<bool> hold{false}, held{false};

  PulseAudioSink::Render Render() {
    return [this, tone = CountingTone::Render()](float* left, float* right, int frames) {
      while (hold.load()) {
        held.store(true);
        std::this_thread::sleep_for(1ms);
      }
      tone(left, right, frames);
    };
  }
};

using PulseAudioSinkLatency = OnPrivateServer;

// The server's figure is taken after a write; while nothing more is written, what is rendered
// next will be heard sooner by the time that has passed since, and the sink says so rather
// than repeating its last figure (the server takes blocks in bursts, so that figure is the
// longest wait of the cycle).
TEST_F(PulseAudioSinkLatency, CountsDownWhileNothingIsWritten) {
  MonitorRecorder recorder;
  HeldTone tone;
  PulseAudioSink sink(kRate, 64, 17640, tone.Render());  // 400 ms
  recorder.RecordRms(500ms);  // the buffer has filled
  tone.hold.store(true);
  ReturnsWithinGenerousWait("holding the audio thread", [&] {
    while (!tone.held.load()) std::this_thread::sleep_for(1ms);
  });
  const auto before = sink.StreamLatency();
  std::this_thread::sleep_for(100ms);
  const auto after = sink.StreamLatency();
  tone.hold.store(false);
  ASSERT_GT(before, 0ms);
  EXPECT_LE(after, std::max(std::chrono::microseconds(0), before - 90ms));
}

using PulseAudioSinkThread = OnPrivateServer;

// When the server goes away under it, the sink's thread ends by itself, render is not called
// any more, and the destructor returns.
TEST_F(PulseAudioSinkThread, EndsWhenTheServerGoesAway) {
  CountingTone tone;
  auto sink = std::make_unique<PulseAudioSink>(kRate, 64, 1024, tone.Render());
  while (tone.blocks.load() < 100) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(sink->Playing());

  server_->Stop();
  ReturnsWithinGenerousWait("the sink's thread", [&] {
    while (sink->Playing()) std::this_thread::sleep_for(10ms);
  });
  const std::int64_t blocksAtEnd = tone.blocks.load();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(tone.blocks.load(), blocksAtEnd);
  ReturnsWithinGenerousWait("the sink's destructor", [&] { sink.reset(); });
}

// Records the monitor a third of a second at a time until `heard` says the sound is there, for
// up to kGenerousWait; a recorder opens again when the server it recorded went away.
template <typename Heard>
bool HeardOnTheMonitor(Heard heard) {
  const auto giveUp = std::chrono::steady_clock::now() + kGenerousWait;
  while (std::chrono::steady_clock::now() < giveUp) {
    try {
      MonitorRecorder recorder;
      for (int i = 0; i < 3; ++i) {
        if (heard(recorder.RecordRms(300ms))) return true;
      }
    } catch (const std::runtime_error&) {
      std::this_thread::sleep_for(100ms);  // the server is not listening yet
    }
  }
  return false;
}

// Sound keeps the stream playing; after kIdleSeconds of silence the sink corks it and renders
// nothing more, until Wake: then it renders again at once and is heard.
TEST_F(PulseAudioSinkThread, GoesIdleInSilenceAndWakesAtOnce) {
  CountingTone tone;
  auto sink = std::make_unique<PulseAudioSink>(kRate, 64, 1024, tone.Render());
  std::this_thread::sleep_for(std::chrono::duration<double>(PulseAudioSink::kIdleSeconds + 0.5));
  EXPECT_FALSE(sink->Idle()) << "a tone is no silence";

  tone.mute = true;
  ReturnsWithinGenerousWait("going idle", [&] {
    while (!sink->Idle()) std::this_thread::sleep_for(50ms);
  });
  const std::int64_t blocksIdle = tone.blocks.load();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(tone.blocks.load(), blocksIdle) << "nothing is rendered while idle";

  tone.mute = false;
  sink->Wake();
  EXPECT_FALSE(sink->Idle());
  EXPECT_TRUE(HeardOnTheMonitor([](double rms) { return rms > 1e-3; }));
  EXPECT_GT(tone.blocks.load(), blocksIdle);
  EXPECT_FALSE(sink->Idle());
}

// The synthesizer's stream goes idle when nothing sounds, and its next note wakes it.
TEST_F(PulseAudioSynth, ANoteAfterIdleSilenceIsHeard) {
  constexpr std::uint8_t kChurchOrgan = 19;  // General MIDI program 20, counted from 0
  BuiltInSynth synth(font_, BuiltInSynth::Audio::kDevice);
  ASSERT_EQ(synth.AudioDriver(), "pulseaudio");
  ReturnsWithinGenerousWait("going idle", [&] {
    while (!synth.Idle()) std::this_thread::sleep_for(50ms);
  });
  // An organ holds its note at one level (a piano's dies away): on a loaded machine the
  // recorder may start listening seconds after the note began.
  synth.Send(tindral::midi::ChangeProgram(0, kChurchOrgan));
  synth.Send(tindral::midi::NoteOn(0, 60, 100));
  EXPECT_FALSE(synth.Idle());
  EXPECT_TRUE(HeardOnTheMonitor([](double rms) { return rms > 1e-3; }));
  synth.Send(tindral::midi::NoteOff(0, 60, 100));
}

struct ServerBackCase {
  const char* name;
  bool playedBefore;  // the sink played, then the server went; else none ran when it was made
  PulseAudioSink::State whileAway;
};

void PrintTo(const ServerBackCase& c, std::ostream* os) { *os << c.name; }

class PulseAudioSinkServerBack : public OnPrivateServer,
                                 public testing::WithParamInterface<ServerBackCase> {};

// Whether the server went away under the sink or was not there when it was made, the sink says
// it has no server, then plays again on its own once a server answers: the tone is heard on
// the new server's monitor.
TEST_P(PulseAudioSinkServerBack, PlaysAgainWhenAServerAnswers) {
  CountingTone tone;
  std::unique_ptr<PulseAudioSink> sink;
  if (GetParam().playedBefore) {
    sink = std::make_unique<PulseAudioSink>(kRate, 64, 1024, tone.Render());
    ASSERT_TRUE(sink->Playing());
    server_->Stop();
    ReturnsWithinGenerousWait("noticing the server has gone", [&] {
      while (sink->Playing()) std::this_thread::sleep_for(10ms);
    });
  } else {
    server_->Stop();
    sink = std::make_unique<PulseAudioSink>(kRate, 64, 1024, tone.Render(), PulseAudioSink::Absent::kWait);
  }
  EXPECT_EQ(sink->GetState(), GetParam().whileAway);
  EXPECT_FALSE(sink->Playing());

  server_->Start();
  EXPECT_TRUE(HeardOnTheMonitor([](double rms) { return rms > 0.05; }));  // the tone's RMS is 0.07
  EXPECT_TRUE(sink->Playing());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, PulseAudioSinkServerBack,
    testing::Values(ServerBackCase{"Restarted", true, PulseAudioSink::State::kLost},
                    ServerBackCase{"StartedLater", false, PulseAudioSink::State::kConnecting}),
    [](const auto& info) { return std::string(info.param.name); });

// A paused server (SIGSTOP) keeps the connection open and answers nothing: destroying the sink
// does not wait for it. The bound is a check that nothing waits on the server, far above the
// few milliseconds it takes.
TEST_F(PulseAudioSinkThread, IsDestroyedWhileTheServerIsPaused) {
  CountingTone tone;
  auto sink = std::make_unique<PulseAudioSink>(kRate, 64, 1024, tone.Render());
  while (tone.blocks.load() < 100) std::this_thread::sleep_for(10ms);
  server_->Pause();
  std::this_thread::sleep_for(300ms);  // the server's buffer has run full

  std::promise<void> done;
  std::future<void> destroyed = done.get_future();
  const auto start = std::chrono::steady_clock::now();
  std::thread destroying([&] {
    sink.reset();
    done.set_value();
  });
  const bool inTime = destroyed.wait_for(3s) == std::future_status::ready;
  const auto took = std::chrono::steady_clock::now() - start;
  server_->Continue();  // lets a destructor that waits for the server go on
  destroying.join();
  EXPECT_TRUE(inTime) << "destroying the sink took "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// With no sound server and no MIDI port, the program's output is the built-in synthesizer
// waiting for a server: it says so, and sounds once a server starts.
TEST_F(PulseAudioSynth, OpenedWithoutAServerSoundsOnceOneStarts) {
  server_->Stop();
  const std::unique_ptr<tindral::MidiOutput> out = tindral::OpenMidiOutput();
  if (out->Status() == tindral::OutputStatus::kSounding) {
    GTEST_SKIP() << "an output without the sound server plays here: " << out->Name();
  }
  EXPECT_EQ(out->Status(), tindral::OutputStatus::kNoSoundServer) << out->Name();

  server_->Start();
  out->Send(tindral::midi::NoteOn(0, 60, 100));
  ReturnsWithinGenerousWait("the output's connection", [&] {
    while (out->Status() != tindral::OutputStatus::kSounding) std::this_thread::sleep_for(10ms);
  });
  EXPECT_TRUE(HeardOnTheMonitor([](double rms) { return rms > 1e-3; }));
}

// The same under the synthesizer, held note and all: destroying it does not wait for a server
// that has gone.
TEST_F(PulseAudioSynth, IsDestroyedAfterTheServerWentAway) {
  auto synth = std::make_unique<BuiltInSynth>(font_, BuiltInSynth::Audio::kDevice);
  ASSERT_EQ(synth->AudioDriver(), "pulseaudio");
  synth->Send(tindral::midi::NoteOn(0, 60, 100));
  std::this_thread::sleep_for(300ms);
  server_->Stop();
  ReturnsWithinGenerousWait("the synthesizer's destructor", [&] { synth.reset(); });
}

// With no server to answer, the synthesizer goes on to FluidSynth's drivers at once, and when
// none of them opens either, says why for each.
TEST(PulseAudioNoServer, FallsBackOrSaysWhy) {
  const std::string font = BuiltInSynth::FindSoundFont();
  if (font.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  tindral::QuietAudioLibraries();
  std::string folder = (std::filesystem::temp_directory_path() / "tindral-no-pulse-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  {
    // An empty runtime folder and no server address; libpulse may not start a server either.
    std::ofstream(folder + "/client.conf") << "autospawn = no\n";
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("PULSE_CLIENTCONFIG", (folder + "/client.conf").c_str(), 1);
    unsetenv("PULSE_SERVER");
  }
  std::optional<std::string> opened, failure;
  ReturnsWithinGenerousWait("opening the synthesizer", [&] {
    try {
      BuiltInSynth synth(font, BuiltInSynth::Audio::kDevice);
      opened = synth.AudioDriver();
      EXPECT_EQ(synth.Latency(), BufferOnlyEstimate(synth));
    } catch (const tindral::OutputError& e) {
      failure = e.what();
    }
  });
  if (opened) {
    EXPECT_NE(*opened, "pulseaudio");
  } else {
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("pulseaudio: "), std::string::npos) << *failure;
    EXPECT_NE(failure->find("alsa: "), std::string::npos) << *failure;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
