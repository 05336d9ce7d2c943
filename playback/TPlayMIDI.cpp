#include "TPlayMIDI.h"

#include <algorithm>

#include "MidiMessage.h"
#include "PlayRules.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

namespace midi = tindral::midi;
using std::chrono::milliseconds;

// Where a score's running time stops growing: far beyond any real piece, and small enough that
// adding it to a clock reading cannot overflow the clock's nanoseconds.
constexpr milliseconds kFarOffset = std::chrono::hours(24 * 365 * 100);

}  // namespace

TPlayMIDI::TPlayMIDI(const TMusicBook& book, const tindral::RowSettings& row,
                     tindral::MidiOutput& out, tindral::Clock& clock,
                     const std::vector<std::uint8_t>* velocities)
    : book_(book), velocities_(velocities && !velocities->empty() ? velocities : nullptr), row_(row),
      out_(out), clock_(clock) {}

std::uint8_t TPlayMIDI::VelocityOf(std::uint8_t noteVelocity) const {
  return tindral::NoteVelocity(row_.velocity.load(), noteVelocity);
}

TPlayMIDI::~TPlayMIDI() {
  Terminate();
  WaitFor();
}

void TPlayMIDI::Start(tindral::Clock::TimePoint startMoment, const tindral::PlayStretch& stretch) {
  {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    stretch_ = stretch;
    stretch_.fromMs = std::clamp<std::int64_t>(stretch.fromMs, 0, kFarOffset.count());
    stretch_.leadInMs = std::clamp<std::int64_t>(stretch.leadInMs, 0, kFarOffset.count());
    if (stretch_.loop && stretch.toMs <= stretch_.fromMs) stretch_.loop = false;
    anchorWall_ = startMoment;
    anchorScore_ = milliseconds(stretch_.fromMs - stretch_.leadInMs);
  }
  thread_ = clock_.StartThread([this] { Execute(); });
}

void TPlayMIDI::StartAlong(const TPlayMIDI& leader) {
  {
    std::scoped_lock lock(mutex_, leader.mutex_);
    if (started_ || !leader.started_) return;
    started_ = true;
    stretch_ = leader.stretch_;
    anchorWall_ = leader.anchorWall_;
    anchorScore_ = leader.anchorScore_;
    speed_ = leader.speed_;
    pausedTotal_ = leader.pausedTotal_;
    suspended_ = leader.suspended_;
    suspendedAt_ = leader.suspendedAt_;
    const auto now = suspended_ ? std::max(suspendedAt_, anchorWall_) : clock_.Now();
    skipBefore_ = ScoreAt(now);
  }
  thread_ = clock_.StartThread([this] { Execute(); });
}

void TPlayMIDI::Terminate() {
  std::lock_guard lock(mutex_);
  stopRequested_ = true;
  clock_.Notify(wake_);
}

bool TPlayMIDI::StopRequested() const {
  std::lock_guard lock(mutex_);
  return stopRequested_;
}

void TPlayMIDI::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

bool TPlayMIDI::Suspend() {
  std::lock_guard lock(mutex_);
  if (suspended_ || finished_) return false;
  suspended_ = true;
  suspendedAt_ = clock_.Now();
  // The player wakes to end its note, or holds at the end of the wait under way.
  clock_.Notify(wake_);
  return true;
}

void TPlayMIDI::WaitSilent() {
  std::unique_lock lock(mutex_);
  silent_.wait(lock, [this] { return !sounding_; });
}

void TPlayMIDI::Resume() {
  std::lock_guard lock(mutex_);
  if (!suspended_) return;
  suspended_ = false;
  if (started_) {
    // Time paused before the start moment (Suspend before Start) is not part of the schedule.
    const auto now = clock_.Now();
    const auto from = std::max(suspendedAt_, anchorWall_);
    if (now > from) pausedTotal_ += now - from;
  }
  clock_.Notify(wake_);
}

bool TPlayMIDI::Suspended() const {
  std::lock_guard lock(mutex_);
  return suspended_ && !finished_;
}

void TPlayMIDI::SetSpeed(double speed, tindral::Clock::TimePoint at) {
  std::lock_guard lock(mutex_);
  if (speed <= 0) return;
  if (started_) {
    // The score stays where it is at `at` (or where a pause halted it), and goes on from there.
    const auto wall = std::max(at, anchorWall_);
    anchorScore_ = ScoreAt(suspended_ ? std::min(wall, std::max(suspendedAt_, anchorWall_)) : wall);
    anchorWall_ = wall;
    pausedTotal_ = {};
    if (suspended_) suspendedAt_ = wall;
  }
  speed_ = speed;
  clock_.Notify(wake_);
}

std::chrono::nanoseconds TPlayMIDI::ScoreAt(tindral::Clock::TimePoint now) const {
  const auto played = std::max(now - anchorWall_ - pausedTotal_, std::chrono::steady_clock::duration{});
  if (speed_ == 1) return anchorScore_ + played;
  return anchorScore_ + std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::duration<double, std::nano>(played) * speed_);
}

tindral::Clock::TimePoint TPlayMIDI::MomentOf(milliseconds offset) const {
  const auto ahead = std::max<std::chrono::nanoseconds>(offset - anchorScore_, std::chrono::nanoseconds{});
  if (speed_ == 1) return anchorWall_ + ahead + pausedTotal_;
  return anchorWall_ + pausedTotal_ +
         std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double, std::nano>(ahead) / speed_);
}

std::int64_t TPlayMIDI::PositionMs(std::int64_t aheadMs) const {
  std::lock_guard lock(mutex_);
  if (!started_) return 0;
  const auto now = suspended_ ? std::max(suspendedAt_, anchorWall_) : clock_.Now();
  const auto elapsed = ScoreAt(now) - milliseconds(stretch_.fromMs - stretch_.leadInMs);
  return tindral::StretchPositionMs(std::chrono::duration_cast<milliseconds>(elapsed).count() + aheadMs,
                                    stretch_);
}

std::int64_t TPlayMIDI::Pass() const {
  std::lock_guard lock(mutex_);
  if (!started_) return 0;
  const auto now = suspended_ ? std::max(suspendedAt_, anchorWall_) : clock_.Now();
  const auto elapsed = ScoreAt(now) - milliseconds(stretch_.fromMs - stretch_.leadInMs);
  return tindral::PassAt(std::chrono::duration_cast<milliseconds>(elapsed).count(), stretch_);
}

void TPlayMIDI::SpeedFrom(milliseconds offset, double speed) {
  std::lock_guard lock(mutex_);
  if (offset < anchorScore_ || speed <= 0) return;
  anchorWall_ = MomentOf(offset);
  anchorScore_ = offset;
  pausedTotal_ = {};
  speed_ = speed;
}

bool TPlayMIDI::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

bool TPlayMIDI::WaitUntilOffset(milliseconds offset) {
  std::unique_lock lock(mutex_);
  while (!stopRequested_) {
    if (suspended_) {
      clock_.WaitUntil(lock, wake_, tindral::Clock::TimePoint::max());
      continue;
    }
    const auto deadline = MomentOf(offset);
    if (clock_.Now() >= deadline) return true;
    clock_.WaitUntil(lock, wake_, deadline);
  }
  return false;
}

bool TPlayMIDI::SoundUntil(int row, const TNote& note, std::uint8_t noteVelocity, milliseconds end) {
  std::unique_lock lock(mutex_);
  // The first note on goes out even when the player comes late to it (its note off follows
  // at once); after a halt, only while some of the note is left.
  bool first = true;
  for (;;) {
    const bool over = !stopRequested_ && !suspended_ && clock_.Now() >= MomentOf(end);
    if (!sounding_ && !stopRequested_ && !suspended_ && (first || !over)) {
      sounding_ = true;
      lock.unlock();
      // The row's instrument and volume as they are when each message goes out.
      const std::uint8_t program = tindral::ProgramForRow(row, row_.instrument.load());
      const tindral::EventMessages messages =
          tindral::MessagesOfEvent(row, note, program, VelocityOf(noteVelocity));
      if (!first) out_.Send(messages.programChange);
      out_.Send(*messages.noteOn);
      first = false;
      lock.lock();
      continue;
    }
    if (sounding_ && (stopRequested_ || suspended_ || over)) {
      lock.unlock();
      const std::uint8_t program = tindral::ProgramForRow(row, row_.instrument.load());
      out_.Send(*tindral::MessagesOfEvent(row, note, program, VelocityOf(noteVelocity)).noteOff);
      lock.lock();
      sounding_ = false;
      silent_.notify_all();
      continue;
    }
    if (stopRequested_) return false;
    if (over) return true;
    clock_.WaitUntil(lock, wake_, suspended_ ? tindral::Clock::TimePoint::max() : MomentOf(end));
  }
}

void TPlayMIDI::Execute() {
#ifdef __linux__
  // Wake-ups as close to the deadline as the kernel can make them (default slack is 50 us).
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  const int row = player & midi::kChannelMask;
  const std::size_t count =
      std::min(static_cast<std::size_t>(std::max(book_.ptr, 0)), book_.Melody.size());

  // Each event begins at the sum of the durations before it, negative durations counting as
  // 0; in pass `pass` of a loop, that many loop lengths later.
  const tindral::PlayStretch stretch = stretch_;  // both set before the thread started
  const std::chrono::nanoseconds skipBefore = skipBefore_;
  const milliseconds passLength(stretch.PassMs());
  bool goOn = true;
  // The events over before the moment played from are the same in every pass: a later pass
  // starts past them, so that a loop far into a long score restarts on time.
  std::size_t first = 0;
  milliseconds firstOffset{0};
  for (std::int64_t pass = 0; goOn; ++pass) {
    const milliseconds base = std::min(pass * passLength, kFarOffset);
    milliseconds offset = firstOffset;
    for (std::size_t i = first; i < count && goOn; ++i) {
      const milliseconds start = offset;
      offset = std::min(offset + milliseconds(tindral::EventLengthMs(book_.Melody[i])), kFarOffset);
      if (tindral::AfterPass(start.count(), stretch)) break;
      const auto part = tindral::PartPlayed(start.count(), offset.count(), stretch);
      if (!part) {  // over before the moment played from
        first = i + 1;
        firstOffset = offset;
        // Played from far into a long score, the walk to there takes a while (tens of millions
        // of events): a stop meanwhile, which the user-interface thread waits for, ends it.
        if (first % kStopLookEvents == 0 && StopRequested()) goOn = false;
        continue;
      }
      if (base + milliseconds(part->startMs) < skipBefore) continue;  // passed before StartAlong
      // The key as it is moved when the note starts: its note off is the same key.
      const TNote note = tindral::Transposed(book_.Melody[i], row, row_.transpose.load());
      if (!WaitUntilOffset(base + milliseconds(part->startMs))) {
        goOn = false;
        break;
      }
      // The row's instrument as it is when the event starts.
      const std::uint8_t program = tindral::ProgramForRow(row, row_.instrument.load());
      out_.Send(tindral::MessagesOfEvent(row, note, program, row_.velocity.load()).programChange);
      const milliseconds end = base + milliseconds(part->endMs);
      const std::uint8_t velocity = velocities_ && i < velocities_->size() ? (*velocities_)[i] : midi::kMaxDataByte;
      goOn = tindral::EventSounds(note) ? SoundUntil(row, note, velocity, end) : WaitUntilOffset(end);
    }
    // The next pass starts at the loop's end, also where the score ends before it (its lead-in
    // first, when every pass has one).
    if (!stretch.loop || !goOn) break;
    goOn = WaitUntilOffset(base + milliseconds(stretch.toMs));
    if (goOn && stretch.steps.On())
      SpeedFrom(base + milliseconds(stretch.toMs), stretch.steps.PassPercent(pass + 1) / 100.0);
  }

  // A pause that came after the last wait (while the last note off went out) was granted: the
  // player holds at the end until Resume, so that pausing and finishing agree. A stop request
  // ends it at once.
  std::unique_lock lock(mutex_);
  while (suspended_ && !stopRequested_) clock_.WaitUntil(lock, wake_, tindral::Clock::TimePoint::max());
  finished_ = true;
}
