#include "BuiltInSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "MidiMessage.h"
#include "OutputError.h"
#include "PulseAudioSink.h"

namespace tindral {
namespace {

// While a thread opens a synthesizer, FluidSynth's messages on that thread are kept here (the
// last error says why an opening failed) instead of going to the terminal.
thread_local std::string* capturedError = nullptr;

void Log(int level, const char* message, void*) {
  if (level != FLUID_PANIC && level != FLUID_ERR) return;
  if (capturedError != nullptr) {
    *capturedError = message;
    return;
  }
  std::fprintf(stderr, "fluidsynth: %s\n", message);
}

void RouteFluidLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, &Log, nullptr);
    }
  });
}

// The sound server (PulseAudio, and PipeWire desktops answer as PulseAudio) plays through our
// own PulseAudioSink, which can say how late the server plays; when no server answers,
// FluidSynth's drivers are tried in this order, and the first that opens plays.
constexpr const char* kPulseAudio = "pulseaudio";
constexpr std::array kFallbackDrivers = {"alsa", "jack", "oss"};

bool DriverAvailable(fluid_settings_t* settings, const char* name) {
  struct Search {
    const char* name;
    bool found = false;
  } search{name};
  fluid_settings_foreach_option(settings, "audio.driver", &search,
                                [](void* data, const char*, const char* option) {
                                  auto* s = static_cast<Search*>(data);
                                  if (std::string_view(option) == s->name) s->found = true;
                                });
  return search.found;
}

}  // namespace

// BuiltInSynth::kGain = 1.2, measured with bench_loudness (bench/render) on FluidR3_GM: the help
// window's example, one piano row at full volume, peaks at -3.2 dB full scale in `tindral-cli
// wav` and -4.6 dB through the device's path (RMS -19 dB). At FluidSynth's old level for this
// program (0.06, chosen so that sixteen loud rows could never clip) the same row peaked at
// -32 dB. Now the synthesizer alone goes far over full scale when many loud rows play (about
// 17 at this gain for sixteen rows of the loudest programs: bench_synth_gain scaled by 20);
// the master stage brings that down, by the rows first, then by its leveller and limiter.
// TimGM6mb at the same gain: the piano row peaks at -8.7 dB, RMS -21.9 dB through the device's
// path (FluidR3_GM: -4.6 and -19.1), hence kTimGM6mbGain.

std::string BuiltInSynth::FindSoundFont() {
  std::vector<std::string> folders;
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) folders.push_back(exe.parent_path().string());
  folders.emplace_back("/usr/share/sounds/sf2");
  return FindSoundFont(folders);
}

std::string BuiltInSynth::FindSoundFont(const std::vector<std::string>& folders) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const std::string& folder : folders) {
    for (const char* name : {"default-GM.sf2", "FluidR3_GM.sf2", "TimGM6mb.sf2"}) {
      const fs::path candidate = fs::path(folder) / name;
      // A link whose alternative was removed is not a SoundFont: the next one is.
      if (fs::is_regular_file(candidate, error)) return candidate.string();
    }
  }
  return {};
}

bool BuiltInSynth::IsSoundFont(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && fluid_is_soundfont(path.c_str());
}

namespace {

// FluidSynth's audio.period-size (frames, 64-8192) and audio.periods (2-64) for a buffer.
constexpr int kPeriodFrames = 64, kMinPeriods = 2, kMaxPeriods = 64, kLongBufferPeriods = 16;

struct Periods {
  int size, count;
};

Periods PeriodsOf(int bufferFrames) {
  if (bufferFrames <= kPeriodFrames * kMaxPeriods)
    return {kPeriodFrames, std::clamp(bufferFrames / kPeriodFrames, kMinPeriods, kMaxPeriods)};
  return {bufferFrames / kLongBufferPeriods, kLongBufferPeriods};
}

}  // namespace

int BuiltInSynth::BufferFramesFor(int latencyMs) {
  if (latencyMs <= 0) return kDefaultBufferFrames;
  const long frames = std::lround(std::clamp(latencyMs, kMinLatencyMs, kMaxLatencyMs) *
                                  static_cast<double>(kSampleRate) / 1000.0);
  const int period = frames <= kPeriodFrames * kMaxPeriods ? kPeriodFrames : kLongBufferPeriods;
  const Periods periods = PeriodsOf(static_cast<int>(std::lround(static_cast<double>(frames) / period)) * period);
  return periods.size * periods.count;
}

double BuiltInSynth::GainFor(const std::string& soundFontPath) {
  std::error_code error;
  const std::filesystem::path font = std::filesystem::canonical(soundFontPath, error);
  return !error && font.filename() == "TimGM6mb.sf2" ? kTimGM6mbGain : kGain;
}

namespace {

fluid_settings_t* NewSettings(double gain, int bufferFrames) {
  fluid_settings_t* settings = new_fluid_settings();
  const Periods periods = PeriodsOf(bufferFrames);
  fluid_settings_setint(settings, "audio.period-size", periods.size);
  fluid_settings_setint(settings, "audio.periods", periods.count);
  fluid_settings_setnum(settings, "synth.gain", gain);
  fluid_settings_setnum(settings, "synth.sample-rate", BuiltInSynth::kSampleRate);
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
  fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
  fluid_settings_setstr(settings, "audio.jack.id", "Tindral");
  return settings;
}

// The first synthesizer of a process sets up FluidSynth's shared tables (its default
// modulators among them); a second one made at the same moment can copy them half-built and
// play too loud. One at a time.
fluid_synth_t* NewSynth(fluid_settings_t* settings) {
  static std::mutex creating;
  const std::lock_guard lock(creating);
  return new_fluid_synth(settings);
}

}  // namespace

class BuiltInSynth::CaptureErrors {
 public:
  CaptureErrors() { capturedError = &last_; }
  ~CaptureErrors() { capturedError = nullptr; }
  CaptureErrors(const CaptureErrors&) = delete;
  CaptureErrors& operator=(const CaptureErrors&) = delete;
  std::string Take() { return std::exchange(last_, {}); }

 private:
  std::string last_;
};

BuiltInSynth::BuiltInSynth(const std::string& soundFontPath, Audio audio, int bufferFrames)
    : soundFontPath_(soundFontPath) {
  preloads_.fill(-1);
  if (soundFontPath_.empty()) {
    throw OutputError("no General MIDI SoundFont beside the program or in /usr/share/sounds/sf2");
  }
  RouteFluidLog();
  CaptureErrors capture;
  settings_ = NewSettings(GainFor(soundFontPath_), bufferFrames);
  synth_ = NewSynth(settings_);
  if (synth_ == nullptr) Abandon("FluidSynth could not start: " + capture.Take());
  // The audio output first: when there is none, the SoundFont need not be read at all.
  OpenAudio(audio, capture);
  if (fluid_synth_sfload(synth_, soundFontPath_.c_str(), 1) == FLUID_FAILED) {
    Abandon("cannot load the SoundFont " + soundFontPath_ + ": " + capture.Take());
  }
}

void BuiltInSynth::OpenAudio(Audio audio, CaptureErrors& capture) {
  if (audio == Audio::kSoundServer) {
    const std::string why = OpenPulseAudio(true);
    if (pulse_ == nullptr) Abandon("no audio output (" + why + ")");
  }
  if (audio == Audio::kDevice) {
    std::string reasons = OpenPulseAudio(false);
    for (const char* name : kFallbackDrivers) {
      if (pulse_ != nullptr) break;
      if (!DriverAvailable(settings_, name)) continue;
      fluid_settings_setstr(settings_, "audio.driver", name);
      driver_ = new_fluid_audio_driver2(settings_, &BuiltInSynth::PlayBlock, this);
      if (driver_ != nullptr) {
        audioDriver_ = name;
        break;
      }
      reasons += std::string(reasons.empty() ? "" : "; ") + name + ": " + capture.Take();
    }
    if (driver_ == nullptr && pulse_ == nullptr) Abandon("no audio output (" + reasons + ")");
  }
}

void BuiltInSynth::Abandon(const std::string& why) {
  pulse_.reset();
  if (driver_ != nullptr) delete_fluid_audio_driver(driver_);
  if (synth_ != nullptr) delete_fluid_synth(synth_);
  delete_fluid_settings(settings_);
  throw OutputError(why);
}

BuiltInSynth::~BuiltInSynth() {
  StopPreloads();
  pulse_.reset();  // its thread synthesizes: it ends before the synthesizer goes
  if (driver_ != nullptr) delete_fluid_audio_driver(driver_);
  delete_fluid_synth(synth_);
  delete_fluid_settings(settings_);
}

void BuiltInSynth::Send(std::uint32_t message) {
  const std::uint8_t status = midi::Status(message) & midi::kStatusMask;
  const int channel = midi::Status(message) & midi::kChannelMask;
  const int data1 = midi::Data1(message) & midi::kMaxDataByte;
  const int data2 = midi::Data2(message) & midi::kMaxDataByte;
  switch (status) {
    case midi::kNoteOnStatus:  // velocity 0 is a note off, as FluidSynth treats it
      stage_.NoteStarted(channel, data2);
      fluid_synth_noteon(synth_, channel, data1, data2);
      // An idle stream plays again; after the note is on, so that its first block has it.
      if (pulse_ != nullptr && data2 > 0) pulse_->Wake();
      break;
    case midi::kNoteOffStatus:  // FluidSynth has no use for the release velocity
      fluid_synth_noteoff(synth_, channel, data1);
      break;
    case midi::kProgramChangeStatus:
      fluid_synth_program_change(synth_, channel, data1);
      break;
    default:
      break;
  }
}

std::string BuiltInSynth::Name() const {
  const std::string font = std::filesystem::path(soundFontPath_).filename().string();
  return "built-in synthesizer (FluidSynth " + std::string(fluid_version_str()) + ", " + font +
         (audioDriver_.empty() ? std::string(", offline") : ", " + audioDriver_) + ")";
}

void BuiltInSynth::Render(float* left, float* right, int frames) {
  fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1);
}

void BuiltInSynth::RenderMastered(float* left, float* right, int frames) {
  Render(left, right, frames);
  stage_.Process(left, right, frames);
}

int BuiltInSynth::PlayBlock(void* self, int len, int nfx, float* fx[], int nout, float* out[]) {
  (void)nfx;
  (void)fx;  // only JACK with audio.jack.multi has them; reverb and chorus go to the mix
  if (nout < 2) return FLUID_FAILED;
  auto* synth = static_cast<BuiltInSynth*>(self);
  // The driver has zeroed the buffers; FluidSynth adds the dry sound and the effects to them.
  float* effects[4] = {out[0], out[1], out[0], out[1]};
  const int result = fluid_synth_process(synth->synth_, len, 4, effects, 2, out);
  synth->stage_.Process(out[0], out[1], len);
  return result;
}

std::string BuiltInSynth::OpenPulseAudio(bool waitForServer) {
  // The same buffer as FluidSynth's own drivers get (by default 16 periods of 64 frames,
  // 23 ms), filled one period at a time.
  int periodSize = 0, periods = 0;
  fluid_settings_getint(settings_, "audio.period-size", &periodSize);
  fluid_settings_getint(settings_, "audio.periods", &periods);
  try {
    pulse_ = std::make_unique<PulseAudioSink>(
        kSampleRate, periodSize, periodSize * periods, [this](float* left, float* right, int frames) {
          float* out[2] = {left, right};
          PlayBlock(this, frames, 0, nullptr, 2, out);
        },
        waitForServer ? PulseAudioSink::Absent::kWait : PulseAudioSink::Absent::kThrow);
  } catch (const OutputError& e) {
    return std::string(kPulseAudio) + ": " + e.what();
  }
  audioDriver_ = kPulseAudio;
  return {};
}

std::chrono::microseconds BuiltInSynth::Latency() const {
  std::int64_t frames = LatencyFrames();
  if (pulse_ != nullptr) {
    // A note sent now goes into the next block rendered, which starts where the last one
    // written ends: it is heard when that end is (measured by the server after the write, less
    // the time since; see PulseAudioSink), plus the master stage's delay.
    return std::chrono::microseconds(frames * 1'000'000 / kSampleRate) + pulse_->StreamLatency();
  }
  if (driver_ != nullptr) {
    int periodSize = 0, periods = 0;
    fluid_settings_getint(settings_, "audio.period-size", &periodSize);
    fluid_settings_getint(settings_, "audio.periods", &periods);
    frames += std::int64_t{periodSize} * periods;
  }
  return std::chrono::microseconds(frames * 1'000'000 / kSampleRate);
}

int BuiltInSynth::BufferFrames() const {
  int periodSize = 0, periods = 0;
  fluid_settings_getint(settings_, "audio.period-size", &periodSize);
  fluid_settings_getint(settings_, "audio.periods", &periods);
  return periodSize * periods;
}

int BuiltInSynth::ActiveVoices() const { return fluid_synth_get_active_voice_count(synth_); }

OutputStatus BuiltInSynth::Status() const {
  if (pulse_ == nullptr) return OutputStatus::kSounding;
  switch (pulse_->GetState()) {
    case PulseAudioSink::State::kPlaying:
      return OutputStatus::kSounding;
    case PulseAudioSink::State::kConnecting:
      return OutputStatus::kNoSoundServer;
    case PulseAudioSink::State::kLost:
      break;
  }
  return OutputStatus::kServerLost;
}

bool BuiltInSynth::Idle() const { return pulse_ != nullptr && pulse_->Idle(); }

void BuiltInSynth::Reconnect() {
  if (pulse_ != nullptr) pulse_->RetryNow();
}

void BuiltInSynth::Preload(int channel, int program) {
  const std::lock_guard lock(preloadMutex_);
  preloads_[channel & midi::kChannelMask] = program & midi::kMaxDataByte;
  if (!preloader_.joinable()) preloader_ = std::thread(&BuiltInSynth::RunPreloads, this);
  preloadWake_.notify_all();
}

void BuiltInSynth::WaitForPreloads() {
  std::unique_lock lock(preloadMutex_);
  preloadWake_.wait(lock, [this] {
    return !preloading_ && std::all_of(preloads_.begin(), preloads_.end(), [](int p) { return p < 0; });
  });
}

// Loading holds FluidSynth's lock for the time it takes: messages from the players wait that
// long, as they would have at the row's first note, but the audio thread does not.
void BuiltInSynth::RunPreloads() {
  std::unique_lock lock(preloadMutex_);
  for (;;) {
    const auto next = std::find_if(preloads_.begin(), preloads_.end(), [](int p) { return p >= 0; });
    if (preloadStop_) return;
    if (next == preloads_.end()) {
      preloadWake_.wait(lock);
      continue;
    }
    const int channel = static_cast<int>(next - preloads_.begin());
    const int program = std::exchange(*next, -1);
    preloading_ = true;
    lock.unlock();
    fluid_synth_program_change(synth_, channel, program);
    lock.lock();
    preloading_ = false;
    preloadWake_.notify_all();
  }
}

void BuiltInSynth::StopPreloads() {
  {
    const std::lock_guard lock(preloadMutex_);
    preloadStop_ = true;
    preloadWake_.notify_all();
  }
  if (preloader_.joinable()) preloader_.join();
}

}  // namespace tindral
