#pragma once

#include <string>
#include <vector>

#include "ExportOptions.h"
#include "WrittenScore.h"

namespace tindral {

// One row of an export, read as written: what the MusicXML export engraves.
struct ShapedRow {
  int row = 0;       // index 0-15
  std::string name;  // the file name without its folder
  WrittenScore score;
};

// Reads every row of the options that has a file, in row order, through the reader.
// Throws ExportError for a missing or unreadable file.
std::vector<ShapedRow> LoadShapedRows(const ExportOptions& options);

}  // namespace tindral
