#pragma once

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "MidiOutput.h"
#include "PlayRules.h"
#include "RowSettings.h"
#include "TMusicBook.h"
#include "TPlayMIDI.h"

namespace tindral {

// The sixteen rows' playback, without widgets: the rows' settings, their scores and players,
// the playing time and what Play, Pause, Continue, the once-a-second tick, instrument and
// volume changes and Close do. The window is a thin adapter over it.
//
// Every method runs on one controlling thread (the window's); the players run on threads of
// their own and read only their score, their row's settings and the output.
class PlaySession {
 public:
  // Opens the MIDI output; never returns null. The session starts it on a thread of its own
  // as it is made, since opening takes a while, and waits for it at the first Play or Close.
  using OutputOpener = std::function<std::unique_ptr<MidiOutput>()>;

  // `clock` must outlive the session.
  PlaySession(OutputOpener openOutput, Clock& clock);
  ~PlaySession();  // Close
  PlaySession(const PlaySession&) = delete;
  PlaySession& operator=(const PlaySession&) = delete;

  struct PlayResult {
    std::vector<int> started;          // the rows whose players started, in order
    std::optional<std::string> error;  // the read error that stopped Play, naming the file
  };

  // Plays every row whose name (the file system's bytes) names a regular file, in row order:
  // the row's old player ends, a new score is read, a new player made. A file that cannot be
  // read stops there (that row keeps its new score and gets no player, later rows are not
  // touched) and its error comes back. The players made start together at one moment, once
  // every file has been read. TotalTime becomes the longest row's playing time, PlayedTime 0.
  // With `fromMs`, every row plays from that moment of its score on (the event sounding then
  // plays what is left of it) and PlayedTime starts there, to the nearest second.
  PlayResult Play(const std::array<std::string, kRowCount>& fileNames, std::int64_t fromMs = 0);

  // Ends every row at once, no note left sounding; PlayedTime goes back to 0. The scores stay
  // (the view keeps showing them).
  void Stop();

  // Halts every player that is playing; true when there was one (the progress stops then).
  bool Pause();
  // Lets every halted player go on; true when there was one (the progress goes on then).
  bool Continue();

  // One second has passed: PlayedTime grows by one, up to TotalTime. True once it has passed
  // TotalTime: Play may be pressed again.
  bool Tick();

  // The row's instrument (General MIDI program 0-127) and volume (slider position
  // 0-kMaxVolume), from its next message on.
  void SetInstrument(int row, int program);
  void SetVolume(int row, int position);

  // Ends every player (no note is left sounding), releases the scores and closes the output.
  void Close();

  // The output, once opened (waits for it the first time); null after Close.
  MidiOutput* Output();

  // Read by each row's player; kept current by SetInstrument and SetVolume.
  std::array<RowSettings, kRowCount> Settings;
  // Playback state (after what the players use, so the players end first).
  std::array<std::unique_ptr<TMusicBook>, kRowCount> Books;
  std::array<std::unique_ptr<TPlayMIDI>, kRowCount> Players;
  double TotalTime = 0;   // seconds: the longest row's playing time at the last Play
  double PlayedTime = 0;  // seconds counted by Tick since the last Play

 private:
  std::future<std::unique_ptr<MidiOutput>> openingOutput_;
  std::unique_ptr<MidiOutput> output_;
  Clock& clock_;
  bool closed_ = false;
};

}  // namespace tindral
