#include "OutputFile.h"

#include <dirent.h>
#include <linux/falloc.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

}  // namespace

// Named temporary files that a signal must not leave behind, as many as there are at once. A
// signal handler may only read them, so each slot is published with an atomic state, and the
// slots are a list that only grows: a slot, once made, is never freed or moved, and is used
// again for a later name that fits.
struct TemporarySlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a name to remove
  std::size_t capacity = 0;   // of path, in bytes
  char* path = nullptr;
  TemporarySlot* next = nullptr;  // set before the slot is published, never changed
};

namespace {

std::atomic<TemporarySlot*> temporaries{nullptr};

constexpr std::size_t kSlotBytes = 512;  // most names fit: a slot of this size serves them all

TemporarySlot* RegisterTemporary(const std::string& path) {
  for (TemporarySlot* slot = temporaries.load(); slot != nullptr; slot = slot->next) {
    if (slot->capacity <= path.size()) continue;
    int expected = 0;
    if (!slot->state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slot->path, path.c_str(), path.size() + 1);
    slot->state.store(2);
    return slot;
  }
  auto* slot = new TemporarySlot;  // never freed: a handler may be reading it
  slot->capacity = std::max(kSlotBytes, path.size() + 1);
  slot->path = new char[slot->capacity];
  std::memcpy(slot->path, path.c_str(), path.size() + 1);
  slot->state.store(2);
  slot->next = temporaries.load();
  while (!temporaries.compare_exchange_weak(slot->next, slot)) {
  }
  return slot;
}

void UnregisterTemporary(TemporarySlot*& slot) {
  if (slot != nullptr) slot->state.store(0);
  slot = nullptr;
}

extern "C" void RemoveTemporariesAndDie(int signal) {
  const int saved = errno;
  for (TemporarySlot* slot = temporaries.load(); slot != nullptr; slot = slot->next)
    if (slot->state.load() == 2) unlink(slot->path);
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

OutputRefused::Reason ReasonOf(mode_t mode) {
  if (S_ISFIFO(mode)) return OutputRefused::Reason::kFifo;
  if (S_ISSOCK(mode)) return OutputRefused::Reason::kSocket;
  return OutputRefused::Reason::kDevice;
}

// Whether the user may write over the existing file `path`: what a shell's > lets them do;
// root, whom the system lets write anything, only where someone may.
bool MayWriteOver(const std::string& path, const struct stat& status) {
  if (geteuid() == 0) return (status.st_mode & 0222) != 0;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES;
}

std::string EnglishRefusal(const std::string& target, OutputRefused::Reason reason) {
  switch (reason) {
    case OutputRefused::Reason::kFifo:
      return target + ": is a named pipe (FIFO), not a file; nothing is written there";
    case OutputRefused::Reason::kDevice:
      return target + ": is a device, not a file; nothing is written there";
    case OutputRefused::Reason::kSocket:
      return target + ": is a socket, not a file; nothing is written there";
    case OutputRefused::Reason::kNotWritable:
    case OutputRefused::Reason::kIsInput:
      break;
  }
  return target + ": the file is read-only (" +
         (geteuid() == 0 ? "no one may write it" : std::strerror(EACCES)) +
         "); it is left as it is";
}

// Copies bytes `begin` to `end` of `from` to the same place in `to`. False with errno on an
// error.
bool CopyRange(int from, int to, off_t begin, off_t end) {
  std::vector<char> buffer(1 << 16);
  for (off_t at = begin; at < end;) {
    const auto want = static_cast<std::size_t>(std::min<off_t>(end - at, static_cast<off_t>(buffer.size())));
    const ssize_t got = pread(from, buffer.data(), want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) {  // shorter than it was: someone else cut it
      errno = EIO;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t n = pwrite(to, buffer.data() + done, static_cast<std::size_t>(got - done), at + done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      done += n;
    }
    at += got;
  }
  return true;
}

}  // namespace

OutputRefused::OutputRefused(std::string target, Reason reason, std::string input)
    : ExportError(reason == Reason::kIsInput
                      ? "the output " + target + " is the score " + input +
                            "; writing it would destroy the score"
                      : EnglishRefusal(target, reason)),
      target_(std::move(target)),
      reason_(reason),
      input_(std::move(input)) {}

std::string OutputRefused::Chinese() const {
  const std::string name = "“" + target_ + "”";
  switch (reason_) {
    case Reason::kFifo: return name + "是一个命名管道，不能保存到那里";
    case Reason::kDevice: return name + "是一个设备，不能保存到那里";
    case Reason::kSocket: return name + "是一个套接字，不能保存到那里";
    case Reason::kNotWritable: break;
    case Reason::kIsInput: return "不能导出到乐谱文件本身：" + target_;
  }
  return name + "是只读文件（没有写入权限），不能保存到那里";
}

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

OutputFile::OutputFile(std::string target, Accepts accepts, Temporary temporary)
    : target_(std::move(target)) {
  if (target_ == "-" && accepts == Accepts::kAnything) {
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
      if (accepts == Accepts::kFileOnly) throw OutputRefused(target_, ReasonOf(status.st_mode));
      // A device, a FIFO or a socket (also /dev/stdout and the like): written as it goes.
      do {
        fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      } while (fd_ < 0 && errno == EINTR);
      if (fd_ < 0) Fail();
      return;
    }
    if (!MayWriteOver(target_, status)) throw OutputRefused(target_, OutputRefused::Reason::kNotWritable);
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
  // What a committed file replaced, no longer needed.
  if (!oldName_.empty()) unlink(oldName_.c_str());
  UnregisterTemporary(oldSlot_);
  if (oldFd_ >= 0) close(oldFd_);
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
    CopyIntoTarget(fd_);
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

void OutputFile::CommitUndoably() {
  struct stat made {};
  if (replaces_) {
    if (exists_) KeepOld();
    if (oldName_.empty() && oldFd_ < 0 && fstat(fd_, &made) != 0) Fail();
  }
  Commit();
  committedUndoably_ = replaces_;
  madeDevice_ = made.st_dev;
  madeInode_ = made.st_ino;
}

// What stands at the target, kept for Undo: a second name for the file that the rename then
// replaces, or, for a file rewritten in place, a copy of its bytes (in a temporary file whose
// name is gone at once). Nothing when it has gone since.
void OutputFile::KeepOld() {
  if (!inPlace_) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = NewTemporaryName(oldSlot_);
      if (link(resolved_.c_str(), name.c_str()) == 0) {
        oldName_ = std::move(name);
        return;
      }
      const int error = errno;
      UnregisterTemporary(oldSlot_);
      if (error == ENOENT) return;
      errno = error;
      if (errno != EEXIST) Fail();
    }
    errno = EEXIST;
    Fail();
  }
  int old;
  do {
    old = open(resolved_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (old < 0 && errno == EINTR);
  if (old < 0 && errno == ENOENT) return;
  if (old < 0) Fail();
  std::unique_ptr<int, void (*)(int*)> closer(&old, [](int* fd) { close(*fd); });
  struct stat status {};
  if (fstat(old, &status) != 0) Fail();
  if (!S_ISREG(status.st_mode)) throw OutputRefused(target_, ReasonOf(status.st_mode));
  std::string pattern = TemporaryPattern();
  const int copy = mkostemp(pattern.data(), O_CLOEXEC);
  if (copy < 0) Fail();
  unlink(pattern.c_str());
  oldFd_ = copy;
  if (!CopyRange(old, copy, 0, status.st_size)) Fail();
}

void OutputFile::Undo() {
  if (!std::exchange(committedUndoably_, false)) return;
  if (!oldName_.empty()) {
    if (rename(oldName_.c_str(), resolved_.c_str()) != 0) {
      // The old file stays under that name rather than be removed with this object.
      const int error = errno;
      oldName_.clear();
      UnregisterTemporary(oldSlot_);
      errno = error;
      Fail();
    }
    oldName_.clear();
    UnregisterTemporary(oldSlot_);
  } else if (oldFd_ >= 0) {
    CopyIntoTarget(oldFd_);
  } else if (madeInode_ != 0) {
    struct stat now {};
    if (lstat(resolved_.c_str(), &now) == 0 && now.st_dev == madeDevice_ && now.st_ino == madeInode_)
      unlink(resolved_.c_str());
  }
}

void RequireNoInputWritten(std::span<const std::string> outputs,
                           std::span<const std::string> inputs) {
  for (const std::string& output : outputs) {
    struct stat written {};
    if (output == "-" || stat(output.c_str(), &written) != 0) continue;
    for (const std::string& input : inputs) {
      struct stat read {};
      if (!input.empty() && stat(input.c_str(), &read) == 0 && read.st_dev == written.st_dev &&
          read.st_ino == written.st_ino)
        throw OutputRefused(output, OutputRefused::Reason::kIsInput, input);
    }
  }
}

void CommitTogether(std::span<const std::unique_ptr<OutputFile>> files) {
  std::size_t done = 0;
  try {
    for (; done < files.size(); ++done) files[done]->CommitUndoably();
  } catch (...) {
    while (done-- > 0) {
      try {
        files[done]->Undo();
      } catch (const ExportError&) {
        // Left as committed: the first failure is the one to tell.
      }
    }
    throw;
  }
}

std::string OutputFile::NewTemporaryName(TemporarySlot*& slot) const {
  std::string pattern = TemporaryPattern();
  const int probe = mkostemp(pattern.data(), O_CLOEXEC);
  if (probe < 0) Fail();
  close(probe);
  unlink(pattern.c_str());
  slot = RegisterTemporary(pattern);
  return pattern;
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
    std::string pattern = NewTemporaryName(slot_);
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

// A file with several hard links is rewritten where it is, so that every name keeps seeing
// it, from `from`, a complete file. Room for every new byte is reserved before any old byte
// changes (blocks past the old end and in any holes, the size kept), so that a full disk
// fails here with the file as it was; where the file system reserves nothing, the part past
// the old end is written first and cut off again when it does not fit. What then overwrites
// the old bytes needs no new room (except on file systems that copy on write).
void OutputFile::CopyIntoTarget(int from) {
  int target;
  do {
    target = open(resolved_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (target < 0 && errno == EINTR);
  if (target < 0 && errno == ENXIO) throw OutputRefused(target_, OutputRefused::Reason::kFifo);
  if (target < 0) Fail();
  std::unique_ptr<int, void (*)(int*)> closer(&target, [](int* fd) { close(*fd); });
  struct stat now {}, source {};
  if (fstat(target, &now) != 0 || fstat(from, &source) != 0) Fail();
  if (!S_ISREG(now.st_mode)) throw OutputRefused(target_, ReasonOf(now.st_mode));
  const off_t size = source.st_size, old = now.st_size;
  const bool reserved = size == 0 || fallocate(target, FALLOC_FL_KEEP_SIZE, 0, size) == 0;
  if (!reserved && errno != EOPNOTSUPP && errno != ENOSYS) Fail();
  if (!reserved && size > old && !CopyRange(from, target, old, size)) {
    const int error = errno;
    [[maybe_unused]] const int ignored = ftruncate(target, old);
    errno = error;
    Fail();
  }
  if (!CopyRange(from, target, 0, reserved ? size : std::min(size, old))) Fail();
  if (size < old && ftruncate(target, size) != 0) Fail();
  if (fsync(target) != 0) Fail();
}

}  // namespace tindral
