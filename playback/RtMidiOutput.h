#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "MidiOutput.h"

class RtMidiOut;

namespace tindral {

// The first system MIDI output port (ALSA sequencer or JACK, through RtMidi), passing over the
// silent "Midi Through" port.
class RtMidiOutput : public MidiOutput {
 public:
  // Throws OutputError saying why when no port opens (no sequencer, no JACK server, no port).
  RtMidiOutput();
  ~RtMidiOutput() override;

  // Thread-safe: RtMidi's ports are not, so sends take turns.
  void Send(std::uint32_t message) override;
  std::string Name() const override;

 private:
  std::mutex mutex_;
  std::unique_ptr<RtMidiOut> port_;
  std::string name_;
};

}  // namespace tindral
