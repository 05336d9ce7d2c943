// Renders a made-up three-minute score of sixteen rows to WAV the way `tindral-cli wav` does
// (reading the files, making the synthesizers, rendering, writing) and prints how many times
// faster than real time that is: with one synthesizer, and with the default of one per
// processor; for an ensemble of sixteen instruments, and for every row on the default
// instrument (piano). Then what the master stage costs beside the synthesizer: the ensemble
// rendered by one synthesizer alone, and the stage run over that sound, in processor time.
// Each figure is the best of RUNS runs (default 3). Prints figures only.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BuiltInSynth.h"
#include "EnsembleScore.h"
#include "Export.h"
#include "MasterStage.h"
#include "MidiMessage.h"
#include "ScoreFile.h"
#include "WavExport.h"
#include "WorkThreads.h"

namespace {

constexpr std::int64_t kPieceMs = 180'000;  // three minutes at 120 beats a minute
using tindral::bench::kRows;
using tindral::bench::kStyles;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing {
  double wall, cpu;  // seconds
};

Timing Render(const tindral::ExportOptions& options, int synths) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  const tindral::RowSet rows = tindral::LoadRows(options);
  tindral::ExportWav(rows, options, synths);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          CpuSeconds() - cpuStart};
}

// Processor time of the ensemble through one synthesizer alone, and of the master stage over
// its sound (with the notes told to it as the file writer tells it), seconds, best of `runs`.
struct StageCost {
  double synth = 1e30, stage = 1e30;
};

StageCost MeasureStage(const tindral::RowSet& rows, int runs) {
  const std::vector<tindral::TimedMessage> all = tindral::PieceSchedule(rows);
  const std::int64_t frames = tindral::WavFrameCount(tindral::PieceLengthMs(rows));
  constexpr int kBlock = 64;  // the synthesizer's own block: messages fall between blocks
  std::vector<float> left(frames + kBlock), right(frames + kBlock);
  StageCost best;
  for (int run = 0; run < runs; ++run) {
    tindral::BuiltInSynth synth(tindral::BuiltInSynth::FindSoundFont(),
                                tindral::BuiltInSynth::Audio::kNone);
    double start = CpuSeconds();
    std::size_t next = 0;
    for (std::int64_t f = 0; f < frames; f += kBlock) {
      while (next < all.size() && tindral::FrameOfMs(all[next].ms) <= f) synth.Send(all[next++].message);
      synth.Render(&left[f], &right[f], kBlock);
    }
    best.synth = std::min(best.synth, CpuSeconds() - start);

    tindral::MasterStage stage(tindral::kWavSampleRate);
    start = CpuSeconds();
    next = 0;
    for (std::int64_t f = 0; f < frames; f += kBlock) {
      for (; next < all.size() && tindral::FrameOfMs(all[next].ms) <= f; ++next) {
        const std::uint32_t m = all[next].message;
        if ((tindral::midi::Status(m) & tindral::midi::kStatusMask) == tindral::midi::kNoteOnStatus)
          stage.NoteStarted(tindral::midi::Status(m) & tindral::midi::kChannelMask,
                            tindral::midi::Data2(m));
      }
      stage.Process(&left[f], &right[f], kBlock);
    }
    best.stage = std::min(best.stage, CpuSeconds() - start);
  }
  return best;
}

// The system's load average over the last minute: other work competing for the processors.
double LoadAverage() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string pattern = (std::filesystem::temp_directory_path() / "bench-render-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());

  tindral::ExportOptions options;
  int notes = 0;
  for (int row = 0; row < kRows; ++row) {
    const auto file = dir / ("row" + std::to_string(row + 1) + ".txt");
    std::ofstream(file) << tindral::bench::MakeScore(row, kPieceMs, notes);
    options.files.push_back(file.string());
    options.programs[row] = static_cast<std::uint8_t>(kStyles[row].program);
  }
  options.output = (dir / "out.wav").string();

  const tindral::RowSet rows = tindral::LoadRows(options);
  std::printf("score: %d rows, %d notes, %.1f s; SoundFont %s\n", kRows, notes,
              tindral::PieceLengthMs(rows) / 1000.0,
              tindral::BuiltInSynth::FindSoundFont().c_str());
  std::printf("%u processors, %d of them usable (work threads), load average %.2f before the runs; "
              "best of %d runs each\n",
              std::thread::hardware_concurrency(), tindral::UsableProcessors(), LoadAverage(), runs);
  const double audioSeconds =
      static_cast<double>(tindral::WavFrameCount(kPieceMs)) / tindral::kWavSampleRate;
  for (bool ensemble : {true, false}) {
    tindral::ExportOptions run = options;
    if (!ensemble) run.programs.fill(0);
    for (int synths : {1, 0}) {
      Timing best{1e30, 0};
      for (int i = 0; i < runs; ++i) {
        const Timing t = Render(run, synths);
        if (t.wall < best.wall) best = t;
      }
      std::printf("%-9s %-31s %6.2f s (processor time %6.2f s) for %.1f s of audio: "
                  "%5.1fx real time (target >= 50x)\n",
                  ensemble ? "ensemble," : "piano,",
                  synths == 1 ? "one synthesizer:" : "one synthesizer per processor:", best.wall,
                  best.cpu, audioSeconds, audioSeconds / best.wall);
    }
  }
  const StageCost cost = MeasureStage(rows, runs);
  std::printf("ensemble, one synthesizer alone: processor time %6.2f s; master stage over its "
              "sound: %5.3f s (%.1f%% of the synthesizer's, %.0fx real time)\n",
              cost.synth, cost.stage, 100 * cost.stage / cost.synth, audioSeconds / cost.stage);
  std::filesystem::remove_all(dir);
  return 0;
}
