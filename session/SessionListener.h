#pragma once

namespace tindral {

// Told what changed in a PlaySession, on the session's controlling thread, after the change.
// The window adapts it to Qt signals; every method has a default that does nothing.
class SessionListener {
 public:
  virtual ~SessionListener() = default;

  // Row `row`'s file name, instrument or volume changed.
  virtual void RowChanged(int /*row*/) {}
  // Rows read their files again (Play, or Read for a view): their readings are new.
  virtual void RowsRead() {}
  // Row `row` alone has a new reading: an editor's text (SetText).
  virtual void RowRead(int /*row*/) {}
  // Playing, paused or stopped changed (Play, Pause, Continue, Stop, the end of the music).
  virtual void StateChanged() {}
  // The practice's speed or transposition changed (SetSpeed, SetTranspose).
  virtual void PracticeChanged() {}
  // Whether the output makes sound, or why not, changed (PlaySession::OutputState).
  virtual void OutputChanged() {}
};

}  // namespace tindral
