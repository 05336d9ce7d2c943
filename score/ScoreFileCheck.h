#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tindral {

// Why a named score file would not be read, as the window tells the user: Play skips a row
// whose name names no regular file (ReadScoreFile), and stops at one it cannot read.
enum class FileProblem : std::uint8_t {
  kNone,
  kMissing,       // nothing of that name (or a dangling link, a name too long)
  kFolder,
  kNotRegular,    // a FIFO, a device, a socket
  kNoPermission,  // EACCES, EPERM
  kReadError,     // it opened, but reading failed (errorNumber says how)
  kNotText,       // asked for text: a NUL byte, or the signature of a known binary format
};

// What stands at a name that is not a regular file (FileProblem::kNotRegular).
enum class NotRegularKind : std::uint8_t { kDevice, kFifo, kSocket };

struct ScoreFileCheck {
  FileProblem problem = FileProblem::kNone;
  int errorNumber = 0;  // the errno of the failed call, for kMissing, kNoPermission, kReadError
  NotRegularKind kind = NotRegularKind::kDevice;  // for kNotRegular
};

// Looks at `name` (the file system's bytes) as ReadScoreFile would open it, reading no more than
// its first 4 KB (a FIFO never blocks: it is not read). With `wantText`, a readable file whose
// first 4 KB do not look like text (LooksLikeText) is kNotText. The one place that says why a
// named file is not read: the window's tooltips and every command's messages come from it.
ScoreFileCheck FindFileProblem(const std::string& name, bool wantText = false);

// Whether the start of a file looks like text: no NUL byte, and none of the signatures of the
// binary files people keep beside their scores (PDF, ZIP and the office and MusicXML formats
// built on it, pictures, sound, MIDI, programs, archives). A score is 8-bit text (UTF-8 or
// GBK), so UTF-16 counts as binary.
bool LooksLikeText(std::string_view head);

}  // namespace tindral
