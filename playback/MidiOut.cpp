// Placeholder until the output lands.
#include "MidiOut.h"
namespace tindral {
namespace {
class NoOutput : public MidiOutput {
 public:
  void Send(std::uint32_t) override {}
  std::string Name() const override { return "none"; }
};
}  // namespace
std::unique_ptr<MidiOutput> OpenMidiOut() { return std::make_unique<NoOutput>(); }
}  // namespace tindral
