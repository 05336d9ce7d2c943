/*
 * Encodes tracks of timed messages as a MIDI file, either into one string or through a callback in
 * pieces. A chunk's length stands before its body, so the size has to be known first: the string
 * path builds each body and measures it, while the streaming path runs each track's source once
 * into a byte counter and again into the buffer. Both paths share the same templates over the byte
 * sink, so they encode a track alike. Times in milliseconds go out unconverted as ticks.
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
// What WriteStandardMidiFile gathers before handing it on.
constexpr std::size_t kWriteBytes = std::size_t{1} << 20;

// Where the bytes go: `Out` has push_back(char) and append(const std::string&), as
// std::string has; Counter only counts them, Stream hands them on in pieces.
class Counter {
 public:
  void push_back(char) { ++size_; }
  void append(const std::string& s) { size_ += s.size(); }
  std::uint64_t size() const { return size_; }

 private:
  std::uint64_t size_ = 0;
};

// Keeps only a reference to the callback, which must outlive it. There is no flush on destruction,
// so the owner has to call Flush after the last byte.
class Stream {
 public:
  explicit Stream(const std::function<void(std::string_view)>& write) : write_(write) {
    bytes_.reserve(kWriteBytes);
  }
  void push_back(char c) {
    bytes_.push_back(c);
    if (bytes_.size() >= kWriteBytes) Flush();
  }
  void append(const std::string& s) {
    bytes_ += s;
    // The test comes after the whole string is added, so a piece can be larger than kWriteBytes.
    if (bytes_.size() >= kWriteBytes) Flush();
  }
  void Flush() {
    // The callback gets a view of the buffer, valid only during the call because the buffer is
    // then cleared and refilled.
    if (!bytes_.empty()) write_(bytes_);
    bytes_.clear();
  }

 private:
  const std::function<void(std::string_view)>& write_;
  std::string bytes_;
};

template <class Out>
void PutBigEndian(Out& out, std::uint64_t value, int bytes) {
  // Highest byte first: 500 in two bytes gives 01 F4. Bits above the given width are dropped.
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

template <class Out>
void PutVariableLength(Out& out, std::uint32_t value) {
  // Four groups of 7 bits hold values up to kMaxDeltaTicks, the most a caller may pass. Groups are
  // collected lowest first and written highest first, all but the last with the top bit set: 500 =
  // 3 * 128 + 116 becomes 83 74. Zero still gives one byte.
  char groups[4];
  int n = 0;
  do {
    groups[n++] = static_cast<char>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<char>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

template <class Out>
void PutMeta(Out& out, std::uint8_t type, const std::string& data) {
  out.push_back(static_cast<char>(kMetaEvent));
  out.push_back(static_cast<char>(type));
  PutVariableLength(out, static_cast<std::uint32_t>(data.size()));
  out.append(data);
}

// Writes the delta time; a gap longer than one delta can hold (about 74 hours) is bridged by
// empty text events.
template <class Out>
void PutDelta(Out& out, std::int64_t delta) {
  while (delta > kMaxDeltaTicks) {
    PutVariableLength(out, kMaxDeltaTicks);
    PutMeta(out, kMetaText, {});
    delta -= kMaxDeltaTicks;
  }
  PutVariableLength(out, static_cast<std::uint32_t>(delta));
}

void RequireTrackSize(std::uint64_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("a track is too long for a MIDI file");
}

template <class Out>
void PutChunkHead(Out& out, const char* id, std::uint64_t size) {
  RequireTrackSize(size);
  for (int i = 0; i < 4; ++i) out.push_back(id[i]);
  PutBigEndian(out, size, 4);
}

void PutChunk(std::string& file, const char* id, const std::string& body) {
  PutChunkHead(file, id, body.size());
  file += body;
}

// A track's body: its name, the messages `each` hands on, its end.
template <class Out, class Each>
void PutTrackBody(Out& out, const std::string& name, std::int64_t endMs, const Each& each) {
  PutVariableLength(out, 0);
  PutMeta(out, kMetaTrackName, name);
  std::int64_t now = 0;
  each([&](const TimedMessage& m) {
    // The difference must not be negative, since PutDelta casts it to an unsigned value.
    PutDelta(out, m.ms - now);
    now = m.ms;
    const std::uint8_t status = midi::Status(m.message);
    out.push_back(static_cast<char>(status));
    out.push_back(static_cast<char>(midi::Data1(m.message)));
    // A program change has one data byte; a second would be read as the start of the next delta.
    if ((status & midi::kStatusMask) != midi::kProgramChangeStatus)
      out.push_back(static_cast<char>(midi::Data2(m.message)));
  });
  // An endMs before the last message counts as a delta of 0.
  PutDelta(out, std::max<std::int64_t>(endMs - now, 0));
  PutMeta(out, kMetaEndOfTrack, {});
}

template <class Out>
void PutHeaderAndTempoTrack(Out& file, std::size_t tracks) {
  std::string header;
  PutBigEndian(header, 1, 2);  // format 1: simultaneous tracks
  // The extra one is the tempo track.
  PutBigEndian(header, tracks + 1, 2);
  PutBigEndian(header, kTicksPerQuarter, 2);
  PutChunkHead(file, "MThd", header.size());
  file.append(header);

  std::string tempoTrack;
  PutVariableLength(tempoTrack, 0);
  std::string tempo;
  PutBigEndian(tempo, kMicrosecondsPerQuarter, 3);
  PutMeta(tempoTrack, kMetaTempo, tempo);
  PutVariableLength(tempoTrack, 0);
  PutMeta(tempoTrack, kMetaEndOfTrack, {});
  PutChunkHead(file, "MTrk", tempoTrack.size());
  file.append(tempoTrack);
}

}  // namespace

std::string StandardMidiFileBytes(const std::vector<MidiTrack>& tracks) {
  std::string file;
  PutHeaderAndTempoTrack(file, tracks.size());
  for (const MidiTrack& track : tracks) {
    std::string body;
    PutTrackBody(body, track.name, track.endMs, [&track](const auto& put) {
      for (const TimedMessage& m : track.messages) put(m);
    });
    PutChunk(file, "MTrk", body);
  }
  return file;
}

void WriteStandardMidiFile(const std::vector<MidiTrackSource>& tracks,
                           const std::function<void(std::string_view)>& write) {
  std::vector<std::uint64_t> sizes;
  for (const MidiTrackSource& track : tracks) {
    Counter counter;
    PutTrackBody(counter, track.name, track.endMs, track.messages);
    // Checked here so that an oversized track throws before the first write.
    RequireTrackSize(counter.size());
    sizes.push_back(counter.size());
  }
  Stream out(write);
  PutHeaderAndTempoTrack(out, tracks.size());
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    PutChunkHead(out, "MTrk", sizes[t]);
    PutTrackBody(out, tracks[t].name, tracks[t].endMs, tracks[t].messages);
  }
  out.Flush();
}

}  // namespace tindral
