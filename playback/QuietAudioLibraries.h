#pragma once

namespace tindral {

// Prepares the audio and MIDI libraries before any of them opens a device: JACK may not start
// a server of its own (that stalls about 6 s where none runs), and ALSA's and JACK's own
// messages stay off the terminal (opening reports its outcome in one line of its own).
// Sets the environment: call it once in main, before any thread starts. RtMidi's own warnings
// while a port is made (it has no switch for them before its error callback can be set) are
// kept off by RtMidiOutput, which passes over a backend that cannot start.
void QuietAudioLibraries();

// Its two halves, for a program that loads the audio libraries later, on a thread of their own
// (`tindral`, see SoundEngine.h). QuietAudioEnvironment sets the environment (in main, before
// any thread starts) and links none of the libraries; QuietAudioMessages quiets ALSA's and
// JACK's messages, before either is first used.
void QuietAudioEnvironment();
void QuietAudioMessages();

}  // namespace tindral
