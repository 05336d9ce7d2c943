#pragma once

#include <string>

namespace tindral {

// A system MIDI output port as RtMidi lists it: its backend's name ("alsa", "jack": RtMidi's
// getApiName) and the port's name within it.
struct SystemMidiPort {
  std::string api;
  std::string name;
  bool operator==(const SystemMidiPort&) const = default;
};

// What the user chose for the program's sound (设置): the built-in synthesizer's SoundFont and
// buffer, or a system MIDI port. Empty and 0 mean the program's defaults.
struct OutputChoice {
  std::string soundFont;  // a .sf2 or .sf3 file; "" for BuiltInSynth::FindSoundFont's
  SystemMidiPort port;    // name "" for the built-in synthesizer
  int latencyMs = 0;      // the built-in synthesizer's buffer; 0 for its default
  bool operator==(const OutputChoice&) const = default;
};

}  // namespace tindral
