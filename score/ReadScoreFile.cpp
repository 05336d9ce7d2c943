#include "ReadScoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

#include "ScoreReadError.h"

namespace tindral {

namespace {

// What one read asks for when someone follows the progress: about 1/25 s of a disk's reading.
constexpr std::size_t kProgressStep = std::size_t{4} << 20;

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

}  // namespace

bool ReadScoreFile(const std::string& name, std::string& bytes) {
  std::optional<FileStamp> stamp;
  return ReadScoreFile(name, bytes, stamp);
}

bool ReadScoreFile(const std::string& name, std::string& bytes, std::optional<FileStamp>& stamp,
                   ReadProgress* progress) {
  stamp.reset();
  if (name.find('\0') != std::string::npos) return false;  // no file can have such a name
  int fd;
  do {
    // O_NONBLOCK: a FIFO must not block the open; it means nothing for a regular file.
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP) {
      return false;
    }
    // EACCES here may come from a folder on the way that we may not search; the file may well
    // be there, so it is an error the user should see rather than a silent skip.
    throw ScoreReadError(name, errno);
  }
  const FileCloser closer{fd};
  struct stat status{};
  if (::fstat(fd, &status) != 0) throw ScoreReadError(name, errno);
  if (!S_ISREG(status.st_mode)) return false;
  // Taken before the first byte is read: a change while it reads leaves another stamp.
  const FileStamp before = FileStamp::Of(status);
  const std::int64_t lookedNs = SystemNowNs();

  // One byte more than the size, so that the read that meets the end needs no more room.
  // Files in /proc say 0 and are read all the same.
  std::string buffer;
  const auto grow = [&](std::size_t size) {
    try {
      buffer.resize(size);
    } catch (const std::exception&) {  // bad_alloc, length_error: a file too large to hold
      throw ScoreReadError(name, ENOMEM);
    }
  };
  grow(status.st_size > 0 ? static_cast<std::size_t>(status.st_size) + 1 : 65536);
  std::size_t used = 0;
  for (;;) {
    if (used == buffer.size()) grow(buffer.size() * 2);
    const std::size_t room = buffer.size() - used;
    const ssize_t got = ::read(fd, buffer.data() + used, progress ? std::min(room, kProgressStep) : room);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ScoreReadError(name, errno);
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
    if (progress) progress->FileRead(used);
  }
  buffer.resize(used);
  bytes = std::move(buffer);
  if (MayStandFor(before, lookedNs)) stamp = before;
  return true;
}

}  // namespace tindral
