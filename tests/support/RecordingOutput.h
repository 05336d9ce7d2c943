#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Clock.h"
#include "MidiOutput.h"

namespace tindral {

// An output that keeps every message with the moment it was sent, for tests and benchmarks.
// Thread-safe.
class RecordingOutput : public MidiOutput {
 public:
  struct Entry {
    Clock::TimePoint time;
    std::uint32_t message;
    bool operator==(const Entry&) const = default;
  };

  explicit RecordingOutput(const Clock& clock = SteadyClock());

  void Send(std::uint32_t message) override;
  std::string Name() const override;

  std::vector<Entry> Messages() const;  // in the order the sends took the lock
  // Forgets the recorded messages; the count of sounding notes is kept.
  void Clear();
  // Note ons (velocity > 0) not yet matched by a note off (or a note on with velocity 0) of
  // the same channel and key.
  int SoundingNotes() const;

 private:
  const Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::array<std::array<int, 128>, 16> sounding_{};  // [channel][key]
  int soundingTotal_ = 0;
};

// What is wrong with a row player's messages, or "" when nothing is: on each channel a note
// on (key 1-127) comes only when no note sounds there, and a note off ends the note that
// sounds, with its key. `sounding` ([channel] -> key, 0 for none) carries the state from one
// call to the next.
std::string CheckNotePairs(const std::vector<RecordingOutput::Entry>& messages,
                           std::array<int, 16>& sounding);

// The same for rows that sound chords: on each channel a note on (key 1-127) comes only when
// that key does not sound there, and a note off ends a key that sounds (a note on of velocity 0
// is a note off that may find nothing to end: a row at volume 0). `sounding`
// ([channel][key]) carries the state from one call to the next.
std::string CheckChordPairs(const std::vector<RecordingOutput::Entry>& messages,
                            std::array<std::array<bool, 128>, 16>& sounding);

// Hands every message on to another output that outlives it: a session or window closes its
// output, while the test keeps the recording. Reports `latency` as its own, like an output
// whose sound comes out that much later.
class ForwardingOutput : public MidiOutput {
 public:
  explicit ForwardingOutput(MidiOutput& target, std::chrono::microseconds latency = {})
      : target_(target), latency_(latency) {}
  void Send(std::uint32_t message) override { target_.Send(message); }
  std::string Name() const override { return "test"; }
  std::chrono::microseconds Latency() const override { return latency_; }

 private:
  MidiOutput& target_;
  std::chrono::microseconds latency_;
};

}  // namespace tindral
