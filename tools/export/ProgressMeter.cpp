/*
 * Redraws the line when the whole percentage has changed and at least 100 ms have passed since the
 * last drawing; the destructor erases it only if something was drawn.
 */
#include "ProgressMeter.h"

#include <unistd.h>

namespace tindral {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
}

ProgressMeter::ProgressMeter(std::string label, std::int64_t total)
    : label_(std::move(label)), total_(total), enabled_(isatty(STDERR_FILENO) == 1) {}

ProgressMeter::~ProgressMeter() {
  if (enabled_ && shown_ >= 0) std::fputs("\r\033[K", stderr);
}

void ProgressMeter::Update(std::int64_t done) {
  if (!enabled_ || total_ <= 0) return;
  // Truncated, so 999 of 1000 shows 99%.
  const int percent = static_cast<int>(done * 100 / total_);
  const auto now = std::chrono::steady_clock::now();
  if (percent == shown_ || now - lastDrawn_ < kRedrawInterval) return;
  shown_ = percent;
  lastDrawn_ = now;
  std::fprintf(stderr, "\r%s: %d%%", label_.c_str(), percent);
  std::fflush(stderr);
}

}  // namespace tindral
