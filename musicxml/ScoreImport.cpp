#include "ScoreImport.h"

#include <filesystem>

#include "ExportError.h"
#include "PlayRules.h"
#include "SongFile.h"
#include "SongImport.h"

namespace tindral {

namespace {

// The song NAME.tindral that opens the imported rows with their instruments, NAME being the
// score's file name without its extension; written with the rows, all or nothing.
ImportedRow SongOfImport(const ImportPlan& plan, const XmlScore& xml, const std::string& score,
                         const std::string& folder) {
  SongRows song;
  song.title = xml.title;
  for (const ImportedRow& row : plan.rows) {
    song.rows[row.row].file = folder + "/" + row.fileName;
    song.rows[row.row].instrument = row.row == kPercussionRow ? 0 : row.program;
  }
  std::string name = std::filesystem::path(score).stem().string();
  if (name.empty()) name = "song";
  name = SafeFileName(name) + std::string(kSongExtension);
  return {-1, name, SongText(song, folder + "/" + name), 0};
}

// A folder that holds score or song files is written into only with --force: else the rows
// of an earlier import would be replaced one by one and its other rows left behind, and the
// folder would disagree with the command lines printed.
void RefuseFolderOfScores(const std::string& dir) {
  const std::vector<std::string> found = ScoreFilesIn(dir);
  if (found.empty()) return;
  std::string names;
  for (std::size_t i = 0; i < found.size() && i < 3; ++i) names += (i ? ", " : "") + found[i];
  if (found.size() > 3) names += ", ...";
  throw ExportError(dir + ": holds score files (" + names +
                    "); import into a new or empty folder, or give --force to replace those of "
                    "the same names and keep the others");
}

}  // namespace

ImportResult ImportScoreAsJianpuLy(const std::string& score, const std::string& dir, bool force,
                                   CheckLanguage language) {
  ImportResult result;
  result.folder = dir;
  while (result.folder.size() > 1 && result.folder.back() == '/') result.folder.pop_back();
  result.before = ScoreFilesIn(dir);
  const XmlScore xml = ReadMusicXml(score);
  const JlyImport song = ImportJianpuLy(xml, score, language);
  if (song.rows.empty()) throw ExportError(score + ": the score has no notes to write");
  if (!force) RefuseFolderOfScores(dir);
  std::string stem = std::filesystem::path(score).stem().string();
  if (stem.empty()) stem = "song";
  stem = SafeFileName(stem);
  const std::string jly = stem + ".jly";
  SongRows rows;
  rows.title = xml.title;
  for (std::size_t p = 0; p < song.rows.size(); ++p) {
    const int row = song.rows[p];
    result.plan.rows.push_back({row, jly, "", song.programs[p]});
    rows.rows[static_cast<std::size_t>(row)].file = result.folder + "/" + jly;
    rows.rows[static_cast<std::size_t>(row)].part = p;
    rows.rows[static_cast<std::size_t>(row)].instrument = row == kPercussionRow ? 0 : song.programs[p];
  }
  std::sort(result.plan.rows.begin(), result.plan.rows.end(),
            [](const ImportedRow& a, const ImportedRow& b) { return a.row < b.row; });
  result.plan.findings = song.findings;
  const std::string songName = stem + std::string(kSongExtension);
  result.written.rows.push_back({0, jly, song.text, 0});
  result.written.rows.push_back({-1, songName, SongText(rows, result.folder + "/" + songName), 0});
  result.songFile = result.folder + "/" + songName;
  WriteImport(result.written, dir);
  return result;
}

ImportResult ImportScore(const std::string& score, const std::string& dir, bool force,
                         CheckLanguage language) {
  ImportResult result;
  result.folder = dir;
  while (result.folder.size() > 1 && result.folder.back() == '/') result.folder.pop_back();
  result.before = ScoreFilesIn(dir);
  const XmlScore xml = ReadMusicXml(score);
  result.plan = PlanImport(xml, score, language);
  if (result.plan.rows.empty()) throw ExportError(score + ": the score has no notes to write");
  if (!force) RefuseFolderOfScores(dir);
  result.written = result.plan;  // WriteImport writes each entry's file: the song goes with them
  result.written.rows.push_back(SongOfImport(result.plan, xml, score, result.folder));
  result.songFile = result.folder + "/" + result.written.rows.back().fileName;
  WriteImport(result.written, dir);
  return result;
}

}  // namespace tindral
