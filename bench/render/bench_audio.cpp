// Exports a made-up five-minute score of sixteen rows to every audio format of `tindral-cli
// audio`, at the player's level and with --loudness -16, and prints for each the wall and
// processor time, how many times faster than real time that is, and the file's size. Then the
// largest resident memory of the process (the loudness runs hold the whole sound). Each figure
// is the best of RUNS runs (default 1). Prints figures only.
//   bench_audio [RUNS]

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "AudioExport.h"
#include "EnsembleScore.h"
#include "ScoreFile.h"
#include "WavExport.h"
#include "WorkThreads.h"

namespace {

constexpr std::int64_t kPieceMs = 300'000;  // five minutes at 120 beats a minute

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double MaxResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  std::string pattern = (std::filesystem::temp_directory_path() / "bench-audio-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());

  tindral::ExportOptions options;
  int notes = 0;
  for (int row = 0; row < tindral::bench::kRows; ++row) {
    const auto file = dir / ("row" + std::to_string(row + 1) + ".txt");
    std::ofstream(file) << tindral::bench::MakeScore(row, kPieceMs, notes);
    options.files.push_back(file.string());
    options.programs[row] = static_cast<std::uint8_t>(tindral::bench::kStyles[row].program);
  }
  const tindral::RowSet rows = tindral::LoadRows(options);
  const double audioSeconds =
      static_cast<double>(tindral::WavFrameCount(kPieceMs)) / tindral::kWavSampleRate;
  std::printf("score: %d rows, %d notes, %.1f s of audio; %u processors, %d of them usable (work "
              "threads); best of %d runs\n",
              tindral::bench::kRows, notes, audioSeconds, std::thread::hardware_concurrency(),
              tindral::UsableProcessors(), runs);

  for (const std::optional<double> lufs : {std::optional<double>(), std::optional<double>(-16)}) {
    for (const char* extension : {"wav", "flac", "ogg", "opus", "mp3"}) {
      options.output = (dir / (std::string("out.") + extension)).string();
      const tindral::AudioSettings settings{*tindral::AudioFormatOfPath(options.output), lufs};
      double bestWall = 1e30, bestCpu = 0;
      tindral::LoudnessReport report;
      for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        report = tindral::ExportAudio(rows, options, settings);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (wall < bestWall) bestWall = wall, bestCpu = CpuSeconds() - cpuStart;
      }
      std::printf("%-5s %-16s %6.2f s (processor %6.2f s), %5.1fx real time, %6.1f MB",
                  extension, lufs ? "--loudness -16:" : "player's level:", bestWall, bestCpu,
                  audioSeconds / bestWall,
                  static_cast<double>(std::filesystem::file_size(options.output)) / 1e6);
      if (report.measuredLufs)
        std::printf(", measured %.1f LUFS, gain %+.1f dB%s", *report.measuredLufs,
                    *report.gainDb, report.shortfallDb ? " (lowered for the true peak)" : "");
      std::printf("\n");
      std::fflush(stdout);
    }
    std::printf("largest resident memory so far: %.0f MB\n", MaxResidentMb());
  }
  std::filesystem::remove_all(dir);
  return 0;
}
