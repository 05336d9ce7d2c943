#include "PulseAudioSink.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "OutputError.h"

namespace tindral {
namespace {

constexpr int kChannels = 2;
constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
// The back-off between connection attempts: the first retry comes soon after the server went
// (a restarting server is back within a second or so), later ones once a second.
constexpr pa_usec_t kFirstRetryUs = 500'000;
constexpr pa_usec_t kRetryUs = 1'000'000;

std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Holds the main loop's lock for a scope: what the sink's thread touches is guarded by it.
class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

}  // namespace

PulseAudioSink::PulseAudioSink(int sampleRate, int blockFrames, int bufferFrames, Render render,
                               Absent absent)
    : sampleRate_(sampleRate),
      blockFrames_(blockFrames),
      bufferFrames_(bufferFrames),
      absent_(absent),
      render_(std::move(render)),
      left_(blockFrames),
      right_(blockFrames),
      block_(kChannels * blockFrames),
      blockWritten_(block_.size() * sizeof(float)),
      heardAtUs_(NowUs() + std::int64_t{bufferFrames} * kMicrosecondsPerSecond / sampleRate) {
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr || pa_threaded_mainloop_start(loop_) < 0) {
    if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
    throw OutputError("cannot start libpulse's main loop");
  }
  std::string error;
  {
    const LoopLock lock(loop_);
    // The first attempt of a sink that must play at once may start a server where the user's
    // configuration says so (autospawn), as any PulseAudio client does; one that waits for a
    // server, and every retry, never does.
    Connect(absent_ == Absent::kThrow);
    while (!settled_) pa_threaded_mainloop_wait(loop_);
    if (absent_ == Absent::kThrow && GetState() != State::kPlaying) {
      closing_ = true;
      Drop();
      error = firstError_;
    }
  }
  if (!error.empty()) {
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    throw OutputError(error);
  }
}

PulseAudioSink::~PulseAudioSink() {
  {
    // Taken between two callbacks: the sink's thread holds the lock only while it renders and
    // writes, never while it waits for the server.
    const LoopLock lock(loop_);
    closing_ = true;
    CancelRetry();
    Drop();
  }
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

std::chrono::microseconds PulseAudioSink::StreamLatency() const {
  // Idle: a note sent now wakes the stream and is heard after what the corked stream still
  // holds, as much as when it was corked.
  if (corked_.load()) return std::chrono::microseconds(corkedLatencyUs_.load(std::memory_order_relaxed));
  return std::chrono::microseconds(std::max<std::int64_t>(0, heardAtUs_.load(std::memory_order_relaxed) - NowUs()));
}

void PulseAudioSink::RetryNow() {
  const LoopLock lock(loop_);
  if (closing_ || context_ != nullptr) return;  // connected, or an attempt is under way
  CancelRetry();
  Connect(false);
}

void PulseAudioSink::Wake() {
  wakes_.fetch_add(1);
  if (!corked_.load()) return;
  const LoopLock lock(loop_);
  if (!corked_.load()) return;
  corked_.store(false);
  silentFrames_ = 0;
  if (stream_ != nullptr) {
    pa_operation_unref(pa_stream_cork(stream_, 0, nullptr, nullptr));
    WriteSoon();
  }
  // Until the server's next figure: what the stream held as it was corked plays first.
  heardAtUs_.store(NowUs() + corkedLatencyUs_.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// The server asks for data only as much as it has not asked for yet: a request that came while
// the stream was corked (Write wrote nothing for it), or that the cork left unanswered, stays
// the last one if the server had played out its buffer by then, and no new request would ever
// come. So the sink's thread writes what the server takes as soon as it runs next.
void PulseAudioSink::WriteSoon() {
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  api->defer_new(
      api,
      [](pa_mainloop_api* a, pa_defer_event* event, void* self) {
        a->defer_free(event);
        auto* sink = static_cast<PulseAudioSink*>(self);
        if (!sink->closing_ && sink->stream_ != nullptr &&
            pa_stream_get_state(sink->stream_) == PA_STREAM_READY)
          sink->Write();
      },
      this);
}

bool PulseAudioSink::CorkWhenIdle(bool silent, std::uint64_t wakes) {
  if (!silent || wakes != wakesSeen_) {
    silentFrames_ = 0;
    wakesSeen_ = wakes;
    return false;
  }
  silentFrames_ += blockFrames_;
  if (silentFrames_ < static_cast<std::int64_t>(kIdleSeconds * sampleRate_)) return false;
  corked_.store(true);
  if (wakes_.load() != wakes) {  // a note came as the silence ran out
    corked_.store(false);
    silentFrames_ = 0;
    return false;
  }
  corkedLatencyUs_.store(std::max<std::int64_t>(0, heardAtUs_.load(std::memory_order_relaxed) - NowUs()),
                         std::memory_order_relaxed);
  pa_operation_unref(pa_stream_cork(stream_, 1, nullptr, nullptr));
  return true;
}

void PulseAudioSink::Connect(bool mayStartServer) {
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Tindral");
  if (context_ == nullptr) {
    Lost("cannot make a PulseAudio context");
    return;
  }
  pa_context_set_state_callback(context_, &PulseAudioSink::ContextChanged, this);
  const auto flags = mayStartServer ? PA_CONTEXT_NOFLAGS : PA_CONTEXT_NOAUTOSPAWN;
  if (pa_context_connect(context_, nullptr, flags, nullptr) < 0) {
    Lost(pa_strerror(pa_context_errno(context_)));
  }
}

void PulseAudioSink::OpenStream() {
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(sampleRate_), kChannels};
  const std::uint32_t frameBytes = sizeof(float) * kChannels;
  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = static_cast<std::uint32_t>(bufferFrames_) * frameBytes;
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(blockFrames_) * frameBytes;
  attr.fragsize = static_cast<std::uint32_t>(-1);
  stream_ = pa_stream_new(context_, "built-in synthesizer", &spec, nullptr);
  if (stream_ == nullptr) {
    Lost(pa_strerror(pa_context_errno(context_)));
    return;
  }
  pa_stream_set_state_callback(stream_, &PulseAudioSink::StreamChanged, this);
  pa_stream_set_write_callback(stream_, &PulseAudioSink::WriteRequested, this);
  // The server adjusts the sink's latency to the stream's target length and keeps the timing
  // up to date that pa_stream_get_latency reads, interpolated between its updates.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY |
                                                    PA_STREAM_AUTO_TIMING_UPDATE);
  if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
    Lost(pa_strerror(pa_context_errno(context_)));
  }
}

void PulseAudioSink::ContextChanged(pa_context* context, void* self) {
  auto* sink = static_cast<PulseAudioSink*>(self);
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
      sink->OpenStream();
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      sink->Lost(pa_strerror(pa_context_errno(context)));
      break;
    default:
      break;
  }
}

void PulseAudioSink::StreamChanged(pa_stream* stream, void* self) {
  auto* sink = static_cast<PulseAudioSink*>(self);
  switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
      sink->failures_ = 0;
      sink->state_.store(State::kPlaying, std::memory_order_release);
      sink->Settle();
      break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      sink->Lost(pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
      break;
    default:
      break;
  }
}

void PulseAudioSink::WriteRequested(pa_stream*, std::size_t, void* self) {
  static_cast<PulseAudioSink*>(self)->Write();
}

// The first connection has played or failed: the constructor may go on.
void PulseAudioSink::Settle() {
  if (settled_) return;
  settled_ = true;
  pa_threaded_mainloop_signal(loop_, 0);
}

// The server refused, went away or dropped the stream: what is left of the connection goes,
// and, unless the sink is closing or the first attempt was to throw, it tries again later.
// libpulse holds a reference to the context or stream whose callback runs, so they may be
// released here.
void PulseAudioSink::Lost(const char* why) {
  Drop();
  if (!settled_) firstError_ = why;
  if (GetState() == State::kPlaying) state_.store(State::kLost, std::memory_order_release);
  const bool retry = !closing_ && (settled_ || absent_ == Absent::kWait);
  Settle();
  if (retry) ScheduleRetry();
}

void PulseAudioSink::Drop() {
  if (stream_ != nullptr) {
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    // Closes the socket; nothing waits for the server's answer.
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  // A block cut short is not finished on the next stream: it starts with a new block.
  blockWritten_ = block_.size() * sizeof(float);
  // A new stream starts playing.
  corked_.store(false);
  silentFrames_ = 0;
}

void PulseAudioSink::ScheduleRetry() {
  CancelRetry();
  const pa_usec_t delay = failures_++ == 0 ? kFirstRetryUs : kRetryUs;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  timeval when;
  pa_timeval_add(pa_gettimeofday(&when), delay);
  retry_ = api->time_new(
      api, &when,
      [](pa_mainloop_api* a, pa_time_event* event, const timeval*, void* self) {
        auto* sink = static_cast<PulseAudioSink*>(self);
        a->time_free(event);
        sink->retry_ = nullptr;
        if (!sink->closing_ && sink->context_ == nullptr) sink->Connect(false);
      },
      this);
}

void PulseAudioSink::CancelRetry() {
  if (retry_ == nullptr) return;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  api->time_free(retry_);
  retry_ = nullptr;
}

// As much as the server takes now, a block at a time; a block the server takes only in part
// is finished at its next request. After each whole block, the server's figure for when its
// end is heard (what libpulse interpolates from the server's last timing update).
void PulseAudioSink::Write() {
  const std::size_t blockBytes = block_.size() * sizeof(float);
  for (;;) {
    if (corked_.load()) return;  // idle: nothing is rendered until Wake
    const std::size_t writable = pa_stream_writable_size(stream_);
    if (writable == 0 || writable == static_cast<std::size_t>(-1)) return;
    if (blockWritten_ == blockBytes) {
      const std::uint64_t wakes = wakes_.load();
      const bool silent = !RenderBlock();
      blockWritten_ = 0;
      // The silent block that ends the idle time is still written; nothing after it.
      CorkWhenIdle(silent, wakes);
    }
    const std::size_t bytes = std::min(writable, blockBytes - blockWritten_);
    const char* from = reinterpret_cast<const char*>(block_.data()) + blockWritten_;
    if (pa_stream_write(stream_, from, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    blockWritten_ += bytes;
    if (blockWritten_ < blockBytes) continue;
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &latency, &negative) == 0) {
      // Negative: the server has played past what was written (an underrun); heard at once.
      const std::int64_t us = negative != 0 ? 0 : static_cast<std::int64_t>(latency);
      heardAtUs_.store(NowUs() + us, std::memory_order_relaxed);
    }
  }
}

bool PulseAudioSink::RenderBlock() {
  std::fill(left_.begin(), left_.end(), 0.0f);
  std::fill(right_.begin(), right_.end(), 0.0f);
  render_(left_.data(), right_.data(), blockFrames_);
  float peak = 0;
  for (int i = 0; i < blockFrames_; ++i) {
    block_[kChannels * i] = left_[i];
    block_[kChannels * i + 1] = right_[i];
    peak = std::max({peak, std::abs(left_[i]), std::abs(right_[i])});
  }
  return peak >= kSilenceLevel;
}

}  // namespace tindral
