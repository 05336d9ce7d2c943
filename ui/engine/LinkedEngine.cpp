#include "OpenMidiOutput.h"
#include "SoundEngine.h"

namespace tindral {

const SoundEngine& LinkedEngine() {
  static const SoundEngine engine{&OpenMidiOutput, &ExportRowsAs, &ImportScoreAsJianpuLy, &PrintRows};
  return engine;
}

}  // namespace tindral
