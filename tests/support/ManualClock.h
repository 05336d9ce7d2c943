#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "Clock.h"

namespace tindral {

// A clock that only moves when a test moves it, for running a player's whole schedule in
// microseconds and checking the exact moment of every message.
//
// It knows the threads that wait on it (players start them through StartThread), so a test can wait until every one of them is blocked in a wait or has ended
// (Settle) before it looks at the output or changes something. Advance and AdvanceTo step
// through the waiters' deadlines one by one and settle after each, so each message is sent at
// exactly the moment it was due. Test-side methods are called from one controlling thread.
class ManualClock : public Clock {
 public:
  // Starts at an arbitrary fixed moment, well away from the epoch.
  ManualClock();

  TimePoint Now() const override;
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint deadline) override;
  void Notify(std::condition_variable& cv) override;
  std::thread StartThread(std::function<void()> body) override;

  // Moves time forward to `moment` (never back) and returns with every thread settled.
  void AdvanceTo(TimePoint moment);
  void Advance(std::chrono::nanoseconds duration) { AdvanceTo(Now() + duration); }

  // Waits until every started thread is blocked in a wait that time has not yet ended (or
  // that only Notify ends), or has ended.
  void Settle();

  // Threads started and not yet ended, and how many of them are blocked right now.
  std::size_t Threads() const;
  std::size_t Blocked() const;

 private:
  struct Waiter {
    std::mutex* mutex;
    std::condition_variable* cv;
    TimePoint deadline;
    bool woken = false;  // notified; no longer counts as blocked
    int notifying = 0;   // AdvanceTo calls that are about to lock `mutex` and notify
  };

  std::size_t BlockedLocked() const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;  // any change of now_, waiters_ or threads_
  TimePoint now_;
  std::vector<Waiter*> waiters_;
  std::size_t threads_ = 0;
};

}  // namespace tindral
