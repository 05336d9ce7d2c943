#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tindral {

// What tells one state of a file from another without reading it: which file it is (device and
// inode: a save by writing a new file and renaming it over the old makes another), its size, and
// its modification and change times to the nanosecond (a save in place within the same second
// and of the same size changes them; so does anything that changes the inode, like chmod).
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;        // bytes
  std::int64_t modifiedNs = 0;  // st_mtim, ns since the epoch
  std::int64_t changedNs = 0;   // st_ctim, ns since the epoch
  bool operator==(const FileStamp&) const = default;

  // From a stat of the file.
  static FileStamp Of(const struct stat& status);
};

// The stamp of the regular file that `name` names now (links followed, as opening it does); none
// when it names no regular file or cannot be looked at.
std::optional<FileStamp> StampOf(const std::string& name);

// Whether a reading of the file made when its stamp was `stamp` (looked at `lookedNs`, ns since
// the epoch on the system clock) may stand for it as long as its stamp stays the same. Not when
// the file was changed less than kSettleNs before it was looked at: the file system takes its
// times from a clock that moves in ticks of some milliseconds, so a write just after the look
// could leave the same times. Nor when it says it is empty: files of /proc and /sys say so
// whatever they hold (and an empty file costs nothing to read).
inline constexpr std::int64_t kSettleNs = 100'000'000;
bool MayStandFor(const FileStamp& stamp, std::int64_t lookedNs);

// The system clock now, ns since the epoch (what file times are taken from).
std::int64_t SystemNowNs();

}  // namespace tindral
