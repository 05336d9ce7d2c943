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

}  // namespace

RtMidiOutput::RtMidiOutput() {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  std::string reasons;
  for (RtMidi::Api api : apis) {
    if (api == RtMidi::RTMIDI_DUMMY) continue;
    const std::string apiName = RtMidi::getApiDisplayName(api);
    if (const std::string why = WhyApiCannotStart(api); !why.empty()) {
      reasons += (reasons.empty() ? "" : "; ") + apiName + ": " + why;
      continue;
    }
    try {
      auto port = std::make_unique<RtMidiOut>(api, "Tindral");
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
  const unsigned char bytes[3] = {status, midi::Data1(message), midi::Data2(message)};
  // A program change has one data byte.
  const std::size_t size = (status & midi::kStatusMask) == midi::kProgramChangeStatus ? 2 : 3;
  std::lock_guard lock(mutex_);
  port_->sendMessage(bytes, size);
}

std::string RtMidiOutput::Name() const { return name_; }

}  // namespace tindral
