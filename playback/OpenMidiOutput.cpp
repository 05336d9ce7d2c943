#include "OpenMidiOutput.h"

#include <cstdio>

#include "BuiltInSynth.h"
#include "NullOutput.h"
#include "OutputError.h"
#include "RtMidiOutput.h"

namespace tindral {

std::unique_ptr<MidiOutput> OpenMidiOutput() {
  std::unique_ptr<MidiOutput> out;
  std::string why;
  try {
    out = std::make_unique<BuiltInSynth>(BuiltInSynth::FindSoundFont(), BuiltInSynth::Audio::kDevice);
  } catch (const OutputError& e) {
    why = std::string("built-in synthesizer: ") + e.what();
  }
  if (out == nullptr) {
    try {
      out = std::make_unique<RtMidiOutput>();
    } catch (const OutputError& e) {
      why += std::string("; ") + e.what();
      out = std::make_unique<NullOutput>();
    }
  }
  std::fprintf(stderr, "tindral: MIDI output: %s%s%s%s\n", out->Name().c_str(),
               why.empty() ? "" : " [", why.c_str(), why.empty() ? "" : "]");
  return out;
}

}  // namespace tindral
