#include "ScoreLayoutJob.h"

#include <chrono>
#include <new>
#include <utility>

namespace tindral {

ScoreLayoutJob::ScoreLayoutJob(std::vector<std::shared_ptr<const RowReading>> readings,
                               std::vector<EngravingRow> rows, const EngravingStyle& style, double bottom)
    : readings_(std::move(readings)) {
  result_ = std::async(std::launch::async, [this, rows = std::move(rows), style, bottom]() mutable {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (cancel_.load()) return std::unique_ptr<Engraver>();
      rows[i].score = &readings_[i]->Written();
    }
    if (cancel_.load()) return std::unique_ptr<Engraver>();
    try {
      auto engraver = std::make_unique<Engraver>(std::move(rows), style);
      engraver->LayTo(bottom);
      return engraver;
    } catch (const std::bad_alloc&) {
      return std::unique_ptr<Engraver>();  // the view shows nothing of a score memory cannot hold
    }
  });
}

ScoreLayoutJob::~ScoreLayoutJob() {
  Cancel();
  if (result_.valid()) result_.wait();
}

bool ScoreLayoutJob::Done() const {
  using namespace std::chrono_literals;
  return !result_.valid() || result_.wait_for(0s) == std::future_status::ready;
}

std::unique_ptr<Engraver> ScoreLayoutJob::Take() {
  if (!result_.valid()) return nullptr;
  std::unique_ptr<Engraver> engraver = result_.get();
  if (cancel_.load()) engraver.reset();
  return engraver;
}

}  // namespace tindral
