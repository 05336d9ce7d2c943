/*
 * Turns rows into timed messages, and those into a MIDI file. RowSchedule uses the row's reading
 * unchecked, so its callers skip rows without one. ExportMidi builds all the bytes before it opens
 * the output, and looks for cancellation a last time just before Commit.
 */
#include "Export.h"

#include <algorithm>

#include "OutputFile.h"
#include "PlayRules.h"
#include "StandardMidiFile.h"

namespace tindral {

std::vector<TimedMessage> RowSchedule(const Row& row) {
  return PlaySchedule(row.Reading()->Book(), row.Index(), row.Instrument(),
                      VelocityForVolume(row.Volume()));
}

std::vector<TimedMessage> PieceSchedule(const RowSet& rows) {
  std::vector<TimedMessage> all;
  for (const Row& row : rows) {
    if (!row.Reading()) continue;
    const auto schedule = RowSchedule(row);
    all.insert(all.end(), schedule.begin(), schedule.end());
  }
  // Must be stable: messages at the same ms keep row order, and within a row the order in which
  // PlaySchedule gave them.
  std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
  return all;
}

std::int64_t PieceLengthMs(const RowSet& rows) {
  std::int64_t longest = 0;
  for (const Row& row : rows)
    if (row.Reading()) longest = std::max(longest, PlayLengthMs(row.Reading()->Book()));
  return longest;
}

void ExportMidi(const RowSet& rows, const ExportOptions& options, ExportProgress* progress) {
  ReportProgress(progress, 0);
  std::vector<MidiTrack> tracks;
  for (const Row& row : rows) {
    if (!row.Reading()) continue;
    tracks.push_back({row.ShortName(), RowSchedule(row), PlayLengthMs(row.Reading()->Book())});
  }
  std::string bytes;
  try {
    bytes = StandardMidiFileBytes(tracks);
  } catch (const std::length_error& e) {
    // Rethrown as ExportError so that the message names the output.
    throw ExportError(options.output + ": " + e.what());
  }
  OutputFile out(options.output);
  out.Write(bytes);
  if (progress && progress->Cancelled()) throw ExportCancelled();
  out.Commit();
  if (progress) progress->Report(1);
}

}  // namespace tindral
