// How long the program's MIDI output takes to open, and how soon the built-in synthesizer
// sounds after a program change and a note on.
//   1. OpenMidiOutput() as the window calls it (built-in synthesizer with an audio driver, else the
//      fallbacks; what it prints on standard error says which).
//   2. The built-in synthesizer without audio, per SoundFont: the time to make it (the SoundFont
//      read with dynamic sample loading), the time of the first program change of a new
//      instrument (its samples load then) and of the note on, and the first non-silent frame
//      rendered after them.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "BuiltInSynth.h"
#include "MidiMessage.h"
#include "OpenMidiOutput.h"
#include "QuietAudioLibraries.h"

namespace {

using Clock = std::chrono::steady_clock;
using tindral::BuiltInSynth;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

int main() {
  tindral::QuietAudioLibraries();
  for (int run = 1; run <= 3; ++run) {
    const auto t = Clock::now();
    auto out = tindral::OpenMidiOutput();
    std::printf("OpenMidiOutput, run %d: %.1f ms (%s)\n", run, MsSince(t), out->Name().c_str());
  }

  for (const char* font : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"}) {
    if (!std::filesystem::exists(font)) continue;
    const std::string label = std::filesystem::path(font).filename().string();
    for (int run = 1; run <= 3; ++run) {
      auto t = Clock::now();
      BuiltInSynth synth(font, BuiltInSynth::Audio::kNone);
      const double open = MsSince(t);

      // Program 40 (violin) is not loaded yet: the SoundFont load selects program 0 everywhere.
      t = Clock::now();
      synth.Send(tindral::midi::ChangeProgram(1, 40));
      const double programChange = MsSince(t);
      t = Clock::now();
      synth.Send(tindral::midi::NoteOn(1, 72, 100));
      const double noteOn = MsSince(t);

      constexpr int kBlock = 64;
      std::vector<float> left(kBlock), right(kBlock);
      int firstSound = -1;
      t = Clock::now();
      for (int frame = 0; frame < BuiltInSynth::kSampleRate && firstSound < 0; frame += kBlock) {
        synth.Render(left.data(), right.data(), kBlock);
        for (int i = 0; i < kBlock; ++i) {
          if (std::abs(left[i]) > 1e-4f) {
            firstSound = frame + i;
            break;
          }
        }
      }
      const double render = MsSince(t);
      std::printf(
          "%s, run %d: open %.1f ms; program change (loads the instrument) %.2f ms; note on %.3f ms; "
          "first sound at frame %d (%.2f ms of audio, rendered in %.2f ms)\n",
          label.c_str(), run, open, programChange, noteOn, firstSound,
          firstSound * 1000.0 / BuiltInSynth::kSampleRate, render);
    }
  }
}
