/*
 * Gathers one file name per row, in row order, and refuses an output that is one of them.
 */
#include "ExportSettings.h"

#include <span>

namespace tindral {

std::vector<std::string> RowFiles(const RowSet& rows) {
  std::vector<std::string> files;
  for (const Row& row : rows) files.push_back(row.FileName());
  return files;
}

void RequireNoRowWritten(const std::string& output, const RowSet& rows) {
  RequireNoInputWritten(std::span(&output, 1), RowFiles(rows));
}

}  // namespace tindral
