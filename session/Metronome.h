#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MidiOutput.h"
#include "Row.h"
#include "TMusicBook.h"

namespace tindral {

// The count-in and the metronome: clicks on the percussion channel, on General MIDI's wood
// blocks (the high one on a bar's first beat, the low one on the others), played by a row
// player of their own over a score of clicks, so that they keep the rows' time exactly (speed,
// pause, loop and all).
inline constexpr std::uint8_t kAccentClickKey = 76;  // Hi Wood Block
inline constexpr std::uint8_t kClickKey = 77;        // Low Wood Block
// A click sounds this long (ms), less in a beat shorter than twice that; the rest of the beat
// is silent.
inline constexpr std::int32_t kClickMs = 40;
// The metronome's own volume, a slider position 0-kMaxVolume like a row's.
inline constexpr int kDefaultMetronomeVolume = 7;

// The beat the clicks keep: the first row (in row order) whose text has bar lines gives its
// beat length and its bar, the length in beats that most of its full bars have (its first
// bar, when no bar is closed on both sides); a row that plays a song's part (before such a
// row) gives the beat its time and tempo name, a quaver in 6/8, the bars after its pickup.
// Without either, the first row's beat and four beats.
// Of a text longer than kBeatsTextBytes only the beginning counts (RowReading::BeginningSize):
// thousands of bars, which tell its bar as well as the millions after.
struct Beats {
  std::int32_t beatMs = 500;  // > 0
  int beatsPerBar = 4;        // 1-16
  int firstBarBeat = 0;       // the beat (0 to beatsPerBar-1) on which the bars start
  std::int64_t BarMs() const { return std::int64_t{beatMs} * beatsPerBar; }
};
// `readings` in row order; null for a row that does not play. Any thread: it decodes what the
// rows' texts write (RowReading::Written) when they are at most kBeatsTextBytes, else what
// their beginnings write (milliseconds).
inline constexpr std::size_t kBeatsTextBytes = 256 * 1024;
Beats BeatsOf(const std::vector<std::shared_ptr<const RowReading>>& readings);

// One click on every beat from the score's start until `lengthMs` (beats that start before it),
// at most kMaxMetronomeBeats of them (36 hours at 120 beats a minute; a score of absurd lengths
// gets no more clicks than memory can easily hold).
inline constexpr std::int64_t kMaxMetronomeBeats = std::int64_t{1} << 18;
TMusicBook MetronomeBook(const Beats& beats, std::int64_t lengthMs);
// One bar of clicks: what is heard before the rows start.
TMusicBook CountInBook(const Beats& beats);

// The count-in's and the metronome's players click on one channel, each on a thread of its own.
// Their clicks are apart in the score's time, yet a player that wakes late (a busy machine) or
// halts or goes on a moment after the other could start one's click while the other's still
// sounds. Both send through one ClickChannel, which keeps one click sounding at a time: a
// click that starts ends the one that still sounds, whose own note off is then left out, and
// a player's note off of a click that is not its own is left out too. Program changes pass.
// Thread-safe; `out` must outlive it.
class ClickChannel {
 public:
  static constexpr int kPlayers = 2;
  explicit ClickChannel(MidiOutput& out);
  ClickChannel(const ClickChannel&) = delete;
  ClickChannel& operator=(const ClickChannel&) = delete;

  // What click player `player` (0 to kPlayers-1) sends to.
  MidiOutput& Player(int player) { return players_[player]; }

 private:
  class Sender : public MidiOutput {
   public:
    void Send(std::uint32_t message) override { channel->Send(index, message); }
    std::string Name() const override { return "clicks"; }
    ClickChannel* channel = nullptr;
    int index = 0;
  };
  void Send(int player, std::uint32_t message);

  MidiOutput& out_;
  std::mutex mutex_;
  int owner_ = -1;  // the player whose click sounds, -1 for none; guarded by mutex_
  std::uint32_t noteOff_ = 0;  // that click's note off
  std::array<Sender, kPlayers> players_;
};

}  // namespace tindral
