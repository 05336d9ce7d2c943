#pragma once

#include "MidiOutput.h"

namespace tindral {

// No device: every message is dropped; players keep their normal timing.
class NullOutput : public MidiOutput {
 public:
  void Send(std::uint32_t) override {}
  std::string Name() const override { return "none (no sound)"; }
};

}  // namespace tindral
