#include "OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace tindral {

namespace {

constexpr const char* kTemporaryPrefix = ".tindral-";
constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on following links

// Named temporary files that a signal must not leave behind. A signal handler may only read
// them, so each slot is published with an atomic state and never reallocated.
struct TemporarySlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a name to remove
  char path[PATH_MAX];
};
std::array<TemporarySlot, 16> temporaries;

int RegisterTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < temporaries.size(); ++i) {
    int expected = 0;
    if (!temporaries[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(temporaries[i].path, path.c_str(), path.size() + 1);
    temporaries[i].state.store(2);
    return static_cast<int>(i);
  }
  return -1;  // more than 16 at once: that one is not cleaned up on a signal
}

void UnregisterTemporary(int& slot) {
  if (slot >= 0) temporaries[static_cast<std::size_t>(slot)].state.store(0);
  slot = -1;
}

extern "C" void RemoveTemporariesAndDie(int signal) {
  const int saved = errno;
  for (TemporarySlot& slot : temporaries)
    if (slot.state.load() == 2) unlink(slot.path);
  errno = saved;
  // End as the signal says, so that the shell sees how the program ended.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path a chain of symbolic links ends at (the path itself when it is no link). A link to
// nothing gives where the new file is to be made.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return path;
    const std::string target(buffer.data(), static_cast<std::size_t>(n));
    path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
  }
  errno = ELOOP;
  return {};
}

// 64-bit FNV-1a, in hex: names a target's temporary files in a way short enough for any name.
std::string NameHash(const std::string& name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool UnnamedFilesWork() { return access("/proc/self/fd", X_OK) == 0; }

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // a background job keeps ignoring Ctrl-C
    struct sigaction action {};
    action.sa_handler = &RemoveTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

OutputFile::OutputFile(std::string target, Temporary temporary) : target_(std::move(target)) {
  if (target_ == "-") {
    fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) Fail();
    return;
  }
  if (target_.empty() || target_.back() == '/') {
    errno = EISDIR;
    Fail();
  }
  struct stat status {};
  if (stat(target_.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      errno = EISDIR;
      Fail();
    }
    if (!S_ISREG(status.st_mode)) {
      // A device, a FIFO or a socket (also /dev/stdout and the like): written as it goes.
      do {
        fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      } while (fd_ < 0 && errno == EINTR);
      if (fd_ < 0) Fail();
      return;
    }
    exists_ = true;
    inPlace_ = status.st_nlink > 1;
  } else if (errno != ENOENT) {
    Fail();
  }
  resolved_ = FollowLinks(target_);
  if (resolved_.empty()) Fail();
  folder_ = FolderOf(resolved_);
  replaces_ = true;
  RemoveStaleTemporaries();
  OpenTemporary(temporary);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
  UnregisterTemporary(slot_);
}

void OutputFile::Fail() const { throw ExportError(target_ + ": " + std::strerror(errno)); }

std::string OutputFile::TemporaryPattern() const {
  return folder_ + "/" + kTemporaryPrefix + NameHash(BaseNameOf(resolved_)) + "-" +
         std::to_string(getpid()) + "-XXXXXX";
}

// Temporary files of this target whose process is gone: it was killed outright (SIGKILL, a
// power cut) before it could remove them.
void OutputFile::RemoveStaleTemporaries() const {
  const std::string prefix = kTemporaryPrefix + NameHash(BaseNameOf(resolved_)) + "-";
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(folder_.c_str()), &closedir);
  if (!folder) return;
  while (const dirent* entry = readdir(folder.get())) {
    const std::string name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
    if (pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat status {};
    const std::string path = folder_ + "/" + name;
    if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_uid == geteuid())
      unlink(path.c_str());
  }
}

void OutputFile::OpenTemporary(Temporary temporary) {
  if (temporary == Temporary::kUnnamedIfPossible && UnnamedFilesWork()) {
    fd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return;
    // Only a file system without unnamed files sends us on to a named one.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail();
  }
  std::string pattern = TemporaryPattern();
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) Fail();
  temp_ = pattern;
  slot_ = RegisterTemporary(temp_);
}

void OutputFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void OutputFile::Commit() {
  if (!replaces_) {
    const int fd = std::exchange(fd_, -1);
    if (close(fd) != 0) Fail();
    return;
  }
  struct stat old {};
  if (exists_ && stat(resolved_.c_str(), &old) == 0) {
    // The owner first: changing it clears the set-user-ID and set-group-ID bits.
    if (fchown(fd_, old.st_uid, old.st_gid) != 0) {
      // Not ours to give away (only root may): keep at least the group where we may.
      [[maybe_unused]] const int ignored = fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    }
    if (fchmod(fd_, old.st_mode & 07777) != 0) Fail();
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, 0666 & ~mask) != 0) Fail();
  }
  if (fsync(fd_) != 0) Fail();
  if (inPlace_) {
    CopyIntoTarget();
  } else {
    if (temp_.empty()) LinkUnnamed();
    if (!temp_.empty() && rename(temp_.c_str(), resolved_.c_str()) != 0) Fail();
    temp_.clear();
  }
  UnregisterTemporary(slot_);
  const int fd = std::exchange(fd_, -1);
  close(fd);
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

// Names the unnamed temporary file: as the target itself when there is none yet, else as a
// temporary name that the rename then moves over the target.
void OutputFile::LinkUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (!exists_) {
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, resolved_.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return;
    if (errno != EEXIST) Fail();
  }
  // A name of our own that no one else uses: made by mkstemp, then linked over at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string pattern = TemporaryPattern();
    const int probe = mkostemp(pattern.data(), O_CLOEXEC);
    if (probe < 0) Fail();
    close(probe);
    unlink(pattern.c_str());
    slot_ = RegisterTemporary(pattern);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, pattern.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_ = pattern;
      return;
    }
    UnregisterTemporary(slot_);
    if (errno != EEXIST) Fail();
  }
  errno = EEXIST;
  Fail();
}

// A file with several hard links is rewritten where it is, so that every name keeps seeing it;
// the bytes come from the complete temporary file, so a failed export never gets this far.
void OutputFile::CopyIntoTarget() {
  int target;
  do {
    target = open(resolved_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  } while (target < 0 && errno == EINTR);
  if (target < 0) Fail();
  std::unique_ptr<int, void (*)(int*)> closer(&target, [](int* fd) { close(*fd); });
  const off_t size = lseek(fd_, 0, SEEK_CUR);
  std::vector<char> buffer(1 << 16);
  for (off_t at = 0; at < size;) {
    const ssize_t got = pread(fd_, buffer.data(), buffer.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Fail();
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    while (!chunk.empty()) {
      const ssize_t n = write(target, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail();
      chunk.remove_prefix(static_cast<std::size_t>(n));
    }
    at += got;
  }
  if (fsync(target) != 0) Fail();
}

}  // namespace tindral
