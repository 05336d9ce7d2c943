// Apart from QuietAudioLibraries.cpp, so that what calls it links none of the audio libraries.
#include <cstdlib>

#include "QuietAudioLibraries.h"

namespace tindral {

void QuietAudioEnvironment() { setenv("JACK_NO_START_SERVER", "1", 1); }

}  // namespace tindral
