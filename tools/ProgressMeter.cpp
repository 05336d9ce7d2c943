/*
 * Draws a percentage on the terminal's current line, skipping repaints that come too soon or would
 * change nothing.
 */
#include "ProgressMeter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tindral {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
}

ProgressMeter::ProgressMeter(std::string label)
    : label_(std::move(label)), enabled_(isatty(STDERR_FILENO) == 1) {}

ProgressMeter::~ProgressMeter() {
  // shown_ stays -1 until the first draw, so an unused meter erases nothing.
  if (enabled_ && shown_ >= 0) std::fputs("\r\033[K", stderr);
}

void ProgressMeter::Report(double share) {
  if (!enabled_) return;
  // The cast truncates: 0.999 shows as 99%.
  const int percent = static_cast<int>(std::clamp(share, 0.0, 1.0) * 100);
  const auto now = std::chrono::steady_clock::now();
  if (percent == shown_ || now - lastDrawn_ < kRedrawInterval) return;
  shown_ = percent;
  lastDrawn_ = now;
  std::fprintf(stderr, "\r%s: %d%%", label_.c_str(), percent);
  std::fflush(stderr);
}

}  // namespace tindral
