#pragma once

#include <string_view>
#include <vector>

#include "Song.h"

namespace tindral {

// A song as read from jianpu-ly text, and what in it its writer most likely did not mean.
struct SongReading {
  Song song;
  std::vector<SongFinding> findings;  // in text order
  // The text it was read from, which every span points into: the caller's, kept as long as the
  // reading is used.
  std::string_view text;
};

// Reads jianpu-ly text (UTF-8; other bytes are kept in spans and mean nothing) into the written
// model. One pass over the bytes; any input at all reads without a hang or a crash. Every span
// in the result points into `text`, which the caller keeps.
SongReading ReadJianpuLy(std::string_view text);

// Line and column (characters, 1-based) of `offset` in `text`.
TextPos LocateInText(std::string_view text, std::size_t offset);

}  // namespace tindral
