/*
 * Fills the engine's function table with the implementations linked in.
 */
#include "BuiltInSynth.h"
#include "OpenMidiOutput.h"
#include "SoundEngine.h"

namespace tindral {

const SoundEngine& LinkedEngine() {
  // Positional: keep SoundEngine's member order. Static, so callers may keep the reference.
  static const SoundEngine engine{
      [](const OutputChoice& choice) { return OpenMidiOutput(choice); }, &SystemMidiPorts,
      [] { return BuiltInSynth::FindSoundFont(); }, &ExportRowsAs, &ImportScoreAsJianpuLy, &PrintRows};
  return engine;
}

}  // namespace tindral
