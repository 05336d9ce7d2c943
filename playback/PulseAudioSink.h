#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct pa_simple;

namespace tindral {

// A playback stream on the desktop's sound server, PulseAudio or PipeWire's PulseAudio service:
// float stereo at the given sample rate, as the application "Tindral". One audio thread of its
// own asks `render` for each block and writes it to the server, which blocks while the server's
// buffer is full; after every write it asks the server how late the end of that block will be
// heard (what is queued in the stream plus the sink's own latency) and keeps the moment it
// will be heard, for StreamLatency().
//
// Ends its thread by itself when a write fails (the server went away); the destructor stops
// and joins the thread, then frees the stream, so `render` is never called again once the
// destructor returns.
class PulseAudioSink {
 public:
  // Fills `frames` frames of the two channels, which come zeroed; on the audio thread.
  using Render = std::function<void(float* left, float* right, int frames)>;

  // Opens the stream on the default server and sink and starts the audio thread. The server
  // is asked for a buffer of `bufferFrames` frames in all (its target length; the server may
  // grant another, and the user's PULSE_LATENCY_MSEC overrides it), filled `blockFrames` at a
  // time. Throws OutputError with the server's reason when no server answers.
  PulseAudioSink(int sampleRate, int blockFrames, int bufferFrames, Render render);
  ~PulseAudioSink();
  PulseAudioSink(const PulseAudioSink&) = delete;
  PulseAudioSink& operator=(const PulseAudioSink&) = delete;

  // How long from now until what is rendered next is heard: the end of the last written block
  // as the server placed it, less the time since (the server takes blocks in bursts, so just
  // after a write is the longest wait, not a typical one). Before the first answer, the
  // requested buffer. From any thread.
  std::chrono::microseconds StreamLatency() const;

  // False once the audio thread has ended because a write failed (the server went away).
  // From any thread.
  bool Playing() const { return playing_.load(std::memory_order_acquire); }

 private:
  void Run();  // the audio thread

  const int blockFrames_;
  Render render_;
  pa_simple* stream_ = nullptr;  // used by the audio thread alone while it runs
  std::atomic<std::int64_t> heardAtUs_;  // steady clock: when the last written frame is heard
  std::atomic<bool> stop_{false};
  std::atomic<bool> playing_{true};
  std::thread thread_;
};

}  // namespace tindral
