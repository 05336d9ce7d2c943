#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "OutputChoice.h"
#include "OutputStatus.h"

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

  // What the window names as the output in use: the system MIDI port it sends to (empty for
  // any other output), and the SoundFont that plays (empty for none).
  virtual SystemMidiPort Port() const { return {}; }
  virtual std::string SoundFont() const { return {}; }

  // How much later than Send a message is heard, as far as the output knows it (its own
  // buffers); what follows the music on screen shifts by it. 0 where nothing is known.
  virtual std::chrono::microseconds Latency() const { return {}; }

  // Whether sound goes out now, and why not. From any thread.
  virtual OutputStatus Status() const { return OutputStatus::kSounding; }

  // An output that lost its device tries to get it back now rather than at its next retry
  // (Play calls it). Returns at once.
  virtual void Reconnect() {}

  // Row `channel` (0-15) will play General MIDI program `program` (0-127): an output that
  // loads an instrument before it can sound does so now, not at the row's first note.
  // Returns at once; from the controlling thread.
  virtual void Preload(int /*channel*/, int /*program*/) {}
};

}  // namespace tindral
