#pragma once

#include <functional>

class TFmMain;

namespace tindral {

// The program `tindral` from its first line to its exit status: the answers to --help and
// --version, else the audio libraries' set-up (before any thread starts), the application, the
// main window (its creation builds the rows and ends by starting the MIDI output's opening,
// which waits for the window's first paint) with the rows filled from the arguments, then the
// event loop until the main window closes (the help window is made at its first use).
// Arguments: score files, one per row ("-" skips a row), or one song file; nothing but the
// list of recent songs is read from the settings.
//
// `beforeShow` (may be empty) gets the main window just before it is shown: the start-up
// benchmark watches its first paint from there, so that it measures the program's own start.
int RunWindowProgram(int argc, char** argv, const std::function<void(TFmMain&)>& beforeShow = {});

}  // namespace tindral
