/*
 * Runs a whole layout inside one async task and hands it over through a future. The task first
 * gathers a score per part, then builds the engraver on pointers to those scores and lays systems
 * out downwards. The cancel flag is the one thing both threads change, read between steps, so a
 * cancelled task still finishes the step it is in.
 */
#include "ScoreLayoutJob.h"

#include <chrono>
#include <new>
#include <utility>

#include "WrittenScore.h"

namespace tindral {

ScoreLayoutJob::ScoreLayoutJob(std::vector<std::shared_ptr<const RowReading>> readings,
                               std::vector<EngravingRow> rows, const EngravingStyle& style, double bottom,
                               std::size_t shownBytes, std::optional<std::pair<int, std::size_t>> wanted,
                               double held)
    : readings_(std::move(readings)) {
  result_ = std::async(std::launch::async, [this, rows = std::move(rows), style, bottom, shownBytes,
                                            wanted, held]() mutable {
    ShownScore shown;
    shown.shownBytes = shownBytes;
    try {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (cancel_.load()) return ShownScore();
        const RowReading& reading = *readings_[i];
        const std::size_t part = reading.BeginningSize(shownBytes);
        const bool whole = part == reading.Text().size();
        if (whole) {
          // The reading's own, kept alive with it.
          shown.scores.emplace_back(readings_[i], &reading.Written());
        } else {
          shown.scores.push_back(std::make_shared<const WrittenScore>(reading.WrittenBeginning(part)));
        }
        shown.whole.push_back(whole);
        // Points at the score itself, not into the vector, so it stays good when the vector grows
        // or `shown` is moved out.
        rows[i].score = shown.scores.back().get();
        SetSong(rows[i], reading.JianpuLy().get(), reading.Part());
      }
      if (cancel_.load()) return ShownScore();
      shown.engraver = std::make_unique<Engraver>(std::move(rows), style);
      Engraver& engraver = *shown.engraver;
      const Engraving& e = engraver.Result();
      // Down to where `reached`, a few screens (`held`) at a time, dropping what is further up.
      const auto layUntil = [&](const auto& reached) {
        if (held <= 0) return;
        while (!engraver.Done() && !reached() && !cancel_.load()) {
          // With `held` 1000 and the last system ending at 3000, this lays to 3500, then drops
          // what is over 1000 above the new end.
          engraver.LayTo((e.systems.empty() ? 0 : e.systems.back().box.bottom()) + held / 2);
          engraver.DropOutside(e.systems.back().box.bottom() - held, e.size.height());
        }
      };
      layUntil([&] { return !e.systems.empty() && e.systems.back().box.bottom() >= bottom; });
      if (cancel_.load()) return ShownScore();
      engraver.LayTo(bottom);
      if (wanted && !cancel_.load()) {
        const auto [part, event] = *wanted;
        const bool some = part >= 0 && static_cast<std::size_t>(part) < engraver.Parts().size();
        // An event past the score's end would never be laid, so it ends the loop too.
        layUntil([&] { return !some || event < e.LaidEvents(part) || event >= shown.scores[part]->events.size(); });
        engraver.LayToEvent(part, event);
      }
    } catch (const std::bad_alloc&) {
      return ShownScore();  // the view shows nothing of a score memory cannot hold
    }
    return shown;
  });
}

ScoreLayoutJob::~ScoreLayoutJob() {
  // The task uses this object's members, so they must outlive it.
  Cancel();
  if (result_.valid()) result_.wait();
}

bool ScoreLayoutJob::Done() const {
  using namespace std::chrono_literals;
  // A taken result leaves the future invalid, which counts as done.
  return !result_.valid() || result_.wait_for(0s) == std::future_status::ready;
}

ShownScore ScoreLayoutJob::Take() {
  if (!result_.valid()) return {};
  ShownScore shown = result_.get();
  // Catches a cancel that came after the task's last look at the flag.
  if (cancel_.load()) shown = ShownScore();
  return shown;
}

}  // namespace tindral
