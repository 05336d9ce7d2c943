#include "ScoreFile.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "Export.h"
#include "ExportError.h"
#include "ReadScoreFile.h"
#include "ScoreFileCheck.h"
#include "SongFile.h"
#include "SongDocument.h"

namespace tindral {

std::string ReadScoreBytes(const std::string& path) {
  std::string bytes;
  try {
    if (ReadScoreFile(path, bytes)) return bytes;
  } catch (const ScoreReadError& e) {
    throw ExportError(path + ": " + std::strerror(e.errorNumber()));
  }
  // Why the window would skip this row (FindFileProblem), in the system's words.
  const ScoreFileCheck check = FindFileProblem(path);
  switch (check.problem) {
    case FileProblem::kMissing:
    case FileProblem::kNoPermission:
    case FileProblem::kReadError: throw ExportError(path + ": " + std::strerror(check.errorNumber));
    case FileProblem::kFolder: throw ExportError(path + ": " + std::strerror(EISDIR));
    default: throw ExportError(path + ": not a regular file (a score is a text file)");
  }
}

ExportOptions ReadSongRows(const ExportOptions& options) {
  if (options.song.empty()) return options;
  SongFileReading reading;
  try {
    reading = SongDocument::Read(options.song);
  } catch (const SongError& e) {
    throw ExportError(e.what());
  }
  if (options.warn)
    for (const std::string& warning : reading.warnings) options.warn(warning);

  ExportOptions rows = options;
  rows.song.clear();
  rows.files.clear();
  const RowSet songRows = SongDocument::RowsOf(reading.song);
  for (int i = 0; i < kRowCount; ++i) {
    const Row& row = songRows[i];
    rows.files.push_back(row.FileName());
    if ((options.programGiven[i] || options.volumeGiven[i]) && row.FileName().empty())
      throw UsageError(std::string(options.programGiven[i] ? "--instrument" : "--volume") +
                       " names row " + std::to_string(i + 1) + ", which has no score file in " +
                       options.song);
    if (!options.programGiven[i]) rows.programs[i] = static_cast<std::uint8_t>(row.Instrument());
    if (!options.volumeGiven[i]) rows.volumes[i] = static_cast<std::uint8_t>(row.Volume());
  }
  while (!rows.files.empty() && rows.files.back().empty()) rows.files.pop_back();
  if (rows.files.empty()) throw ExportError(options.song + ": the song names no score file");
  RequireOutputIsNoInput(rows);
  return rows;
}

RowSet LoadRows(const ExportOptions& options) {
  if (!options.song.empty()) return LoadRows(ReadSongRows(options));
  RowSet rows;
  for (int i = 0; i < kRowCount; ++i) {
    Row& row = rows[i] = Row(i);
    row.SetInstrument(options.programs[i]);
    row.SetVolume(options.volumes[i]);
    if (i >= static_cast<int>(options.files.size()) || options.files[i].empty()) continue;
    const std::string& file = options.files[i];
    row.SetFileName(file);
    try {
      row.SetText(ReadScoreBytes(file));
    } catch (const std::bad_alloc&) {  // more events than memory holds
      throw ExportError(file + ": " + std::strerror(ENOMEM));
    }
  }
  // The count-in's bar comes before the rows, in the score's time, so that the speed scales it
  // with them as the window's players do.
  if (const std::int64_t bar = CountInMs(rows, options)) {
    PlayStretch leadIn;
    leadIn.leadInMs = bar;
    for (Row& row : rows) row.Stretch(leadIn, 1);
  }
  for (Row& row : rows) row.Practise(options.practice);
  return rows;
}

}  // namespace tindral
