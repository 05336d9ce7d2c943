#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tindral {

// A gate that one thread waits at until another opens it, once: the program's MIDI output
// waits at one until the main window has been drawn (see TFmMain's constructor). Any thread.
class StartGate {
 public:
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

  // Returns once the gate is open, or after `limit` at the latest.
  void Wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, limit, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace tindral
