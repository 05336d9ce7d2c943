#pragma once
#include <cstdint>
#include <vector>
#include "Song.h"
#include "SongPerformance.h"
#include "TMusicBook.h"
namespace tindral {
struct PlayLine {
  TMusicBook book;
  std::vector<std::uint8_t> velocities;
  std::vector<std::uint32_t> events;
};
std::vector<PlayLine> PartLines(const PartPerformance& part, std::uint8_t beatKey, double tempoBpm, std::uint8_t tonic);
std::vector<PlayLine> PartLines(const Song& song, const SongPerformance& performance, std::size_t part, std::uint8_t beatKey);
}
