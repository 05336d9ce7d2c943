#pragma once

// A jianpu-ly text read as the view reads it, for the engraver's tests.

#include <string>
#include <vector>

#include "Engraving.h"
#include "JlyReader.h"
#include "SongWritten.h"

namespace tindral {

// A written score per part of the song, each row pointing at the song. Not movable: the
// reading's spans point into `text`.
struct SongRows {
  explicit SongRows(std::string t) : text(std::move(t)), reading(ReadJianpuLy(text)) {
    for (std::size_t p = 0; p < reading.song.parts.size(); ++p)
      scores.push_back(SongPartWritten(reading.song, p, text, reading.findings));
    for (std::size_t p = 0; p < scores.size(); ++p) {
      EngravingRow row;
      row.score = &scores[p];
      SetSong(row, &reading, p);
      rows.push_back(row);
    }
  }
  SongRows(const SongRows&) = delete;
  SongRows& operator=(const SongRows&) = delete;
  std::string text;
  SongReading reading;
  std::vector<WrittenScore> scores;
  std::vector<EngravingRow> rows;
};

}  // namespace tindral
