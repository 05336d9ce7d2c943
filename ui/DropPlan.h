#pragma once

#include <QString>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "PlayRules.h"

class QMimeData;

namespace tindral {

// What files dropped on the main window do. A song alone opens (it fills every row); otherwise
// only regular text files go into rows: the row dropped on (if any) takes the first, the first
// empty rows the others, in row order; what is left out, and why, the status line says.
struct DropPlan {
  std::string song;  // the song file to open instead; "" for none
  std::vector<std::pair<int, std::string>> rows;  // (row, file) in the order they are filled
  // What was left out: "未放入：…" with the counts and up to three names, and for its tooltip
  // one line per file with its reason; both "" when nothing was.
  QString note, details;

  // `files` (the file system's bytes) dropped on row `onto` (-1: elsewhere on the window) while
  // `empty` says which rows have no file. Looks at each file (FindFileProblem), reads none.
  static DropPlan For(const std::vector<std::string>& files, int onto,
                      const std::array<bool, kRowCount>& empty);
};

// Files dropped from a file manager, as local paths (the file system's bytes); none for
// anything else.
std::vector<std::string> DroppedLocalFiles(const QMimeData* mime);

}  // namespace tindral
