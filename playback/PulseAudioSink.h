#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;

namespace tindral {

// A playback stream on the desktop's sound server, PulseAudio or PipeWire's PulseAudio service:
// float stereo at the given sample rate, as the application "Tindral". It runs on libpulse's
// threaded main loop, one thread of its own: whenever the server asks for sound, that thread
// asks `render` for blocks and writes them; after every block it asks the server how late the
// end of that block will be heard (what is queued in the stream plus the sink's own latency)
// and keeps the moment it will be heard, for StreamLatency().
//
// After kIdleSeconds of silence (every sample of every block rendered below kSilenceLevel, and
// no Wake), the sink corks its stream: the server stops asking for sound and the sink's thread
// stops rendering, so an idle program costs next to nothing. Wake uncorks it at once; a note
// sent then is heard as late as one sent while the stream played (the server refills the
// same buffer first).
//
// When the server goes away (it stopped, or crashed), the sink notices, stops rendering and
// tries again on its own thread, half a second later, then every second, until a server
// answers; the stream then plays on from where `render` is. No method waits for the server:
// the destructor ends the thread within one block whatever the server does (gone, or stopped
// and not answering), and `render` is never called again once the destructor returns.
class PulseAudioSink {
 public:
  // Fills `frames` frames of the two channels, which come zeroed; on the sink's thread.
  using Render = std::function<void(float* left, float* right, int frames)>;

  // What the constructor does when no server answers at first.
  enum class Absent {
    kThrow,  // throws OutputError with the server's reason
    kWait,   // returns, and connects as soon as a server answers
  };

  enum class State {
    kConnecting,  // no server has answered yet; trying again
    kPlaying,     // the stream plays on the server
    kLost,        // the server went away after playing; trying again
  };

  // Opens the stream on the default server and sink and starts the sink's thread; waits for the
  // server's first answer (a refusal comes at once when no server runs). The server is asked
  // for a buffer of `bufferFrames` frames in all (its target length; the server may grant
  // another, and the user's PULSE_LATENCY_MSEC overrides it), filled `blockFrames` at a time.
  PulseAudioSink(int sampleRate, int blockFrames, int bufferFrames, Render render,
                 Absent absent = Absent::kThrow);
  ~PulseAudioSink();
  PulseAudioSink(const PulseAudioSink&) = delete;
  PulseAudioSink& operator=(const PulseAudioSink&) = delete;

  // How long from now until what is rendered next is heard: the end of the last written block
  // as the server placed it, less the time since (the server takes blocks in bursts, so just
  // after a write is the longest wait, not a typical one). Before the first answer, the
  // requested buffer; while idle, the wait as it was when the stream was corked (what it still
  // holds plays first when it wakes). From any thread.
  std::chrono::microseconds StreamLatency() const;

  // From any thread.
  State GetState() const { return state_.load(std::memory_order_acquire); }
  bool Playing() const { return GetState() == State::kPlaying; }

  // Without a server: tries again now instead of at the next retry (Play calls it). Returns
  // at once; from any thread.
  void RetryNow();

  // Sound is coming (a note starts): an idle, corked stream plays again, and the silence
  // counts from 0. Cheap while the stream plays (no lock); from any thread, but not from
  // inside `render`.
  void Wake();
  // Whether the stream is corked for silence now. From any thread.
  bool Idle() const { return corked_.load(); }

  static constexpr double kIdleSeconds = 3;
  static constexpr float kSilenceLevel = 1e-4f;  // -80 dB full scale

 private:
  // All of these run on the sink's thread, or with its lock held.
  void Connect(bool mayStartServer);
  void OpenStream();
  void Lost(const char* why);
  void Drop();
  void ScheduleRetry();
  void CancelRetry();
  void Write();
  void WriteSoon();  // Write on the sink's thread at its next turn; the loop's lock held
  // Renders the next block; false when it was silent.
  bool RenderBlock();
  // After a block: counts the silence, and corks the stream once it has lasted kIdleSeconds
  // with no Wake since `wakes`. True when it corked.
  bool CorkWhenIdle(bool silent, std::uint64_t wakes);
  void Settle();
  static void ContextChanged(pa_context* context, void* self);
  static void StreamChanged(pa_stream* stream, void* self);
  static void WriteRequested(pa_stream* stream, std::size_t bytes, void* self);

  const int sampleRate_;
  const int blockFrames_;
  const int bufferFrames_;
  const Absent absent_;
  Render render_;

  pa_threaded_mainloop* loop_ = nullptr;
  // The sink's thread's alone (or under its lock):
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_time_event* retry_ = nullptr;
  int failures_ = 0;         // connections failed in a row, for the back-off
  bool settled_ = false;     // the first connection has played or failed
  bool closing_ = false;     // the destructor runs: no retry
  std::string firstError_;   // why the first connection failed
  std::vector<float> left_, right_, block_;  // block_: one block, interleaved
  std::size_t blockWritten_ = 0;             // bytes of block_ already written
  std::int64_t silentFrames_ = 0;            // rendered in a row below kSilenceLevel
  std::uint64_t wakesSeen_ = 0;              // wakes_ as the silence was last counted

  // Wake counts itself before it looks at corked_, and the sink corks only when no Wake came
  // since it counted: a note started as the sink corks is never left unheard.
  std::atomic<std::uint64_t> wakes_{0};
  std::atomic<bool> corked_{false};  // changed under the loop's lock
  std::atomic<std::int64_t> corkedLatencyUs_{0};  // the wait left as it was corked

  std::atomic<std::int64_t> heardAtUs_;  // steady clock: when the last written frame is heard
  std::atomic<State> state_{State::kConnecting};
};

}  // namespace tindral
