#pragma once

namespace tindral {

// Whether the program's output makes sound and, when it does not, why: what the window tells
// the user.
enum class OutputStatus {
  kSounding,       // sound goes out (or, for a MIDI port, the messages do)
  kNoSoundServer,  // no sound server has answered yet; the output connects when one does
  kServerLost,     // the sound server went away; the output reconnects when it is back
  kNoMidiPort,     // the built-in synthesizer cannot play, and no MIDI port opened
  kNoSoundFont,    // no General MIDI SoundFont for the built-in synthesizer, and no MIDI port
};

}  // namespace tindral
