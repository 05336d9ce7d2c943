#include "RowReading.h"

#include <algorithm>
#include <cstdint>

#include "PlaySchedule.h"
#include "Tempo.h"

namespace tindral {

RowReading::RowReading(std::string text, ReadProgress* progress) : text_(std::move(text)) {
  const ScoreText chosen(text_);
  charset_ = chosen.charset();
  book_.LoadText(chosen, nullptr, progress);
  Index();
}

RowReading::RowReading(std::string text, TMusicBook book, Charset charset)
    : text_(std::move(text)), book_(std::move(book)), charset_(charset) {
  Index();
}

void RowReading::Index() {
  blockStarts_.reserve(book_.Melody.size() / kIndexBlock + 1);
  std::int64_t start = 0;
  for (std::size_t i = 0; i < book_.Melody.size(); ++i) {
    if (i % kIndexBlock == 0) blockStarts_.push_back(start);
    start += EventLengthMs(book_.Melody[i]);
  }
  lengthMs_ = start;
}

// Lengths are never negative: the starts only grow. Every event before the last indexed start
// at or before `ms` has ended by then.
std::optional<std::size_t> RowReading::EventAt(std::int64_t ms) const {
  if (ms < 0 || blockStarts_.empty()) return std::nullopt;
  const auto block = std::upper_bound(blockStarts_.begin(), blockStarts_.end(), ms) - blockStarts_.begin() - 1;
  std::int64_t start = blockStarts_[block];
  for (std::size_t i = static_cast<std::size_t>(block) * kIndexBlock; i < book_.Melody.size(); ++i) {
    const std::int64_t end = start + EventLengthMs(book_.Melody[i]);
    if (ms < end) return i;
    start = end;
  }
  return std::nullopt;
}

const WrittenScore& RowReading::Written() const {
  std::call_once(writtenOnce_,
                 [this] { written_ = std::make_unique<const WrittenScore>(ReadWrittenScore(text_)); });
  return *written_;
}

std::size_t RowReading::BeginningSize(std::size_t bytes) const {
  if (text_.size() <= bytes) return text_.size();
  const std::size_t at = std::string_view(text_).substr(0, bytes + 1).find_last_of(" \n");
  return at == std::string_view::npos ? text_.size() : at;
}

WrittenScore RowReading::WrittenBeginning(std::size_t size) const {
  return ReadWrittenScore(ScoreText(std::string_view(text_).substr(0, size), charset_));
}

std::shared_ptr<const RowReading> RowReading::Practised(int row, const Practice& practice) const {
  TMusicBook book = book_;
  std::int64_t start = 0;  // in the score's own milliseconds
  for (TNote& note : book.Melody) {
    const std::int64_t end = start + EventLengthMs(note);
    note = Transposed(note, row, practice.transpose);
    // A slower speed lengthens: durations and the beat saturate as the reader's do.
    note.dur = SaturateMs(AtSpeedMs(end, practice.speedPercent) - AtSpeedMs(start, practice.speedPercent));
    start = end;
  }
  book.beatMs = SaturateMs(AtSpeedMs(book.beatMs, practice.speedPercent));
  // A tempo as large as 32 bits hold, at up to twice the speed: worked out in 64 bits, held to
  // what a tempo can be.
  book.beat = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{book.beat} * practice.speedPercent / 100, INT32_MAX));
  if (row != kPercussionRow) book.midTune = static_cast<std::uint8_t>(book.midTune + practice.transpose);
  return std::shared_ptr<const RowReading>(new RowReading(text_, std::move(book), charset_));
}

std::shared_ptr<const RowReading> RowReading::Stretched(const PlayStretch& stretch, int passes) const {
  return std::shared_ptr<const RowReading>(new RowReading(text_, StretchBook(book_, stretch, passes), charset_));
}

}  // namespace tindral
