#pragma once
#include <string_view>
#include <vector>
#include "Song.h"
#include "WrittenScore.h"
namespace tindral {
WrittenScore SongPartWritten(const Song& song, std::size_t part, std::string_view text, const std::vector<SongFinding>& findings);
}
