/*
 * Merges the lines' messages into one output: each Sender adds its line index, and Send consults
 * owner_ to forward or drop the message.
 */
#include "ChordChannel.h"

#include "MidiMessage.h"

namespace tindral {

ChordChannel::ChordChannel(MidiOutput& out, std::size_t lines) : out_(out) {
  owner_.fill(-1);
  for (std::size_t i = 0; i < lines; ++i) {
    auto& sender = lines_.emplace_back(std::make_unique<Sender>());
    sender->channel = this;
    sender->index = static_cast<int>(i);
  }
}

void ChordChannel::Send(int line, std::uint32_t message) {
  const std::uint8_t status = midi::Status(message) & midi::kStatusMask;
  const bool on = status == midi::kNoteOnStatus && midi::Data2(message) > 0;
  // Includes a note on with velocity 0, because `on` is tested first.
  const bool off = status == midi::kNoteOffStatus || status == midi::kNoteOnStatus;
  const std::uint8_t key = midi::Data1(message) & midi::kMaxDataByte;
  // Under the lock, so that what goes out keeps the order decided here.
  std::lock_guard lock(mutex_);
  if (on) {
    if (owner_[key] >= 0 && owner_[key] != line)
      out_.Send(midi::NoteOff(midi::Status(message) & midi::kChannelMask, key, 0));
    owner_[key] = line;
  } else if (off) {
    if (owner_[key] != line) return;
    owner_[key] = -1;
  }
  out_.Send(message);
}

}  // namespace tindral
