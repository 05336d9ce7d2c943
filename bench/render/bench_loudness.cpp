// How loud the built-in synthesizer comes out through its master stage, rendered offline:
//  - the help window's example, one piano row at full volume, as `tindral-cli wav` writes it;
//  - sixteen rows of loud programs plus drums at full volume, fast notes, as `wav` writes it,
//    and through the synthesizer's own stage (the audio device's path) with the stage's gains
//    over time: how far the limiter pulls everything down, and how much that moves (what a
//    quiet row beside loud ones goes through: every row shares the one gain).
// Prints figures only.
//   bench_loudness [HELP_EXAMPLE]   (default: resources/text/example.txt of the source tree)

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BuiltInSynth.h"
#include "Export.h"
#include "LoudScores.h"
#include "MidiMessage.h"
#include "PlayRules.h"
#include "ScoreFile.h"
#include "WavExport.h"

namespace {

namespace fs = std::filesystem;
using tindral::BuiltInSynth;

std::vector<std::int16_t> ReadWavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::int16_t> s((b.size() - 44) / 2);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(b[44 + 2 * i]) |
                                     static_cast<std::uint8_t>(b[45 + 2 * i]) << 8);
  return s;
}

double Db(double x) { return 20 * std::log10(std::max(x, 1e-12)); }

void ReportWav(const char* what, const std::string& path) {
  const auto s = ReadWavSamples(path);
  int peak = 0;
  double squares = 0;
  for (std::int16_t v : s) {
    peak = std::max(peak, std::abs(int{v}));
    squares += static_cast<double>(v) * v;
  }
  const double rms = std::sqrt(squares / std::max<std::size_t>(1, s.size())) / 32768;
  std::printf("%s: peak %d of 32767 (%.2f dBFS), RMS %.4f (%.1f dBFS)\n", what, peak,
              Db(peak / 32768.0), rms, Db(rms));
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / v.size();
}

// The rows through one synthesizer and its own master stage, as the audio device gets them;
// prints the stage's gains over time.
void ReportStage(const tindral::RowSet& rows) {
  const std::vector<tindral::TimedMessage> all = tindral::PieceSchedule(rows);
  BuiltInSynth synth(BuiltInSynth::FindSoundFont(), BuiltInSynth::Audio::kNone);
  constexpr int kBlock = 64;
  const std::int64_t frames = tindral::WavFrameCount(tindral::PieceLengthMs(rows));
  std::vector<float> left(kBlock), right(kBlock);
  std::vector<double> reduction, preGain;  // dB, a value a block while the piece plays
  float peak = 0;
  double squares = 0;
  std::size_t next = 0;
  const std::int64_t pieceFrames = tindral::FrameOfMs(tindral::PieceLengthMs(rows));
  for (std::int64_t frame = 0; frame < frames; frame += kBlock) {
    while (next < all.size() && tindral::FrameOfMs(all[next].ms) <= frame) synth.Send(all[next++].message);
    synth.RenderMastered(left.data(), right.data(), kBlock);
    for (int i = 0; i < kBlock; ++i) {
      peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
      squares += double{left[i]} * left[i] + double{right[i]} * right[i];
    }
    if (frame < pieceFrames) {
      reduction.push_back(std::max(0.0, -Db(synth.Stage().LastLimiterGain())));
      preGain.push_back(Db(synth.Stage().LastPreGain()));
    }
  }
  // How much the limiter's reduction moves within 400 ms: how far a quiet row dips when the
  // loud ones peak.
  const std::size_t window = static_cast<std::size_t>(0.4 * tindral::kWavSampleRate / kBlock);
  std::vector<double> swing;
  for (std::size_t i = 0; i + window <= reduction.size(); i += window / 4) {
    const auto [lo, hi] = std::minmax_element(reduction.begin() + i, reduction.begin() + i + window);
    swing.push_back(*hi - *lo);
  }
  int over3 = 0, over6 = 0, over6Start = 0;
  const std::size_t second = tindral::kWavSampleRate / kBlock;
  for (std::size_t i = 0; i < reduction.size(); ++i) {
    over3 += reduction[i] > 3;
    over6 += reduction[i] > 6;
    over6Start += i < second && reduction[i] > 6;
  }
  const std::vector<double> afterStart(reduction.begin() + std::min(second, reduction.size()),
                                       reduction.end());
  const double rms = std::sqrt(squares / (2.0 * frames));
  std::printf("  device path (one synthesizer, its own stage): peak %.4f (%.2f dBFS), RMS %.4f (%.1f dBFS)\n",
              peak, Db(peak), rms, Db(rms));
  std::printf("  row gain x leveller: median %.1f dB (%.1f to %.1f dB)\n", Percentile(preGain, 0.5),
              Percentile(preGain, 0), Percentile(preGain, 1));
  std::printf("  limiter gain reduction: mean %.2f dB, median %.2f, 95th percentile %.2f, max %.2f; "
              "over 3 dB %.1f%% of the time, over 6 dB %.1f%%\n",
              Mean(reduction), Percentile(reduction, 0.5), Percentile(reduction, 0.95),
              Percentile(reduction, 1), 100.0 * over3 / reduction.size(), 100.0 * over6 / reduction.size());
  std::printf("  of that in the first second (before the leveller has caught up): over 6 dB %.1f%% of "
              "the time; after it: max %.2f dB, 95th percentile %.2f dB\n",
              100.0 * over6Start / reduction.size(), Percentile(afterStart, 1),
              Percentile(afterStart, 0.95));
  std::printf("  limiter swing within 400 ms (how far every row dips at a loud peak): median "
              "%.2f dB, 95th percentile %.2f dB, max %.2f dB\n",
              Percentile(swing, 0.5), Percentile(swing, 0.95), Percentile(swing, 1));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string example = argc > 1 ? argv[1] : TINDRAL_HELP_EXAMPLE;
  std::string pattern = (fs::temp_directory_path() / "bench-loudness-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  std::printf("SoundFont %s, synthesizer gain %.2f, stage ceiling %.1f dBFS, look-ahead %.1f ms\n",
              BuiltInSynth::FindSoundFont().c_str(), BuiltInSynth::GainFor(BuiltInSynth::FindSoundFont()),
              tindral::MasterStage::kCeilingDb, tindral::MasterStage::kLookAheadMs);

  struct Scene {
    const char* title;
    tindral::ExportOptions options;
  };
  std::vector<Scene> scenes;
  for (int volume : {10, 5}) {
    tindral::ExportOptions o;
    o.files = {example};
    o.volumes[0] = static_cast<std::uint8_t>(volume);
    scenes.push_back({volume == 10 ? "help example, one piano row, volume 10"
                                   : "help example, one piano row, volume 5",
                      o});
  }
  {
    tindral::ExportOptions o;
    o.files = {example};
    o.programs[0] = 81;
    scenes.push_back({"help example, one saw lead row (81), volume 10", o});
  }
  for (bool loud : {true, false}) {
    tindral::ExportOptions o;
    for (int row = 0; row < 16; ++row) {
      const fs::path file = dir / ("row" + std::to_string(row + 1) + ".txt");
      std::ofstream(file) << tindral::FastRowScore(row, 10);
      o.files.push_back(file.string());
      o.programs[row] = loud ? tindral::kLoudestPrograms[row % 15] : static_cast<std::uint8_t>(row * 8 % 80);
    }
    scenes.push_back({loud ? "sixteen rows, loudest programs and drums, volume 10, fast notes"
                           : "sixteen rows, everyday programs and drums, volume 10, fast notes",
                      o});
  }
  {
    tindral::ExportOptions o = scenes.back().options;
    for (int row = 0; row < 16; ++row) o.programs[row] = tindral::kLoudestPrograms[row % 15];
    o.programs[15] = 73;  // a flute at volume 4 among them
    o.volumes[15] = 4;
    scenes.push_back({"fifteen loud rows plus a flute at volume 4", o});
  }
  for (Scene& scene : scenes) {
    scene.options.output = (dir / "out.wav").string();
    const tindral::RowSet rows = tindral::LoadRows(scene.options);
    tindral::ExportWav(rows, scene.options);
    ReportWav(scene.title, scene.options.output);
    ReportStage(rows);
  }
  fs::remove_all(dir);
}
