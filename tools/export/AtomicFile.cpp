/*
 * Writes a file so that its target appears complete or is left as it was. The bytes go to a hidden
 * temporary file in the target's own folder, since rename works only within one file system, and
 * Commit moves it into place. Without a successful Commit the temporary is removed.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tindral {

namespace {

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  if (target_.empty() || target_.back() == '/') {
    errno = EISDIR;
    Fail(target_);
  }
  temp_ = DirectoryOf(target_) + "/." + BaseNameOf(target_) + ".XXXXXX";
  std::vector<char> name(temp_.begin(), temp_.end());
  name.push_back('\0');
  fd_ = mkstemp(name.data());
  if (fd_ < 0) Fail(target_);
  temp_ = name.data();
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(temp_.c_str());
  }
}

void AtomicFile::Fail(const std::string& path) const {
  throw ExportError(path + ": " + std::strerror(errno));
}

void AtomicFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      // A signal that arrives before any byte is written is no failure, so the write is tried
      // again.
      if (errno == EINTR) continue;
      Fail(target_);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void AtomicFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  const off_t end = lseek(fd_, 0, SEEK_CUR);
  if (end < 0 || lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) Fail(target_);
  Write(bytes);
  if (lseek(fd_, end, SEEK_SET) < 0) Fail(target_);
}

void AtomicFile::Commit() {
  // mkstemp makes the file private (0600); give it the permissions a new file would get.
  const mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put straight back. With 022 the file gets
  // 0644.
  umask(mask);
  if (fchmod(fd_, 0666 & ~mask) != 0 || fsync(fd_) != 0) Fail(target_);
  const int fd = fd_;
  // The destructor now has nothing to clean up, so a failure below must unlink the temporary
  // itself.
  fd_ = -1;
  if (close(fd) != 0 || rename(temp_.c_str(), target_.c_str()) != 0) {
    const int saved = errno;
    unlink(temp_.c_str());
    errno = saved;
    Fail(target_);
  }
}

}  // namespace tindral
