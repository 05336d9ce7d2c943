// Placeholder until the player lands.
#include "TPlayMIDI.h"
TPlayMIDI::TPlayMIDI(const TMusicBook& book, const tindral::RowSettings& row, tindral::MidiOutput& out, tindral::Clock& clock)
    : book_(book), row_(row), out_(out), clock_(clock) {}
TPlayMIDI::~TPlayMIDI() = default;
void TPlayMIDI::Start(tindral::Clock::TimePoint) { started_ = true; finished_ = true; }
void TPlayMIDI::Terminate() {}
void TPlayMIDI::WaitFor() {}
void TPlayMIDI::Suspend() {}
void TPlayMIDI::Resume() {}
bool TPlayMIDI::Suspended() const { return false; }
bool TPlayMIDI::Finished() const { return finished_; }
void TPlayMIDI::Execute() {}
