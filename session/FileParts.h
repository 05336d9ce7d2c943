#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileStamp.h"
#include "Row.h"
#include "RowReading.h"

namespace tindral {

// The parts of a score file as rows play them, read when the file is put in a row: a jianpu-ly
// song of several parts goes into as many rows (PlaySession::PlaceFile).
struct FileParts {
  // One reading per part, part p at p (RowReading with ReadAs{name, p}); a single one for a
  // jianpu-ly song of one part; none for a classic score, a name that names no regular file, a
  // file that cannot be read, and a long file (RowLoader::kLongBytes or more) whose name does
  // not end in .jly, which is not read now.
  std::vector<std::shared_ptr<const RowReading>> readings;
  std::optional<FileStamp> stamp;  // of the file as read (ReadScoreFile)
};
FileParts ReadFileParts(const std::string& name);

// The rows that the `parts` parts of a file put in row `row` go into: `row`, then the free rows
// after it (no file name, no editor's text) in row order, skipping the percussion row. At most
// `parts` of them; fewer when there are no more.
std::vector<int> RowsForParts(const RowSet& rows, int row, std::size_t parts);

// What the window says when a file of `parts` parts put in row `row` (0-15) finds only
// `rowsThere` rows to go into (RowsForParts): the file's name, the counts and what to do. UTF-8.
std::string TooFewRowsText(const std::string& name, std::size_t parts, int row, std::size_t rowsThere);

}  // namespace tindral
