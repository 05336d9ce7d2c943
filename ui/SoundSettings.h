#pragma once

#include <QString>
#include <string>

#include "OutputChoice.h"

namespace tindral {

// The sound the user chose in 设置, kept from one start to the next in the user's settings
// (QSettings Tindral/Tindral, beside what WindowMemory keeps): the SoundFont, the output (the
// built-in synthesizer or a system MIDI port) and the built-in synthesizer's latency. Read
// and written at once. On the user-interface thread.
class SoundSettings {
 public:
  static OutputChoice Load();
  static void Keep(const OutputChoice& choice);
};

// What the status line says of the output in use, given what the user chose: a system MIDI
// port is always named (it replaces the built-in synthesizer's sound), and so is a choice that
// could not be had and what plays instead; "" when the built-in synthesizer plays as chosen, or
// nothing plays (the status line says why then). `port`, `soundFont`: MidiOutput::Port and
// MidiOutput::SoundFont of the output in use.
QString OutputInUseText(const OutputChoice& chosen, const SystemMidiPort& port,
                        const std::string& soundFont);

// A port as 设置 and the status line name it: “NAME”（API）.
QString PortText(const SystemMidiPort& port);

}  // namespace tindral
