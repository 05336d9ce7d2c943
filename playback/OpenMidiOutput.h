#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MidiOutput.h"
#include "OutputChoice.h"

namespace tindral {

// Opens the program's one MIDI output as `choice` asks: its system MIDI port when it names one,
// else the built-in synthesizer (FluidSynth with the chosen SoundFont, else the default one,
// BuiltInSynth::FindSoundFont, and the chosen buffer); when that cannot open, the built-in
// synthesizer, else the first system MIDI output port, else none (an output that drops every
// message). Never returns null; the output's Port and SoundFont say which one it is. After a
// fallback, prints one line on standard error saying which output is in use and why; nothing
// when the choice plays. Fast enough to call before the window shows: the SoundFont's samples
// load lazily. Call QuietAudioLibraries first, before any thread starts.
std::unique_ptr<MidiOutput> OpenMidiOutput(const OutputChoice& choice);
// The program's defaults: the built-in synthesizer first.
std::unique_ptr<MidiOutput> OpenMidiOutput();

// The system MIDI output ports there are now (RtMidiOutput::Ports), for 设置 to list.
std::vector<SystemMidiPort> SystemMidiPorts();

}  // namespace tindral
