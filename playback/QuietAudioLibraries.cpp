/*
 * Installs do-nothing callbacks as the process-wide message handlers of ALSA and JACK, after
 * setting the environment variable, replacing a value the user had set.
 */
#include "QuietAudioLibraries.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdlib>

namespace tindral {
namespace {

void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilentJack(const char*) {}

}  // namespace

void QuietAudioLibraries() {
  setenv("JACK_NO_START_SERVER", "1", 1);
  snd_lib_error_set_handler(&SilentAlsa);
  jack_set_error_function(&SilentJack);
  jack_set_info_function(&SilentJack);
}

}  // namespace tindral
