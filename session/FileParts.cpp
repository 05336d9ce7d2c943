#include "FileParts.h"

#include <filesystem>
#include <new>

#include "ReadScoreFile.h"
#include "RowLoader.h"
#include "ScoreLanguage.h"
#include "ScoreReadError.h"

namespace tindral {

FileParts ReadFileParts(const std::string& name) {
  FileParts parts;
  if (name.empty()) return parts;
  // Only a .jly name says jianpu-ly without reading the text; a long score of another name is
  // classic all but surely, and is left to Play's reading on a thread of its own.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(name, error);
  if (DetectScoreLanguage(name, {}) != ScoreLanguage::JianpuLy && !error && RowLoader::WorthLoading(size))
    return parts;
  std::string bytes;
  try {
    if (!ReadScoreFile(name, bytes, parts.stamp) || DetectScoreLanguage(name, bytes) != ScoreLanguage::JianpuLy)
      return {};
    auto first = std::make_shared<const RowReading>(bytes, nullptr, ReadAs{name, 0});
    parts.readings.push_back(first);
    for (std::size_t p = 1; p < first->PartCount(); ++p)
      parts.readings.push_back(std::make_shared<const RowReading>(bytes, nullptr, ReadAs{name, p}));
  } catch (const ScoreReadError&) {
    return {};  // Play reads it again and says why
  } catch (const std::bad_alloc&) {
    return {};
  }
  return parts;
}

std::vector<int> RowsForParts(const RowSet& rows, int row, std::size_t parts) {
  std::vector<int> taken;
  if (parts == 0) return taken;
  taken.push_back(row);
  for (int r = row + 1; r < kRowCount && taken.size() < parts; ++r) {
    if (r == kPercussionRow) continue;  // a melody there would sound as drums
    if (rows[r].FileName().empty() && !rows[r].InEditor()) taken.push_back(r);
  }
  return taken;
}

std::string TooFewRowsText(const std::string& name, std::size_t parts, int row, std::size_t rowsThere) {
  const std::string shortName = name.substr(name.rfind('/') + 1);
  return "未放入“" + shortName + "”：它有 " + std::to_string(parts) + " 个声部，每个声部占一行，但从第 " +
         std::to_string(row + 1) + " 行起只有 " + std::to_string(rowsThere) +
         " 行可放（这一行和它后面没有文件的行，第 10 行打击乐除外）。请先清空后面的行，或放到靠前的行。";
}

}  // namespace tindral
