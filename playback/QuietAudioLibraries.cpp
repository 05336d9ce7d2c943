/*
 * Replaces ALSA's and JACK's process-wide message handlers with functions that do nothing.
 */
#include "QuietAudioLibraries.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

namespace tindral {
namespace {

void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilentJack(const char*) {}

}  // namespace

void QuietAudioLibraries() {
  QuietAudioEnvironment();
  QuietAudioMessages();
}

void QuietAudioMessages() {
  // Passing null here would bring back ALSA's default handler, which prints to standard error.
  snd_lib_error_set_handler(&SilentAlsa);
  jack_set_error_function(&SilentJack);
  jack_set_info_function(&SilentJack);
}

}  // namespace tindral
