/*
 * Takes a file's stat as a comparable stamp and judges whether a reading may be reused; Ns puts
 * file times and the clock on one nanosecond scale.
 */
#include "FileStamp.h"

#include <time.h>

#include <algorithm>

namespace tindral {

namespace {

std::int64_t Ns(const struct timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

}  // namespace

FileStamp FileStamp::Of(const struct stat& status) {
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(status.st_dev);
  stamp.inode = static_cast<std::uint64_t>(status.st_ino);
  stamp.size = static_cast<std::int64_t>(status.st_size);
  stamp.modifiedNs = Ns(status.st_mtim);
  stamp.changedNs = Ns(status.st_ctim);
  return stamp;
}

std::optional<FileStamp> StampOf(const std::string& name) {
  struct stat status{};
  // An embedded NUL would end c_str() early, so stat would look at another path.
  if (name.empty() || name.find('\0') != std::string::npos || ::stat(name.c_str(), &status) != 0 ||
      !S_ISREG(status.st_mode))
    return std::nullopt;
  return FileStamp::Of(status);
}

bool MayStandFor(const FileStamp& stamp, std::int64_t lookedNs) {
  // The later time decides: a change at 1'000'000'000 needs a look at 1'100'000'000 or after.
  return stamp.size > 0 && std::max(stamp.modifiedNs, stamp.changedNs) + kSettleNs <= lookedNs;
}

std::int64_t SystemNowNs() {
  struct timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Ns(now);
}

}  // namespace tindral
