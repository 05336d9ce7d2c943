#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace tindral {

// The time a player schedules its events on. The real one is the steady clock; tests use a
// manual clock that they advance by hand, so a whole schedule runs in microseconds.
class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;

  // Blocks, with `lock` held on entry and on return, until Now() >= deadline or `cv` is
  // notified (spurious returns are allowed: callers loop on their own condition).
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         TimePoint deadline) = 0;

  // Wakes the waits on `cv`. Callers change what the waiter waits for under the waiter's
  // mutex, then call this (still holding it or not).
  virtual void Notify(std::condition_variable& cv) { cv.notify_all(); }

  // Starts a thread that schedules its work on this clock. A clock that tests drive by hand
  // keeps count of these threads, so that it knows when all of them wait.
  virtual std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }
};

// The program's real clock (std::chrono::steady_clock).
Clock& SteadyClock();

}  // namespace tindral
