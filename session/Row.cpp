#include "Row.h"

#include <cerrno>
#include <new>

#include "InstrumentNames.h"
#include "ReadScoreFile.h"
#include "ScoreReadError.h"

namespace tindral {

RowReading::RowReading(std::string text) : text_(std::move(text)) { book_.LoadText(text_); }

const WrittenScore& RowReading::Written() const {
  std::call_once(writtenOnce_,
                 [this] { written_ = std::make_unique<const WrittenScore>(ReadWrittenScore(text_)); });
  return *written_;
}

std::shared_ptr<const RowReading> RowReading::Practised(int row, const Practice& practice) const {
  TMusicBook book = book_;
  std::int64_t start = 0;  // in the score's own milliseconds
  for (TNote& note : book.Melody) {
    const std::int64_t end = start + EventLengthMs(note);
    note = Transposed(note, row, practice.transpose);
    note.dur = static_cast<std::int32_t>(AtSpeedMs(end, practice.speedPercent) -
                                         AtSpeedMs(start, practice.speedPercent));
    start = end;
  }
  book.beatMs = static_cast<std::int32_t>(AtSpeedMs(book.beatMs, practice.speedPercent));
  book.beat = book.beat * practice.speedPercent / 100;
  if (row != kPercussionRow) book.midTune = static_cast<std::uint8_t>(book.midTune + practice.transpose);
  return std::shared_ptr<const RowReading>(new RowReading(text_, std::move(book)));
}

std::string Row::InstrumentName() const { return RowInstrumentName(index_, instrument_); }

void Row::SetFileName(std::string name) {
  if (name == fileName_) return;
  fileName_ = std::move(name);
  reading_.reset();
  edited_ = false;
}

bool Row::Read() {
  if (edited_) return true;
  std::string bytes;
  if (fileName_.empty() || !ReadScoreFile(fileName_, bytes)) {
    reading_.reset();
    return false;
  }
  try {
    SetText(std::move(bytes));
  } catch (const std::bad_alloc&) {
    throw ScoreReadError(fileName_, ENOMEM);
  }
  return true;
}

}  // namespace tindral
