/*
 * Turns the performed notes of a part into one time-ordered list of note ons and offs. Notes are
 * first gathered by key, so that unisons and overlaps can be settled by comparing neighbours in
 * onset order. What is left of each key then goes into one list, where time, phase and performance
 * index decide the final order.
 */
#include "PartEvents.h"

#include <algorithm>
#include <array>

namespace tindral {
namespace {

struct Held {
  double on, off;
  std::uint32_t note;  // index in the performance: the order at equal times
  std::uint8_t velocity, flags;
};

}  // namespace

std::vector<PartEvent> PartEventsOf(const PartPerformance& part) {
  // The notes of each key by onset (stable: the performance's order at equal onsets).
  std::array<std::vector<Held>, 128> byKey;
  for (std::uint32_t i = 0; i < part.notes.size(); ++i) {
    const PerformedNote& n = part.notes[i];
    const double off = n.onsetMs + std::max(0.0, n.lengthMs);
    byKey[n.key & 127].push_back({n.onsetMs, off, i, n.velocity, n.flags});
  }
  struct Sorted {
    PartEvent e;
    int phase;  // at one time: 0 offs, 1 ons, 2 offs of notes of no length
    std::uint32_t note;
  };
  std::vector<Sorted> all;
  all.reserve(part.notes.size() * 2);
  for (std::size_t key = 0; key < byKey.size(); ++key) {
    std::vector<Held>& held = byKey[key];
    if (held.empty()) continue;
    std::stable_sort(held.begin(), held.end(), [](const Held& a, const Held& b) { return a.on < b.on; });
    // Together: one note.
    std::size_t w = 0;
    // `w` is the last note kept. A merged note keeps the index, and so the event, of the one that
    // came first in the performance.
    for (std::size_t r = 1; r < held.size(); ++r) {
      if (held[r].on == held[w].on) {
        held[w].off = std::max(held[w].off, held[r].off);
        held[w].velocity = std::max(held[w].velocity, held[r].velocity);
        held[w].flags |= held[r].flags;
      } else {
        held[++w] = held[r];
      }
    }
    held.resize(w + 1);
    for (std::size_t k = 0; k < held.size(); ++k) {
      Held& h = held[k];
      // Onsets now strictly rise, so only the next one matters: 0-500 and 400-900 ms on one key
      // become 0-400 and 400-900.
      if (k + 1 < held.size()) h.off = std::min(h.off, held[k + 1].on);
      const auto k8 = static_cast<std::uint8_t>(key);
      const std::uint32_t event = part.notes[h.note].event;
      all.push_back({{h.on, k8, h.velocity, true, h.flags, event}, 1, h.note});
      // A note of no length needs phase 2, or its off would sort before its own on.
      all.push_back({{h.off, k8, h.velocity, false, h.flags, event}, h.off > h.on ? 0 : 2, h.note});
    }
  }
  // No two entries share time, phase and note, so an unstable sort still gives one fixed order.
  std::sort(all.begin(), all.end(), [](const Sorted& a, const Sorted& b) {
    if (a.e.ms != b.e.ms) return a.e.ms < b.e.ms;
    if (a.phase != b.phase) return a.phase < b.phase;
    return a.note < b.note;
  });
  std::vector<PartEvent> out;
  out.reserve(all.size());
  for (const Sorted& s : all) out.push_back(s.e);
  return out;
}

}  // namespace tindral
