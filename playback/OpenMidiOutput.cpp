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

std::unique_ptr<MidiOutput> OpenMidiOutput() { return OpenMidiOutput(OutputChoice{}); }

std::unique_ptr<MidiOutput> OpenMidiOutput(const OutputChoice& choice) {
  const std::string defaultFont = BuiltInSynth::FindSoundFont();
  std::unique_ptr<MidiOutput> out;
  std::string why;
  // The chosen SoundFont, and the default one when that does not load.
  std::vector<std::string> fonts;
  if (BuiltInSynth::IsSoundFont(choice.soundFont)) {
    fonts.push_back(choice.soundFont);
  } else if (!choice.soundFont.empty()) {
    Append(why, "the chosen SoundFont " + choice.soundFont + " is missing or no SoundFont");
  }
  if (!defaultFont.empty() && defaultFont != choice.soundFont) fonts.push_back(defaultFont);
  const int buffer = BuiltInSynth::BufferFramesFor(choice.latencyMs);
  const auto openSynth = [&](BuiltInSynth::Audio audio) {
    for (const std::string& font : fonts) {
      try {
        out = std::make_unique<BuiltInSynth>(font, audio, buffer);
        return;
      } catch (const OutputError& e) {
        Append(why, std::string("built-in synthesizer: ") + e.what());
      }
    }
  };
  if (!choice.port.name.empty()) {
    try {
      out = std::make_unique<RtMidiOutput>(choice.port);
    } catch (const OutputError& e) {
      Append(why, e.what());
    }
  }
  if (out == nullptr) openSynth(BuiltInSynth::Audio::kDevice);
  if (out == nullptr && fonts.empty()) {
    Append(why, "built-in synthesizer: no General MIDI SoundFont beside the program or in "
                "/usr/share/sounds/sf2");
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
  if (out == nullptr && !fonts.empty()) {
    openSynth(BuiltInSynth::Audio::kSoundServer);
    if (out != nullptr) Append(why, "waiting for a sound server");
  }
  if (out == nullptr) {
    out = std::make_unique<NullOutput>(fonts.empty() ? OutputStatus::kNoSoundFont : OutputStatus::kNoMidiPort);
  }
  // The choice playing on the sound card is what the user expects: only a fallback is worth
  // a line.
  if (!why.empty())
    std::fprintf(stderr, "tindral: MIDI output: %s [%s]\n", out->Name().c_str(), why.c_str());
  return out;
}

std::vector<SystemMidiPort> SystemMidiPorts() { return RtMidiOutput::Ports(); }

}  // namespace tindral
