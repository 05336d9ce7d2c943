#pragma once

#include <atomic>
#include <stdexcept>

namespace tindral {

// What an export tells whoever started it, and how it is told to stop: the window's progress
// dialog, the command line's terminal meter, a test. The export runs on one thread (a worker
// of the window's) and calls Report there; Cancel may come from any other thread at any time.
class ExportProgress {
 public:
  virtual ~ExportProgress() = default;

  // The share of the work done, 0 to 1, rising; called on the export's thread, often (every
  // fifth of a second of sound or so), so an implementation passes it on cheaply.
  virtual void Report(double share) { static_cast<void>(share); }

  // Asks the export to stop at its next step: it then throws ExportCancelled, leaving no file
  // and no temporary file behind. Any thread.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
};

// An export stopped by ExportProgress::Cancel. Not an ExportError: no one needs to be told
// what went wrong.
class ExportCancelled : public std::runtime_error {
 public:
  ExportCancelled() : std::runtime_error("the export was cancelled") {}
};

// For the export's own steps: reports `share` and throws ExportCancelled once cancelled.
// Without a progress object (nullptr) it does nothing.
inline void ReportProgress(ExportProgress* progress, double share) {
  if (!progress) return;
  if (progress->Cancelled()) throw ExportCancelled();
  progress->Report(share);
}

}  // namespace tindral
