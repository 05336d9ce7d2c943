#include "Row.h"

#include <cerrno>
#include <new>

#include "InstrumentNames.h"
#include "ReadScoreFile.h"
#include "ScoreReadError.h"

namespace tindral {

RowReading::RowReading(std::string text) : text_(std::move(text)) { book_.LoadText(text_); }

const WrittenScore& RowReading::Written() const {
  if (!written_) written_ = std::make_unique<const WrittenScore>(ReadWrittenScore(text_));
  return *written_;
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
