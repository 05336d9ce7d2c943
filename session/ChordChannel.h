#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MidiOutput.h"

namespace tindral {

// The players of one row's lines (a part's chords) send on one channel, each on a thread of
// its own. Where one line ends a key the moment another strikes it again, the two messages come
// in either order; a line that wakes late could end a key that another line has struck since.
// All of them send through one ChordChannel, which keeps each key sounding for one line at a
// time: a line that strikes a key another line still holds ends that one first, whose own note
// off is then left out, and a note off of a key that is not the sender's is left out too.
// Program changes pass. Thread-safe; `out` must outlive it.
class ChordChannel {
 public:
  ChordChannel(MidiOutput& out, std::size_t lines);
  ChordChannel(const ChordChannel&) = delete;
  ChordChannel& operator=(const ChordChannel&) = delete;

  // What the player of line `line` (0 to lines-1) sends to.
  MidiOutput& Line(std::size_t line) { return *lines_[line]; }

 private:
  class Sender : public MidiOutput {
   public:
    void Send(std::uint32_t message) override { channel->Send(index, message); }
    std::string Name() const override { return "chords"; }
    ChordChannel* channel = nullptr;
    int index = 0;
  };
  void Send(int line, std::uint32_t message);

  MidiOutput& out_;
  std::vector<std::unique_ptr<Sender>> lines_;
  std::mutex mutex_;
  std::array<int, 128> owner_;  // the line that holds each key, -1 for none; mutex_
};

}  // namespace tindral
