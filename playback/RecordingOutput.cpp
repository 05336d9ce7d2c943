// Placeholder until the player lands.
#include "RecordingOutput.h"
namespace tindral {
RecordingOutput::RecordingOutput(const Clock& clock) : clock_(clock) {}
void RecordingOutput::Send(std::uint32_t message) { std::lock_guard l(mutex_); entries_.push_back({clock_.Now(), message}); }
std::string RecordingOutput::Name() const { return "recording"; }
std::vector<RecordingOutput::Entry> RecordingOutput::Messages() const { std::lock_guard l(mutex_); return entries_; }
void RecordingOutput::Clear() { std::lock_guard l(mutex_); entries_.clear(); }
int RecordingOutput::SoundingNotes() const { return 0; }
}  // namespace tindral
