#pragma once

#include <cstddef>

namespace tindral {

// Told how far the reading of one long score is, for a progress bar; and the way to end it early:
// a method may throw, and the exception leaves the reading (ReadScoreFile, TMusicBook::LoadText)
// with nothing kept. Called on the reading thread, about every megabyte or few; the counts only
// grow.
class ReadProgress {
 public:
  virtual ~ReadProgress() = default;
  // `bytes` of the file have come in from the disk so far.
  virtual void FileRead(std::size_t bytes) = 0;
  // The reader is past the first `bytes` bytes of the score's text.
  virtual void TextRead(std::size_t bytes) = 0;
};

}  // namespace tindral
