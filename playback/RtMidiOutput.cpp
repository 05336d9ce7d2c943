#include "RtMidiOutput.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <vector>

#include "MidiMessage.h"
#include "OutputError.h"

namespace tindral {
namespace {

void IgnoreError(RtMidiError::Type, const std::string&, void*) {}

// RtMidi reports a backend that cannot start on standard error from its constructor, before an
// error callback can be set ("MidiOutAlsa::initialize: ...", "MidiOutJack: JACK server not
// running?"). The same first step is tried here quietly (QuietAudioLibraries silences the
// libraries themselves), and a backend that fails it is passed over with the reason; empty
// when RtMidi may try it.
std::string WhyApiCannotStart(RtMidi::Api api) {
  if (api == RtMidi::LINUX_ALSA) {
    snd_seq_t* sequencer = nullptr;
    const int error = snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_OUTPUT, 0);
    if (error < 0) return std::string("no ALSA sequencer (") + snd_strerror(error) + ")";
    snd_seq_close(sequencer);
  } else if (api == RtMidi::UNIX_JACK) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Tindral", JackNoStartServer, &status);
    if (!client) return "JACK server not running";
    jack_client_close(client);
  }
  return {};
}

void Append(std::string& reasons, const std::string& apiName, const std::string& reason) {
  reasons += (reasons.empty() ? "" : "; ") + apiName + ": " + reason;
}

// Calls `each(api, port)` with a port of each backend that can start now; a backend that
// cannot start, or throws, adds its reason to `reasons`. `each` returns true to stop.
template <typename Each>
void EachBackend(std::string& reasons, Each each) {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  for (RtMidi::Api api : apis) {
    if (api == RtMidi::RTMIDI_DUMMY) continue;
    const std::string apiName = RtMidi::getApiDisplayName(api);
    if (const std::string why = WhyApiCannotStart(api); !why.empty()) {
      Append(reasons, apiName, why);
      continue;
    }
    try {
      auto port = std::make_unique<RtMidiOut>(api, "Tindral");
      port->setErrorCallback(&IgnoreError);
      if (each(api, port)) return;
    } catch (const RtMidiError& e) {
      Append(reasons, apiName, e.getMessage());
    }
  }
}

}  // namespace

RtMidiOutput::RtMidiOutput() {
  std::string reasons;
  EachBackend(reasons, [&](RtMidi::Api api, std::unique_ptr<RtMidiOut>& port) {
    const std::string apiName = RtMidi::getApiDisplayName(api);
    const unsigned count = port->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      const std::string name = port->getPortName(i);
      if (name.find("Midi Through") != std::string::npos) continue;
      if (Open(port, i, {RtMidi::getApiName(api), name}, apiName)) return true;
    }
    Append(reasons, apiName, "no output port");
    return false;
  });
  if (!port_) throw OutputError("no system MIDI output (" + reasons + ")");
}

RtMidiOutput::RtMidiOutput(const SystemMidiPort& chosen) {
  std::string reasons;
  EachBackend(reasons, [&](RtMidi::Api api, std::unique_ptr<RtMidiOut>& port) {
    if (RtMidi::getApiName(api) != chosen.api) return false;
    const std::string apiName = RtMidi::getApiDisplayName(api);
    const unsigned count = port->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      if (port->getPortName(i) != chosen.name) continue;
      if (!Open(port, i, chosen, apiName)) Append(reasons, apiName, "the port did not open");
      return true;
    }
    Append(reasons, apiName, "no port of that name now");
    return true;
  });
  if (!port_) {
    throw OutputError("cannot open the MIDI port \"" + chosen.name + "\" (" + chosen.api + ")" +
                      (reasons.empty() ? std::string(": no such backend") : ": " + reasons));
  }
}

bool RtMidiOutput::Open(std::unique_ptr<RtMidiOut>& port, unsigned index, SystemMidiPort chosen,
                        const std::string& apiName) {
  port->openPort(index, "Tindral");
  if (!port->isPortOpen()) return false;
  port_ = std::move(port);
  name_ = "MIDI port \"" + chosen.name + "\" (" + apiName + ")";
  chosen_ = std::move(chosen);
  return true;
}

std::vector<SystemMidiPort> RtMidiOutput::Ports() {
  std::vector<SystemMidiPort> ports;
  std::string reasons;
  EachBackend(reasons, [&](RtMidi::Api api, std::unique_ptr<RtMidiOut>& port) {
    const unsigned count = port->getPortCount();
    for (unsigned i = 0; i < count; ++i) ports.push_back({RtMidi::getApiName(api), port->getPortName(i)});
    return false;
  });
  return ports;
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
