/*
 * Loads a whole MIDI file into memory and walks it once with a single cursor, throwing
 * std::runtime_error at the first structural problem it detects. Events are first gathered with
 * absolute tick times, because a tempo change in a later track also affects earlier ones. After
 * the last track the tempo changes are merged into one time-ordered map, and every tick is
 * converted to milliseconds through it.
 */
#pragma once

// A small, strict reader of Standard MIDI Files for the tests: it checks the chunk structure
// and gives each track's name and channel messages with their times in milliseconds, following
// the file's tempo changes. Independent of the writer under test.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace clitest {

struct SmfMessage {
  std::int64_t ms;  // rounded to the nearest millisecond
  std::uint8_t status;
  std::uint8_t data1;
  // Channel pressure also leaves this 0, so equality works on messages with a single data byte.
  std::uint8_t data2;  // 0 for program changes
  bool operator==(const SmfMessage&) const = default;
};

struct SmfTrack {
  std::string name;
  std::vector<SmfMessage> messages;
  std::int64_t endMs = 0;  // the end-of-track event's moment
};

struct Smf {
  int format = 0;
  int division = 0;  // ticks per quarter note
  // In file order, track by track, not sorted by time.
  std::vector<std::uint32_t> tempos;  // every tempo event's microseconds per quarter note
  std::vector<SmfTrack> tracks;
};

// A path that cannot be opened yields an empty string, so it fails as a truncated file at the
// first chunk.
inline Smf ReadSmf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t p = 0;
  auto need = [&](std::size_t n) {
    if (p + n > b.size()) throw std::runtime_error("truncated MIDI file");
  };
  auto u8 = [&]() -> std::uint32_t { need(1); return static_cast<std::uint8_t>(b[p++]); };
  auto be = [&](int n) { std::uint32_t v = 0; while (n--) v = v << 8 | u8(); return v; };
  // Seven bits per byte, high bit set on all but the last: 0x81 0x48 gives 1 * 128 + 72 = 200.
  auto vlq = [&] {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t c = u8();
      v = v << 7 | (c & 0x7F);
      if (!(c & 0x80)) return v;
    }
    throw std::runtime_error("variable-length quantity longer than 4 bytes");
  };
  // Returns the body's length and leaves p at its first byte.
  auto chunk = [&](const char* id) {
    need(8);
    if (b.compare(p, 4, id) != 0) throw std::runtime_error(std::string("expected ") + id);
    p += 4;
    return be(4);
  };

  Smf smf;
  if (chunk("MThd") != 6) throw std::runtime_error("header length is not 6");
  smf.format = static_cast<int>(be(2));
  const std::uint32_t trackCount = be(2);
  smf.division = static_cast<int>(be(2));
  if (smf.division & 0x8000) throw std::runtime_error("SMPTE division not supported");

  // Tick times first; converted to ms once every track's tempo events are known.
  struct Raw { std::uint64_t tick; SmfMessage m; };
  std::vector<std::vector<Raw>> raw(trackCount);
  std::vector<std::uint64_t> endTicks(trackCount);
  std::vector<std::pair<std::uint64_t, std::uint32_t>> tempoMap;  // (tick, us per quarter)
  for (std::uint32_t t = 0; t < trackCount; ++t) {
    const std::size_t end = p + chunk("MTrk");
    if (end > b.size()) throw std::runtime_error("track runs past the end of the file");
    SmfTrack track;
    std::uint64_t tick = 0;
    // 0 means no channel status yet; each track starts afresh, so running status cannot carry over
    // from the previous one.
    std::uint8_t running = 0;
    bool ended = false;
    while (p < end && !ended) {
      tick += vlq();
      std::uint8_t status = static_cast<std::uint8_t>(u8());
      if (status < 0x80) {  // running status
        if (!running) throw std::runtime_error("running status without a status");
        status = running;
        // The byte just read was the first data byte, so it is given back for the channel branch
        // to read.
        --p;
      }
      if (status == 0xFF) {
        const std::uint32_t type = u8();
        const std::uint32_t len = vlq();
        need(len);
        const std::string data = b.substr(p, len);
        p += len;
        if (type == 0x03 && track.name.empty()) track.name = data;
        if (type == 0x2F) {
          ended = true;
          endTicks[t] = tick;
        }
        if (type == 0x51) {
          std::uint32_t us = 0;
          for (char c : data) us = us << 8 | static_cast<std::uint8_t>(c);
          tempoMap.emplace_back(tick, us);
          smf.tempos.push_back(us);
        }
      } else if (status == 0xF0 || status == 0xF7) {
        p += vlq();
      } else {
        running = status;
        const std::uint8_t d1 = static_cast<std::uint8_t>(u8());
        // Masking with 0xE0 ignores the channel and merges 0xC0 with 0xD0: 0xC5 and 0xD2 both give
        // 0xC0, while 0x90 gives 0x80.
        const bool twoBytes = (status & 0xE0) == 0xC0;  // program change, channel pressure
        const std::uint8_t d2 = twoBytes ? 0 : static_cast<std::uint8_t>(u8());
        raw[t].push_back({tick, {0, status, d1, d2}});
      }
    }
    if (!ended || p != end) throw std::runtime_error("track does not end with its end event");
    smf.tracks.push_back(track);
  }
  if (p != b.size()) throw std::runtime_error("bytes after the last track");

  // Stable, so of several tempos at one tick the last in the file governs what follows.
  std::stable_sort(tempoMap.begin(), tempoMap.end(),
                   [](auto& a, auto& c) { return a.first < c.first; });
  // Sums each stretch at its own tempo, starting from 500000. With division 480 and a change to
  // 250000 at tick 480, tick 960 is 500000 + 250000 us, or 750 ms.
  auto toMs = [&](std::uint64_t tick) {
    double us = 0;
    std::uint64_t from = 0;
    std::uint32_t tempo = 500000;
    for (auto [at, value] : tempoMap) {
      if (at >= tick) break;
      us += double(at - from) * tempo / smf.division;
      from = at;
      tempo = value;
    }
    us += double(tick - from) * tempo / smf.division;
    return static_cast<std::int64_t>(us / 1000 + 0.5);
  };
  for (std::uint32_t t = 0; t < trackCount; ++t) {
    for (Raw& r : raw[t]) {
      // Replaces the 0 stored while parsing.
      r.m.ms = toMs(r.tick);
      smf.tracks[t].messages.push_back(r.m);
    }
    smf.tracks[t].endMs = toMs(endTicks[t]);
  }
  return smf;
}

}  // namespace clitest
