#include "ScoreFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "Export.h"
#include "ExportError.h"
#include "JlyReader.h"
#include "PartInstrument.h"
#include "ReadScoreFile.h"
#include "ScoreLanguage.h"
#include "ScoreFileCheck.h"
#include "SongFile.h"
#include "SongDocument.h"

namespace tindral {

namespace {

// The bytes of each pipe read so far, by the pipe (device and inode): a pipe gives them once.
struct ReadPipes {
  std::mutex mutex;
  std::map<std::pair<dev_t, ino_t>, std::string> bytes;
};

ReadPipes& PipesRead() {
  static ReadPipes pipes;
  return pipes;
}

// This process's descriptor of the pipe that `status` describes (standard input, or one it was
// given open: /dev/fd/63 of a shell's <(...)); -1 when it holds none.
int HeldDescriptor(const struct stat& status) {
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir("/proc/self/fd"), &closedir);
  if (!folder) return -1;
  while (const dirent* entry = readdir(folder.get())) {
    const int fd = std::atoi(entry->d_name);
    struct stat held {};
    if (entry->d_name[0] != '.' && fd != dirfd(folder.get()) && fstat(fd, &held) == 0 &&
        S_ISFIFO(held.st_mode) && held.st_dev == status.st_dev && held.st_ino == status.st_ino)
      return fd;
  }
  return -1;
}

// The whole of the pipe at `path` (`status`: its stat) that this process holds open, read from
// its descriptor to the end, as `cat` reads it; none for a pipe it does not hold.
std::optional<std::string> ReadPipe(const std::string& path, const struct stat& status) {
  ReadPipes& pipes = PipesRead();
  const std::lock_guard lock(pipes.mutex);
  const auto key = std::make_pair(status.st_dev, status.st_ino);
  if (const auto known = pipes.bytes.find(key); known != pipes.bytes.end()) return known->second;
  const int fd = HeldDescriptor(status);
  if (fd < 0) return std::nullopt;
  try {
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw ExportError(path + ": " + std::strerror(errno));
      if (got == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return pipes.bytes[key] = std::move(bytes);
  } catch (const std::bad_alloc&) {  // fed more than memory holds
    throw ExportError(path + ": " + std::strerror(ENOMEM));
  }
}

}  // namespace

std::string ReadScoreBytes(const std::string& path) {
  // A pipe is read only through the descriptor that holds it: a FIFO opened by its name could
  // wait for a writer that never comes.
  if (struct stat status {}; stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode))
    if (std::optional<std::string> bytes = ReadPipe(path, status)) return std::move(*bytes);
  std::string bytes;
  try {
    if (ReadScoreFile(path, bytes)) return bytes;
  } catch (const ScoreReadError& e) {
    throw ExportError(path + ": " + std::strerror(e.errorNumber()));
  }
  // Why the window would skip this row (FindFileProblem), in the system's words.
  const ScoreFileCheck check = FindFileProblem(path);
  switch (check.problem) {
    case FileProblem::kMissing:
    case FileProblem::kNoPermission:
    case FileProblem::kReadError: throw ExportError(path + ": " + std::strerror(check.errorNumber));
    case FileProblem::kFolder: throw ExportError(path + ": " + std::strerror(EISDIR));
    default: throw ExportError(path + ": not a regular file (a score is a text file)");
  }
}

ExportOptions ReadSongRows(const ExportOptions& options) {
  if (options.song.empty()) return options;
  SongFileReading reading;
  try {
    reading = SongDocument::Read(options.song);
  } catch (const SongError& e) {
    throw ExportError(e.what());
  }
  if (options.warn)
    for (const std::string& warning : reading.warnings) options.warn(warning);

  ExportOptions rows = options;
  rows.song.clear();
  rows.files.clear();
  const RowSet songRows = SongDocument::RowsOf(reading.song);
  for (int i = 0; i < kRowCount; ++i) {
    const Row& row = songRows[i];
    rows.files.push_back(row.FileName());
    if ((options.programGiven[i] || options.volumeGiven[i]) && row.FileName().empty())
      throw UsageError(std::string(options.programGiven[i] ? "--instrument" : "--volume") +
                       " names row " + std::to_string(i + 1) + ", which has no score file in " +
                       options.song);
    if (!options.programGiven[i]) rows.programs[i] = static_cast<std::uint8_t>(row.Instrument());
    if (!options.volumeGiven[i]) rows.volumes[i] = static_cast<std::uint8_t>(row.Volume());
    rows.parts[i] = row.Part();
  }
  while (!rows.files.empty() && rows.files.back().empty()) rows.files.pop_back();
  if (rows.files.empty()) throw ExportError(options.song + ": the song names no score file");
  rows.rowsPlaced = true;
  rows.chosenParts.clear();
  RequireOutputIsNoInput(rows);
  return rows;
}

namespace {

// The parts of a score file as the row reads them (RowReading): of a jianpu-ly text its parts'
// instrument= names, of a classic score one part without a name. `path` is the file's name;
// `from`, where its bytes are read (standard input for --stdin's).
std::vector<std::string> PartNames(const std::string& path, const std::string& from) {
  const std::string bytes = ReadScoreBytes(from);
  if (DetectScoreLanguage(path, bytes) != ScoreLanguage::JianpuLy) return {""};
  SongReading reading;
  try {
    reading = ReadJianpuLy(bytes);
  } catch (const std::bad_alloc&) {
    throw ExportError(path + ": " + std::strerror(ENOMEM));
  }
  std::vector<std::string> names;
  for (const SongPart& part : reading.song.parts) names.push_back(part.instrument);
  if (names.empty()) names.emplace_back();
  return names;
}

std::string Parts(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " part" : " parts");
}

// Where the row file `file` of `options` is read: standard input for the name that stands for it.
std::string ReadFrom(const ExportOptions& options, const std::string& file) {
  return !options.standardInputName.empty() && file == options.standardInputName ? kStandardInput : file;
}

}  // namespace

std::size_t ScorePartCount(const std::string& path) { return PartNames(path, path).size(); }

ExportOptions PlaceParts(const ExportOptions& options) {
  if (!options.song.empty()) return ReadSongRows(options);
  if (options.rowsPlaced) return options;
  ExportOptions placed = options;
  placed.files.clear();
  placed.chosenParts.clear();
  placed.parts = {};
  placed.rowsPlaced = true;
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    const std::string& file = options.files[i];
    if (file.empty()) {
      if (placed.files.size() == kRowCount) throw UsageError("at most 16 rows can be given");
      placed.files.emplace_back();
      continue;
    }
    const std::vector<std::string> names = PartNames(file, ReadFrom(options, file));
    const std::optional<std::size_t> chosen =
        i < options.chosenParts.size() ? options.chosenParts[i] : std::nullopt;
    if (chosen && *chosen >= names.size())
      throw UsageError("--part " + std::to_string(*chosen + 1) + ": " + file + " has " +
                       Parts(names.size()));
    const std::size_t first = chosen.value_or(0), count = chosen ? 1 : names.size();
    const std::size_t row = placed.files.size();
    // As in the window, a part after the first passes over the percussion row: a melody there
    // would sound as drums.
    const std::size_t last = row + count - 1 + (row < kPercussionRow && row + count > kPercussionRow ? 1 : 0);
    if (last >= kRowCount)
      throw UsageError(file + ": its " + Parts(count) + " need rows " + std::to_string(row + 1) +
                       " to " + std::to_string(last + 1) + ", but there are 16 rows (--part N " +
                       "plays one part)");
    for (std::size_t k = 0; k < count; ++k) {
      if (k > 0 && placed.files.size() == kPercussionRow) placed.files.emplace_back();
      const std::size_t r = placed.files.size();
      placed.files.push_back(file);
      placed.parts[r] = first + k;
      if (options.programGiven[r] || static_cast<int>(r) == kPercussionRow) continue;
      if (const std::optional<std::uint8_t> program = PartInstrumentProgram(names[first + k]))
        placed.programs[r] = *program;
    }
  }
  for (int r = 0; r < kRowCount; ++r) {
    if (!options.programGiven[r] && !options.volumeGiven[r]) continue;
    if (static_cast<std::size_t>(r) < placed.files.size() && !placed.files[r].empty()) continue;
    throw UsageError(std::string(options.programGiven[r] ? "--instrument" : "--volume") +
                     " names row " + std::to_string(r + 1) + ", which has no score file");
  }
  return placed;
}

std::string RowFileAndPart(const Row& row) {
  std::string name = row.ShortName();
  const RowReading* reading = row.Reading().get();
  if (!reading || (reading->PartCount() < 2 && reading->PartName().empty())) return name;
  name += " · " + std::to_string(reading->Part() + 1);
  if (!reading->PartName().empty()) name += ' ' + reading->PartName();
  return name;
}

RowSet LoadRows(const ExportOptions& given) {
  const ExportOptions options = PlaceParts(given);
  RowSet rows;
  std::string bytes;  // of the file before: the rows of its parts read it once
  for (int i = 0; i < kRowCount; ++i) {
    Row& row = rows[i] = Row(i);
    row.SetInstrument(options.programs[i]);
    row.SetVolume(options.volumes[i]);
    if (i >= static_cast<int>(options.files.size()) || options.files[i].empty()) continue;
    const std::string& file = options.files[i];
    const bool again = i > 0 && options.files[i - 1] == file;
    const bool keep = i + 1 < static_cast<int>(options.files.size()) && options.files[i + 1] == file;
    row.SetFileName(file);
    row.SetPart(options.parts[i]);
    try {
      if (!again) bytes = ReadScoreBytes(ReadFrom(options, file));
      row.SetText(keep ? bytes : std::move(bytes));
    } catch (const std::bad_alloc&) {  // more events than memory holds
      throw ExportError(file + ": " + std::strerror(ENOMEM));
    }
  }
  // The count-in's bar comes before the rows, in the score's time, so that the speed scales it
  // with them as the window's players do.
  if (const std::int64_t bar = CountInMs(rows, options)) {
    PlayStretch leadIn;
    leadIn.leadInMs = bar;
    for (Row& row : rows) row.Stretch(leadIn, 1);
  }
  for (Row& row : rows) row.Practise(options.practice);
  return rows;
}

}  // namespace tindral
