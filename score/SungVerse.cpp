/*
 * Numbers each sounding of a written event along a playing line, and turns such a number into the
 * verse sung there by searching backwards through the part's verses.
 */
#include "SungVerse.h"

#include <algorithm>

namespace tindral {

std::vector<std::uint8_t> EventPasses(std::span<const std::uint32_t> events) {
  std::vector<std::uint8_t> passes(events.size(), 0);
  std::uint32_t most = 0;
  for (const std::uint32_t e : events)
    if (e != kNoEvent) most = std::max(most, e + 1);
  std::vector<std::uint8_t> sounded(most, 0);  // per written event: its passes so far
  for (std::size_t i = 0; i < events.size(); ++i) {
    const std::uint32_t e = events[i];
    if (e == kNoEvent) continue;
    // Only the entry directly before counts, so events 5, 5, gap, 5 get passes 1, 1, 0, 2: the gap
    // makes the last one a new pass.
    const bool again = i > 0 && events[i - 1] == e;
    if (!again && sounded[e] < UINT8_MAX) ++sounded[e];
    passes[i] = sounded[e];
  }
  return passes;
}

namespace {

bool HasSyllableAt(const SongVerse& verse, std::uint32_t event) {
  // Syllables take their events in order; those past the last note have none (kNoEvent, last).
  const auto it = std::partition_point(verse.syllables.begin(), verse.syllables.end(),
                                       [&](const SongSyllable& s) { return s.event < event; });
  // The search stops at the first syllable not before the event, which may belong to a later one,
  // hence the equality test.
  return it != verse.syllables.end() && it->event == event;
}

}  // namespace

std::optional<std::size_t> SungVerse(const SongPart& part, std::uint32_t event, std::uint32_t pass) {
  if (pass == 0 || event == kNoEvent) return std::nullopt;
  // The decrement turns a pass into an index: pass 3 of two verses starts at v = 2 and tries verse
  // 1, then 0.
  for (std::size_t v = std::min<std::size_t>(pass, part.verses.size()); v-- > 0;)
    if (HasSyllableAt(part.verses[v], event)) return v;
  return std::nullopt;
}

}  // namespace tindral
