#pragma once

#include <atomic>
#include <cstddef>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <string_view>
#include <vector>

#include "Engraving.h"
#include "Row.h"

namespace tindral {

// A layout of the score view's: the engraver and the scores it lays out, one per part. A part
// whose text is longer than the view shows at once is the written notation of its beginning
// only (up to `shownBytes` of text), decoded for the view; the others are their readings' own.
struct ShownScore {
  std::unique_ptr<Engraver> engraver;
  std::vector<std::shared_ptr<const WrittenScore>> scores;  // per part; the engraver's
  std::vector<bool> whole;  // per part: its score is all of its text
  std::size_t shownBytes = 0;
};

// What the score view does first for a long score, on a thread of its own, so that the window
// goes on answering: every row's written notation decoded (of a long text its first
// `shownBytes` only, up to a place between two notes, so that memory follows what is shown and
// not the whole score), then the engraver made (the parts tokenized) and laid out down to the
// first screen. The view polls Done and takes the result; a job it no longer wants is
// cancelled and comes to nothing after the step under way (one row's decoding, or the
// engraver). Made and used on one thread (once Done, it may be handed whole to another, to be
// freed there: a long layout takes a tenth of a second and more to free); the job's thread
// touches only the readings (shared, never changed) and what it makes.
class ScoreLayoutJob {
 public:
  // `rows[i]` is what the view shows of `readings[i]`; its score is filled in on the job's
  // thread. Lays out down to `bottom` of the page, and on to event `wanted.second` of part
  // `wanted.first` when there is one (a note the music has reached, far ahead). With `held`,
  // the systems more than that far above the last one laid out are dropped as it goes
  // (Engraver::DropOutside), so that memory follows the page shown, not how far down it is.
  ScoreLayoutJob(std::vector<std::shared_ptr<const RowReading>> readings, std::vector<EngravingRow> rows,
                 const EngravingStyle& style, double bottom, std::size_t shownBytes,
                 std::optional<std::pair<int, std::size_t>> wanted = std::nullopt, double held = 0);
  ~ScoreLayoutJob();  // cancels, then waits for the step under way
  ScoreLayoutJob(const ScoreLayoutJob&) = delete;
  ScoreLayoutJob& operator=(const ScoreLayoutJob&) = delete;

  bool Done() const;
  void Cancel() { cancel_.store(true); }
  // The layout (no engraver when cancelled, or memory ran out); waits until Done. Once only.
  ShownScore Take();
  const std::vector<std::shared_ptr<const RowReading>>& Readings() const { return readings_; }

 private:
  const std::vector<std::shared_ptr<const RowReading>> readings_;
  std::atomic<bool> cancel_{false};
  std::future<ShownScore> result_;
};

}  // namespace tindral
