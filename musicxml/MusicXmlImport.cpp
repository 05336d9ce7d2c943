/*
 * Turns a parsed MusicXML score into text rows and writes them as files in a folder. PlanImport
 * does the conversion without touching the disk: it plays out the measure order, fixes one tempo
 * line, splits the parts into voices and assigned rows, and checks that each written row reads
 * back as intended. What could not be kept is gathered in a Findings object that passes through
 * the Report functions. WriteImport then takes the finished plan and puts all its files in place
 * or none. The remaining functions derive file names from part and score names.
 */
#include "MusicXmlImport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "MusicXmlImportSteps.h"
#include "OutputFile.h"

namespace tindral {

namespace {

using namespace xmlimport;

constexpr double kReportMs = 1.0;  // onsets further than this from the score's are reported
// Counts bytes, not characters, and applies before suffixes such as "-voice" and ".txt" are added.
constexpr std::size_t kMaxNameBytes = 100;

std::string Utf8Prefix(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // Steps back over UTF-8 continuation bytes so that no character is split. If a three-byte
  // character starts at byte 99 and the limit is 100, the cut moves to 99.
  std::size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

// A tempo line other than the score's first tempo, rounded, is said once.
void ReportTempoLine(const XmlScore& score, const TempoMap& tempo, const std::string& tempoLine,
                     const LengthSigns& signs, Findings& findings) {
  if (tempoLine == Format(tempo.first(), 0) || score.tempi.empty()) return;
  // Tempi closer together than kEpsilon count as simultaneous, and the one listed first is then
  // taken.
  const XmlTempo& first = *std::min_element(
      score.tempi.begin(), score.tempi.end(),
      [](const XmlTempo& a, const XmlTempo& b) { return a.at < b.at - kEpsilon; });
  const std::string beat = std::to_string(signs.beatMs());
  findings.Add(first.part, first.measure,
               "tempo " + Format(tempo.first(), 2) + " written as " + tempoLine +
                   ", the tempo whose beat lasts the score's " + beat + " ms",
               "速度 " + Format(tempo.first(), 2) + " 写作 " + tempoLine + "：这样每拍正好是乐谱的 " +
                   beat + " 毫秒");
}

// Tempo changes: the lengths follow them; the tempo line keeps the first.
void ReportTempoChanges(const XmlScore& score, const TempoMap& tempo, Findings& findings) {
  double current = tempo.first();
  for (const XmlTempo& t : TempiInTimeOrder(score.tempi)) {
    // Compares with the tempo last in force, so a repeated mark is not reported. The sequence 120,
    // 120, 90, 90, 120 gives two findings.
    if (t.at < kEpsilon || std::abs(t.bpm - current) < 1e-6) continue;
    current = t.bpm;
    findings.Add(t.part, t.measure,
                 "tempo change to " + Format(t.bpm, 2) +
                     " not kept as a tempo: the lengths after it follow it",
                 "速度变为 " + Format(t.bpm, 2) + "：不能改写速度行，之后的时值按新速度写出");
  }
}

// There is no default case, so a kind added to XmlUnplayed without a case here produces no
// finding.
void ReportUnplayed(std::size_t part, std::size_t measure, XmlUnplayed kind, Findings& findings) {
  switch (kind) {
    case XmlUnplayed::Glissando:
      return findings.Add(part, measure, "glissandos and slides played as their two notes",
                          "滑音只奏出首尾两个音");
    case XmlUnplayed::Arpeggio:
      return findings.Add(part, measure, "arpeggios played as plain chords",
                          "琶音按普通和弦奏出");
    case XmlUnplayed::Fermata:
      return findings.Add(part, measure, "fermatas held no longer than written",
                          "延长记号不延长时值");
    case XmlUnplayed::Microtone:
      return findings.Add(part, measure,
                          "microtones played as the semitone of their accidental without the "
                          "quarter tone",
                          "微分音按去掉四分之一音后的半音奏出");
    case XmlUnplayed::Doubling:
      return findings.Add(part, measure,
                          "the octave doubling of a transposing part is not played",
                          "移调乐器的八度重叠未奏出");
    case XmlUnplayed::DrumByStaffPosition:
      return findings.Add(part, measure,
                          "drums without MIDI keys: each is played as the General MIDI drum of "
                          "its staff position (F4 bass drum, C5 snare, G5 hi-hat ...)",
                          "未给出 MIDI 键的鼓：按谱表位置奏出通用 MIDI 鼓（F4 大鼓、C5 军鼓、G5 踩镲 ……）");
  }
}

// A metronome mark that says another tempo than the sound beside it: the sound is played, as
// score editors play it.
void ReportMetronomeMarks(const XmlScore& score, Findings& findings) {
  for (const XmlTempo& t : score.tempi) {
    // Zero or less means there is no differing mark to report.
    if (t.markBpm <= 0) continue;
    findings.Add(t.part, t.measure,
                 "the metronome mark says " + Format(t.markBpm, 2) +
                     " quarters a minute, the playback tempo " + Format(t.bpm, 2) +
                     ": the playback tempo is played",
                 "节拍器标记为每分钟 " + Format(t.markBpm, 2) + " 个四分音符，回放速度为 " +
                     Format(t.bpm, 2) + "：按回放速度演奏");
  }
}

void ReportKeyChangesAndGraceNotes(const XmlScore& score, Findings& findings) {
  for (std::size_t p = 0; p < score.parts.size(); ++p) {
    const XmlPart& part = score.parts[p];
    for (std::size_t k = 1; k < part.keys.size(); ++k) {
      // The comparison is with the part's first key, not the one before, so a return to the first
      // key is not reported: fifths 0, 2, 0 give one finding.
      if (part.keys[k].fifths == part.keys[0].fifths) continue;
      findings.Add(p, part.keys[k].measure,
                   "key change not kept: the notes keep their pitches by # and b",
                   "转调未保留：音高用 # 和 b 保持不变");
    }
    for (std::size_t m : part.graceMeasures)
      findings.Add(p, m, "grace notes left out (they take no time)", "装饰音被省略（不占时值）");
    for (const auto& [m, kind] : part.unplayed) ReportUnplayed(p, m, kind, findings);
  }
}

// Measures where the row's notes end more than kReportMs from the score's.
void ReportLengthErrors(const RowText& row, std::size_t part, int rowIndex, Findings& findings) {
  for (const auto& [measure, worst] : row.errors) {
    // An error of exactly kReportMs is still accepted.
    if (worst.worstMs <= kReportMs) continue;
    const std::string ms = Format(worst.worstMs, 1);
    findings.Add(part, measure,
                 std::string(worst.tuplet ? "tuplets: " : "") +
                     "no signs write these lengths exactly: the nearest put notes up to " + ms +
                     " ms off (row " + std::to_string(rowIndex + 1) + ")",
                 std::string(worst.tuplet ? "连音：" : "") + "没有符号能准确写出这些时值：最接近的写法使音符偏差最多 " +
                     ms + " 毫秒（第 " + std::to_string(rowIndex + 1) + " 行）");
  }
}

// The file name of a plan's row: the part's name, then its voice and chord level when they
// are not the first, numbered on when `usedNames` already holds it.
std::string RowFileName(const XmlScore& score, const std::vector<Voice>& voices, const Plan& plan,
                        std::set<std::string>& usedNames) {
  const Voice& voice = voices[plan.voice];
  const XmlPart& part = score.parts[voice.part];
  std::string base = SafeFileName(part.name.empty() ? part.id : part.name);
  // A part already named "Flute.txt" would otherwise end up as "Flute.txt.txt".
  if (base.ends_with(".txt")) base.resize(base.size() - 4);
  if (!FirstVoiceOfPart(voices, plan.voice)) base += "-voice" + SafeFileName(voice.name);
  // Levels count from 0, so level 1 is written as "-chord2".
  if (plan.level > 0) base += "-chord" + std::to_string(plan.level + 1);
  std::string name = base + ".txt";
  // A second "Violin.txt" becomes "Violin-2.txt" and a third "Violin-3.txt". The number goes on
  // the base name, so the suffixes do not pile up.
  for (int n = 2; usedNames.contains(name); ++n) name = base + "-" + std::to_string(n) + ".txt";
  usedNames.insert(name);
  return name;
}

}  // namespace

std::vector<std::string> ScoreFilesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code passed in, a folder that cannot be opened gives an empty list and no
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".txt") || name.ends_with(".tindral")) names.push_back(name);
  }
  // Directory order is unspecified, so sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ImportName(const std::string& scorePath) {
  std::string name = std::filesystem::path(scorePath).filename().string();
  for (const char* extension : {".musicxml", ".xml", ".mxl", ".MUSICXML", ".XML", ".MXL"})
    if (name.size() > std::strlen(extension) && name.ends_with(extension)) {
      name.resize(name.size() - std::strlen(extension));
      break;
    }
  const std::string safe = SafeFileName(name);
  // SafeFileName answers "part" when nothing usable is left, which suits a part but not a whole
  // score. A file really called "part" keeps its name.
  return safe == "part" && name != "part" ? "score" : safe;
}

std::string SafeFileName(const std::string& name) {
  std::string safe;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Path separators are replaced, so the result is always a single path component.
    safe += (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') ? '_' : c;
  }
  // If the text is not valid UTF-8, each byte outside ASCII becomes an underscore, which makes the
  // rest plain ASCII and the cut below well defined.
  if (!IsValidUtf8(safe)) {
    for (char& c : safe)
      if (static_cast<unsigned char>(c) >= 0x80) c = '_';
  }
  // A leading dot would hide the file and a leading hyphen looks like an option to command-line
  // tools. The name ".." is used up entirely and ends as "part", while "../Flute" becomes
  // "_Flute".
  while (!safe.empty() && (safe.front() == '.' || safe.front() == ' ' || safe.front() == '-'))
    safe.erase(safe.begin());
  while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.')) safe.pop_back();
  safe = Utf8Prefix(safe, kMaxNameBytes);
  return safe.empty() ? "part" : safe;
}

ImportPlan PlanImport(const XmlScore& written, const std::string& source,
                      CheckLanguage language) {
  const PlayOrder order = PlayOrderOf(written);
  // From here on the work is done on the measures as they are played. `written` is used again only
  // to report the play order.
  XmlScore score = order.measures.empty() ? written : PlayedOut(written, order);
  Findings findings(score, source, language);
  ReportPlayOrder(written, order, findings);
  HoldTempi(score.tempi, findings);
  // Built after HoldTempi has had score.tempi, and all lengths are computed from this map, so the
  // two lines must not be swapped.
  const TempoMap tempo(score.tempi);
  const std::string tempoLine = TempoLine(tempo.first());
  // Made from the rounded tempo line and not from the score's tempo, because a reader of the row
  // will see only that line.
  const LengthSigns signs(tempoLine);
  ReportTempoLine(score, tempo, tempoLine, signs, findings);
  ReportTempoChanges(score, tempo, findings);
  ReportMetronomeMarks(score, findings);
  ReportKeyChangesAndGraceNotes(score, findings);

  const std::vector<Voice> voices = VoicesOf(score, findings);
  ReportPartsOfRests(score, voices, findings);
  ImportPlan result;
  std::set<std::string> usedNames;
  for (const Plan& plan : AssignRows(score, voices, findings)) {
    const Voice& voice = voices[plan.voice];
    const XmlPart& part = score.parts[voice.part];
    const RowText row = WriteRow(RowOf(voice, plan.level), part, tempoLine, tempo, signs);
    // Comes before RowFileName, so a skipped voice does not use up a file name.
    if (row.intended.empty()) continue;  // a voice of rests only plays nothing
    ReportLengthErrors(row, voice.part, plan.row, findings);
    // Each row is read again and compared with the intended notes. A mismatch abandons the whole
    // import before WriteImport could put anything on disk.
    if (!ReadsBackAs(row.text, row.intended))
      throw ExportError(source + ": internal error: a written row reads back otherwise");
    result.rows.push_back({plan.row, RowFileName(score, voices, plan, usedNames), row.text,
                           part.percussion ? 0 : part.program});
  }
  // Taken last, since the loop above still adds findings.
  result.findings = findings.Lines();
  return result;
}

void WriteImport(const ImportPlan& plan, const std::string& dir) {
  // Remembers whether this call created the folder, as only then may the failure path remove it.
  bool made = false;
  if (::mkdir(dir.c_str(), 0777) == 0) {
    made = true;
  } else if (errno != EEXIST) {
    throw ExportError(dir + ": " + std::strerror(errno));
  }
  // EEXIST is also reported when a plain file has that name. stat follows links, so a link to a
  // folder is accepted.
  struct stat st{};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw ExportError(dir + ": not a folder");
  // Every file or none: a failure puts back what the files already committed replaced (and
  // removes those that are new). A folder's files are files: a pipe or a device named like one
  // is refused, not waited on.
  try {
    std::vector<std::unique_ptr<OutputFile>> files;
    for (const ImportedRow& row : plan.rows) {
      files.push_back(std::make_unique<OutputFile>(dir + "/" + row.fileName,
                                                   OutputFile::Accepts::kFileOnly));
      files.back()->Write(row.text);
    }
    // Reached only when every file has been written in full, so an error while writing happens
    // before any file is committed.
    CommitTogether(files);
  } catch (const ExportError&) {
    // `files` belongs to the try block, so its OutputFile objects are already destroyed here.
    // rmdir removes only an empty folder, so anything else that has been put there stays.
    if (made) ::rmdir(dir.c_str());
    throw;
  }
}

}  // namespace tindral
