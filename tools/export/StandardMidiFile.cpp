/*
 * Builds a whole MIDI file in memory. StandardMidiFileBytes puts the header, the tempo track and
 * the given tracks one after another; TrackBody turns the messages' absolute times into gaps. Each
 * body is finished before PutChunk appends it, because a chunk states its length ahead of its
 * content.
 */
#include "StandardMidiFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "MidiMessage.h"

namespace tindral {

namespace {

constexpr std::uint8_t kMetaEvent = 0xFF;
constexpr std::uint8_t kMetaText = 0x01;
constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint32_t kMaxDeltaTicks = 0x0FFFFFFF;  // largest variable-length quantity

void PutBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Splits the value into groups of seven bits, lowest first, then writes them in reverse with the
// high bit set on all but the last: 500 gives 0x74 and 0x03 and is written 83 74. Four groups hold
// 28 bits, so the value must not exceed kMaxDeltaTicks.
void PutVariableLength(std::string& out, std::uint32_t value) {
  char groups[4];
  int n = 0;
  do {
    groups[n++] = static_cast<char>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<char>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

void PutMeta(std::string& out, std::uint8_t type, const std::string& data) {
  out.push_back(static_cast<char>(kMetaEvent));
  out.push_back(static_cast<char>(type));
  PutVariableLength(out, static_cast<std::uint32_t>(data.size()));
  out += data;
}

// Writes the delta time; a gap longer than one delta can hold (about 74 hours) is bridged by
// empty text events.
void PutDelta(std::string& out, std::int64_t delta) {
  while (delta > kMaxDeltaTicks) {
    PutVariableLength(out, kMaxDeltaTicks);
    PutMeta(out, kMetaText, {});
    delta -= kMaxDeltaTicks;
  }
  PutVariableLength(out, static_cast<std::uint32_t>(delta));
}

void PutChunk(std::string& file, const char* id, const std::string& body) {
  if (body.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("a track is too long for a MIDI file");
  file.append(id, 4);
  PutBigEndian(file, body.size(), 4);
  file += body;
}

std::string TrackBody(const MidiTrack& track) {
  std::string body;
  PutVariableLength(body, 0);
  PutMeta(body, kMetaTrackName, track.name);
  std::int64_t now = 0;
  for (const TimedMessage& m : track.messages) {
    // Times must not run backwards, since PutDelta casts the gap to an unsigned number.
    PutDelta(body, m.ms - now);
    now = m.ms;
    const std::uint8_t status = midi::Status(m.message);
    body.push_back(static_cast<char>(status));
    body.push_back(static_cast<char>(midi::Data1(m.message)));
    // A program change has a single data byte; a second would be read as the next delta time.
    if ((status & midi::kStatusMask) != midi::kProgramChangeStatus)
      body.push_back(static_cast<char>(midi::Data2(m.message)));
  }
  // With the last message at 900 and endMs 1000 the track ends 100 ticks later; an earlier endMs
  // counts as no gap.
  PutDelta(body, std::max<std::int64_t>(track.endMs - now, 0));
  PutMeta(body, kMetaEndOfTrack, {});
  return body;
}

}  // namespace

std::string StandardMidiFileBytes(const std::vector<MidiTrack>& tracks) {
  std::string file;
  std::string header;
  PutBigEndian(header, 1, 2);  // format 1: simultaneous tracks
  // The tempo track is counted too.
  PutBigEndian(header, tracks.size() + 1, 2);
  PutBigEndian(header, kTicksPerQuarter, 2);
  PutChunk(file, "MThd", header);

  std::string tempoTrack;
  PutVariableLength(tempoTrack, 0);
  std::string tempo;
  // The tempo takes three bytes: 500000 is 07 A1 20.
  PutBigEndian(tempo, kMicrosecondsPerQuarter, 3);
  PutMeta(tempoTrack, kMetaTempo, tempo);
  PutVariableLength(tempoTrack, 0);
  PutMeta(tempoTrack, kMetaEndOfTrack, {});
  PutChunk(file, "MTrk", tempoTrack);

  for (const MidiTrack& track : tracks) PutChunk(file, "MTrk", TrackBody(track));
  return file;
}

}  // namespace tindral
