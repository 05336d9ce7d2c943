#pragma once

// Shared helpers of the command-line tests: a scratch folder and running commands in process.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace clitest {

// A fresh folder for one test, removed with everything in it afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tindral-cli-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
    return File(name);
  }

  // Names of the files in the folder, to see that nothing was left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// A tmpfs of `bytes` bytes on a fresh folder, for what a full disk does. Mounting takes root
// (or a user namespace): where it is not allowed, Mounted() is false and WhyNot() says why, for
// GTEST_SKIP. Unmounted and removed afterwards.
class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tindral-disk-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      why_ = std::strerror(errno);
      return;
    }
    path_ = pattern;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0)
      why_ = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
    else
      mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) rmdir(path_.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return why_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Fills the disk with a file named "filler" until exactly `blocks` blocks stay free; true
  // when they do.
  bool LeaveFree(std::size_t blocks) const {
    const int fd = open(File("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string chunk(1 << 16, 'f');
    while (write(fd, chunk.data(), chunk.size()) > 0) {
    }
    struct statvfs disk {};
    struct stat filler {};
    bool ok = fstatvfs(fd, &disk) == 0 && fstat(fd, &filler) == 0;
    const off_t block = static_cast<off_t>(disk.f_bsize);
    const off_t used = ok ? (filler.st_size + block - 1) / block : 0;
    // Cut to `keep` blocks, the filler frees what it holds beyond them.
    const off_t keep = used + static_cast<off_t>(disk.f_bfree) - static_cast<off_t>(blocks);
    ok = ok && keep >= 0 && ftruncate(fd, keep * block) == 0 && fstatvfs(fd, &disk) == 0 &&
         disk.f_bfree == blocks;
    close(fd);
    return ok;
  }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

struct CommandResult {
  int status;
  std::string out;
  std::string err;
};

// A subcommand's entry point: arguments after its name, standard output and error.
using CommandFunction = int (*)(std::span<const std::string>, std::ostream&, std::ostream&);

// Runs a subcommand in this process, capturing what it prints.
inline CommandResult RunCommand(CommandFunction command, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = command(args, out, err);
  return {status, out.str(), err.str()};
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The processors this process may run on (its affinity mask).
inline int ProcessorsAllowed() {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  return sched_getaffinity(0, sizeof mine, &mine) == 0 ? CPU_COUNT(&mine) : 1;
}

// The threads a program of this build has beside its work threads once it starts one: its own,
// and ThreadSanitizer's background thread (started with the first thread) in a build with it.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kOwnThreads = 2;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr int kOwnThreads = 2;
#else
inline constexpr int kOwnThreads = 1;
#endif
#else
inline constexpr int kOwnThreads = 1;
#endif

// How a program ran on a few processors: its exit status (-1: it did not end by exit) and the
// most threads it was seen to have, from its /proc/PID/task read every millisecond or so.
struct ThreadedRun {
  int status = -1;
  int mostThreads = 0;
};

// Runs `argv` (the program's path first) with its affinity mask set to the first `processors`
// of this process's, its standard output and error to `errFile`, and watches its threads.
inline ThreadedRun RunOnProcessors(const std::vector<std::string>& argv, int processors,
                                   const std::string& errFile) {
  cpu_set_t mine, few;
  CPU_ZERO(&mine);
  CPU_ZERO(&few);
  sched_getaffinity(0, sizeof mine, &mine);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu)
    if (CPU_ISSET(cpu, &mine)) CPU_SET(cpu, &few), ++taken;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ThreadedRun run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, 1) < 0 || dup2(err, 2) < 0 || sched_setaffinity(0, sizeof few, &few) != 0)
      _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  const std::string tasks = "/proc/" + std::to_string(child) + "/task";
  for (int status = 0;;) {
    std::error_code error;
    int threads = 0;
    for (auto it = std::filesystem::directory_iterator(tasks, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
      ++threads;
    run.mostThreads = std::max(run.mostThreads, threads);
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return run;
    }
    if (ended < 0) return run;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace clitest
