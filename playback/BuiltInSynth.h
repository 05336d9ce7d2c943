#pragma once

#include <cstdint>
#include <string>

#include "MidiOutput.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

namespace tindral {

// The built-in software synthesizer: FluidSynth with a General MIDI SoundFont. Made either with
// an audio driver (it plays through the desktop's audio system: PulseAudio or PipeWire, ALSA,
// JACK) or without one, for rendering offline (tests, writing a score to a sound file). Both
// use the same SoundFont lookup and the same settings, so they sound the same.
class BuiltInSynth : public MidiOutput {
 public:
  // Output level (FluidSynth's synth.gain; its default is 0.2). Chosen by measurement so that
  // sixteen rows playing loudly together stay below full scale: see the .cpp file.
  static constexpr double kGain = 0.06;
  static constexpr int kSampleRate = 44100;  // frames per second

  enum class Audio { kNone, kDevice };

  // The General MIDI SoundFont to use: the first of FluidR3_GM.sf2, default-GM.sf2 and
  // TimGM6mb.sf2 found beside the executable, then in /usr/share/sounds/sf2. Empty if none.
  static std::string FindSoundFont();

  // Loads `soundFontPath` (its samples load lazily, at the first program change of each
  // instrument, so this is quick) and with Audio::kDevice starts the first audio driver that
  // opens. Throws OutputError saying why when the SoundFont does not load or no audio output
  // opens. FluidSynth's own messages stay off the terminal while it opens; afterwards only its
  // errors are shown.
  BuiltInSynth(const std::string& soundFontPath, Audio audio);
  ~BuiltInSynth() override;
  BuiltInSynth(const BuiltInSynth&) = delete;
  BuiltInSynth& operator=(const BuiltInSynth&) = delete;

  // Note on, note off and program change; other messages are ignored. Thread-safe (FluidSynth
  // serialises its calls), each message whole.
  void Send(std::uint32_t message) override;
  std::string Name() const override;

  // Renders the next `frames` frames of sound, -1.0 to 1.0 at full scale, into two channels.
  // Only without an audio driver; call it from one thread.
  void Render(float* left, float* right, int frames);

  // The voices sounding now, releasing ones included: what rendering costs (roughly the same
  // per voice). Thread-safe, like Send.
  int ActiveVoices() const;

  const std::string& SoundFontPath() const { return soundFontPath_; }
  const std::string& AudioDriver() const { return audioDriver_; }  // empty without one

 private:
  std::string soundFontPath_;
  std::string audioDriver_;
  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  _fluid_audio_driver_t* driver_ = nullptr;
};

}  // namespace tindral
