#pragma once

#include <string>

#include "ExportOptions.h"
#include "Row.h"

namespace tindral {

// The whole content of a score file, opened exactly as the window opens it (regular files
// only). Unlike the window, which skips a row whose file does not exist, the command line
// treats a missing, unreadable or irregular file as an error: throws ExportError naming the
// file and the reason.
std::string ReadScoreBytes(const std::string& path);

// The options with the rows of the song they name (options.song): its files, and its
// instruments and volumes where no option gave them; what the song holds unknown goes to
// options.warn. Options without a song come back as they are. Throws ExportError when the song
// cannot be read (naming the file, and the line and column of what is wrong in it), UsageError
// when an option sets a row that the song leaves empty or the output is one of its files.
ExportOptions ReadSongRows(const ExportOptions& options);

// The rows a command line names (FILE... in row order, "-" for none, or a song) with the
// instruments and volumes of its options, every named file read as the window reads it: the one
// place a command reads its rows. A row left empty has no reading. Throws ExportError naming
// the first file that is missing, not a regular file, unreadable, or too large for memory, and
// what ReadSongRows throws.
RowSet LoadRows(const ExportOptions& options);

}  // namespace tindral
