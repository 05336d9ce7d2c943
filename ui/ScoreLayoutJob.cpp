#include "ScoreLayoutJob.h"

#include <chrono>
#include <new>
#include <utility>

#include "WrittenScore.h"

namespace tindral {

std::size_t ScoreLayoutJob::ShownPart(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text.size();
  const std::size_t at = text.substr(0, bytes + 1).find_last_of(" \n|");
  return at == std::string_view::npos ? text.size() : at;
}

ScoreLayoutJob::ScoreLayoutJob(std::vector<std::shared_ptr<const RowReading>> readings,
                               std::vector<EngravingRow> rows, const EngravingStyle& style, double bottom,
                               std::size_t shownBytes, std::optional<std::pair<int, std::size_t>> wanted)
    : readings_(std::move(readings)) {
  result_ = std::async(std::launch::async, [this, rows = std::move(rows), style, bottom, shownBytes,
                                            wanted]() mutable {
    ShownScore shown;
    shown.shownBytes = shownBytes;
    try {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (cancel_.load()) return ShownScore();
        const RowReading& reading = *readings_[i];
        const std::string_view text = reading.Text();
        const std::size_t part = ShownPart(text, shownBytes);
        if (part == text.size()) {
          // The reading's own, kept alive with it.
          shown.scores.emplace_back(readings_[i], &reading.Written());
        } else {
          shown.scores.push_back(std::make_shared<const WrittenScore>(ReadWrittenScore(text.substr(0, part))));
        }
        shown.whole.push_back(part == text.size());
        rows[i].score = shown.scores.back().get();
      }
      if (cancel_.load()) return ShownScore();
      shown.engraver = std::make_unique<Engraver>(std::move(rows), style);
      shown.engraver->LayTo(bottom);
      if (wanted && !cancel_.load()) shown.engraver->LayToEvent(wanted->first, wanted->second);
    } catch (const std::bad_alloc&) {
      return ShownScore();  // the view shows nothing of a score memory cannot hold
    }
    return shown;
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

ShownScore ScoreLayoutJob::Take() {
  if (!result_.valid()) return {};
  ShownScore shown = result_.get();
  if (cancel_.load()) shown = ShownScore();
  return shown;
}

}  // namespace tindral
