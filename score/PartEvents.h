#pragma once

#include <cstdint>
#include <vector>

#include "SongPerformance.h"

namespace tindral {

// A note on or note off of one part, as a player sends it on the part's channel.
struct PartEvent {
  double ms = 0;                // from the start of the piece
  std::uint8_t key = 60;        // MIDI key 0-127
  std::uint8_t velocity = 90;   // the note's, on its note off too
  bool on = false;
  std::uint8_t flags = 0;       // PerformedFlag of its note (a beat's key is a stand-in)
  std::uint32_t event = 0;      // the written event it comes from
};

// The note ons and offs of a part's performance, sorted by time: tied notes are one note
// already, a chord is several note ons at one time, and every note on has its note off. One
// channel sounds a key once, so where notes of one key overlap (a grace on a key that a tied
// note still holds, a key twice in a chord) the earlier one ends where the later one begins,
// and notes of one key that begin together are one note (the longest, the loudest). At one
// time note offs come first, then note ons, then the offs of notes of no length (a negative
// length counts as none); otherwise in the performance's order.
std::vector<PartEvent> PartEventsOf(const PartPerformance& part);

}  // namespace tindral
