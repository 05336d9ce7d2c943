// How loud `tindral-cli wav` writes: one row at an ordinary level, many rows never at full
// scale, and the volume sliders as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "BuiltInSynth.h"
#include "CliTestSupport.h"
#include "LoudScores.h"
#include "MasterStage.h"
#include "ScoreFile.h"
#include "WavExport.h"

using namespace clitest;

namespace {

std::vector<std::int16_t> Samples(const std::string& wav) {
  std::vector<std::int16_t> s((wav.size() - 44) / 2);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[44 + 2 * i]) |
                                     static_cast<std::uint8_t>(wav[45 + 2 * i]) << 8);
  return s;
}

int Peak(const std::vector<std::int16_t>& s) {
  int peak = 0;
  for (std::int16_t v : s) peak = std::max(peak, std::abs(int{v}));
  return peak;
}

double Rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += double{v} * v;
  return std::sqrt(sum / std::max<std::size_t>(1, s.size()));
}

double Rms(const std::vector<std::int16_t>& s) {
  double sum = 0;
  for (std::int16_t v : s) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / std::max<std::size_t>(1, s.size())) / 32768;
}

double Db(double x) { return 20 * std::log10(x); }

// The stage's ceiling as the 16-bit conversion rounds it.
const int kCeiling = static_cast<int>(std::lround(32767 * std::pow(10.0, tindral::MasterStage::kCeilingDb / 20)));

struct LoudnessCase {
  const char* title;
  std::function<void(tindral::ExportOptions&, const ScratchDir&)> rows;
  double lowestPeakDb, highestPeakDb;  // dB full scale
};

void PrintTo(const LoudnessCase& c, std::ostream* os) { *os << c.title; }

class WavLoudness : public testing::TestWithParam<LoudnessCase> {};

TEST_P(WavLoudness, PeakInRangeAndNeverFullScale) {
  const LoudnessCase& c = GetParam();
  // default-GM.sf2, Debian's alternative, is a link to the SoundFont it stands for.
  std::error_code error;
  if (std::filesystem::canonical(tindral::BuiltInSynth::FindSoundFont(), error).filename() != "FluidR3_GM.sf2")
    GTEST_SKIP() << "levels measured with FluidR3_GM";
  ScratchDir dir;
  tindral::ExportOptions options;
  c.rows(options, dir);
  options.output = dir.File("out.wav");
  tindral::ExportWav(tindral::LoadRows(options), options);
  const auto samples = Samples(ReadFile(options.output));
  const int peak = Peak(samples);
  EXPECT_LT(peak, 32767);
  EXPECT_LE(peak, kCeiling);
  EXPECT_GE(Db(peak / 32768.0), c.lowestPeakDb);
  EXPECT_LE(Db(peak / 32768.0), c.highestPeakDb);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, WavLoudness,
    testing::Values(
        LoudnessCase{"the help example, one piano row at full volume",
                     [](tindral::ExportOptions& o, const ScratchDir&) { o.files = {HELP_EXAMPLE}; },
                     -6, -1},
        LoudnessCase{"the help example on a saw lead, 17 dB louder than the piano",
                     [](tindral::ExportOptions& o, const ScratchDir&) {
                       o.files = {HELP_EXAMPLE};
                       o.programs[0] = 81;
                     },
                     -3, 0},
        LoudnessCase{"sixteen rows of the loudest programs and drums, fast notes",
                     [](tindral::ExportOptions& o, const ScratchDir& dir) {
                       for (int row = 0; row < 16; ++row) {
                         o.files.push_back(dir.Write("row" + std::to_string(row) + ".txt",
                                                     tindral::FastRowScore(row, 6)));
                         o.programs[row] = tindral::kLoudestPrograms[row % 15];
                       }
                     },
                     -3, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Row 1 of `rows` through one synthesizer of `soundFont`, as its audio device gets it
// (mastered) or the synthesizer alone: both channels, one after the other.
std::vector<float> RenderRow(const std::string& soundFont, const tindral::RowSet& rows,
                             bool mastered) {
  tindral::BuiltInSynth synth(soundFont, tindral::BuiltInSynth::Audio::kNone);
  const auto schedule = tindral::RowSchedule(rows[0]);
  std::vector<float> left, right, l(64), r(64);
  std::size_t next = 0;
  for (std::int64_t frame = 0; frame < tindral::WavFrameCount(tindral::PieceLengthMs(rows));
       frame += 64) {
    while (next < schedule.size() && tindral::FrameOfMs(schedule[next].ms) <= frame)
      synth.Send(schedule[next++].message);
    if (mastered) {
      synth.RenderMastered(l.data(), r.data(), 64);
    } else {
      synth.Render(l.data(), r.data(), 64);
    }
    left.insert(left.end(), l.begin(), l.end());
    right.insert(right.end(), r.begin(), r.end());
  }
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// The master stage leaves one row's level alone, so a volume slider makes as much difference in
// the file as it makes to the synthesizer: volume 5 against 10 on the help example.
TEST(WavLoudness, VolumeSlidersKeepTheirMeaning) {
  ScratchDir dir;
  tindral::ExportOptions options;
  options.files = {HELP_EXAMPLE};
  std::array<double, 2> wavRms{}, synthRms{};
  for (int i = 0; i < 2; ++i) {
    options.volumes[0] = i == 0 ? 10 : 5;
    options.output = dir.File("out.wav");
    const tindral::RowSet rows = tindral::LoadRows(options);
    tindral::ExportWav(rows, options);
    wavRms[i] = Rms(Samples(ReadFile(options.output)));
    synthRms[i] = Rms(RenderRow(tindral::BuiltInSynth::FindSoundFont(), rows, false));
  }
  const double wavStep = Db(wavRms[0] / wavRms[1]), synthStep = Db(synthRms[0] / synthRms[1]);
  EXPECT_GT(synthStep, 6) << "volume 5 is quieter";
  EXPECT_NEAR(wavStep, synthStep, 0.5);
}

// Without FluidR3_GM the synthesizer falls back on TimGM6mb, whose instruments are quieter: its
// gain makes up for that, so the help example's piano row comes out as loud (RMS) with either.
TEST(WavLoudness, EitherSoundFontPlaysAPianoRowAsLoud) {
  const std::string fonts[2] = {"/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                "/usr/share/sounds/sf2/TimGM6mb.sf2"};
  for (const std::string& font : fonts)
    if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
  tindral::ExportOptions options;
  options.files = {HELP_EXAMPLE};
  const tindral::RowSet rows = tindral::LoadRows(options);
  std::array<double, 2> rmsDb{};
  for (int i = 0; i < 2; ++i) {
    const std::vector<float> sound = RenderRow(fonts[i], rows, true);
    float peak = 0;
    for (float v : sound) peak = std::max(peak, std::abs(v));
    EXPECT_GE(Db(peak), -6) << fonts[i];
    EXPECT_LE(Db(peak), -1) << fonts[i];
    rmsDb[i] = Db(Rms(sound));
  }
  EXPECT_NEAR(rmsDb[1], rmsDb[0], 1.0);
}

}  // namespace
