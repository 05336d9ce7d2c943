#include "PlayStretch.h"

#include <algorithm>

namespace tindral {

std::optional<PlayStretch> LoopOf(std::int64_t fromMs, std::int64_t toMs) {
  if (fromMs < 0 || toMs <= fromMs) return std::nullopt;
  PlayStretch stretch;
  stretch.fromMs = fromMs;
  stretch.toMs = toMs;
  stretch.loop = true;
  return stretch;
}

std::optional<PlayedPart> PartPlayed(std::int64_t startMs, std::int64_t endMs,
                                     const PlayStretch& stretch) {
  if (stretch.fromMs > 0 && endMs <= stretch.fromMs) return std::nullopt;
  if (AfterPass(startMs, stretch)) return std::nullopt;
  PlayedPart part{std::max(startMs, stretch.fromMs), endMs};
  if (stretch.loop) part.endMs = std::min(endMs, stretch.toMs);
  return part;
}

std::int64_t StretchPositionMs(std::int64_t elapsedMs, const PlayStretch& stretch) {
  const std::int64_t atMs = stretch.fromMs - stretch.leadInMs + elapsedMs;
  if (!stretch.loop || atMs < stretch.fromMs) return atMs;
  return stretch.fromMs + (atMs - stretch.fromMs) % stretch.LoopMs();
}

}  // namespace tindral
