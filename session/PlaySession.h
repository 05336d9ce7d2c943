#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChordChannel.h"
#include "Clock.h"
#include "Metronome.h"
#include "MidiOutput.h"
#include "PlayRules.h"
#include "PlayStretch.h"
#include "Row.h"
#include "RowLoader.h"
#include "RowSettings.h"
#include "SessionListener.h"
#include "TPlayMIDI.h"

namespace tindral {

// The sixteen rows and their playback, without widgets: each row's file, reading, instrument
// and volume, the players, the playing time, and what Play, Pause, Continue, Stop, the
// once-a-second tick and Close do. It is the one place that reads a row's file. The window, the
// score view and every command read the rows from it and change them through its methods; a
// SessionListener hears what changed.
//
// Every method runs on one controlling thread (the window's); the players run on threads of
// their own and read only their reading, their row's settings and the output.
class PlaySession {
 public:
  // Opens the MIDI output; never returns null. It runs on a thread of its own (opening takes
  // a while: the synthesizer loads its SoundFont and connects to the sound server), from
  // OpenOutput on; nothing the user does waits for it (see Play and Close).
  using OutputOpener = std::function<std::unique_ptr<MidiOutput>()>;

  // `clock` must outlive the session. The output is not opened yet.
  PlaySession(OutputOpener openOutput, Clock& clock);
  ~PlaySession();  // Close, then waits for an opening still under way to end
  PlaySession(const PlaySession&) = delete;
  PlaySession& operator=(const PlaySession&) = delete;

  // `listener` (or null) must outlive the session or be replaced first.
  void SetListener(SessionListener* listener) { listener_ = listener; }

  const Row& GetRow(int row) const { return rows_[row]; }
  const RowSet& Rows() const { return rows_; }

  // The row's file name (the file system's bytes; "" for none), its instrument (General MIDI
  // program 0-127) and volume (slider position 0-kMaxVolume). Instrument and volume take effect
  // from the row's next message on; the output loads the instrument now (MidiOutput::Preload),
  // or, while it is still opening, as soon as it has opened.
  // A new name is the first part of its file (Row::SetPart(0)).
  void SetFileName(int row, std::string name);
  void SetInstrument(int row, int program);
  void SetVolume(int row, int position);
  // Which part of its file the row plays (from 0; Row::SetPart): a song file says it again.
  void SetPart(int row, std::size_t part);
  // Solo and mute (Row::Solo, Row::Muted): every row's velocity follows (MixPercent) from its
  // next note on, as with the volume; a muted row's notes still go by, silent. While a row is
  // soloed the others sound at the accompaniment's level, `percent` of their volume (0-100,
  // held to it; kDefaultAccompanimentPercent at start). Says RowChanged for the row set.
  void SetSolo(int row, bool on);
  void SetMute(int row, bool on);
  void SetAccompaniment(int percent);
  int Accompaniment() const { return accompaniment_; }

  struct Placement {
    std::vector<int> rows;  // the rows filled, in order: part p in rows[p]; empty when refused
    std::string refusal;    // why nothing was put (UTF-8, Chinese, naming the file); "" when put
  };
  // Puts the score file `name` (the file system's bytes) in row `row`, as a drop or the browse
  // button does. A jianpu-ly song of n parts (RowReading::PartCount) fills n rows: `row` and
  // the next free rows after it, in row order (free: no file name and no editor's text; the
  // percussion row is never taken for a part it was not given), part p in the p-th of them
  // (SetPart), each with the instrument its instrument= names (RowReading::PartProgram; a name
  // Tindral does not know, and the percussion row, keep the row's own) and `row`'s volume. The
  // rows keep their readings (made now, of the file as it is now), so Play reads nothing again
  // unless the file changes. When there are fewer such rows than parts, no row changes and
  // `refusal` says how many parts and how many rows there are. Any other file fills `row` alone
  // as SetFileName does: a classic score, a song of one part, a name that names no file or one
  // that cannot be read (Play says why), and a file of RowLoader::kLongBytes or more whose name
  // does not end in .jly (not read now, lest a long classic score hold up the window; it plays
  // its first part). Says RowChanged for each row filled, then RowsRead.
  Placement PlaceFile(int row, std::string name);

  // An editor's text for the row (UTF-8, "\n" line ends), saved or not: the row reads it now, and
  // Play and Read play and show it instead of the file, until ReleaseText. Playing rows play on
  // what they read before. Says RowRead.
  void SetText(int row, std::string text);
  void ReleaseText(int row);

  // What the player of `row` reads at every event.
  const RowSettings& Settings(int row) const { return settings_[row]; }

  // Reads again every row whose name names a regular file, in row order, and says so; a row
  // whose file is as its reading read it keeps that reading (Row::Read), one whose file cannot
  // be read keeps its last reading. Playing rows play on what they read
  // before. Returns the first error, naming the file (what a view shows is still best effort).
  std::optional<std::string> Read();
  // The same with what a loader read (RowLoader::Take) in place of reading the files now; a
  // row it did not read, or read under another name, is read now.
  std::optional<std::string> Read(const std::vector<RowLoad>& loads);

  // A loader that reads the named files (not the rows in an editor) on a thread of its own, for
  // Read or Play to take: when those that changed since their rows read them are long
  // (RowLoader::WorthLoading in all); null when they are not, and Read and Play read them at
  // once (an unchanged one costs a look at the file).
  std::unique_ptr<RowLoader> LoadRows() const;

  struct PlayResult {
    std::vector<int> started;          // the rows whose players started, in order
    std::optional<std::string> error;  // the read error that stopped Play, naming the file
    std::string errorFile;             // with an error: its file, and the errno of the failure
    int errorNumber = 0;
  };

  // Plays every row whose name names a regular file, in row order: the row's old player ends,
  // the file is read again (unless unchanged: Row::Read), a new player made. A file that cannot
  // be read stops there (that row gets no player, later rows are not touched) and its error
  // comes back. The players made
  // start together at one moment, once every file has been read. TotalTime becomes the longest
  // row's playing time, PlayedTime 0. With `fromMs`, every row plays from that moment of its
  // score on (the event sounding then plays what is left of it) and PlayedTime starts there, to
  // the nearest second. While the output is still opening the players are made (and may be
  // paused, stopped or closed) but start only once it has opened, at the first call on the
  // session after that (the window's CheckOutput); Play never waits for it. A session whose
  // output was never asked to open opens it here and waits for it (commands and tests).
  PlayResult Play(std::int64_t fromMs = 0);
  // The same with what a loader read (see Read(loads)).
  PlayResult Play(std::int64_t fromMs, const std::vector<RowLoad>& loads);

  // Ends every row at once, no note left sounding; PlayedTime goes back to 0 and the session is
  // no longer paused. The readings stay (the view keeps showing them).
  void Stop();

  // Pause halts every player that is playing, Continue lets every halted one go on; each
  // returns true when there was one (the progress stops or goes on then). Pause returns with
  // every row silent (the sounding notes have had their note offs); Continue sounds each halted
  // note again for what is left of it, then the rows go on (TPlayMIDI::Suspend). Paused() is
  // the state the user last chose: true from Pause until Continue or Stop.
  bool Pause();
  bool Continue();
  bool Paused() const { return paused_; }

  // Practice: every row plays at `percent` of its tempo (kMinSpeedPercent-kMaxSpeedPercent,
  // held to that range), from this moment on for rows that play, together; every pitched row
  // moves `semitones` (within ±kMaxTranspose) from its next note on. Both last until changed.
  void SetSpeed(int percent);
  void SetTranspose(int semitones);
  Practice GetPractice() const { return practice_; }

  // Practice: a loop of the score's stretch [fromMs, toMs) (ms, every row together). While one
  // is set, Play plays it over and over until Stop, whatever it is asked to play from; the
  // players, the heard position and the progress go back to its start at its end. An empty
  // stretch clears it. Rows that play go on as they were until the next Play.
  void SetLoop(std::int64_t fromMs, std::int64_t toMs);
  // Practice: the speed trainer. While its steps are on (SpeedSteps::On) and a loop is set, Play
  // plays the loop's first pass at steps.fromPercent and each next one a step nearer
  // steps.toPercent, every row changing speed together at the moment the pass before ends;
  // with the count-in on, its bar comes before every pass, at that pass's speed. The speed
  // (GetPractice) follows the passes as Tick sees them (PracticeChanged); SetSpeed meanwhile
  // holds until the next pass. Takes effect at the next Play.
  void SetSpeedSteps(const SpeedSteps& steps) { steps_ = steps; }
  const SpeedSteps& GetSpeedSteps() const { return steps_; }
  // Which pass of the trainer's (from 1) the rows are in now, and its speed; none unless the
  // last Play plays a loop with speed steps.
  struct TrainerPass {
    std::int64_t pass;
    int speedPercent;
  };
  std::optional<TrainerPass> Training() const;
  void ClearLoop() { loop_.reset(); }
  const std::optional<PlayStretch>& Loop() const { return loop_; }

  // Practice: one bar of clicks before the rows start (count-in) and a click on every beat
  // while they play (metronome), on the percussion channel (Metronome.h), at the metronome's
  // volume (slider position 0-kMaxVolume). The count-in takes effect at the next Play; the
  // metronome at once (switched on while the rows play, from their next beat on); the volume at
  // the next click.
  void SetCountIn(bool on) { countIn_ = on; }
  void SetMetronome(bool on);
  void SetMetronomeVolume(int position);
  bool CountIn() const { return countIn_; }
  bool MetronomeOn() const { return metronome_; }
  int MetronomeVolume() const { return metronomeVolume_; }
  // The players of the count-in's and the metronome's clicks while they have one (from the Play
  // that made them, or the metronome's switching on, until Stop, the next Play or the
  // metronome's switching off); null otherwise.
  const TPlayMIDI* CountInPlayer() const { return clicks_[kCountInClicks].player.get(); }
  const TPlayMIDI* MetronomePlayer() const { return clicks_[kMetronomeClicks].player.get(); }

  // One second has passed: PlayedTime grows by one, up to TotalTime. True once it has passed
  // TotalTime: Play may be pressed again.
  bool Tick();

  // Seconds of the scores: the longest row at the last Play, and how far the rows are, as
  // counted by Tick since then (a second of playing at 50 % is half a second of the score).
  double TotalTime() const { return totalTime_; }
  double PlayedTime() const { return playedTime_; }

  // The row's player, while it has one (since the Play that made it, until Stop or the row's
  // next Play); null otherwise.
  const TPlayMIDI* Player(int row) const { return playing_[row].player.get(); }

  // Where in its score row `row` is as it is heard now, in ms from the score's start: its
  // player's clock less the output's latency (the sound leaves the output that much later),
  // plus `lookAheadMs`. None when the row has no player, or it has finished.
  std::optional<std::int64_t> HeardPositionMs(int row, std::int64_t lookAheadMs = 0) const;
  // The event of the reading that row `row` plays, heard at that moment; none when nothing is.
  std::optional<std::size_t> HeardEvent(int row, std::int64_t lookAheadMs = 0) const;
  // The same event with the pass it sounds on (RowReading::PlaceAt), at the same moment.
  std::optional<RowReading::Place> HeardPlace(int row, std::int64_t lookAheadMs = 0) const;

  // Ends every player (no note is left sounding), releases the readings and closes the output.
  // Never waits for an opening under way: the destructor does.
  void Close();

  // Starts opening the output on a thread of its own; once only, and never after Close. The
  // window calls it as the last step of its creation.
  void OpenOutput();
  // True from OpenOutput until the output has opened and the session has taken it.
  bool OutputOpening();
  // Another output (设置 changed it): Stop, then the output closes (an opening under way is
  // waited for first) and `openOutput` opens the next one as OpenOutput does. Never after Close.
  void ReopenOutput(OutputOpener openOutput);

  // The output, once opened (opens it, or waits for the opening under way); null after Close.
  MidiOutput* Output();

  // Whether the output makes sound and, when it does not, why. kSounding while it is still
  // opening (nothing is known yet) and after Close. Never waits.
  OutputStatus OutputState();
  // Tells the listener (OutputChanged) when OutputState has changed since it last did. The
  // output's state changes on threads of its own: the window calls this on a timer.
  void CheckOutput();

 private:
  // A playing row: the reading its players walk, kept alive as long as they are. `player` plays
  // its first line, and answers for the row (Player, the heard position); `chords` the other
  // lines of a part, on the same channel (through `channel`), started and halted with it.
  struct Playing {
    std::shared_ptr<const RowReading> reading;
    std::unique_ptr<ChordChannel> channel;  // what the lines send to, with chords; before them
    std::unique_ptr<TPlayMIDI> player;
    std::vector<std::unique_ptr<TPlayMIDI>> chords;
  };
  static void EndPlayer(Playing& playing);
  // Row::Read of row `row`, or what `loads` (when not null) read of its file.
  bool ReadRow(int row, const std::vector<RowLoad>* loads);
  std::optional<std::string> ReadRows(const std::vector<RowLoad>* loads);
  PlayResult PlayRows(std::int64_t fromMs, const std::vector<RowLoad>* loads);
  // Reads every row in order and makes the players of those that play, not started (their
  // readings in `readings`, their rows in result.started, the estimate in totalTime_); stops
  // at the first row that cannot be read, with result.error.
  std::vector<TPlayMIDI*> MakeRowPlayers(const std::vector<RowLoad>* loads,
                                         std::vector<std::shared_ptr<const RowReading>>& readings,
                                         PlayResult& result);
  // The output if it has opened (taking it from the opening thread then, and starting the
  // players that waited for it), else null.
  MidiOutput* OpenedOutput();
  // Starts `players` (and the clicks' players) at one moment, playing `stretch` of their
  // scores, at the session's speed.
  void StartPlayers(const std::vector<TPlayMIDI*>& players, const PlayStretch& stretch);
  // Makes the clicks' players for a Play of `readings` (row order, null for a row that does
  // not play); returns the count-in's length in the score's ms (0 for none).
  // `stretch` is what the rows will play (with a lead-in before every pass, the count-in plays
  // its bar before each).
  std::int64_t MakeClickPlayers(const std::vector<std::shared_ptr<const RowReading>>& readings,
                                const PlayStretch& stretch = {});
  // Every row's share of its volume (solo and mute) and its players' velocity.
  void Remix();
  // The player whose passes the progress and Training follow: the first row's that has one.
  const TPlayMIDI* LeadPlayer() const;
  // Every player there is: the rows', then the clicks'.
  template <typename F>
  void ForEachPlayer(F f) {
    for (Playing& playing : playing_) {
      if (playing.player) f(*playing.player);
      for (auto& chord : playing.chords) f(*chord);
    }
    for (Clicks& clicks : clicks_)
      if (clicks.player) f(*clicks.player);
  }

  RowSet rows_;
  // Read by each row's player; kept current by SetInstrument and SetVolume.
  std::array<RowSettings, kRowCount> settings_;
  // What the players send to: output_ once it has opened (players made before that start
  // only then). Made before the players, so that they end first.
  class OutputSlot : public MidiOutput {
   public:
    void Send(std::uint32_t message) override;
    std::string Name() const override { return "session"; }
    std::atomic<MidiOutput*> target{nullptr};
  };
  OutputSlot slot_;
  // After what the players use, so the players end first.
  std::array<Playing, kRowCount> playing_;
  // The count-in's and the metronome's clicks: a score of clicks and its player, on the
  // percussion channel, with settings of their own. After what the players use.
  struct Clicks {
    TMusicBook book;
    std::unique_ptr<TPlayMIDI> player;
  };
  static constexpr int kCountInClicks = 0, kMetronomeClicks = 1;
  static void EndClicks(Clicks& clicks);  // as EndPlayer
  void MakeClicks(Clicks& clicks, TMusicBook book);  // a player of `book`, not started
  static std::int64_t LongestMs(const std::vector<std::shared_ptr<const RowReading>>& readings);
  RowSettings clickSettings_;
  // What the clicks' players send to: one click at a time on their channel. Before them.
  ClickChannel clickChannel_{slot_};
  std::array<Clicks, ClickChannel::kPlayers> clicks_;
  double totalTime_ = 0;
  double playedTime_ = 0;
  double leadInLeft_ = 0;  // seconds of the count-in the progress has still to wait
  bool paused_ = false;
  Practice practice_;
  std::optional<PlayStretch> loop_;
  bool countIn_ = false;
  bool metronome_ = false;
  int metronomeVolume_ = kDefaultMetronomeVolume;
  PlayStretch playingStretch_;  // what the last Play plays
  PlayStretch countInStretch_;  // what its count-in's player plays
  SpeedSteps steps_;
  std::int64_t shownPass_ = 0;  // the trainer's pass whose speed GetPractice has
  int accompaniment_ = kDefaultAccompanimentPercent;

  SessionListener* listener_ = nullptr;
  OutputOpener openOutput_;  // emptied once the opening has started
  std::future<std::unique_ptr<MidiOutput>> openingOutput_;
  std::unique_ptr<MidiOutput> output_;
  // Made by a Play while the output was opening; they start when it has opened.
  std::vector<TPlayMIDI*> waitingForOutput_;
  PlayStretch waitingStretch_;
  OutputStatus reportedOutput_ = OutputStatus::kSounding;  // what the listener was last told
  Clock& clock_;
  bool closed_ = false;
};

}  // namespace tindral
