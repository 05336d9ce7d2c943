// How late the built-in synthesizer is heard on the sound server, as Latency() reports it to
// the score view: the master stage's share, the server's share (the stream's measured latency
// less the time since it was measured) and the total, sampled every 50 ms over 3 s of playing, beside
// what FluidSynth's buffer sizes alone would say. Then the sink alone for a few requested
// buffer lengths: what the server makes of them.
//
// Then how late a note is really heard, beside what Latency() said when it was sent. A short
// loud woodblock note is sent every 300 ms, 20 times; a second stream records the null sink's
// monitor ("testnull.monitor") in fragments of 64 frames (1.45 ms) on a thread of its own that
// reads all the time. Each fragment is placed on the steady clock at the moment the record
// stream's latency was asked, just after its read returned, less that latency (how long ago
// its last frame went into the monitor), and its frames 1/44100 s apart before that. A note's
// onset is the first frame above kOnsetLevel after at least 10 ms below it (the reverb's tail
// between notes stays below it); heard delay = onset - send. Why this is sound, and what
// bounds it:
//  - The monitor gets a block at the moment the null sink takes it from the streams, which is
//    what "comes out of the sink" means on a sink with no device: the sink's own clock calls
//    it played at most one sink block later, and a record stream of 1.45 ms fragments makes
//    the sink work in blocks that small (its latency while recorded is printed).
//  - While reads keep up, the server's figure for the record stream is negative (minus the
//    sink's latency: the monitor has the frame before the sink's clock plays it) and pa_simple
//    gives 0; the placement is then the read's return, within the 1.45 ms above. The notes
//    wait until the recording has caught up with its start-up backlog.
//  - The read's return is an upper bound that needs no figure from the server: the onset had
//    reached the monitor by then. It is printed too, as are how often reads returned and the
//    longest gap: if the monitor came in large chunks, the two would part by a chunk.
//  - The threshold is crossed a little after the note starts: that attack is measured offline
//    on the same note through the master stage and printed, and taken off in one row.
// Last, the same with each note sent after idle silence (the stream corked): how much later
// than the floor above the first note after idle is heard.
// Recording makes the sink run at a smaller latency than it would unrecorded, so the figures
// of Latency() in this section are not those of the first; the comparison holds because
// Latency() follows what the server measures either way.
//
//   bench_output_latency            on a private PulseAudio server with a null sink
//   bench_output_latency --found    on the server this session finds (a desktop's own); the
//                                   heard section needs the private server's null sink and
//                                   is left out
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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

// --- How late a note is heard, measured on the sink's monitor ---

using Clock = std::chrono::steady_clock;

constexpr int kFragmentFrames = 64;
constexpr int kChannels = 2;
constexpr std::uint8_t kWoodblock = 115;  // General MIDI program: short, and loud from its first frame
constexpr std::uint8_t kKey = 84;         // MIDI key
constexpr int kNotes = 20;
constexpr auto kNoteSpacing = 300ms;
// After idle silence: notes far enough apart that the note's reverb has died away and the
// stream has gone idle before the next.
constexpr int kIdleNotes = 6;
constexpr auto kIdleSpacing = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
    std::chrono::duration<double>(tindral::PulseAudioSink::kIdleSeconds + 3));
constexpr auto kNoteLength = 50ms;
// Full scale 1.0. A note peaks at about 0.5 within a few ms; FluidSynth's reverb leaves a tail
// of 0.03 falling to 0.005 until the next note, so the level is never silent between notes.
constexpr float kOnsetLevel = 0.1f;
constexpr int kQuietFrames = kRate / 100;  // 10 ms below kOnsetLevel before an onset
// The monitor starts delivering up to 2 s after the record stream opens, then catches up: the
// notes wait until the record stream's latency has stayed below this for kLiveFor.
constexpr auto kLiveLatency = 5ms;
constexpr auto kLiveFor = 300ms;

double Ms(Clock::duration t) { return std::chrono::duration<double, std::milli>(t).count(); }

// One fragment as the record thread read it.
struct Fragment {
  Clock::time_point returned;  // when pa_simple_read returned it
  Clock::time_point asked;     // when the record stream's latency was asked, just after
  std::int64_t latencyUs;      // that latency: how long before `asked` its last frame was played
  std::size_t endFrame;        // one past its last frame in MonitorRecorder::Levels()
};

// Records the null sink's monitor in small fragments on a thread of its own, keeping each
// frame's level (the louder channel) and when each fragment came.
class MonitorRecorder {
 public:
  // Opens the record stream; it records, into the server's buffer, from now on. Room for
  // `seconds` of sound: the thread stops reading when it is full.
  explicit MonitorRecorder(int seconds) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(kRate), kChannels};
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = kFragmentFrames * kChannels * sizeof(float);
    int error = 0;
    stream_ = pa_simple_new(nullptr, "Tindral benchmark", PA_STREAM_RECORD, "testnull.monitor",
                            "what the sink played", &spec, nullptr, &attr, &error);
    if (stream_ == nullptr) throw tindral::OutputError(pa_strerror(error));
    levels_.reserve(static_cast<std::size_t>(seconds) * kRate);
    fragments_.reserve(levels_.capacity() / kFragmentFrames + 1);
  }
  ~MonitorRecorder() {
    Stop();
    pa_simple_free(stream_);
  }
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  void Start() { thread_ = std::thread(&MonitorRecorder::Run, this); }

  // Waits until reads come as the sink plays, not from a backlog; false after 10 s without.
  bool WaitUntilLive() const {
    const Clock::time_point give_up = Clock::now() + 10s;
    Clock::time_point liveSince = Clock::time_point::max();
    while (Clock::now() < give_up) {
      const std::int64_t us = latencyUs_.load(std::memory_order_relaxed);
      const Clock::time_point now = Clock::now();
      if (us < 0 || us >= std::chrono::microseconds(kLiveLatency).count()) {
        liveSince = Clock::time_point::max();
      } else if (liveSince == Clock::time_point::max()) {
        liveSince = now;
      } else if (now - liveSince >= kLiveFor) {
        return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // A read returns within a fragment (1.45 ms) while the sink plays.
  void Stop() {
    stop_.store(true, std::memory_order_relaxed);
    if (thread_.joinable()) thread_.join();
  }

  // Read these only after Stop.
  const std::vector<float>& Levels() const { return levels_; }
  const std::vector<Fragment>& Fragments() const { return fragments_; }

 private:
  void Run() {
    std::vector<float> block(kFragmentFrames * kChannels);
    int error = 0;
    while (!stop_.load(std::memory_order_relaxed) && levels_.size() + kFragmentFrames <= levels_.capacity()) {
      if (pa_simple_read(stream_, block.data(), block.size() * sizeof(float), &error) < 0) break;
      const Clock::time_point returned = Clock::now();
      const pa_usec_t latency = pa_simple_get_latency(stream_, &error);
      const Clock::time_point asked = Clock::now();
      for (int i = 0; i < kFragmentFrames; ++i) {
        levels_.push_back(std::max(std::fabs(block[kChannels * i]), std::fabs(block[kChannels * i + 1])));
      }
      const auto us = latency == static_cast<pa_usec_t>(-1) ? -1 : static_cast<std::int64_t>(latency);
      fragments_.push_back({returned, asked, us, levels_.size()});
      latencyUs_.store(us, std::memory_order_relaxed);
    }
  }

  pa_simple* stream_ = nullptr;
  std::vector<float> levels_;        // the record thread's alone until Stop
  std::vector<Fragment> fragments_;  // likewise
  std::atomic<std::int64_t> latencyUs_{-1};  // the last fragment's, for WaitUntilLive
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The null sink's own latency and the one it was configured for, in ms, as pactl shows them.
std::string SinkLatency() {
  std::unique_ptr<FILE, int (*)(FILE*)> out(popen("pactl list sinks 2>/dev/null", "r"), pclose);
  if (!out) return "unknown";
  char line[512];
  long long now = -1, configured = -1;
  while (std::fgets(line, sizeof line, out.get()) != nullptr) {
    if (std::sscanf(line, " Latency: %lld usec, configured %lld usec", &now, &configured) == 2) break;
  }
  if (now < 0) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f ms (configured %.2f ms)", now / 1000.0, configured / 1000.0);
  return text;
}

struct OfflineOnset {
  double onsetMs;  // after the note's start, the master stage's delay included
  double stageMs;  // that delay
};

// When the note crosses kOnsetLevel, rendered offline through the master stage.
OfflineOnset OnsetOffline() {
  BuiltInSynth synth(BuiltInSynth::FindSoundFont(), BuiltInSynth::Audio::kNone);
  synth.Send(tindral::midi::ChangeProgram(0, kWoodblock));
  std::vector<float> left(kFragmentFrames), right(kFragmentFrames);
  synth.Send(tindral::midi::NoteOn(0, kKey, tindral::midi::kMaxDataByte));
  for (int done = 0; done < kRate; done += kFragmentFrames) {
    synth.RenderMastered(left.data(), right.data(), kFragmentFrames);
    for (int i = 0; i < kFragmentFrames; ++i) {
      if (std::max(std::fabs(left[i]), std::fabs(right[i])) > kOnsetLevel) {
        return {(done + i) * 1000.0 / kRate, synth.LatencyFrames() * 1000.0 / kRate};
      }
    }
  }
  return {-1, synth.LatencyFrames() * 1000.0 / kRate};
}

struct Note {
  Clock::time_point sent;
  double reportedMs;  // Latency() just before the send
};

// Where the recording places each frame on the steady clock, and when the read returned it.
struct Timeline {
  std::vector<Clock::time_point> placed;
  std::vector<Clock::time_point> returned;
};

Timeline PlaceFrames(const MonitorRecorder& recorder) {
  Timeline line;
  line.placed.resize(recorder.Levels().size());
  line.returned.resize(recorder.Levels().size());
  std::size_t begin = 0;
  for (const Fragment& f : recorder.Fragments()) {
    const auto latency = std::chrono::microseconds(std::max<std::int64_t>(f.latencyUs, 0));
    const Clock::time_point last = f.asked - latency;
    for (std::size_t i = begin; i < f.endFrame; ++i) {
      const auto before = std::chrono::nanoseconds((f.endFrame - 1 - i) * 1'000'000'000LL / kRate);
      line.placed[i] = last - before;
      line.returned[i] = f.returned;
    }
    begin = f.endFrame;
  }
  return line;
}

// The first frame above kOnsetLevel after kQuietFrames below it, placed no earlier than `from`.
std::optional<std::size_t> FindOnset(const std::vector<float>& levels, const Timeline& line,
                                     Clock::time_point from) {
  const auto start = std::lower_bound(line.placed.begin(), line.placed.end(), from) - line.placed.begin();
  int quiet = 0;
  for (std::size_t i = std::max<std::ptrdiff_t>(start - kQuietFrames, 0); i < levels.size(); ++i) {
    if (levels[i] <= kOnsetLevel) {
      ++quiet;
    } else if (quiet >= kQuietFrames && static_cast<std::ptrdiff_t>(i) >= start) {
      return i;
    } else {
      quiet = 0;
    }
  }
  return std::nullopt;
}

std::string SpreadText(const std::vector<double>& values) {
  if (values.empty()) return "none";
  const Spread s = SpreadOf(values);
  char text[96];
  std::snprintf(text, sizeof text, "%8.2f %8.2f %8.2f", s.median, s.min, s.max);
  return text;
}

// Sends kNotes short loud notes kNoteSpacing apart and finds each in the monitor's recording.
// `afterIdle`: kIdleNotes notes instead, each once the stream has gone idle after the silence
// that follows the one before (the first note after idle, against the floor of the others).
void MeasureHeard(const char* label, const char* latencyMsec, double attackMs, bool afterIdle = false) {
  const int noteCount = afterIdle ? kIdleNotes : kNotes;
  const auto spacing = afterIdle ? kIdleSpacing : Clock::duration(kNoteSpacing);
  // The record stream must not get PULSE_LATENCY_MSEC (libpulse would make its fragments as
  // long), the synthesizer's stream must. libpulse reads it only while it makes a stream; the
  // record stream's libpulse thread, the only one running here, makes none.
  unsetenv("PULSE_LATENCY_MSEC");
  const auto playing = std::chrono::duration_cast<std::chrono::seconds>(noteCount * spacing);
  MonitorRecorder recorder(static_cast<int>(playing.count()) + 5);
  if (latencyMsec != nullptr) setenv("PULSE_LATENCY_MSEC", latencyMsec, 1);
  BuiltInSynth synth(BuiltInSynth::FindSoundFont(), BuiltInSynth::Audio::kDevice);
  unsetenv("PULSE_LATENCY_MSEC");
  recorder.Start();

  // A first note loads the instrument's samples; then the stream's latency settles.
  synth.Send(tindral::midi::ChangeProgram(0, kWoodblock));
  synth.Send(tindral::midi::NoteOn(0, kKey, 1));
  std::this_thread::sleep_for(kNoteLength);
  synth.Send(tindral::midi::NoteOff(0, kKey, 0));
  std::this_thread::sleep_for(1s);
  if (!recorder.WaitUntilLive()) {
    std::printf("\nheard, %s: the monitor's recording did not catch up within 10 s\n", label);
    return;
  }

  std::vector<Note> notes;
  const Clock::time_point first = Clock::now();
  int idleBefore = 0;
  for (int n = 0; n < noteCount; ++n) {
    std::this_thread::sleep_until(first + n * spacing);
    if (afterIdle && synth.Idle()) ++idleBefore;
    const double reported = Ms(synth.Latency());
    const Clock::time_point sent = Clock::now();
    synth.Send(tindral::midi::NoteOn(0, kKey, tindral::midi::kMaxDataByte));
    notes.push_back({sent, reported});
    std::this_thread::sleep_until(sent + kNoteLength);
    synth.Send(tindral::midi::NoteOff(0, kKey, 0));
  }
  const auto lastHeard = std::chrono::milliseconds(static_cast<int>(notes.back().reportedMs));
  std::this_thread::sleep_until(notes.back().sent + lastHeard + 1s);
  const std::string sinkLatency = SinkLatency();
  recorder.Stop();

  const std::vector<float>& levels = recorder.Levels();
  const std::vector<Fragment>& fragments = recorder.Fragments();
  const Timeline line = PlaceFrames(recorder);
  std::vector<double> heard, reported, difference, lessAttack, upper;
  std::optional<Clock::time_point> lastOnset;
  for (const Note& note : notes) {
    // Not before the send less a margin for the placement's error, and clear of the note before.
    Clock::time_point from = note.sent - 20ms;
    if (lastOnset) from = std::max(from, *lastOnset + spacing / 2);
    const std::optional<std::size_t> onset = FindOnset(levels, line, from);
    if (!onset || line.placed[*onset] > note.sent + 2s) continue;
    lastOnset = line.placed[*onset];
    heard.push_back(Ms(line.placed[*onset] - note.sent));
    reported.push_back(note.reportedMs);
    difference.push_back(heard.back() - note.reportedMs);
    lessAttack.push_back(difference.back() - attackMs);
    upper.push_back(Ms(line.returned[*onset] - note.sent));
  }

  // The record stream's figures while the notes played (before, it was catching up).
  std::vector<double> recordLatency, gaps;
  int saidZero = 0, unanswered = 0, during = 0;
  for (std::size_t i = 1; i < fragments.size(); ++i) {
    if (fragments[i].returned < notes.front().sent) continue;
    ++during;
    if (fragments[i].latencyUs < 0) ++unanswered;
    if (fragments[i].latencyUs == 0) ++saidZero;
    if (fragments[i].latencyUs >= 0) recordLatency.push_back(fragments[i].latencyUs / 1000.0);
    gaps.push_back(Ms(fragments[i].returned - fragments[i - 1].returned));
  }
  std::vector<double> sortedGaps = gaps;
  std::sort(sortedGaps.begin(), sortedGaps.end());
  const double gap99 = sortedGaps.empty() ? 0 : sortedGaps[sortedGaps.size() * 99 / 100];

  std::printf("\nheard, %s: %zu of %d notes found in the monitor (ms)   median      min      max\n", label,
              heard.size(), noteCount);
  if (afterIdle) std::printf("  (%d of them sent while the stream was idle)\n", idleBefore);
  std::printf("  heard delay (onset - send)                          %s\n", SpreadText(heard).c_str());
  std::printf("  Latency() just before the send                      %s\n", SpreadText(reported).c_str());
  std::printf("  heard - Latency()                                   %s\n", SpreadText(difference).c_str());
  std::printf("  the same, less the note's attack (%.2f ms)          %s\n", attackMs,
              SpreadText(lessAttack).c_str());
  std::printf("  read returned - send (heard can be no later)        %s\n", SpreadText(upper).c_str());
  std::printf("  heard - Latency() note by note:");
  for (double d : difference) std::printf(" %.1f", d);
  std::printf("\n  record stream's latency while the notes played     %s   %d of %d fragments said 0 (the\n"
              "    server's figure was negative: pa_simple gives 0 then), %d unanswered\n",
              SpreadText(recordLatency).c_str(), saidZero, during, unanswered);
  std::printf("  reads of %d frames returned every                   %s   99%% within %.2f ms\n",
              kFragmentFrames, SpreadText(gaps).c_str(), gap99);
  std::printf("  null sink's latency while recorded: %s\n", sinkLatency.c_str());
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
    std::printf("(with nothing recording it, the null sink takes the stream's blocks in bursts and drops\n"
                " them at once: between bursts all that was written counts as played, and the wait reads 0;\n"
                " the 'heard' runs below, with its monitor recorded, behave as a sound card does)\n");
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
    if (!found) {
      const OfflineOnset offline = OnsetOffline();
      std::printf(
          "\nheard: a woodblock note (GM program %d, MIDI key %d) every %lld ms; its onset is the first "
          "frame above %g after 10 ms below it.\nRendered offline, a note crosses that %.2f ms after "
          "it starts: %.2f ms the master stage's delay (which Latency() counts), %.2f ms its attack.\n",
          kWoodblock + 1, kKey, static_cast<long long>(kNoteSpacing.count()), kOnsetLevel, offline.onsetMs,
          offline.stageMs, offline.onsetMs - offline.stageMs);
      const double attack = offline.onsetMs - offline.stageMs;
      MeasureHeard("default", nullptr, attack);
      MeasureHeard("PULSE_LATENCY_MSEC=60", "60", attack);
      MeasureHeard("PULSE_LATENCY_MSEC=300", "300", attack);
      MeasureHeard("default, each note after idle silence", nullptr, attack, true);
    }
  } catch (const tindral::OutputError& e) {
    std::printf("no output: %s\n", e.what());
  }
}
