#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MidiOutput.h"

class RtMidiOut;

namespace tindral {

// A system MIDI output port (ALSA sequencer or JACK, through RtMidi): the one chosen, or the
// first, passing over the silent "Midi Through" port.
class RtMidiOutput : public MidiOutput {
 public:
  // The first port. Throws OutputError saying why when no port opens (no sequencer, no JACK
  // server, no port).
  RtMidiOutput();
  // The port `port`. Throws OutputError saying why when it does not open (its backend cannot
  // start, or it has no port of that name now).
  explicit RtMidiOutput(const SystemMidiPort& port);
  ~RtMidiOutput() override;

  // The output ports of every backend that can start now, in RtMidi's order (Midi Through
  // among them).
  static std::vector<SystemMidiPort> Ports();

  // Thread-safe: RtMidi's ports are not, so sends take turns.
  void Send(std::uint32_t message) override;
  std::string Name() const override;
  SystemMidiPort Port() const override { return chosen_; }

 private:
  // Opens port `index` of `port` as `chosen` and keeps `port`; false when it did not open.
  bool Open(std::unique_ptr<RtMidiOut>& port, unsigned index, SystemMidiPort chosen,
            const std::string& apiName);

  std::mutex mutex_;
  std::unique_ptr<RtMidiOut> port_;
  std::string name_;
  SystemMidiPort chosen_;
};

}  // namespace tindral
