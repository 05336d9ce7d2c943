// How late the built-in synthesizer is heard on the sound server, as Latency() reports it to
// the score view: the master stage's share, the server's share (the stream's measured latency
// and half a block of waiting) and the total, sampled every 50 ms over 3 s of playing, beside
// what FluidSynth's buffer sizes alone would say. Then the sink alone for a few requested
// buffer lengths: what the server makes of them.
//   bench_output_latency            on a private PulseAudio server with a null sink
//   bench_output_latency --found    on the server this session finds (a desktop's own)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BuiltInSynth.h"
#include "MidiMessage.h"
#include "OutputError.h"
#include "PrivatePulseServer.h"
#include "PulseAudioSink.h"
#include "QuietAudioLibraries.h"

namespace {

using namespace std::chrono_literals;
using tindral::BuiltInSynth;

constexpr int kRate = BuiltInSynth::kSampleRate;

double Ms(std::chrono::microseconds t) { return t.count() / 1000.0; }

struct Spread {
  double min, median, max;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

// Plays a note a quarter of a second long every quarter of a second and samples the latency.
void MeasureSynth(const char* label) {
  BuiltInSynth synth(BuiltInSynth::FindSoundFont(), BuiltInSynth::Audio::kDevice);
  const double stage = synth.LatencyFrames() * 1000.0 / kRate;
  const double bufferOnly = stage + 64 * 16 * 1000.0 / kRate;
  std::vector<double> total;
  for (int i = 0; i < 60; ++i) {
    if (i % 5 == 0) synth.Send(tindral::midi::NoteOn(0, 60 + i / 5, 100));
    std::this_thread::sleep_for(50ms);
    if (i % 5 == 4) synth.Send(tindral::midi::NoteOff(0, 60 + i / 5, 0));
    total.push_back(Ms(synth.Latency()));
  }
  const Spread t = SpreadOf(total);
  std::printf(
      "%-26s output %-10s stage %.2f ms; server %.2f / %.2f / %.2f ms (min / median / max); "
      "total %.2f / %.2f / %.2f ms; buffer-only estimate %.2f ms\n",
      label, synth.AudioDriver().c_str(), stage, t.min - stage, t.median - stage, t.max - stage, t.min,
      t.median, t.max, bufferOnly);
}

void MeasureSink(int bufferFrames) {
  tindral::PulseAudioSink sink(kRate, 64, bufferFrames, [](float*, float*, int) {});
  std::vector<double> stream;
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(50ms);
    stream.push_back(Ms(sink.StreamLatency()));
  }
  const Spread s = SpreadOf(stream);
  std::printf("sink alone, buffer %5d frames (%6.1f ms): stream latency %.2f / %.2f / %.2f ms\n",
              bufferFrames, bufferFrames * 1000.0 / kRate, s.min, s.median, s.max);
}

}  // namespace

int main(int argc, char** argv) {
  tindral::QuietAudioLibraries();
  if (BuiltInSynth::FindSoundFont().empty()) {
    std::printf("no General MIDI SoundFont installed\n");
    return 0;
  }
  const bool found = argc > 1 && std::strcmp(argv[1], "--found") == 0;
  std::unique_ptr<tindral::PrivatePulseServer> server;
  if (!found) {
    if (!tindral::PrivatePulseServer::Installed()) {
      std::printf("PulseAudio is not installed\n");
      return 0;
    }
    server = std::make_unique<tindral::PrivatePulseServer>();
    std::printf("private PulseAudio server, null sink\n");
  }
  try {
    // The environment changes only between runs, when no audio thread runs.
    unsetenv("PULSE_LATENCY_MSEC");
    MeasureSynth("default");
    for (const char* ms : {"60", "300"}) {
      setenv("PULSE_LATENCY_MSEC", ms, 1);
      MeasureSynth((std::string("PULSE_LATENCY_MSEC=") + ms).c_str());
    }
    unsetenv("PULSE_LATENCY_MSEC");
    for (int frames : {1024, 4410, 17640}) MeasureSink(frames);
  } catch (const tindral::OutputError& e) {
    std::printf("no output: %s\n", e.what());
  }
}
