#pragma once

#include "MidiOutput.h"

namespace tindral {

// No device: every message is dropped; players keep their normal timing. It says why there
// is no sound.
class NullOutput : public MidiOutput {
 public:
  explicit NullOutput(OutputStatus why = OutputStatus::kNoMidiPort) : why_(why) {}
  void Send(std::uint32_t) override {}
  std::string Name() const override { return "none (no sound)"; }
  OutputStatus Status() const override { return why_; }

 private:
  const OutputStatus why_;
};

}  // namespace tindral
