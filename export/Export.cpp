/*
 * Turns rows into timed MIDI messages and writes them as one MIDI file. RowSchedule needs a row
 * that has a reading, while the functions over a whole set pass over rows without one. Clicks are
 * built from the scores as written and then given the count-in and speed, but the rows' lines and
 * lengths are used as they stand, so the rows must already be stretched by the same settings.
 */
#include "Export.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "Metronome.h"
#include "OutputFile.h"
#include "PlayRules.h"
#include "ScoreFile.h"
#include "StandardMidiFile.h"

namespace tindral {

std::vector<TimedMessage> RowSchedule(const Row& row) {
  return RowLinesSchedule(row.Reading()->Lines(), row.Index(), row.Instrument(), row.Velocity());
}

std::vector<TimedMessage> PieceSchedule(const RowSet& rows) {
  std::vector<TimedMessage> all;
  for (const Row& row : rows) {
    if (!row.Reading()) continue;
    const auto schedule = RowSchedule(row);
    all.insert(all.end(), schedule.begin(), schedule.end());
  }
  // Stable, so messages at the same ms keep the row order of the loop above, and one row's
  // messages keep their own order.
  std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
  return all;
}

namespace {

// The rows' readings as written (no count-in, no speed), in row order; none when no row has one.
std::vector<std::shared_ptr<const RowReading>> WrittenReadings(const RowSet& rows) {
  std::vector<std::shared_ptr<const RowReading>> readings;
  bool any = false;
  for (const Row& row : rows) {
    // A row without a reading still adds a null, so an index here is the row's index; callers must
    // test each entry.
    readings.push_back(row.Reading());
    any = any || row.Reading();
  }
  if (!any) readings.clear();
  return readings;
}

}  // namespace

std::int64_t CountInMs(const RowSet& rows, const ExportSettings& options) {
  const auto readings = WrittenReadings(rows);
  return options.countIn && !readings.empty() ? BeatsOf(readings).BarMs() : 0;
}

std::vector<TimedMessage> ClickSchedule(const RowSet& rows, const ExportSettings& options) {
  const auto readings = WrittenReadings(rows);
  std::vector<TimedMessage> clicks;
  if ((!options.countIn && !options.metronome) || readings.empty()) return clicks;
  const Beats beats = BeatsOf(readings);
  const std::uint8_t velocity = VelocityForVolume(kDefaultMetronomeVolume);
  const int speed = options.practice.speedPercent;
  PlayStretch rowsStart;
  if (options.countIn) {
    clicks = StretchSchedule(CountInBook(beats), kPercussionRow, 0, velocity, {}, 1, speed);
    // With a bar of 2000 ms, the count-in clicks start at 0 and the metronome gets a lead-in of
    // 2000.
    rowsStart.leadInMs = beats.BarMs();
  }
  if (options.metronome) {
    // Not LengthMs, which may already include the lead-in and speed that StretchSchedule applies
    // below.
    std::int64_t length = 0;  // of the scores as written
    for (const auto& reading : readings)
      if (reading) length = std::max(length, PlayLengthMs(reading->Written().book));
    const auto metronome = StretchSchedule(MetronomeBook(beats, length), kPercussionRow, 0, velocity,
                                           rowsStart, 1, speed);
    clicks.insert(clicks.end(), metronome.begin(), metronome.end());
  }
  return clicks;
}

std::int64_t PieceLengthMs(const RowSet& rows) {
  std::int64_t longest = 0;
  for (const Row& row : rows)
    if (row.Reading()) longest = std::max(longest, row.Reading()->LengthMs());
  return longest;
}

void ExportMidi(const RowSet& rows, const ExportSettings& options, ExportProgress* progress) {
  ReportProgress(progress, 0);
  // Each row's messages are made as they are written (twice: to size the track, to write it),
  // so a score of millions of notes is never held as messages or as bytes.
  std::vector<MidiTrackSource> tracks;
  for (const Row& row : rows) {
    if (!row.Reading()) continue;
    const RowReading& reading = *row.Reading();
    const std::uint8_t velocity = row.Velocity();  // solo and mute as the window plays them
    // The lambda runs only when the file is written, so it refers to the row, which outlives it,
    // but copies the loop's local velocity.
    tracks.push_back({RowFileAndPart(row),
                      [&reading, &row, velocity](const MidiTrackSource::Put& put) {
                        EachRowScheduled(reading.Lines(), row.Index(), row.Instrument(), velocity, put);
                      },
                      reading.LengthMs()});
  }
  const std::vector<TimedMessage> clicks = ClickSchedule(rows, options);
  if (!clicks.empty()) {
    // The last click can fall after the rows end: with clicks to 4000 ms and rows to 3500, the
    // track ends at 4000.
    const std::int64_t end = std::max(clicks.back().ms, PieceLengthMs(rows));
    tracks.push_back({options.countIn && !options.metronome ? "count-in" : "metronome",
                      [&clicks](const MidiTrackSource::Put& put) {
                        for (const TimedMessage& m : clicks) put(m);
                      },
                      end});
  }
  std::optional<OutputFile> out;
  try {
    // The output is opened at the first bytes, so a length_error thrown before them leaves it
    // untouched.
    WriteStandardMidiFile(tracks, [&](std::string_view bytes) {
      if (!out) out.emplace(options.output, options.accepts);
      out->Write(bytes);
    });
  } catch (const std::length_error& e) {
    throw ExportError(options.output + ": " + e.what());
  }
  // The last chance to cancel: throwing here skips Commit, which must come after every byte is
  // written.
  if (progress && progress->Cancelled()) throw ExportCancelled();
  if (!out) out.emplace(options.output, options.accepts);
  out->Commit();
  if (progress) progress->Report(1);
}

}  // namespace tindral
