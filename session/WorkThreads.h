#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tindral {

// How many threads of work this process should run at once: the processors its affinity mask
// lets it run on (taskset, cpuset), fewer where the CPU quota of its cgroup, or of a cgroup above
// it, gives it less time than that; at least 1. std::thread::hardware_concurrency() counts every
// processor of the machine, whatever the process may use. Found at the first call (reading a few
// files in /proc and /sys), then the same for the life of the process; any thread may ask.
int UsableProcessors();

// The same, found again at every call: for a process that has just changed its own affinity.
int FindUsableProcessors();

// The processors a cgroup v2 `cpu.max` gives ("QUOTA PERIOD" in microseconds, "max PERIOD" for
// no limit), rounded up: "200000 100000" → 2, "150000 100000" → 2, "50000 100000" → 1. Nothing
// for no limit, or for text that is not of that form.
std::optional<int> ProcessorsOfCpuMax(std::string_view cpuMax);

// The same for cgroup v1's `cpu.cfs_quota_us` ("-1": no limit) and `cpu.cfs_period_us`.
std::optional<int> ProcessorsOfCfsQuota(std::string_view quota, std::string_view period);

// The contents of the file at `path`, or nothing when it cannot be read.
using ReadTextFile = std::function<std::optional<std::string>(const std::string& path)>;

// The smallest CPU quota set on the process's cgroups and on every cgroup above them, as
// processors (rounded up), or nothing where none is set. `procSelfCgroup` and `mountInfo` are
// the texts of /proc/self/cgroup and /proc/self/mountinfo; the cgroups' files are read through
// `read`. Both cgroup v2 (cpu.max) and v1's cpu controller (cpu.cfs_quota_us over
// cpu.cfs_period_us) count, in whichever hierarchies are mounted.
std::optional<int> CgroupProcessorLimit(std::string_view procSelfCgroup, std::string_view mountInfo,
                                        const ReadTextFile& read);

}  // namespace tindral
