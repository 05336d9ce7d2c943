#pragma once

namespace tindral {

// Prepares the audio and MIDI libraries before any of them opens a device: JACK may not start
// a server of its own (that stalls about 6 s where none runs), and ALSA's and JACK's own
// messages stay off the terminal (opening reports its outcome in one line of its own).
// Safe to call more than once; call it on the thread that opens, before other threads run
// audio code.
void QuietAudioLibraries();

}  // namespace tindral
