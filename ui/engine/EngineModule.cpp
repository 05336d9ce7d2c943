// tindral-engine.so: the window's sound and export libraries, loaded by `tindral` at their
// first use (Engine.cpp). Its one entry point hands over the engine linked into it.
#include "QuietAudioLibraries.h"
#include "SoundEngine.h"

extern "C" __attribute__((visibility("default"))) const tindral::SoundEngine* tindral_sound_engine() {
  // ALSA and JACK have just been loaded with this module, on the thread that will open them
  // first: their messages are quieted before anything uses them. (The environment was set in
  // main, before any thread started.)
  tindral::QuietAudioMessages();
  return &tindral::LinkedEngine();
}
