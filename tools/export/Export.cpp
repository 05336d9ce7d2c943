#include "Export.h"

#include <algorithm>

#include "OutputFile.h"
#include "PlayRules.h"
#include "ScoreFile.h"
#include "StandardMidiFile.h"

namespace tindral {

ExportRows ExportRows::Load(const ExportOptions& options) {
  ExportRows rows;
  for (const std::string& file : options.files) {
    if (file.empty()) {
      rows.books.emplace_back();
      rows.names.emplace_back();
      continue;
    }
    auto book = std::make_unique<TMusicBook>();
    LoadScoreFile(file, *book);
    rows.books.push_back(std::move(book));
    rows.names.push_back(file.substr(file.rfind('/') + 1));
  }
  return rows;
}

std::vector<TimedMessage> RowSchedule(const ExportRows& rows, const ExportOptions& options,
                                      int row) {
  return PlaySchedule(*rows.books[row], row, options.programs[row],
                      VelocityForVolume(options.volumes[row]));
}

std::vector<TimedMessage> PieceSchedule(const ExportRows& rows, const ExportOptions& options) {
  std::vector<TimedMessage> all;
  for (int row = 0; row < static_cast<int>(rows.books.size()); ++row) {
    if (!rows.books[row]) continue;
    const auto schedule = RowSchedule(rows, options, row);
    all.insert(all.end(), schedule.begin(), schedule.end());
  }
  std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
  return all;
}

std::int64_t PieceLengthMs(const ExportRows& rows) {
  std::int64_t longest = 0;
  for (const auto& book : rows.books)
    if (book) longest = std::max(longest, PlayLengthMs(*book));
  return longest;
}

void ExportMidi(const ExportRows& rows, const ExportOptions& options) {
  std::vector<MidiTrack> tracks;
  for (std::size_t row = 0; row < rows.books.size(); ++row) {
    if (!rows.books[row]) continue;
    tracks.push_back({rows.names[row], RowSchedule(rows, options, static_cast<int>(row)),
                      PlayLengthMs(*rows.books[row])});
  }
  std::string bytes;
  try {
    bytes = StandardMidiFileBytes(tracks);
  } catch (const std::length_error& e) {
    throw ExportError(options.output + ": " + e.what());
  }
  OutputFile out(options.output);
  out.Write(bytes);
  out.Commit();
}

}  // namespace tindral
