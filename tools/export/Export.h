#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ExportOptions.h"
#include "PlaySchedule.h"
#include "TMusicBook.h"

namespace tindral {

// The rows of one export, read from their files. Rows left empty ("-") have no book.
struct ExportRows {
  std::vector<std::unique_ptr<TMusicBook>> books;  // index = row index
  std::vector<std::string> names;                  // file name without its folder

  // Reads every named file; throws ExportError at the first one that is missing or unreadable.
  static ExportRows Load(const ExportOptions& options);
};

// What Play would send for the row, with the options' instrument and volume for it.
std::vector<TimedMessage> RowSchedule(const ExportRows& rows, const ExportOptions& options,
                                      int row);

// Every row's schedule merged in time order (rows in order at one moment): what one output
// playing every row gets.
std::vector<TimedMessage> PieceSchedule(const ExportRows& rows, const ExportOptions& options);

// The moment the longest row ends, ms.
std::int64_t PieceLengthMs(const ExportRows& rows);

// Writes options.output as a Standard MIDI File, in full or not at all. Throws ExportError.
void ExportMidi(const ExportRows& rows, const ExportOptions& options);

}  // namespace tindral
