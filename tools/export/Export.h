#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ExportOptions.h"
#include "ExportProgress.h"
#include "PlaySchedule.h"
#include "Row.h"
#include "ScoreFile.h"

namespace tindral {

// What Play would send for a row that has a reading, with the row's instrument and volume.
std::vector<TimedMessage> RowSchedule(const Row& row);

// Every row's schedule merged in time order (rows in order at one moment): what one output
// playing every row gets.
std::vector<TimedMessage> PieceSchedule(const RowSet& rows);

// The moment the longest row ends, ms.
std::int64_t PieceLengthMs(const RowSet& rows);

// Writes options.output as a Standard MIDI File, one track per row that has a reading, in
// full or not at all. Quick: reports 0 and 1 to `progress` (may be null), and throws
// ExportCancelled if it is cancelled before the file is written. Throws ExportError.
void ExportMidi(const RowSet& rows, const ExportOptions& options,
                ExportProgress* progress = nullptr);

}  // namespace tindral
