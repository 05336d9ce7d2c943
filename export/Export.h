#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ExportProgress.h"
#include "ExportSettings.h"
#include "PlaySchedule.h"
#include "Row.h"

namespace tindral {

// What Play would send for a row that has a reading, with the row's instrument and volume.
std::vector<TimedMessage> RowSchedule(const Row& row);

// Every row's schedule merged in time order (rows in order at one moment): what one output
// playing every row gets.
std::vector<TimedMessage> PieceSchedule(const RowSet& rows);

// The count-in's length in the rows' own ms (its bar: Metronome.h's BeatsOf the rows as
// written), 0 without --count-in or rows.
std::int64_t CountInMs(const RowSet& rows, const ExportSettings& settings);

// The clicks of --count-in and --metronome as the window plays them with the rows (Metronome.h):
// on the percussion channel at the metronome's default volume, the count-in's bar from 0, the
// metronome's beats from where the rows start, at the rows' speed. Empty when neither is asked.
std::vector<TimedMessage> ClickSchedule(const RowSet& rows, const ExportSettings& settings);

// The moment the longest row ends, ms.
std::int64_t PieceLengthMs(const RowSet& rows);

// Writes settings.output as a Standard MIDI File, one track per row that has a reading (and
// one of the clicks asked for, ClickSchedule), in full or not at all. Quick: reports 0 and 1 to `progress` (may be null), and throws
// ExportCancelled if it is cancelled before the file is written. Throws ExportError.
void ExportMidi(const RowSet& rows, const ExportSettings& settings,
                ExportProgress* progress = nullptr);

}  // namespace tindral
