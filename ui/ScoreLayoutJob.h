#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <vector>

#include "Engraving.h"
#include "Row.h"

namespace tindral {

// What the score view does first for a long score, on a thread of its own, so that the window
// goes on answering: every row's written notation decoded (RowReading::Written), then the
// engraver made (the parts tokenized) and laid out down to the first screen. The view polls
// Done and takes the engraver; a job it no longer wants is cancelled and comes to nothing after
// the step under way (one row's decoding, or the engraver). Made and used on one thread; the
// job's thread touches only the readings (shared, never changed) and what it makes.
class ScoreLayoutJob {
 public:
  // `rows[i]` is what the view shows of `readings[i]`; its score is filled in on the job's
  // thread. Lays out down to `bottom` of the page.
  ScoreLayoutJob(std::vector<std::shared_ptr<const RowReading>> readings, std::vector<EngravingRow> rows,
                 const EngravingStyle& style, double bottom);
  ~ScoreLayoutJob();  // cancels, then waits for the step under way
  ScoreLayoutJob(const ScoreLayoutJob&) = delete;
  ScoreLayoutJob& operator=(const ScoreLayoutJob&) = delete;

  bool Done() const;
  void Cancel() { cancel_.store(true); }
  // The engraver (null when cancelled); waits until Done. Once only.
  std::unique_ptr<Engraver> Take();
  // What it lays out: the engraver's parts' scores are theirs (keep them while it lives).
  const std::vector<std::shared_ptr<const RowReading>>& Readings() const { return readings_; }

 private:
  const std::vector<std::shared_ptr<const RowReading>> readings_;
  std::atomic<bool> cancel_{false};
  std::future<std::unique_ptr<Engraver>> result_;
};

}  // namespace tindral
