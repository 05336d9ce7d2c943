/*
 * Keeps a timed log of the messages sent, and beside it a count of the notes still on for each
 * channel and key. Send updates both under one mutex, which the readers take too, so log and
 * counts change together.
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
  const std::uint8_t key = midi::Data1(message) & midi::kMaxDataByte;
  const bool on = status == midi::kNoteOnStatus && midi::Data2(message) > 0;
  const bool off = status == midi::kNoteOffStatus ||
                   (status == midi::kNoteOnStatus && midi::Data2(message) == 0);

  std::lock_guard guard(mutex_);
  // Entries stand in the order the lock was won, so with several senders a stamp can be slightly
  // earlier than the one before it.
  entries_.push_back({now, message});
  int& count = sounding_[channel][key];
  if (on) {
    ++count;
    // The total is kept in step with the table, sparing SoundingNotes a sum over it; a note off
    // with nothing to end changes neither.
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
  // Empties the log alone: notes still on stay counted, so their later note offs still match.
  entries_.clear();
}

int RecordingOutput::SoundingNotes() const {
  std::lock_guard guard(mutex_);
  return soundingTotal_;
}

}  // namespace tindral
