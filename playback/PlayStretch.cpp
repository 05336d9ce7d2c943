/*
 * Maps running time onto a score that plays straight on or loops. PartPlayed trims events to the
 * stretch; StretchPositionMs and PassAt split the same elapsed time into a position and a pass
 * number, so their arithmetic must stay in step. PassPercent gives a pass number its speed.
 */
#include "PlayStretch.h"

#include <algorithm>

#include "PlayRules.h"

namespace tindral {

std::optional<PlayStretch> LoopOf(std::int64_t fromMs, std::int64_t toMs) {
  // Refusing an empty stretch keeps LoopMs above zero for the divisions by it below.
  if (fromMs < 0 || toMs <= fromMs) return std::nullopt;
  PlayStretch stretch;
  stretch.fromMs = fromMs;
  stretch.toMs = toMs;
  stretch.loop = true;
  return stretch;
}

std::optional<PlayedPart> PartPlayed(std::int64_t startMs, std::int64_t endMs,
                                     const PlayStretch& stretch) {
  // The fromMs test keeps a zero-length event at 0 when playing from the start.
  if (stretch.fromMs > 0 && endMs <= stretch.fromMs) return std::nullopt;
  if (AfterPass(startMs, stretch)) return std::nullopt;
  PlayedPart part{std::max(startMs, stretch.fromMs), endMs};
  if (stretch.loop) part.endMs = std::min(endMs, stretch.toMs);
  return part;
}

int SpeedSteps::PassPercent(std::int64_t pass) const {
  const int from = std::clamp(fromPercent, kMinSpeedPercent, kMaxSpeedPercent);
  const int to = std::clamp(toPercent, kMinSpeedPercent, kMaxSpeedPercent);
  if (!On() || pass <= 0) return from;
  // Far enough along, every pass is at the target: no product to overflow.
  const std::int64_t moved = std::min<std::int64_t>(pass, kMaxSpeedPercent) * stepPercent;
  return static_cast<int>(to >= from ? std::min<std::int64_t>(from + moved, to) : std::max<std::int64_t>(from - moved, to));
}

std::int64_t StretchPositionMs(std::int64_t elapsedMs, const PlayStretch& stretch) {
  if (stretch.loop && stretch.leadInEveryPass && elapsedMs >= 0) {
    // For 1000 to 3000 with a lead-in of 500, a pass lasts 2500: 2600 elapsed is 100 into the
    // second, at position 600.
    const std::int64_t inPass = elapsedMs % stretch.PassMs();
    return stretch.fromMs - stretch.leadInMs + inPass;
  }
  const std::int64_t atMs = stretch.fromMs - stretch.leadInMs + elapsedMs;
  if (!stretch.loop || atMs < stretch.fromMs) return atMs;
  return stretch.fromMs + (atMs - stretch.fromMs) % stretch.LoopMs();
}

std::int64_t PassAt(std::int64_t elapsedMs, const PlayStretch& stretch) {
  if (!stretch.loop || elapsedMs <= 0) return 0;
  if (stretch.leadInEveryPass) return elapsedMs / stretch.PassMs();
  // With that stretch but a single lead-in, 2600 leaves 2100, and 2100 / 2000 is pass 1.
  const std::int64_t inLoops = elapsedMs - stretch.leadInMs;
  return inLoops <= 0 ? 0 : inLoops / stretch.LoopMs();
}

}  // namespace tindral
