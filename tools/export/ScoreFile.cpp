/*
 * Loads score files for the command line and turns failures into ExportError messages that begin
 * with the path. LoadRows builds the whole row set from the options and gets each file's content
 * through ReadScoreBytes.
 */
#include "ScoreFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "ExportError.h"
#include "ReadScoreFile.h"

namespace tindral {

std::string ReadScoreBytes(const std::string& path) {
  std::string bytes;
  try {
    // A false result falls through to the checks below, which only work out which error to throw.
    if (ReadScoreFile(path, bytes)) return bytes;
  } catch (const ScoreReadError& e) {
    throw ExportError(path + ": " + std::strerror(e.errorNumber()));
  }
  // Why the window would skip this row, in the user's words.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) throw ExportError(path + ": " + std::strerror(errno));
  if (S_ISDIR(status.st_mode)) throw ExportError(path + ": " + std::strerror(EISDIR));
  throw ExportError(path + ": not a regular file (a score is a text file)");
}

RowSet LoadRows(const ExportOptions& options) {
  RowSet rows;
  for (int i = 0; i < kRowCount; ++i) {
    Row& row = rows[i] = Row(i);
    row.SetInstrument(options.programs[i]);
    row.SetVolume(options.volumes[i]);
    // A row without a file keeps its instrument and volume but gets no text; an empty name leaves
    // a gap between rows.
    if (i >= static_cast<int>(options.files.size()) || options.files[i].empty()) continue;
    const std::string& file = options.files[i];
    row.SetFileName(file);
    try {
      row.SetText(ReadScoreBytes(file));
    } catch (const std::bad_alloc&) {  // more events than memory holds
      throw ExportError(file + ": " + std::strerror(ENOMEM));
    }
  }
  return rows;
}

}  // namespace tindral
