#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileStamp.h"
#include "Row.h"

namespace tindral {

// What reading one row's file came to.
struct RowLoad {
  int row = 0;
  std::string fileName;  // as the row named it when the loading began
  std::size_t part = 0;  // the part the row played then (Row::Part)
  bool found = false;    // the name named a regular file
  // The file was as the row's reading read it (the job's `known`): nothing was read, the row
  // keeps its reading.
  bool unchanged = false;
  std::shared_ptr<const RowReading> reading;  // when found and read
  std::optional<FileStamp> stamp;             // with the reading: the file as it read it (Row::Stamp)
  int errorNumber = 0;   // the errno when the file exists but could not be read (reading null)
};

// Reads rows' score files on a thread of its own, in row order, so that a long file (tens of
// megabytes: a second of reading) never holds up the window: the same reading Row::Read makes
// (ReadScoreFile, then the reader), and like it nothing for a file that is as the row's reading
// read it. The window polls Progress and Done on its own thread and takes the readings with
// Take; Cancel (or the destructor) ends the loading within a few milliseconds, in the middle of
// a file, and it then comes to nothing. Made and used on one controlling thread; Progress and
// Done may be asked from any.
class RowLoader {
 public:
  struct Job {
    int row = 0;
    std::string fileName;
    // The file as the row's reading read it (Row::Stamp): while it is so, nothing is read.
    std::optional<FileStamp> known;
    std::size_t part = 0;  // the part the row plays (Row::Part)
  };

  explicit RowLoader(std::vector<Job> jobs);
  ~RowLoader();  // cancels, then waits for the step under way to end
  RowLoader(const RowLoader&) = delete;
  RowLoader& operator=(const RowLoader&) = delete;

  // The share done, 0-1, by the bytes of the files to read that have come in and that the
  // reader is past (unchanged files count for nothing), as the loader's thread tells it every
  // few megabytes.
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
  class FileProgress;
  std::vector<RowLoad> Run(std::vector<Job> jobs);

  // Coming in from the disk costs far less than the reader's walk (memory speed against some
  // hundred megabytes a second): a byte counts once read and kWalkWeight times walked.
  static constexpr std::uint64_t kWalkWeight = 7;

  std::atomic<bool> cancel_{false};
  std::atomic<std::uint64_t> doneUnits_{0};  // weighted bytes (kWalkWeight) of the work so far
  std::uint64_t totalUnits_ = 1;
  std::future<std::vector<RowLoad>> result_;
};

}  // namespace tindral
