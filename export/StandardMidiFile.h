#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "PlaySchedule.h"

namespace tindral {

// One track of a Standard MIDI File: its name, its messages in time order, and the moment it
// ends (ms; at least its last message's), so that a closing rest keeps its time.
struct MidiTrack {
  std::string name;
  std::vector<TimedMessage> messages;
  std::int64_t endMs = 0;
};

// A track whose messages are made as they are written, never held: `messages` hands each of
// them, in time order, to the function it is given. It is called twice (the track's size is
// written before it) and must hand the same messages both times.
struct MidiTrackSource {
  using Put = std::function<void(const TimedMessage&)>;
  std::string name;
  std::function<void(const Put& put)> messages;
  std::int64_t endMs = 0;
};

// At 500 ticks per quarter note and 500000 microseconds per quarter note, one tick is exactly
// one millisecond, so every duration the reader makes is kept exactly.
inline constexpr int kTicksPerQuarter = 500;
inline constexpr int kMicrosecondsPerQuarter = 500000;

// The bytes of a format 1 Standard MIDI File: a first track holding only the tempo, then the
// given tracks in order, each starting with its name. Messages are written whole (no running
// status), in the order given. Throws std::length_error if a track would exceed the format's
// 4 GiB track size.
std::string StandardMidiFileBytes(const std::vector<MidiTrack>& tracks);

// The same file handed to `write` in pieces (about a megabyte each) as it is made. Every
// track's size is worked out first: std::length_error comes before anything is written.
void WriteStandardMidiFile(const std::vector<MidiTrackSource>& tracks,
                           const std::function<void(std::string_view)>& write);

}  // namespace tindral
