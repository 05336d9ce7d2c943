/*
 * Keeps each MIDI message sent with its moment, and checks such recordings for notes that start
 * and end in pairs. One mutex guards the list and the counts of sounding notes, so several threads
 * can send while another reads a copy. The two checks work on a copy and stop at the first message
 * that breaks their rules. Their state lies with the caller, so a long recording can be checked
 * piece by piece, in order.
 */
#include "RecordingOutput.h"

#include "MidiMessage.h"

namespace tindral {

RecordingOutput::RecordingOutput(const Clock& clock) : clock_(clock) {}

void RecordingOutput::Send(std::uint32_t message) {
  // Stamped before taking the lock, so rows sending at the same moment do not delay each
  // other's stamps.
  const Clock::TimePoint now = clock_.Now();
  const std::uint8_t status = midi::Status(message) & midi::kStatusMask;
  const std::uint8_t channel = midi::Status(message) & midi::kChannelMask;
  // The masks keep the key within 0-127 and the channel within 0-15, so both can index sounding_.
  const std::uint8_t key = midi::Data1(message) & midi::kMaxDataByte;
  const bool on = status == midi::kNoteOnStatus && midi::Data2(message) > 0;
  const bool off = status == midi::kNoteOffStatus ||
                   (status == midi::kNoteOnStatus && midi::Data2(message) == 0);

  std::lock_guard guard(mutex_);
  // A thread can take its stamp and then wait for the lock, so times in the list may run slightly
  // backwards.
  entries_.push_back({now, message});
  // A count, not a flag: two note ons of one key need two note offs. A note off at 0 changes
  // nothing, so soundingTotal_ stays the sum of all counts.
  int& count = sounding_[channel][key];
  if (on) {
    ++count;
    ++soundingTotal_;
  } else if (off && count > 0) {
    --count;
    --soundingTotal_;
  }
}

std::string RecordingOutput::Name() const { return "recording"; }

std::vector<RecordingOutput::Entry> RecordingOutput::Messages() const {
  std::lock_guard guard(mutex_);
  return entries_;
}

void RecordingOutput::Clear() {
  std::lock_guard guard(mutex_);
  entries_.clear();
}

int RecordingOutput::SoundingNotes() const {
  std::lock_guard guard(mutex_);
  return soundingTotal_;
}

std::string CheckNotePairs(const std::vector<RecordingOutput::Entry>& messages,
                           std::array<int, 16>& sounding) {
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const std::uint32_t m = messages[i].message;
    const int channel = midi::Status(m) & midi::kChannelMask;
    const int status = midi::Status(m) & midi::kStatusMask;
    // Not masked, unlike in Send, so that a key above 127 is reported.
    const int key = midi::Data1(m);
    const std::string where = "message " + std::to_string(i) + " on channel " +
                              std::to_string(channel) + ": ";
    if (status == midi::kNoteOnStatus) {
      // Key 0 is refused because 0 in `sounding` means silence.
      if (key == 0 || key > midi::kMaxDataByte) return where + "note on of key " + std::to_string(key);
      if (sounding[channel] != 0)
        return where + "note on of key " + std::to_string(key) + " while key " +
               std::to_string(sounding[channel]) + " sounds";
      sounding[channel] = key;
    } else if (status == midi::kNoteOffStatus) {
      if (sounding[channel] != key)
        return where + "note off of key " + std::to_string(key) + ", but " +
               std::to_string(sounding[channel]) + " sounds";
      sounding[channel] = 0;
    } else if (status != midi::kProgramChangeStatus) {
      return where + "unexpected status " + std::to_string(status);
    }
  }
  // A note still sounding at the end is no error: it stays in `sounding` for the next call or for
  // the caller to judge.
  return {};
}

std::string CheckChordPairs(const std::vector<RecordingOutput::Entry>& messages,
                            std::array<std::array<bool, 128>, 16>& sounding) {
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const std::uint32_t m = messages[i].message;
    const int channel = midi::Status(m) & midi::kChannelMask;
    const int status = midi::Status(m) & midi::kStatusMask;
    const int key = midi::Data1(m) & midi::kMaxDataByte;
    const std::string where = "message " + std::to_string(i) + " on channel " +
                              std::to_string(channel) + ": ";
    if (status == midi::kNoteOnStatus && midi::Data2(m) == 0) {  // a note off in a note on's clothes
      sounding[channel][key] = false;
    } else if (status == midi::kNoteOnStatus) {
      if (key == 0) return where + "note on of key 0";
      if (sounding[channel][key]) return where + "note on of key " + std::to_string(key) + " that sounds";
      sounding[channel][key] = true;
    } else if (status == midi::kNoteOffStatus) {
      if (!sounding[channel][key]) return where + "note off of key " + std::to_string(key) + ", which does not sound";
      sounding[channel][key] = false;
    } else if (status != midi::kProgramChangeStatus) {
      // Program changes pass and leave the state alone; other kinds of message, such as
      // controllers, end the check here.
      return where + "unexpected status " + std::to_string(status);
    }
  }
  return {};
}

}  // namespace tindral
