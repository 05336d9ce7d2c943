// The system MIDI port: where none can be opened (no ALSA sequencer, no JACK server, as on a
// machine without sound support), it says why in its error and nothing on standard error.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "OutputError.h"
#include "QuietAudioLibraries.h"
#include "RtMidiOutput.h"

namespace {

// What `run` writes on file descriptor 2 (RtMidi writes to std::cerr, the libraries to fd 2).
template <typename Run>
std::string StandardErrorOf(Run run) {
  char name[] = "/tmp/tindral-stderr-XXXXXX";
  const int capture = mkstemp(name);
  const int saved = dup(2);
  std::fflush(stderr);
  dup2(capture, 2);
  run();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(capture);
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(name);
  return text.str();
}

TEST(RtMidiOutput, SaysWhyInItsErrorAndNothingOnStandardError) {
  tindral::QuietAudioLibraries();
  std::string why;
  const std::string said = StandardErrorOf([&] {
    try {
      tindral::RtMidiOutput port;
      why = "opened " + port.Name();
    } catch (const tindral::OutputError& e) {
      why = e.what();
    }
  });
  EXPECT_EQ(said, "") << why;
  EXPECT_FALSE(why.empty());
}

}  // namespace
