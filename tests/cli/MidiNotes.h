#pragma once

// The notes a MIDI file sounds, for comparing files that send them differently (our export
// sends a program change before every event; MuseScore sends one per track and ends each note
// one tick early). Built on SmfReader.h.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "SmfReader.h"

namespace clitest {

struct SoundedNote {
  int channel;
  int key;
  std::int64_t on;   // ms
  std::int64_t off;  // ms
  int program;       // the channel's program when the note starts
  int velocity;
  bool operator==(const SoundedNote&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SoundedNote& n) {
  return os << "ch " << n.channel << " key " << n.key << " " << n.on << "-" << n.off
            << " ms program " << n.program << " velocity " << n.velocity;
}

// Every note of the file, ordered by onset, channel and key. Note on with velocity 0 ends a
// note, as MIDI has it, so a note on of velocity 0 (volume 0) is a note that
// makes no sound and is not listed.
inline std::vector<SoundedNote> NotesOf(const Smf& smf) {
  struct Message {
    std::int64_t ms;
    std::size_t order;
    SmfMessage m;
  };
  std::vector<Message> all;
  for (const SmfTrack& track : smf.tracks)
    for (const SmfMessage& m : track.messages) all.push_back({m.ms, all.size(), m});
  std::stable_sort(all.begin(), all.end(), [](const Message& a, const Message& b) {
    return a.ms < b.ms;
  });
  std::array<int, 16> program{};
  std::vector<SoundedNote> notes;
  std::vector<std::size_t> open;  // indexes into notes
  for (const Message& msg : all) {
    const int kind = msg.m.status & 0xF0, ch = msg.m.status & 0x0F;
    if (kind == 0xC0) program[ch] = msg.m.data1;
    const bool on = kind == 0x90 && msg.m.data2 > 0;
    const bool off = kind == 0x80 || (kind == 0x90 && msg.m.data2 == 0);
    if (off) {
      for (std::size_t i = 0; i < open.size(); ++i) {
        SoundedNote& n = notes[open[i]];
        if (n.channel == ch && n.key == msg.m.data1) {
          n.off = msg.ms;
          open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
    }
    if (on) {
      open.push_back(notes.size());
      notes.push_back({ch, msg.m.data1, msg.ms, msg.ms, program[ch], msg.m.data2});
    }
  }
  std::stable_sort(notes.begin(), notes.end(), [](const SoundedNote& a, const SoundedNote& b) {
    return std::tie(a.on, a.channel, a.key) < std::tie(b.on, b.channel, b.key);
  });
  return notes;
}

// Runs MuseScore 3 without a display to convert `from` into `to` (the kind from the
// extension). True when it wrote the file.
inline bool MuseScoreConvert(const std::string& mscore, const std::string& from,
                             const std::string& to) {
  const std::string command = "QT_QPA_PLATFORM=offscreen '" + mscore + "' -o '" + to + "' '" +
                              from + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// How two lists of notes differ, note by note: same count, channel, key, program and
// velocity (unless `velocity` is false); onsets within `onsetMs`; ends within `offMs`. Returns the largest onset
// difference seen, and adds a failure for every note that differs more.
struct NoteComparison {
  std::int64_t largestOnsetMs = 0;
  std::int64_t largestOffMs = 0;
  std::vector<std::string> failures;
};

inline NoteComparison CompareNotes(const std::vector<SoundedNote>& expected,
                                   const std::vector<SoundedNote>& actual, std::int64_t onsetMs,
                                   std::int64_t offMs, bool velocity = true) {
  NoteComparison c;
  // Notes that start within the tolerance of each other may come in either order: pair each
  // expected note with the first unused actual note of the same channel and key near it.
  std::vector<bool> used(actual.size(), false);
  for (const SoundedNote& e : expected) {
    std::size_t best = actual.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
      if (used[i] || actual[i].channel != e.channel || actual[i].key != e.key) continue;
      if (best == actual.size() ||
          std::llabs(actual[i].on - e.on) < std::llabs(actual[best].on - e.on))
        best = i;
    }
    std::ostringstream why;
    if (best == actual.size()) {
      why << "missing: " << e;
      c.failures.push_back(why.str());
      continue;
    }
    used[best] = true;
    const SoundedNote& a = actual[best];
    const std::int64_t dOn = std::llabs(a.on - e.on), dOff = std::llabs(a.off - e.off);
    c.largestOnsetMs = std::max(c.largestOnsetMs, dOn);
    c.largestOffMs = std::max(c.largestOffMs, dOff);
    if (dOn > onsetMs || dOff > offMs || a.program != e.program ||
        (velocity && a.velocity != e.velocity)) {
      why << "expected " << e << ", got " << a;
      c.failures.push_back(why.str());
    }
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (used[i]) continue;
    std::ostringstream why;
    why << "extra: " << actual[i];
    c.failures.push_back(why.str());
  }
  return c;
}

// Every melodic channel as channel 0, the percussion channel kept: for comparing a part that
// one file plays on one channel with the rows another file spreads it over.
inline std::vector<SoundedNote> MelodicChannelsAsOne(std::vector<SoundedNote> notes) {
  for (SoundedNote& n : notes)
    if (n.channel != 9) n.channel = 0;
  return notes;
}

}  // namespace clitest
