// `tindral-cli wav` against FluidSynth's own fast renderer (`fluidsynth -F`) on the same notes
// and the same SoundFont, each a whole process pinned to the same processors (taskset), in turn:
// A B A B ... For two pieces: one piano row of 2,000 bars (4,000 s), and sixteen rows of an
// ensemble of 200 bars (400 s). FluidSynth plays the Standard MIDI File that `tindral-cli midi`
// writes of the same rows, with the same sample rate and gain; both write their WAV file to a
// scratch folder. Prints, per piece and program, the median wall and processor time, and the
// ratios Tindral / FluidSynth (the median of the pairs' ratios), and the wall time against the
// ideal one of FluidSynth's processor time shared out over the processors.
//
// Run the Release build: bench_vs_fluidsynth [PAIRS (default 2)] [CPUS (default 0-3)]
//                                              [TINDRAL_CLI (default the one built beside it)]
// Without the fluidsynth program (Debian's package fluidsynth) it says so and ends with 0.

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuiltInSynth.h"
#include "EnsembleScore.h"
#include "../QuietRun.h"

namespace {

namespace fs = std::filesystem;
using tindral::bench::QuietRun;

struct Piece {
  const char* name;
  int rows;
  std::int64_t ms;
};

constexpr Piece kPieces[] = {{"1 row x 2,000 bars", 1, 4'000'000}, {"16 rows x 200 bars", 16, 400'000}};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string FindProgram(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const fs::path p = fs::path(dir) / name;
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

// How many processors "0-3" or "0,2,5" names.
int CountCpus(const std::string& list) {
  int count = 0;
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    const std::string part = list.substr(at, comma - at);
    const std::size_t dash = part.find('-');
    count += dash == std::string::npos ? 1 : std::stoi(part.substr(dash + 1)) - std::stoi(part) + 1;
    at = comma + 1;
  }
  return count;
}

struct Figures {
  std::vector<double> wall, cpu;
};

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  const std::string cpus = argc > 2 ? argv[2] : "0-3";
  const std::string cli = argc > 3 ? argv[3] : TINDRAL_CLI;
  const std::string fluidsynth = FindProgram("fluidsynth");
  const std::string taskset = FindProgram("taskset");
  if (fluidsynth.empty() || taskset.empty()) {
    std::printf("skipped: %s not installed (Debian: apt-get install %s)\n",
                fluidsynth.empty() ? "fluidsynth" : "taskset",
                fluidsynth.empty() ? "fluidsynth" : "util-linux");
    return 0;
  }
  const std::string soundFont = tindral::BuiltInSynth::FindSoundFont();
  std::string pattern = (fs::temp_directory_path() / "bench-vs-fluidsynth-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const int cores = CountCpus(cpus);
  std::printf("tindral-cli %s\nfluidsynth %s, SoundFont %s\nboth under taskset -c %s (%d processors), "
              "%d pairs A B each, medians\n\n",
              cli.c_str(), fluidsynth.c_str(), soundFont.c_str(), cpus.c_str(), cores, pairs);

  for (const Piece& piece : kPieces) {
    std::vector<std::string> rowArgs;
    int notes = 0;
    for (int row = 0; row < piece.rows; ++row) {
      const fs::path file = dir / ("row" + std::to_string(row + 1) + ".txt");
      std::ofstream(file) << tindral::bench::MakeScore(row, piece.ms, notes);
      if (piece.rows > 1) {
        rowArgs.push_back("--instrument");
        rowArgs.push_back(std::to_string(row + 1) + "=" +
                          std::to_string(tindral::bench::kStyles[row].program));
      }
    }
    for (int row = 0; row < piece.rows; ++row)
      rowArgs.push_back((dir / ("row" + std::to_string(row + 1) + ".txt")).string());

    const std::string mid = (dir / "piece.mid").string();
    std::vector<std::string> midi{cli, "midi", "-o", mid};
    midi.insert(midi.end(), rowArgs.begin(), rowArgs.end());
    if (!tindral::bench::RunQuietly(midi).ok) {
      std::printf("%s: tindral-cli midi failed\n", piece.name);
      return 1;
    }
    const std::string out = (dir / "out.wav").string();
    std::vector<std::string> a{taskset, "-c", cpus, cli, "wav", "-o", out};
    a.insert(a.end(), rowArgs.begin(), rowArgs.end());
    const std::vector<std::string> b{taskset, "-c",    cpus,  fluidsynth, "-ni", "-q", "-F", out,
                                     "-r",    "44100", "-g", "1.2",      soundFont, mid};
    Figures fa, fb;
    std::vector<double> wallRatio, cpuRatio;
    for (int pair = 0; pair < pairs; ++pair) {
      const QuietRun ra = tindral::bench::RunQuietly(a);
      fs::remove(out);
      const QuietRun rb = tindral::bench::RunQuietly(b);
      fs::remove(out);
      if (!ra.ok || !rb.ok) {
        std::printf("%s: %s failed\n", piece.name, ra.ok ? "fluidsynth" : "tindral-cli wav");
        return 1;
      }
      fa.wall.push_back(ra.seconds);
      fa.cpu.push_back(ra.cpuSeconds);
      fb.wall.push_back(rb.seconds);
      fb.cpu.push_back(rb.cpuSeconds);
      wallRatio.push_back(ra.seconds / rb.seconds);
      cpuRatio.push_back(ra.cpuSeconds / rb.cpuSeconds);
    }
    const double ideal = Median(fb.cpu) / cores;
    std::printf("%s (%d notes, %.0f s of sound):\n", piece.name, notes, piece.ms / 1000.0 + 2);
    std::printf("  tindral-cli wav  wall %7.2f s  cpu %7.2f s  cpu/wall %4.2f\n", Median(fa.wall),
                Median(fa.cpu), Median(fa.cpu) / Median(fa.wall));
    std::printf("  fluidsynth -F    wall %7.2f s  cpu %7.2f s  cpu/wall %4.2f\n", Median(fb.wall),
                Median(fb.cpu), Median(fb.cpu) / Median(fb.wall));
    std::printf("  ratio tindral/fluidsynth: wall %5.2f, cpu %5.2f; tindral's wall / ideal "
                "(fluidsynth's cpu / %d) %5.2f\n\n",
                Median(wallRatio), Median(cpuRatio), cores, Median(fa.wall) / ideal);
  }
  fs::remove_all(dir);
  return 0;
}
