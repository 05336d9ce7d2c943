#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tindral {

// Everything that sounds goes through this: one packed short message at a time
// (see MidiMessage.h). Implementations: the built-in synthesizer, a system MIDI port,
// a recording one for tests and benchmarks, and none at all.
class MidiOutput {
 public:
  virtual ~MidiOutput() = default;

  // Sends one message. Called from up to sixteen player threads at once; each message must
  // reach the device whole. Failures are ignored.
  virtual void Send(std::uint32_t message) = 0;

  // What this output is, for the one line on standard error at start-up.
  virtual std::string Name() const = 0;

  // How much later than Send a message is heard, as far as the output knows it (its own
  // buffers); what follows the music on screen shifts by it. 0 where nothing is known.
  virtual std::chrono::microseconds Latency() const { return {}; }
};

}  // namespace tindral
