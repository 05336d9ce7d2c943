#pragma once

#include <string>

#include "TMusicBook.h"

namespace tindral {

// The whole content of a score file. Unlike the window, which skips a row whose file does not
// exist, the command line treats a missing or unreadable file as an error: throws ExportError
// naming the file and the system's reason.
std::string ReadScoreBytes(const std::string& path);

// Reads the file into `book` exactly as the window's reader would. Throws ExportError.
void LoadScoreFile(const std::string& path, TMusicBook& book);

}  // namespace tindral
