#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Row.h"

namespace tindral {

// What reading one row's file came to.
struct RowLoad {
  int row = 0;
  std::string fileName;  // as the row named it when the loading began
  bool found = false;    // the name named a regular file
  std::shared_ptr<const RowReading> reading;  // when found and read
  int errorNumber = 0;   // the errno when the file exists but could not be read (reading null)
};

// Reads rows' score files on a thread of its own, in row order, so that a long file (tens of
// megabytes: a second of reading) never holds up the window: the same reading Row::Read makes
// (ReadScoreFile, then the reader). The window polls Progress and Done on its own thread and
// takes the readings with Take; Cancel (or the destructor) ends the loading after the file under
// way, and it then comes to nothing. Made and used on one controlling thread; Progress and Done
// may be asked from any.
class RowLoader {
 public:
  struct Job {
    int row = 0;
    std::string fileName;
  };

  explicit RowLoader(std::vector<Job> jobs);
  ~RowLoader();  // cancels, then waits for the step under way to end
  RowLoader(const RowLoader&) = delete;
  RowLoader& operator=(const RowLoader&) = delete;

  // The share done, 0-1, by the bytes of the files read.
  double Progress() const;
  bool Done() const;
  void Cancel() { cancel_.store(true); }
  bool Cancelled() const { return cancel_.load(); }
  // One load per job, in order; empty when cancelled. Waits until Done; once only.
  std::vector<RowLoad> Take();

  // Whether files of this many bytes in all are worth a loader: below it they are read at once
  // (a score of a few kilobytes reads in well under a millisecond).
  static bool WorthLoading(std::uintmax_t bytes) { return bytes >= kLongBytes; }
  static constexpr std::uintmax_t kLongBytes = 1 << 20;

 private:
  std::vector<RowLoad> Run(std::vector<Job> jobs);

  std::atomic<bool> cancel_{false};
  std::atomic<std::uint64_t> doneBytes_{0};  // of the files read so far
  std::uint64_t totalBytes_ = 1;
  std::future<std::vector<RowLoad>> result_;
};

}  // namespace tindral
