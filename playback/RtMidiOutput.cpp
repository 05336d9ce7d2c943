/*
 * Looks for a usable port once, in the constructor, going through RtMidi's compiled APIs in order
 * and keeping the first port that opens. Each API that yields none adds its reason to the text of
 * the final exception. A constructed object therefore has an open port, and Send unpacks each
 * message into bytes for it.
 */
#include "RtMidiOutput.h"

#include <rtmidi/RtMidi.h>

#include <vector>

#include "MidiMessage.h"
#include "OutputError.h"

namespace tindral {
namespace {

void IgnoreError(RtMidiError::Type, const std::string&, void*) {}

}  // namespace

RtMidiOutput::RtMidiOutput() {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  std::string reasons;
  for (RtMidi::Api api : apis) {
    if (api == RtMidi::RTMIDI_DUMMY) continue;
    const std::string apiName = RtMidi::getApiDisplayName(api);
    try {
      auto port = std::make_unique<RtMidiOut>(api, "Tindral");
      // From here on RtMidi hands its errors to the callback instead of throwing, so a failed
      // openPort shows only in isPortOpen below. Errors while the port object is made still throw
      // and are caught for this API alone.
      port->setErrorCallback(&IgnoreError);
      const unsigned count = port->getPortCount();
      for (unsigned i = 0; i < count; ++i) {
        const std::string name = port->getPortName(i);
        if (name.find("Midi Through") != std::string::npos) continue;
        port->openPort(i, "Tindral");
        if (!port->isPortOpen()) continue;
        port_ = std::move(port);
        name_ = "MIDI port \"" + name + "\" (" + apiName + ")";
        return;
      }
      reasons += (reasons.empty() ? "" : "; ") + apiName + ": no output port";
    } catch (const RtMidiError& e) {
      reasons += (reasons.empty() ? "" : "; ") + apiName + ": " + e.getMessage();
    }
  }
  throw OutputError("no system MIDI output (" + reasons + ")");
}

RtMidiOutput::~RtMidiOutput() = default;

void RtMidiOutput::Send(std::uint32_t message) {
  const std::uint8_t status = midi::Status(message);
  // RtMidi takes the size as the message's length, so a third byte must not be counted where the
  // status has none.
  const unsigned char bytes[3] = {status, midi::Data1(message), midi::Data2(message)};
  // A program change has one data byte.
  const std::size_t size = (status & midi::kStatusMask) == midi::kProgramChangeStatus ? 2 : 3;
  std::lock_guard lock(mutex_);
  port_->sendMessage(bytes, size);
}

std::string RtMidiOutput::Name() const { return name_; }

}  // namespace tindral
