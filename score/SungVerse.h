#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Song.h"

namespace tindral {

// Which verse of a song's part is sung as its music plays: a note sounding for the first time
// takes its syllable of verse 1, sounding again (the second pass through a repeat, or after a
// D.C. or D.S.) verse 2, and so on.

// The pass of every event of a line that plays written events `events` (PlayLine::events, in
// playing order): 1 the first time its written event sounds, 2 the second ...; 0 for a gap
// (kNoEvent). Consecutive events of one written event (a tremolo's repeated notes) are one pass.
// Saturates at 255.
std::vector<std::uint8_t> EventPasses(std::span<const std::uint32_t> events);

// The verse (index into part.verses, 0 the first) whose syllable is sung on written event
// `event` on its `pass` (from 1): that pass's verse when it has a syllable there; else the last
// verse before it that has one (a verse sung again when the words run out, as a song of one
// verse is sung on every pass of its repeats). None when no verse has a syllable there.
std::optional<std::size_t> SungVerse(const SongPart& part, std::uint32_t event, std::uint32_t pass);

}  // namespace tindral
