// How long the program's MIDI output takes to open, and how soon the built-in synthesizer
// sounds after a program change and a note on.
//   1. OpenMidiOutput() as the window calls it (built-in synthesizer with an audio driver, else the
//      fallbacks; what it prints on standard error says which).
//   2. The built-in synthesizer without audio, per SoundFont: the time to make it (the SoundFont
//      read with dynamic sample loading), the time of the first program change of a new
//      instrument (its samples load then, unless it was preloaded when it was chosen) and of
//      the note on, and the first non-silent frame rendered after them; without and with the
//      preload, and the first note's wait in each case.
#include <algorithm>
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

struct FirstNote {
  double openMs, preloadMs, programChangeMs, noteOnMs, renderMs;
  int firstSoundFrame;
};

// A row's first note on a new instrument, as its player sends it: the program change, then the
// note on; the note waits for both. With `preload`, the instrument was chosen beforehand and
// preloaded then (as the session does when the user picks it), so that the program change
// finds its samples loaded.
FirstNote MeasureFirstNote(const char* font, bool preload) {
  FirstNote note{};
  auto t = Clock::now();
  BuiltInSynth synth(font, BuiltInSynth::Audio::kNone);
  note.openMs = MsSince(t);
  // Program 40 (violin) is not loaded yet: the SoundFont load selects program 0 everywhere.
  if (preload) {
    t = Clock::now();
    synth.Preload(1, 40);
    synth.WaitForPreloads();
    note.preloadMs = MsSince(t);
  }
  t = Clock::now();
  synth.Send(tindral::midi::ChangeProgram(1, 40));
  note.programChangeMs = MsSince(t);
  t = Clock::now();
  synth.Send(tindral::midi::NoteOn(1, 72, 100));
  note.noteOnMs = MsSince(t);

  constexpr int kBlock = 64;
  std::vector<float> left(kBlock), right(kBlock);
  note.firstSoundFrame = -1;
  t = Clock::now();
  for (int frame = 0; frame < BuiltInSynth::kSampleRate && note.firstSoundFrame < 0; frame += kBlock) {
    synth.Render(left.data(), right.data(), kBlock);
    for (int i = 0; i < kBlock; ++i) {
      if (std::abs(left[i]) > 1e-4f) {
        note.firstSoundFrame = frame + i;
        break;
      }
    }
  }
  note.renderMs = MsSince(t);
  return note;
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
    for (const bool preload : {false, true}) {
      std::vector<double> delays;
      for (int run = 1; run <= 5; ++run) {
        const FirstNote note = MeasureFirstNote(font, preload);
        delays.push_back(note.programChangeMs + note.noteOnMs);
        std::printf(
            "%s, %s, run %d: open %.1f ms; preload %.2f ms (its own thread, waited for); program change "
            "%.2f ms; note on %.3f ms; first sound at frame %d (%.2f ms of audio, rendered in %.2f ms)\n",
            label.c_str(), preload ? "preloaded" : "not preloaded", run, note.openMs, note.preloadMs,
            note.programChangeMs, note.noteOnMs, note.firstSoundFrame,
            note.firstSoundFrame * 1000.0 / BuiltInSynth::kSampleRate, note.renderMs);
      }
      std::sort(delays.begin(), delays.end());
      std::printf("%s, %s: the first note waits %.2f ms (median of %zu; min %.2f, max %.2f) before it is "
                  "sent\n\n",
                  label.c_str(), preload ? "preloaded" : "not preloaded", delays[delays.size() / 2],
                  delays.size(), delays.front(), delays.back());
    }
  }
}
