#include "PulseAudioSink.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <utility>

#include "OutputError.h"

namespace tindral {
namespace {

constexpr int kChannels = 2;
constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PulseAudioSink::PulseAudioSink(int sampleRate, int blockFrames, int bufferFrames, Render render)
    : blockFrames_(blockFrames),
      render_(std::move(render)),
      heardAtUs_(NowUs() + std::int64_t{bufferFrames} * kMicrosecondsPerSecond / sampleRate) {
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(sampleRate), kChannels};
  const std::uint32_t frameBytes = sizeof(float) * kChannels;
  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = static_cast<std::uint32_t>(bufferFrames) * frameBytes;
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(blockFrames) * frameBytes;
  attr.fragsize = static_cast<std::uint32_t>(-1);
  int error = 0;
  // pa_simple asks the server to adjust the sink's latency to the stream's target length, and
  // keeps the timing up to date that pa_simple_get_latency reads.
  stream_ = pa_simple_new(nullptr, "Tindral", PA_STREAM_PLAYBACK, nullptr, "built-in synthesizer",
                          &spec, nullptr, &attr, &error);
  if (stream_ == nullptr) throw OutputError(pa_strerror(error));
  thread_ = std::thread(&PulseAudioSink::Run, this);
}

PulseAudioSink::~PulseAudioSink() {
  stop_.store(true, std::memory_order_relaxed);
  // A write returns once the server has taken the block: within about one block while the
  // server plays, at once when it has gone away.
  thread_.join();
  pa_simple_free(stream_);
}

std::chrono::microseconds PulseAudioSink::StreamLatency() const {
  return std::chrono::microseconds(std::max<std::int64_t>(0, heardAtUs_.load(std::memory_order_relaxed) - NowUs()));
}

void PulseAudioSink::Run() {
  std::vector<float> left(blockFrames_), right(blockFrames_), interleaved(kChannels * blockFrames_);
  int error = 0;
  while (!stop_.load(std::memory_order_relaxed)) {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    render_(left.data(), right.data(), blockFrames_);
    for (int i = 0; i < blockFrames_; ++i) {
      interleaved[kChannels * i] = left[i];
      interleaved[kChannels * i + 1] = right[i];
    }
    if (pa_simple_write(stream_, interleaved.data(), interleaved.size() * sizeof(float), &error) < 0) {
      break;
    }
    const pa_usec_t latency = pa_simple_get_latency(stream_, &error);
    if (latency != static_cast<pa_usec_t>(-1)) {
      heardAtUs_.store(NowUs() + static_cast<std::int64_t>(latency), std::memory_order_relaxed);
    }
  }
  playing_.store(false, std::memory_order_release);
}

}  // namespace tindral
