// How much memory tindral-cli's exports of long scores take: each command is run as a process
// of its own, and its peak resident memory (the kernel's maxrss) and wall time are printed.
//   check and midi of a score of MEGABYTES MB (default 100; bars of eight notes, as
//     bench_huge_score writes them: about 450,000 events a megabyte);
//   audio -o .flac and .ogg of an hour of one row of fast notes (LoudScores.h);
//   render -o .pdf and .svg (one file a page) of a score of RENDER_MEGABYTES MB (default 10).
// What these should follow is the length of what is made at once, not of the score. Prints
// figures only.
//   bench_memory [MEGABYTES [RENDER_MEGABYTES]]


#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../QuietRun.h"
#include "LoudScores.h"

namespace {

// Runs tindral-cli with `args` (output to /dev/null); its peak resident memory in MB and its
// wall time in seconds, or a negative memory when it failed.
std::pair<double, double> Run(const std::vector<std::string>& args) {
  std::vector<std::string> command{TINDRAL_CLI};
  command.insert(command.end(), args.begin(), args.end());
  const tindral::bench::QuietRun run = tindral::bench::RunQuietly(command);
  return {run.ok ? run.peakMb : -1, run.seconds};
}

void Report(const char* what, const std::vector<std::string>& args) {
  const auto [mb, seconds] = Run(args);
  if (mb < 0) {
    std::printf("%-34s failed\n", what);
  } else {
    std::printf("%-34s peak %7.0f MB  %6.1f s\n", what, mb, seconds);
  }
  std::fflush(stdout);
}

// A score of about `megabytes` MB: one bar line after every eight notes, four bars a line.
void WriteLargeScore(const std::string& path, double megabytes) {
  const std::string line = "1 2 3 4 5 6 7 1 | 1 2 3 4 5 6 7 1 | 1 2 3 4 5 6 7 1 | 1 2 3 4 5 6 7 1 |\n";
  std::ofstream out(path, std::ios::binary);
  out << "1=C\n120\n";
  const auto total = static_cast<std::uint64_t>(megabytes * 1024 * 1024);
  std::string block;
  for (int i = 0; i < 10000; ++i) block += line;
  for (std::uint64_t written = 0; written < total; written += block.size()) out << block;
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::max(0.01, std::atof(argv[1])) : 100;
  const double renderMegabytes = argc > 2 ? std::max(0.01, std::atof(argv[2])) : 10;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("bench_memory." + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "pages");
  const std::string large = (dir / "large.txt").string();
  const std::string drawn = (dir / "drawn.txt").string();
  const std::string hour = (dir / "hour.txt").string();
  WriteLargeScore(large, megabytes);
  WriteLargeScore(drawn, renderMegabytes);
  std::ofstream(hour) << tindral::FastRowScore(0, 3600);
  std::printf("large score %.0f MB, drawn score %.1f MB, an hour of one row\n",
              std::filesystem::file_size(large) / 1048576.0, std::filesystem::file_size(drawn) / 1048576.0);

  Report("check (large)", {"check", large});
  Report("midi (large)", {"midi", "-o", (dir / "large.mid").string(), large});
  std::filesystem::remove(dir / "large.mid");
  Report("audio flac (an hour)", {"audio", "-o", (dir / "hour.flac").string(), hour});
  std::filesystem::remove(dir / "hour.flac");
  Report("audio ogg (an hour)", {"audio", "-o", (dir / "hour.ogg").string(), hour});
  std::filesystem::remove(dir / "hour.ogg");
  Report("audio flac --loudness (an hour)",
         {"audio", "--loudness", "-16", "-o", (dir / "hour.flac").string(), hour});
  Report("render pdf (drawn)", {"render", "-o", (dir / "drawn.pdf").string(), drawn});
  Report("render svg pages (drawn)", {"render", "-o", (dir / "pages" / "drawn.svg").string(), drawn});
  std::filesystem::remove_all(dir);
  return 0;
}
