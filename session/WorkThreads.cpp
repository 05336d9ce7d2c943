#include "WorkThreads.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace tindral {

namespace {

// A cgroup v2 quota written as a lone number has this period (the kernel's default), in
// microseconds.
constexpr std::int64_t kDefaultPeriodUs = 100'000;

std::vector<std::string_view> Split(std::string_view text, char by) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(by, at), text.size());
    parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::string_view w : Split(text, ' '))
    for (std::string_view v : Split(w, '\t'))
      for (std::string_view x : Split(v, '\n'))
        if (!x.empty()) words.push_back(x);
  return words;
}

std::optional<std::int64_t> Number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// `quota` microseconds of CPU time in every `period` as processors, rounded up.
std::optional<int> ProcessorsOf(std::int64_t quota, std::int64_t period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  const std::int64_t processors = quota / period + (quota % period != 0);
  return static_cast<int>(std::min<std::int64_t>(processors, INT_MAX));
}

// mountinfo writes a space in a path as \040 (and tab, newline and backslash the same way).
std::string Unescaped(std::string_view field) {
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      path += field[i];
    }
  }
  return path;
}

// One mounted cgroup hierarchy: the cgroup `root` of it is seen at `point`.
struct CgroupMount {
  std::string root, point;
  bool v2 = false;
  bool cpu = false;  // v1: the cpu controller's hierarchy
};

std::vector<CgroupMount> CgroupMounts(std::string_view mountInfo) {
  std::vector<CgroupMount> mounts;
  for (std::string_view line : Split(mountInfo, '\n')) {
    // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
    const std::vector<std::string_view> fields = Words(line);
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    if (dash - fields.begin() < 6 || fields.end() - dash < 4) continue;
    const std::string_view type = dash[1];
    CgroupMount mount{Unescaped(fields[3]), Unescaped(fields[4])};
    if (type == "cgroup2") {
      mount.v2 = true;
    } else if (type == "cgroup") {
      const std::vector<std::string_view> options = Split(dash[3], ',');
      mount.cpu = std::find(options.begin(), options.end(), "cpu") != options.end();
      if (!mount.cpu) continue;
    } else {
      continue;
    }
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

bool IsWithin(std::string_view path, std::string_view root) {
  if (root == "/" || path == root) return true;
  return path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/';
}

// The folders of cgroup `path` and of every cgroup above it that `mount` shows, the cgroup's own
// first. A cgroup outside the mount's root (a cgroup namespace shows its own as "/") is taken to
// be the one at the mount point.
std::vector<std::string> FoldersUp(const CgroupMount& mount, std::string_view path) {
  std::string point = mount.point;  // without a closing '/': "" for a mount at "/"
  while (!point.empty() && point.back() == '/') point.pop_back();
  std::string folder = point;
  if (IsWithin(path, mount.root)) {
    std::string_view below = mount.root == "/" ? path : path.substr(mount.root.size());
    while (!below.empty() && below.back() == '/') below.remove_suffix(1);
    if (!below.empty() && below.front() != '/') folder += '/';
    folder += below;
  }
  std::vector<std::string> folders{folder};
  while (folder.size() > point.size()) {
    folder.resize(folder.rfind('/'));
    if (folder.size() < point.size()) break;
    folders.push_back(folder);
  }
  return folders;
}

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

// The processors the affinity mask lets this process run on, or 0 when it cannot be asked.
// The mask is as large as the kernel's count of possible processors, which may exceed the
// 1024 of a plain cpu_set_t.
int AffinityProcessors() {
  for (int processors = 1024; processors <= (1 << 22); processors *= 2) {
    const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(processors),
                                                               [](cpu_set_t* s) { CPU_FREE(s); });
    if (!set) return 0;
    const std::size_t size = CPU_ALLOC_SIZE(processors);
    if (sched_getaffinity(0, size, set.get()) == 0) return CPU_COUNT_S(size, set.get());
    if (errno != EINVAL) return 0;
  }
  return 0;
}

}  // namespace

std::optional<int> ProcessorsOfCpuMax(std::string_view cpuMax) {
  const std::vector<std::string_view> words = Words(cpuMax);
  if (words.empty() || words.size() > 2 || words[0] == "max") return std::nullopt;
  const std::optional<std::int64_t> quota = Number(words[0]);
  const std::optional<std::int64_t> period = words.size() == 2 ? Number(words[1]) : kDefaultPeriodUs;
  if (!quota || !period) return std::nullopt;
  return ProcessorsOf(*quota, *period);
}

std::optional<int> ProcessorsOfCfsQuota(std::string_view quota, std::string_view period) {
  const std::vector<std::string_view> q = Words(quota), p = Words(period);
  if (q.size() != 1 || p.size() != 1) return std::nullopt;
  const std::optional<std::int64_t> us = Number(q[0]), periodUs = Number(p[0]);
  if (!us || !periodUs) return std::nullopt;
  return ProcessorsOf(*us, *periodUs);  // -1: no quota
}

std::optional<int> CgroupProcessorLimit(std::string_view procSelfCgroup, std::string_view mountInfo,
                                        const ReadTextFile& read) {
  const std::vector<CgroupMount> mounts = CgroupMounts(mountInfo);
  std::optional<int> limit;
  const auto take = [&](std::optional<int> processors) {
    if (processors && (!limit || *processors < *limit)) limit = processors;
  };
  for (std::string_view line : Split(procSelfCgroup, '\n')) {
    // ID:CONTROLLERS:PATH; v2 is "0::PATH", the path may hold colons.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::vector<std::string_view> controllers =
        Split(line.substr(first + 1, second - first - 1), ',');
    const std::string_view path = line.substr(second + 1);
    const bool v2 = id == "0" && controllers == std::vector<std::string_view>{""};
    const bool v1cpu = std::find(controllers.begin(), controllers.end(), "cpu") != controllers.end();
    if (!v2 && !v1cpu) continue;
    const auto mount = std::find_if(mounts.begin(), mounts.end(), [&](const CgroupMount& m) {
      return (v2 ? m.v2 : m.cpu) && IsWithin(path, m.root);
    });
    const auto any = std::find_if(mounts.begin(), mounts.end(),
                                  [&](const CgroupMount& m) { return v2 ? m.v2 : m.cpu; });
    if (any == mounts.end()) continue;
    for (const std::string& folder : FoldersUp(mount != mounts.end() ? *mount : *any, path)) {
      if (v2) {
        if (const auto cpuMax = read(folder + "/cpu.max")) take(ProcessorsOfCpuMax(*cpuMax));
      } else {
        const auto quota = read(folder + "/cpu.cfs_quota_us");
        const auto period = read(folder + "/cpu.cfs_period_us");
        if (quota && period) take(ProcessorsOfCfsQuota(*quota, *period));
      }
    }
  }
  return limit;
}

int FindUsableProcessors() {
  int processors = AffinityProcessors();
  if (processors <= 0) processors = static_cast<int>(std::thread::hardware_concurrency());
  const std::optional<std::string> cgroup = ReadWhole("/proc/self/cgroup");
  const std::optional<std::string> mountInfo = ReadWhole("/proc/self/mountinfo");
  if (cgroup && mountInfo) {
    if (const std::optional<int> limit = CgroupProcessorLimit(*cgroup, *mountInfo, ReadWhole))
      processors = processors > 0 ? std::min(processors, *limit) : *limit;
  }
  return std::max(1, processors);
}

int UsableProcessors() {
  static const int processors = FindUsableProcessors();
  return processors;
}

}  // namespace tindral
