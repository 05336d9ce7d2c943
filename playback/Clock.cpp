/*
 * Waits and time readings go straight to the standard library, through one stateless clock shared
 * by all callers.
 */
#include "Clock.h"

namespace tindral {
namespace {

class Steady : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }

  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint deadline) override {
    // No deadline: wait_until may do arithmetic on the time point, which at max() can overflow and
    // return at once.
    if (deadline == TimePoint::max()) {
      cv.wait(lock);
    } else {
      cv.wait_until(lock, deadline);
    }
  }
};

}  // namespace

Clock& SteadyClock() {
  // Built on the first call; the language makes that thread-safe.
  static Steady clock;
  return clock;
}

}  // namespace tindral
