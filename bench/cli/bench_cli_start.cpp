// How long each tindral-cli command takes as a whole process, start to exit, on the help
// window's example score: the commands that need neither drawing nor sound (goal: 15 ms at
// most), and for comparison the help of one that runs in tindral-cli-media (it loads Qt, the
// synthesizer and the audio file libraries). Each command runs `runs` times after one run not
// counted; prints the median, the fastest and the slowest, in milliseconds.
//
//   bench_cli_start [runs]      (default 20)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../QuietRun.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the program with `args`, its output thrown away; the wall time in ms, or -1.
double RunOnce(const std::vector<std::string>& args) {
  const tindral::bench::QuietRun run = tindral::bench::RunQuietly(args);
  return run.ok ? run.seconds * 1000 : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::string cli = TINDRAL_CLI, example = HELP_EXAMPLE;
  std::string pattern = (std::filesystem::temp_directory_path() / "tindral-cli-start-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string dir = pattern;
  const struct {
    const char* label;
    std::vector<std::string> args;
  } commands[] = {
      {"--help", {cli, "--help"}},
      {"events", {cli, "events", example}},
      {"check", {cli, "check", example}},
      {"midi", {cli, "midi", "-o", dir + "/a.mid", example}},
      {"musicxml", {cli, "musicxml", "-o", dir + "/a.musicxml", example}},
      // --force: every run after the first finds the rows of the one before.
      {"import", {cli, "import", "--force", "-o", dir + "/rows", dir + "/a.musicxml"}},
      {"wav --help (tindral-cli-media)", {cli, "wav", "--help"}},
  };
  std::printf("tindral-cli, start to exit, %d runs each (ms)      median   fastest   slowest\n", runs);
  for (const auto& c : commands) {
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
      const double ms = RunOnce(c.args);
      if (ms < 0) {
        std::printf("%-32s failed\n", c.label);
        break;
      }
      if (i > 0) times.push_back(ms);  // the first warms the caches
    }
    if (times.empty()) continue;
    std::sort(times.begin(), times.end());
    std::printf("%-44s %8.2f  %8.2f  %8.2f\n", c.label, times[times.size() / 2], times.front(),
                times.back());
  }
  std::filesystem::remove_all(dir);
  return 0;
}
