#pragma once

#include <string>

namespace tindral {

// Reads the whole of a score file into `bytes`: the one way every part of the program opens a
// score. Returns false when the name names no regular file (nothing there, a folder, a FIFO, a
// device, a dangling link), so a name can neither hang the reader nor feed it forever. Throws
// ScoreReadError, naming the file and the system's reason, when the file exists but cannot be
// read (no permission, an I/O error, more bytes than memory holds).
bool ReadScoreFile(const std::string& name, std::string& bytes);

}  // namespace tindral
