#pragma once

#include <optional>
#include <string>

#include "FileStamp.h"
#include "ReadProgress.h"

namespace tindral {

// Reads the whole of a score file into `bytes`: the one way every part of the program opens a
// score. Returns false when the name names no regular file (nothing there, a folder, a FIFO, a
// device, a dangling link), so a name can neither hang the reader nor feed it forever. Throws
// ScoreReadError, naming the file and the system's reason, when the file exists but cannot be
// read (no permission, an I/O error, more bytes than memory holds).
bool ReadScoreFile(const std::string& name, std::string& bytes);
// The same, and what tells later whether the file changed: `stamp` becomes the file as it was
// when it was read, when that may stand for the bytes (FileStamp.h's MayStandFor), none
// otherwise. `progress`, when given, is told of the bytes as they come in (a few megabytes at a
// time) and may end the reading by throwing.
bool ReadScoreFile(const std::string& name, std::string& bytes, std::optional<FileStamp>& stamp,
                   ReadProgress* progress = nullptr);

}  // namespace tindral
