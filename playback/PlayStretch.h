#pragma once

#include <cstdint>
#include <optional>

namespace tindral {

// A speed trainer's passes: the first at `fromPercent` of the written tempo, each next one
// `stepPercent` nearer `toPercent` (60 → 100 by 5: 60, 65, ..., 100, 100, ...), every speed held to
// kMinSpeedPercent-kMaxSpeedPercent. Off (no steps) while stepPercent is 0.
struct SpeedSteps {
  int fromPercent = 60;
  int toPercent = 100;
  int stepPercent = 0;  // 0 or more

  bool On() const { return stepPercent > 0; }
  int PassPercent(std::int64_t pass) const;  // pass from 0
  bool operator==(const SpeedSteps&) const = default;
};

// What part of its score a row plays, in the score's own milliseconds: from `fromMs` on to the
// end, or, as a loop, the stretch [fromMs, toMs) over and over until it is stopped. Every row
// of one Play gets the same stretch, so that they loop in step. `leadInMs` of the score's time
// pass before `fromMs` is reached (the count-in's bar): the rows start that much later.
struct PlayStretch {
  std::int64_t fromMs = 0;
  std::int64_t toMs = 0;  // a loop's end, > fromMs; unused without a loop
  bool loop = false;
  std::int64_t leadInMs = 0;
  // In a loop: the lead-in comes before every pass, not only the first (a count-in before
  // each pass); and the passes' speeds, when `steps` is on: each pass, its lead-in included,
  // plays at its own speed from the moment the pass before ends.
  bool leadInEveryPass = false;
  SpeedSteps steps;

  std::int64_t LoopMs() const { return loop ? toMs - fromMs : 0; }
  // How far apart two passes start in the score's running time: the loop, and its lead-in when
  // every pass has one.
  std::int64_t PassMs() const { return LoopMs() + (loop && leadInEveryPass ? leadInMs : 0); }
};

// A loop of [fromMs, toMs), or none when the stretch is empty or starts before the score.
std::optional<PlayStretch> LoopOf(std::int64_t fromMs, std::int64_t toMs);

// The part of the event [startMs, endMs) of a score that plays in one pass over `stretch`:
// an event over by the moment played from is left out (one that ends there too, unless that
// moment is the score's start), the one sounding then plays what is left of it, and in a loop
// the one sounding at the loop's end ends there. None when nothing of it plays.
struct PlayedPart {
  std::int64_t startMs, endMs;
};
std::optional<PlayedPart> PartPlayed(std::int64_t startMs, std::int64_t endMs,
                                     const PlayStretch& stretch);

// Whether an event that starts at `startMs` comes after the pass: it starts at or after the
// loop's end (never, without a loop).
inline bool AfterPass(std::int64_t startMs, const PlayStretch& stretch) {
  return stretch.loop && startMs >= stretch.toMs;
}

// Where in the score the rows are after `elapsedMs` of the score's time since they started
// (the lead-in included): before `fromMs` during the lead-in (negative before the score's
// start), then, in a loop, back at `fromMs` each time the loop's end is reached.
// With a lead-in before every pass, in each pass's lead-in it is before `fromMs` again.
std::int64_t StretchPositionMs(std::int64_t elapsedMs, const PlayStretch& stretch);

// The pass (from 0) the rows are in after `elapsedMs` (as StretchPositionMs): 0 without a loop
// and before the first pass has ended; a pass starts with its lead-in when it has one.
std::int64_t PassAt(std::int64_t elapsedMs, const PlayStretch& stretch);

}  // namespace tindral
