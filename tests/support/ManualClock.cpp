#include "ManualClock.h"

#include <algorithm>

namespace tindral {

// Lock order: a waiter's own mutex before mutex_. AdvanceTo never holds mutex_ while it takes a
// waiter's mutex; a waiter leaves its registration only after every AdvanceTo that picked it has
// finished notifying, so the mutex and condition variable it points to are still alive then.

ManualClock::ManualClock() : now_(TimePoint{} + std::chrono::hours(1000)) {}

Clock::TimePoint ManualClock::Now() const {
  std::lock_guard guard(mutex_);
  return now_;
}

void ManualClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                            TimePoint deadline) {
  Waiter self{lock.mutex(), &cv, deadline};
  {
    std::lock_guard guard(mutex_);
    if (now_ >= deadline) return;
    waiters_.push_back(&self);
    changed_.notify_all();
  }
  // `lock` stays held from the registration until the wait releases it, so a notifier that
  // takes it cannot come too early.
  cv.wait(lock);
  lock.unlock();
  {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [&] { return self.notifying == 0; });
    std::erase(waiters_, &self);
    changed_.notify_all();
  }
  lock.lock();
}

void ManualClock::Notify(std::condition_variable& cv) {
  {
    std::lock_guard guard(mutex_);
    for (Waiter* w : waiters_) {
      if (w->cv == &cv) w->woken = true;
    }
    changed_.notify_all();
  }
  cv.notify_all();
}

std::thread ManualClock::StartThread(std::function<void()> body) {
  {
    std::lock_guard guard(mutex_);
    ++threads_;
    changed_.notify_all();
  }
  return std::thread([this, body = std::move(body)] {
    body();
    std::lock_guard guard(mutex_);
    --threads_;
    changed_.notify_all();
  });
}

std::size_t ManualClock::BlockedLocked() const {
  return std::count_if(waiters_.begin(), waiters_.end(), [](const Waiter* w) { return !w->woken; });
}

std::size_t ManualClock::Threads() const {
  std::lock_guard guard(mutex_);
  return threads_;
}

std::size_t ManualClock::Blocked() const {
  std::lock_guard guard(mutex_);
  return BlockedLocked();
}

void ManualClock::Settle() {
  std::unique_lock guard(mutex_);
  changed_.wait(guard, [&] { return BlockedLocked() >= threads_; });
}

void ManualClock::AdvanceTo(TimePoint moment) {
  Settle();
  for (;;) {
    std::vector<Waiter*> due;
    {
      std::lock_guard guard(mutex_);
      TimePoint next = moment;
      for (const Waiter* w : waiters_) {
        if (!w->woken && w->deadline < next) next = w->deadline;
      }
      now_ = std::max(now_, next);
      for (Waiter* w : waiters_) {
        if (!w->woken && w->deadline <= now_) {
          w->woken = true;
          ++w->notifying;
          due.push_back(w);
        }
      }
      changed_.notify_all();
    }
    for (Waiter* w : due) {
      { std::lock_guard wake(*w->mutex); }
      w->cv->notify_all();
      std::lock_guard guard(mutex_);
      --w->notifying;
      changed_.notify_all();
    }
    Settle();
    std::lock_guard guard(mutex_);
    if (now_ >= moment && due.empty()) return;
  }
}

}  // namespace tindral
