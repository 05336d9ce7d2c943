#include "OpenMidiOutput.h"

#include <cstdio>

#include "BuiltInSynth.h"
#include "NullOutput.h"
#include "OutputError.h"
#include "RtMidiOutput.h"

namespace tindral {
namespace {

void Append(std::string& reasons, const std::string& reason) {
  reasons += (reasons.empty() ? "" : "; ") + reason;
}

}  // namespace

std::unique_ptr<MidiOutput> OpenMidiOutput() {
  const std::string font = BuiltInSynth::FindSoundFont();
  std::unique_ptr<MidiOutput> out;
  std::string why;
  try {
    out = std::make_unique<BuiltInSynth>(font, BuiltInSynth::Audio::kDevice);
  } catch (const OutputError& e) {
    Append(why, std::string("built-in synthesizer: ") + e.what());
  }
  if (out == nullptr) {
    try {
      out = std::make_unique<RtMidiOutput>();
    } catch (const OutputError& e) {
      Append(why, e.what());
    }
  }
  // No audio output and no port: the synthesizer waits for a sound server to start, and plays
  // on it then (its status says it is waiting).
  if (out == nullptr && !font.empty()) {
    try {
      out = std::make_unique<BuiltInSynth>(font, BuiltInSynth::Audio::kSoundServer);
      Append(why, "waiting for a sound server");
    } catch (const OutputError& e) {
      Append(why, std::string("built-in synthesizer: ") + e.what());
    }
  }
  if (out == nullptr) {
    out = std::make_unique<NullOutput>(font.empty() ? OutputStatus::kNoSoundFont : OutputStatus::kNoMidiPort);
  }
  // The built-in synthesizer playing on the sound card is what the user expects: only a
  // fallback is worth a line.
  if (!why.empty())
    std::fprintf(stderr, "tindral: MIDI output: %s [%s]\n", out->Name().c_str(), why.c_str());
  return out;
}

}  // namespace tindral
