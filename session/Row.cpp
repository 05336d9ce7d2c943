/*
 * Drops or rebuilds a row's reading when its file name or part changes, and lets Read skip the
 * file while the reading still matches it.
 */
#include "Row.h"

#include <cerrno>
#include <new>

#include "InstrumentNames.h"
#include "ReadScoreFile.h"
#include "ScoreReadError.h"

namespace tindral {

std::string Row::InstrumentName() const { return RowInstrumentName(index_, instrument_); }

void Row::SetFileName(std::string name) {
  if (name == fileName_) return;
  fileName_ = std::move(name);
  reading_.reset();
  stamp_.reset();
  edited_ = false;
}

void Row::SetPart(std::size_t part) {
  if (part == part_) return;
  part_ = part;
  // The editor's text is held only in the reading, so it is read again under the new part_, set
  // just above.
  if (edited_ && reading_) {
    SetText(reading_->Text());
    return;
  }
  reading_.reset();
  stamp_.reset();
}

bool Row::Unchanged() const {
  // A reading without a stamp, as after SetText, never counts as unchanged unless edited_ is set.
  return edited_ || (reading_ && stamp_ && StampOf(fileName_) == stamp_);
}

bool Row::Read() {
  if (Unchanged()) return true;
  std::string bytes;
  std::optional<FileStamp> stamp;
  if (fileName_.empty() || !ReadScoreFile(fileName_, bytes, stamp)) {
    SetReading(nullptr, std::nullopt);
    return false;
  }
  try {
    // The reading is built before SetReading runs, so running out of memory leaves the old one and
    // its stamp.
    SetReading(std::make_shared<const RowReading>(std::move(bytes), nullptr, HowToRead()), stamp);
  } catch (const std::bad_alloc&) {
    throw ScoreReadError(fileName_, ENOMEM);
  }
  return true;
}

}  // namespace tindral
