// Engine() for what links the window's libraries in (tests, benchmarks). `tindral` has
// EngineLoader.cpp's instead, and so never links this file nor what it names.
#include "SoundEngine.h"

namespace tindral {

const SoundEngine& Engine() { return LinkedEngine(); }

}  // namespace tindral
