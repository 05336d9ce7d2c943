#pragma once

#include <memory>

#include "MidiOutput.h"

namespace tindral {

// Opens the program's one MIDI output: the built-in synthesizer (FluidSynth with a General MIDI
// SoundFont), else the first system MIDI output port, else none (an output that drops every
// message). Never returns null. After a fallback, prints one line on standard error saying
// which output is in use and why; nothing when the built-in synthesizer plays. Fast enough to
// call before the window shows: the SoundFont's samples load lazily. Call QuietAudioLibraries first, before any thread starts.
std::unique_ptr<MidiOutput> OpenMidiOutput();

}  // namespace tindral
