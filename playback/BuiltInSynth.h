#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MasterStage.h"
#include "MidiOutput.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

namespace tindral {

class PulseAudioSink;

// The built-in software synthesizer: FluidSynth with a General MIDI SoundFont. Made either with
// an audio output (it plays through the desktop's audio system: PulseAudio or PipeWire through
// our own PulseAudioSink, else FluidSynth's ALSA, JACK or OSS driver) or without one, for
// rendering offline (tests, writing a score to a sound file). Both use the same SoundFont
// lookup and the same settings, so they sound the same. What goes to the audio device passes
// through a MasterStage (level and limiter); offline, Render gives the synthesizer's own
// sound, and RenderMastered the sound the device would get.
class BuiltInSynth : public MidiOutput {
 public:
  // Output level (FluidSynth's synth.gain; its default is 0.2), before the master stage:
  // one piano row at full volume at an ordinary level. Measured: see the .cpp file.
  static constexpr double kGain = 1.2;
  // TimGM6mb's instruments are quieter (its piano 2.8 dB in RMS): it gets this much more.
  static constexpr double kTimGM6mbGain = 1.4 * kGain;

  // The gain for a SoundFont (default-GM.sf2 is a link to one of them).
  static double GainFor(const std::string& soundFontPath);
  static constexpr int kSampleRate = 44100;  // frames per second

  enum class Audio {
    kNone,         // offline: Render and RenderMastered
    kDevice,       // the first audio output that opens (see the constructor)
    kSoundServer,  // the sound server only; when none answers yet, it plays once one does
  };

  // The General MIDI SoundFont to use: the first of default-GM.sf2 (Debian's alternative, which
  // the administrator chooses; FluidR3_GM when installed, else TimGM6mb), FluidR3_GM.sf2 and
  // TimGM6mb.sf2 found beside the executable, then in /usr/share/sounds/sf2. Empty if none.
  static std::string FindSoundFont();
  // The same in `folders`, in their order.
  static std::string FindSoundFont(const std::vector<std::string>& folders);
  // Whether `path` is a file that begins as a SoundFont (.sf2 or .sf3) does; its contents are
  // checked only when it loads.
  static bool IsSoundFont(const std::string& path);

  // The audio output's buffer in frames at kSampleRate: FluidSynth's default (16 periods of
  // 64 frames, 23 ms), or what the user chose (设置 ▸ 延迟).
  static constexpr int kDefaultBufferFrames = 1024;
  static constexpr int kMinLatencyMs = 3, kMaxLatencyMs = 500;
  // The buffer for a latency of `latencyMs` (held to kMinLatencyMs-kMaxLatencyMs), 0 for the
  // default: whole periods of FluidSynth's sizes (audio.period-size 64-8192 frames,
  // audio.periods 2-64).
  static int BufferFramesFor(int latencyMs);

  // Loads `soundFontPath` (its samples load lazily, at the first program change of each
  // instrument, so this is quick) and with Audio::kDevice starts the first audio output that
  // opens: the sound server (PulseAudio, or PipeWire answering as PulseAudio), then FluidSynth's
  // alsa, jack and oss drivers. Audio::kSoundServer opens the server's stream whether a server
  // answers or not. Throws OutputError saying why when the SoundFont does not load or no audio
  // output opens. FluidSynth's own messages stay off the terminal while it opens; afterwards
  // only its errors are shown. The audio output gets a buffer of `bufferFrames` frames
  // (BufferFramesFor) in all.
  BuiltInSynth(const std::string& soundFontPath, Audio audio,
               int bufferFrames = kDefaultBufferFrames);
  ~BuiltInSynth() override;
  BuiltInSynth(const BuiltInSynth&) = delete;
  BuiltInSynth& operator=(const BuiltInSynth&) = delete;

  // Note on, note off and program change; other messages are ignored. Thread-safe (FluidSynth
  // serialises its calls), each message whole. On the sound server, a note on wakes a stream
  // that went idle after a few seconds of silence (PulseAudioSink).
  void Send(std::uint32_t message) override;
  std::string Name() const override;

  // On the sound server: kSounding while the stream plays, else whether a server ever
  // answered (the stream reconnects by itself). With FluidSynth's drivers, kSounding.
  OutputStatus Status() const override;
  void Reconnect() override;
  // On the sound server: whether the stream is corked after a few seconds of silence (the next
  // note on wakes it). False with FluidSynth's drivers and offline.
  bool Idle() const;

  // A program change on `channel`, made on a thread of the synthesizer's own: FluidSynth loads
  // a program's samples when a channel first selects it, which would otherwise delay the
  // row's first note by the loading (about 5-13 ms for an instrument of FluidR3_GM). The
  // channel keeps the program selected, so the player's own program change costs nothing
  // then. Only the latest program asked for a channel is loaded.
  void Preload(int channel, int program) override;
  // Waits until every Preload asked for so far is done (benchmarks and tests).
  void WaitForPreloads();

  // Renders the next `frames` frames of sound, -1.0 to 1.0 at full scale, into two channels:
  // the synthesizer alone, which may go over full scale when many rows play (a render that
  // mixes several synthesizers runs one MasterStage on the mix). Only without an audio
  // driver; call it from one thread.
  void Render(float* left, float* right, int frames);

  // The same, through this synthesizer's master stage, as the audio device gets it: late by
  // LatencyFrames(), never at full scale. Only without an audio driver; from one thread.
  void RenderMastered(float* left, float* right, int frames);

  // How much later than the messages the sound comes out of the master stage, in frames at
  // kSampleRate (the audio system adds its own buffering on top).
  int LatencyFrames() const { return stage_.LatencyFrames(); }

  // How much later than Send a note is heard: the master stage's delay and
  //  - on the sound server: the wait until what is rendered next is heard, from the server's
  //    own figure after the last write (what is queued plus the sink's own latency, so it
  //    follows what the server granted, the user's PULSE_LATENCY_MSEC and the device) less
  //    the time since;
  //  - with one of FluidSynth's drivers: the driver's buffers only (audio.period-size x
  //    audio.periods), an estimate that knows nothing of the system below them.
  // Thread-safe: the window reads it while the audio thread plays.
  std::chrono::microseconds Latency() const override;

  // The voices sounding now, releasing ones included: what rendering costs (roughly the same
  // per voice). Thread-safe, like Send.
  int ActiveVoices() const;

  // The audio output's buffer as FluidSynth's settings hold it (audio.period-size x
  // audio.periods), in frames; what the sound server's stream asks for too.
  int BufferFrames() const;

  const std::string& SoundFontPath() const { return soundFontPath_; }
  std::string SoundFont() const override { return soundFontPath_; }
  // "pulseaudio" for the sound server, else FluidSynth's driver's name; empty without one.
  const std::string& AudioDriver() const { return audioDriver_; }

  // The master stage's gains on the last frame it processed (see MasterStage); read them only
  // without an audio driver, from the thread that renders.
  const MasterStage& Stage() const { return stage_; }

 private:
  // The audio driver's callback, on its audio thread: synthesizes `len` frames into out[0]
  // (left) and out[1] (right) and runs the master stage on them.
  static int PlayBlock(void* self, int len, int nfx, float* fx[], int nout, float* out[]);

  class CaptureErrors;  // FluidSynth's messages on the thread that opens it
  // The audio output that `audio` asks for; Abandon when there is none.
  void OpenAudio(Audio audio, CaptureErrors& capture);
  // Frees what the constructor made so far and throws OutputError(why).
  [[noreturn]] void Abandon(const std::string& why);
  // Opens the sound server's stream, or returns why not.
  std::string OpenPulseAudio(bool waitForServer);
  void RunPreloads();  // the preloading thread

  void StopPreloads();

  std::string soundFontPath_;
  std::string audioDriver_;
  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  _fluid_audio_driver_t* driver_ = nullptr;  // FluidSynth's driver, when the server did not answer
  std::unique_ptr<PulseAudioSink> pulse_;     // or the server's stream
  MasterStage stage_{kSampleRate};  // Process on the audio thread, or the rendering one

  // Preloading: the programs asked for each channel, -1 for none; the thread starts at the
  // first Preload.
  std::mutex preloadMutex_;
  std::condition_variable preloadWake_;
  std::array<int, 16> preloads_;  // guarded by preloadMutex_
  bool preloading_ = false;       // guarded: the thread is loading one
  bool preloadStop_ = false;      // guarded
  std::thread preloader_;
};

}  // namespace tindral
