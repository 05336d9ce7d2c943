// How many work threads the process runs: its CPU quota read from cgroup files given as text
// (cgroup v2 and v1, limits on the cgroup and above it, how the hierarchies are mounted), and
// the count in a process whose affinity mask is set to two processors.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "WorkThreads.h"

namespace {

using tindral::CgroupProcessorLimit;
using tindral::ProcessorsOfCfsQuota;
using tindral::ProcessorsOfCpuMax;

// One cpu.max text, laid out as quota then period, and the count it must give. An empty optional
// stands for no usable limit, whether the text says max or cannot be read as one.
struct CpuMaxCase {
  const char* text;
  std::optional<int> processors;
};

// The count is quota divided by period, rounded up, so a fraction of a processor still gives one:
// 50000 / 100000 is 0.5 and gives 1. A quota alone is divided by 100000, which makes 300000 give
// 3. A zero in either place, a third field or an exponent gives no limit instead of a wrong count.
TEST(WorkThreads, CpuMaxGivesProcessorsRoundedUp) {
  const CpuMaxCase cases[] = {
      {"max 100000\n", std::nullopt},
      {"200000 100000\n", 2},
      {"150000 100000\n", 2},  // one and a half processors' time: two threads to use it
      {"50000 100000\n", 1},
      {"100000 100000", 1},
      {"400000 50000\n", 8},
      {"300000\n", 3},  // the default period
      {"max\n", std::nullopt},
      {"", std::nullopt},
      {"0 100000\n", std::nullopt},
      {"200000 0\n", std::nullopt},
      {"200000 100000 7\n", std::nullopt},
      {"2e5 100000\n", std::nullopt},
  };
  for (const CpuMaxCase& c : cases) EXPECT_EQ(ProcessorsOfCpuMax(c.text), c.processors) << c.text;
}

// Under cgroup v1 the quota and the period are two files, so a case holds two texts.
struct CfsCase {
  const char *quota, *period;
  std::optional<int> processors;
};

// A quota of -1 is v1's way to say unlimited. 250000 / 100000 is 2.5 and gives 3. If either text
// is empty or not a number there is no limit, even when the other one is good.
TEST(WorkThreads, CfsQuotaGivesProcessorsRoundedUp) {
  const CfsCase cases[] = {
      {"-1\n", "100000\n", std::nullopt},
      {"200000\n", "100000\n", 2},
      {"250000\n", "100000\n", 3},
      {"50000", "100000", 1},
      {"", "100000\n", std::nullopt},
      {"200000\n", "x\n", std::nullopt},
  };
  for (const CfsCase& c : cases)
    EXPECT_EQ(ProcessorsOfCfsQuota(c.quota, c.period), c.processors) << c.quota << " / " << c.period;
}

// mountinfo lines as the kernel writes them.
constexpr const char* kV2Mount =
    "29 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n";
// No cgroup file system is among these mounts. Put before kV2Mount they are lines to pass over;
// alone they must give no limit, even though the case's map holds a cpu.max with a quota.
constexpr const char* kOtherMounts =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "24 22 0:22 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n";
// A hybrid layout: v1 controllers in hierarchies of their own and a v2 tree at unified. The tmpfs
// line shares the path prefix of the others but is no cgroup mount. The paths in the v1 and hybrid
// cases below are built on these mount points, so change them together.
constexpr const char* kV1Mounts =
    "30 25 0:27 / /sys/fs/cgroup ro,nosuid,nodev,noexec shared:9 - tmpfs tmpfs ro,mode=755\n"
    "33 30 0:30 / /sys/fs/cgroup/cpuset rw,nosuid,nodev,noexec,relatime shared:13 - cgroup cgroup "
    "rw,cpuset\n"
    "34 30 0:31 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid,nodev,noexec,relatime shared:14 - cgroup "
    "cgroup rw,cpu,cpuacct\n"
    "35 30 0:32 / /sys/fs/cgroup/unified rw,nosuid,nodev,noexec,relatime shared:15 - cgroup2 "
    "cgroup2 rw\n";

// The inputs of one lookup: text in the form of /proc/self/cgroup, mountinfo text, and the files
// that exist, by absolute path.
struct CgroupCase {
  const char* name;
  std::string cgroup, mountInfo;
  std::map<std::string, std::string> files;
  std::optional<int> processors;
};

// The smallest limit found on the cgroup and its parents wins: with 600000, max and 150000 over a
// period of 100000, the 6 gives way to 2.
TEST(WorkThreads, CgroupQuotaIsTheSmallestOnTheWayUp) {
  const std::string app = "/sys/fs/cgroup/user.slice/app.scope";
  const std::string v1 = "/sys/fs/cgroup/cpu,cpuacct";
  // A file's path is the mount point plus the part of the cgroup path below the mount's root. With
  // root /docker/x and cgroup /docker/x nothing is left, so the files lie in the mount point
  // itself; a cgroup outside the root is looked up there too.
  const CgroupCase cases[] = {
      {"v2 no limit", "0::/user.slice/app.scope\n", std::string(kOtherMounts) + kV2Mount,
       {{app + "/cpu.max", "max 100000\n"}, {"/sys/fs/cgroup/user.slice/cpu.max", "max 100000\n"}},
       std::nullopt},
      {"v2 own limit", "0::/user.slice/app.scope\n", kV2Mount,
       {{app + "/cpu.max", "200000 100000\n"}, {"/sys/fs/cgroup/user.slice/cpu.max", "max 100000\n"}},
       2},
      {"v2 limit on the parent", "0::/user.slice/app.scope\n", kV2Mount,
       {{app + "/cpu.max", "max 100000\n"}, {"/sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n"}},
       3},
      {"v2 nested: the parent's is smaller", "0::/a/b/c\n", kV2Mount,
       {{"/sys/fs/cgroup/a/b/c/cpu.max", "600000 100000\n"},
        {"/sys/fs/cgroup/a/b/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/a/cpu.max", "150000 100000\n"}},
       2},
      {"v2 nested: the child's is smaller", "0::/a/b\n", kV2Mount,
       {{"/sys/fs/cgroup/a/b/cpu.max", "100000 100000\n"},
        {"/sys/fs/cgroup/a/cpu.max", "400000 100000\n"}},
       1},
      {"v2 namespace: the cgroup is the mount's root", "0::/\n", kV2Mount,
       {{"/sys/fs/cgroup/cpu.max", "200000 100000\n"}}, 2},
      {"v2 outside the mount's root", "0::/elsewhere\n",
       "29 23 0:26 /container /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"/sys/fs/cgroup/cpu.max", "400000 100000\n"}}, 4},
      {"v2 mount point with a space", "0::/a\n",
       "29 23 0:26 / /run/my\\040cgroups rw - cgroup2 cgroup2 rw\n",
       {{"/run/my cgroups/a/cpu.max", "200000 100000\n"}}, 2},
      {"v2 without the cpu controller", "0::/a\n", kV2Mount, {}, std::nullopt},
      {"v2 not mounted", "0::/a\n", kOtherMounts, {{"/sys/fs/cgroup/a/cpu.max", "200000 100000\n"}},
       std::nullopt},
      {"v1 no quota", "12:cpuset:/docker/x\n11:cpu,cpuacct:/docker/x\n0::/docker/x\n", kV1Mounts,
       {{v1 + "/docker/x/cpu.cfs_quota_us", "-1\n"}, {v1 + "/docker/x/cpu.cfs_period_us", "100000\n"}},
       std::nullopt},
      {"v1 quota", "12:cpuset:/docker/x\n11:cpu,cpuacct:/docker/x\n0::/docker/x\n", kV1Mounts,
       {{v1 + "/docker/x/cpu.cfs_quota_us", "200000\n"},
        {v1 + "/docker/x/cpu.cfs_period_us", "100000\n"},
        {v1 + "/cpu.cfs_quota_us", "-1\n"},
        {v1 + "/cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1 quota on the parent", "11:cpu,cpuacct:/docker/x\n", kV1Mounts,
       {{v1 + "/docker/x/cpu.cfs_quota_us", "-1\n"},
        {v1 + "/docker/x/cpu.cfs_period_us", "100000\n"},
        {v1 + "/docker/cpu.cfs_quota_us", "350000\n"},
        {v1 + "/docker/cpu.cfs_period_us", "100000\n"}},
       4},
      {"v1 container: the mount's root is the cgroup", "11:cpu,cpuacct:/docker/x\n",
       "34 30 0:31 /docker/x /sys/fs/cgroup/cpu rw,nosuid - cgroup cgroup rw,cpu,cpuacct\n",
       {{"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "100000\n"},
        {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
       1},
      {"v1 cpuset's and cpuacct's hierarchies are not the cpu controller", "12:cpuset:/x\n3:cpuacct:/x\n",
       "33 30 0:30 / /sys/fs/cgroup/cpuset rw - cgroup cgroup rw,cpuset\n"
       "36 30 0:33 / /sys/fs/cgroup/cpuacct rw - cgroup cgroup rw,cpuacct\n",
       {{"/sys/fs/cgroup/cpuset/x/cpu.cfs_quota_us", "100000\n"},
        {"/sys/fs/cgroup/cpuset/x/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/cpuacct/x/cpu.cfs_quota_us", "100000\n"},
        {"/sys/fs/cgroup/cpuacct/x/cpu.cfs_period_us", "100000\n"}},
       std::nullopt},
      {"hybrid: v1's quota and v2's together, the smaller", "11:cpu,cpuacct:/s\n0::/s\n", kV1Mounts,
       {{v1 + "/s/cpu.cfs_quota_us", "500000\n"},
        {v1 + "/s/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/unified/s/cpu.max", "300000 100000\n"}},
       3},
  };
  for (const CgroupCase& c : cases) {
    // Stands in for the file system, so the result does not depend on the machine. A path that is
    // not in the map reads as a missing file, which the lookup has to accept: several cases leave
    // out a parent's files.
    const auto read = [&](const std::string& path) -> std::optional<std::string> {
      const auto file = c.files.find(path);
      if (file == c.files.end()) return std::nullopt;
      return file->second;
    };
    EXPECT_EQ(CgroupProcessorLimit(c.cgroup, c.mountInfo, read), c.processors) << c.name;
  }
}

// The real counterpart of the map reader above. It reads up to the end of the stream and not by
// file size, since files in /proc report a size of zero.
std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A process whose affinity mask allows two processors runs two work threads at most (one,
// where its cgroup's quota gives it less). The count is taken once a process, at the first
// call: no test here calls UsableProcessors but in a child made for it.
TEST(WorkThreads, AProcessOnTwoProcessorsUsesTwo) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  if (CPU_COUNT(&mine) < 2) GTEST_SKIP() << "the test may run on one processor only";
  cpu_set_t two;
  CPU_ZERO(&two);
  // Takes the first two processors from the process's own mask, not simply 0 and 1, which it may
  // not be allowed to use: a mask of 3, 5 and 6 gives 3 and 5.
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &mine)) CPU_SET(cpu, &two), ++taken;
  int expected = 2;
  const auto cgroup = ReadWhole("/proc/self/cgroup"), mountInfo = ReadWhole("/proc/self/mountinfo");
  // A quota can only lower the expected count: a limit of 1 gives 1, a limit of 4 leaves 2.
  if (cgroup && mountInfo)
    if (const auto limit = CgroupProcessorLimit(*cgroup, *mountInfo, ReadWhole))
      expected = std::min(expected, *limit);

  // The child gets the narrowed mask and makes the once-only count, so this process keeps its own
  // mask and has not counted yet.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The mask must be set before the first count, which is then kept. The child leaves only
    // through _exit, so it neither goes on with the remaining tests nor flushes output buffers
    // copied from the parent. Status 100 means the mask could not be set.
    if (sched_setaffinity(0, sizeof two, &two) != 0) _exit(100);
    const int first = tindral::UsableProcessors();
    // The kept count must equal a fresh one; 101 reports that they differ. Both codes lie outside
    // the expected 1 or 2, so neither can pass for a count.
    _exit(first == tindral::FindUsableProcessors() ? first : 101);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // An exit status has meaning only after a normal exit; a child ended by a signal fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), expected);
}

}  // namespace
