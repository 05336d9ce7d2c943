#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Clock.h"
#include "MidiOutput.h"
#include "PlayStretch.h"
#include "RowSettings.h"
#include "TMusicBook.h"

// The player of one row: a thread that walks the row's score and turns each event into MIDI
// messages on the row's channel. Each event has its moment on the row's clock: the start
// moment plus the durations before it (scaled by the speed) plus the time spent paused, so rows
// never drift apart.
//
// Made suspended (no thread yet); Start runs it. The score, the settings, the output and the
// clock must outlive the player. All public methods are called from one controlling thread
// (the window's); the player thread only reads the score and the settings.
class TPlayMIDI {
 public:
  // `velocities`, when given (one per event, as a line of a part has them: PlayLine), scale the
  // row's volume note by note (NoteVelocity); without, every note sounds at the row's volume.
  // They outlive the player like the score.
  TPlayMIDI(const TMusicBook& book, const tindral::RowSettings& row, tindral::MidiOutput& out,
            tindral::Clock& clock, const std::vector<std::uint8_t>* velocities = nullptr);
  ~TPlayMIDI();  // stop request, then waits for the thread to end
  TPlayMIDI(const TPlayMIDI&) = delete;
  TPlayMIDI& operator=(const TPlayMIDI&) = delete;

  // The row this player plays, 0-15, and so its MIDI channel; set before Start, never changed.
  // The track player's field has always been called `player`: it holds a row index, not a
  // player (the session's `playing.player->player = row` reads "the player's row").
  std::uint8_t player = 0;

  // Starts the thread; the first event begins at `startMoment` (rows of one Play share it).
  // With `fromMs`, the score plays from that moment of it on: the events that end by then are
  // left out, and the one sounding then plays what is left of it, from `startMoment`.
  void Start(tindral::Clock::TimePoint startMoment, std::int64_t fromMs = 0) {
    tindral::PlayStretch stretch;
    stretch.fromMs = fromMs;
    Start(startMoment, stretch);
  }
  void Start() { Start(clock_.Now()); }
  // The same for a stretch of the score (PlayStretch): from its start, after its lead-in; a
  // loop plays pass after pass, the k-th pass's events k loop lengths after the first's (each
  // moment worked out from the score's own, none from the one before), until Terminate. With
  // the stretch's speed steps, each pass from the second on plays at its own speed from the
  // moment the pass before ends (worked out, not measured: rows given one stretch stay together).
  void Start(tindral::Clock::TimePoint startMoment, const tindral::PlayStretch& stretch);
  // Starts in step with `leader`, a player on the same clock that has started: its start moment,
  // stretch, speed and pauses, as if the two had started together, except that what the
  // leader's position has passed is left out. (A metronome switched on while the rows play.)
  void StartAlong(const TPlayMIDI& leader);

  // Where in the score the player is now, in ms from the score's start, on the clock it plays
  // by: time paused does not count, and a paused player stays where it halted. 0 before Start.
  // In a loop it goes back to the loop's start at its end; during a lead-in it is before the
  // place played from (negative before the score's start). With `aheadMs`, where it is that
  // much of the score's time later (earlier when negative), in the same passes.
  std::int64_t PositionMs(std::int64_t aheadMs = 0) const;

  // Stop request: cuts the wait under way short, sends the note off of a sounding note, and
  // ends the thread. Returns at once; WaitFor waits for the end.
  void Terminate();
  void WaitFor();

  // Halts the player where it is: the note it sounds gets its note off at once (on the player
  // thread; WaitSilent waits for it), and the rest of the wait under way is kept and finishes
  // after Resume: time paused does not count. Resume sounds the halted note again (its program
  // change, then its note on, with the row's instrument and volume as they are then) for what
  // is left of it, none when nothing is. A player halted after its last event stays unfinished
  // (and Suspended) until Resume. True when this call halted it; false when it was halted
  // already or has finished.
  bool Suspend();
  void Resume();
  // Returns once the player sounds no note: at once when none sounds; after Suspend (or
  // Terminate), as soon as its thread has sent the note off. Not on the player's own thread.
  void WaitSilent();

  // Plays on at `speed` times the written tempo (1: as written), from `at` on: the score's
  // position at that moment stays, the rest of the wait under way and every later one are
  // scaled. Before Start it sets the speed the player starts with. Rows given one speed at one
  // moment stay together.
  void SetSpeed(double speed, tindral::Clock::TimePoint at);

  // The pass of a loop it is in now (from 0; PassAt), on the clock it plays by; 0 before Start.
  std::int64_t Pass() const;

  bool Suspended() const;
  bool Finished() const;  // started and ended (after its last event or a stop)

 protected:
  void Execute();

 private:
  // Waits until the moment the score reaches `offset` (from its start), holding while halted.
  // Returns false at a stop request. Runs on the player thread.
  bool WaitUntilOffset(std::chrono::milliseconds offset);
  // Sounds `note` (a key 1-127, moved as it is played) on channel `row` until the score reaches
  // `end`: its note on at once, its note off at `end`, at a stop request or when halted, and its
  // note on again after a halt while some of it is left. Returns false at a stop request. Runs
  // on the player thread, after the event's program change.
  bool SoundUntil(int row, const TNote& note, std::uint8_t noteVelocity, std::chrono::milliseconds end);
  // The velocity the row's volume and event `event`'s own velocity give now.
  std::uint8_t VelocityOf(std::uint8_t noteVelocity) const;
  // From the moment the score reaches `offset` on, plays at `speed` (a pass's speed step),
  // unless a speed set after that moment (StartAlong's leader's) already holds. Player thread.
  void SpeedFrom(std::chrono::milliseconds offset, double speed);
  // When the score reaches `offset`, and where it is at `now` (not paused); mutex_ held.
  tindral::Clock::TimePoint MomentOf(std::chrono::milliseconds offset) const;
  std::chrono::nanoseconds ScoreAt(tindral::Clock::TimePoint now) const;

  const TMusicBook& book_;
  const std::vector<std::uint8_t>* velocities_;
  const tindral::RowSettings& row_;
  tindral::MidiOutput& out_;
  tindral::Clock& clock_;

  bool StopRequested() const;
  // How many events the walk to the moment played from goes between two looks at a stop.
  static constexpr std::size_t kStopLookEvents = 1 << 16;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;  // touched only by the controlling thread
  // Guarded by mutex_.
  bool started_ = false;
  bool finished_ = false;
  bool stopRequested_ = false;
  bool suspended_ = false;
  bool sounding_ = false;  // a note on sent, its note off not yet
  std::condition_variable silent_;  // sounding_ became false
  tindral::PlayStretch stretch_;  // what of the score it plays, set by Start
  // The events that start before this moment of the score's running time (passes and lead-in
  // counted, from the anchor's origin) are left out: StartAlong's.
  std::chrono::nanoseconds skipBefore_ = std::chrono::nanoseconds::min();
  // The score's time runs from `anchorScore_` at `anchorWall_` on, at `speed_`, less the time
  // paused since: the start moment and the place played from, until the speed changes.
  tindral::Clock::TimePoint anchorWall_{};
  std::chrono::nanoseconds anchorScore_{0};
  double speed_ = 1;
  tindral::Clock::TimePoint suspendedAt_{};
  std::chrono::steady_clock::duration pausedTotal_{};
};
