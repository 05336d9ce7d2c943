/*
 * Reads the score file named for each row of the options into a list of rows.
 */
#include "ShapedRow.h"

#include "ScoreFile.h"

namespace tindral {

std::vector<ShapedRow> LoadShapedRows(const ExportOptions& options) {
  std::vector<ShapedRow> rows;
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    const std::string& file = options.files[i];
    if (file.empty()) continue;
    ShapedRow& row = rows.emplace_back();
    // The position in the options: gaps left by empty names stay.
    row.row = static_cast<int>(i);
    row.name = file.substr(file.rfind('/') + 1);
    row.score = ReadWrittenScore(ReadScoreBytes(file));
  }
  return rows;
}

}  // namespace tindral
