#pragma once

#include <string>

#include "ExportOptions.h"
#include "Row.h"

namespace tindral {

// The whole content of a score file, opened exactly as the window opens it (regular files),
// or a pipe that this process holds open (/dev/stdin when standard input is one, /dev/fd/N),
// which the window refuses and the command line reads to its end through that descriptor: its
// bytes are kept, so that reading the same pipe again in this process gives them again (a
// command reads each score for its parts, then for its rows). A FIFO named by its path is no
// score: it could wait for a writer forever. Unlike the window, which skips a row whose file
// does not exist, the command line treats a missing, unreadable or other irregular file as an
// error: throws ExportError naming the file and the reason.
std::string ReadScoreBytes(const std::string& path);

// The options with the rows of the song they name (options.song): its files and the part of
// each, and its instruments and volumes where no option gave them; what the song holds unknown
// goes to options.warn. Options without a song come back as they are. Throws ExportError when
// the song cannot be read (naming the file, and the line and column of what is wrong in it),
// UsageError when an option sets a row that the song leaves empty or the output is one of its
// files.
ExportOptions ReadSongRows(const ExportOptions& options);

// How many parts the score file has: those of a jianpu-ly text (NextPart, NextScore), 1 for a
// classic score. Throws ExportError as ReadScoreBytes.
std::size_t ScorePartCount(const std::string& path);

// The options with one file a row (rowsPlaced): a song's rows (ReadSongRows), or the files as
// the command line names them, each in the row after the one before, a file of n parts in n
// rows, each part in a row of its own (or only its chosen part). A part's row takes the General
// MIDI program its instrument= names (PartInstrumentProgram), unless --instrument gave the row
// one; the percussion row keeps program 0. Options whose rows are placed come back as they are.
// Throws ExportError as ReadScoreBytes, UsageError when the files need more than 16 rows
// (naming the file and the rows it needs), a chosen part is not in its file, or --instrument or
// --volume names a row that has no file.
ExportOptions PlaceParts(const ExportOptions& options);

// The row's file without its folder and, of a file of several parts or a part with an
// instrument= name, which part it plays: "hymn.jly · 2 Alto" (the part's number from 1, its
// instrument= as written). UTF-8 where the file name is; the name of the row's MIDI track.
std::string RowFileAndPart(const Row& row);

// The rows a command line names (FILE... in row order, "-" for none, or a song; placed as
// PlaceParts places them) with the instruments and volumes of its options, every named file
// read as the window reads it, each row its part: the one place a command reads its rows. A
// row left empty has no reading. Throws ExportError naming the first file that is missing, not
// a regular file, unreadable, or too large for memory, and what PlaceParts throws.
RowSet LoadRows(const ExportOptions& options);

}  // namespace tindral
