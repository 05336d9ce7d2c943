// The WAV export: format, length, and sound exactly where the notes are.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

#include "CliTestSupport.h"
#include "ExportCommands.h"
#include "ScoreFile.h"
#include "WavExport.h"

using namespace clitest;

namespace {

struct Wav {
  int format, channels, rate, bits;
  std::vector<std::int16_t> samples;  // interleaved left, right
};

std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

Wav ReadWav(const std::string& path) {
  const std::string b = ReadFile(path);
  Wav w{};
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) return w;
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
  EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
  w.format = static_cast<int>(Le(b, 20, 2));
  w.channels = static_cast<int>(Le(b, 22, 2));
  w.rate = static_cast<int>(Le(b, 24, 4));
  EXPECT_EQ(Le(b, 28, 4), static_cast<std::uint32_t>(w.rate * w.channels * 2));
  w.bits = static_cast<int>(Le(b, 34, 2));
  EXPECT_EQ(b.substr(36, 4), "data");
  EXPECT_EQ(Le(b, 40, 4), b.size() - 44);
  w.samples.resize((b.size() - 44) / 2);
  for (std::size_t i = 0; i < w.samples.size(); ++i)
    w.samples[i] = static_cast<std::int16_t>(Le(b, 44 + 2 * i, 2));
  return w;
}

double Rms(const Wav& w, double fromMs, double toMs) {
  const auto from = static_cast<std::size_t>(fromMs * 44.1) * 2;
  const auto to = std::min(static_cast<std::size_t>(toMs * 44.1) * 2, w.samples.size());
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(w.samples[i]) * w.samples[i];
  return to > from ? std::sqrt(sum / double(to - from)) / 32768.0 : 0;
}

// The first frame at or after `fromMs` with any sample not 0.
std::int64_t FirstSoundFrame(const Wav& w, double fromMs) {
  for (auto i = static_cast<std::size_t>(fromMs * 44.1) * 2; i < w.samples.size(); ++i)
    if (w.samples[i] != 0) return static_cast<std::int64_t>(i / 2);
  return -1;
}

struct Window {
  double fromMs, toMs;
  bool sound;
};

struct WavCase {
  const char* title;
  int row;  // 1-16
  std::string score;
  std::vector<std::string> options;
  std::int64_t pieceMs;
  std::vector<double> onsetsMs;  // notes that begin after silence
  std::vector<Window> windows;
};

void PrintTo(const WavCase& c, std::ostream* os) { *os << c.title; }

class WavExportTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavExportTest, SoundsWhereTheNotesAre) {
  const WavCase& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> args = {"-o", dir.File("out.wav")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.insert(args.end(), c.row - 1, "-");
  args.push_back(dir.Write("a.txt", c.score));
  const CommandResult r = RunCommand(tindral::WavCommand, args);
  ASSERT_EQ(r.status, 0) << r.err;

  const Wav w = ReadWav(dir.File("out.wav"));
  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.rate, 44100);
  EXPECT_EQ(w.bits, 16);
  // The piece, then a 2 s tail; 44.1 frames a millisecond.
  EXPECT_EQ(w.samples.size(), static_cast<std::size_t>((c.pieceMs + 2000) * 441 / 10 * 2));

  for (double onset : c.onsetsMs) {
    // The synthesizer starts a note on a 64-frame block boundary, at most 32 frames from its
    // exact frame; the first samples of an attack may still round to 0.
    const double exact = onset * 44.1;
    const auto first = static_cast<double>(FirstSoundFrame(w, onset - 20));
    EXPECT_GE(first, exact - 32) << "note at " << onset << " ms";
    EXPECT_LE(first, exact + 3 * 44.1) << "note at " << onset << " ms";
  }
  double loudest = 0;
  for (const Window& win : c.windows)
    if (win.sound) loudest = std::max(loudest, Rms(w, win.fromMs, win.toMs));
  for (const Window& win : c.windows) {
    const double rms = Rms(w, win.fromMs, win.toMs);
    if (win.sound) {
      EXPECT_GT(rms, 1e-3) << win.fromMs << "-" << win.toMs << " ms should sound";
    } else {
      EXPECT_LT(rms, std::max(loudest / 300, 1e-5)) << win.fromMs << "-" << win.toMs
                                                    << " ms should be quiet";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scores, WavExportTest,
    ::testing::Values(
        // rest 0-500, note 500-750, rest 750-2750, key 131 (silent) 2750-4750, note 4750-5000
        WavCase{"notes sound, rests and keys above 127 do not", 1,
                "1=C\n120\n0 1- 0+++ 7^^^^^+++ 1-",
                {},
                5000,
                {500, 4750},
                {{0, 499, false}, {505, 745, true}, {2800, 4740, false}, {4755, 4995, true},
                 {6600, 7000, false}}},
        WavCase{"the percussion row sounds on channel 9", 10,
                "1=C\n120\n0 1vv#",  // key 37: side stick
                {"--volume", "10=8"},
                1000,
                {500},
                {{0, 499, false}, {505, 600, true}}},
        WavCase{"volume 0 gives silence", 1, "1=C\n120\n1 2 3", {"--volume", "1=0"}, 1500, {},
                {{0, 3500, false}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Several synthesizers share the notes out and are mixed: that must sound like one synthesizer
// playing every row, reverb and chorus included. The rows have notes that overlap as they
// decay, repeated keys, and drums that cut each other off (closed hi-hat stops open hi-hat,
// which works only within one synthesizer).
TEST(WavExport, SeveralSynthesizersSoundLikeOne) {
  ScratchDir dir;
  tindral::ExportOptions options;
  options.files = {dir.Write("a.txt", "1=C\n132\n1 3 5 1^+ 7 5. 3- 1++ 1- 1- 1 5v\n"), "",
                   dir.Write("c.txt", "1=G\n132\n5v+ 1+ 4v+ 5v++\n"),
                   dir.Write("d.txt", "1=F\n132\n3- 2- 1-- 7v-- 6v 5v. 0 1 3- 3- 3- 3-\n"),
                   "", "", "", "", "",
                   // open hi-hat (46), closed hi-hat (42), kick (36), snare (38)
                   dir.Write("drums.txt", "1=C\n132\n6vv#- 4vv#- 1vv- 6vv#- 4vv# 6vv#-- 4vv#- 2vv "
                                          "6vv#-- 4vv#-- 6vv#-- 4vv#--\n")};
  options.programs[2] = 48;  // strings
  options.programs[3] = 73;  // flute
  options.volumes[2] = 6;
  options.volumes[3] = 8;
  const tindral::RowSet rows = tindral::LoadRows(options);
  options.output = dir.File("one.wav");
  tindral::ExportWav(rows, options, 1);
  const Wav one = ReadWav(dir.File("one.wav"));
  EXPECT_GT(Rms(one, 0, 3000), 1e-3);
  int peak = 0;
  for (std::int16_t v : one.samples) peak = std::max(peak, std::abs(int{v}));
  const double rms = Rms(one, 0, 1e9) * 32768;  // 16-bit steps

  // Where notes start the mixes differ for a fraction of a millisecond, as FluidSynth's
  // voices are not bit-identical there: mostly by a few 16-bit steps, by up to 4 % of the
  // piece's peak where a drum cuts another off as another row's note starts on another
  // synthesizer (measured: 763 of 19418). Splitting the drums gave 1.7 times that there, and a
  // difference of several thousandths of the RMS over the whole piece.
  for (int synths : {2, 3}) {
    options.output = dir.File("several.wav");
    tindral::ExportWav(rows, options, synths);
    const Wav several = ReadWav(dir.File("several.wav"));
    ASSERT_EQ(one.samples.size(), several.samples.size());
    int largest = 0;
    double differenceSquares = 0;
    for (std::size_t i = 0; i < one.samples.size(); ++i) {
      const int d = std::abs(one.samples[i] - several.samples[i]);
      largest = std::max(largest, d);
      differenceSquares += double(d) * d;
    }
    EXPECT_LE(largest, peak / 20) << synths << " synthesizers";
    EXPECT_LT(std::sqrt(differenceSquares / double(one.samples.size())), rms / 250)
        << synths << " synthesizers";
  }
}

// Which synthesizer plays which note does not depend on how fast each one happens to run: the
// same export gives the same file every time.
TEST(WavExport, SeveralSynthesizersGiveTheSameFileEveryTime) {
  ScratchDir dir;
  std::string score = "1=C\n200\n";
  for (int i = 0; i < 150; ++i) score += std::string(1, char('1' + i * 5 % 7)) + (i % 3 ? "- " : " ");
  tindral::ExportOptions options;
  options.files = {dir.Write("a.txt", score), dir.Write("b.txt", score)};
  options.programs[0] = 46;  // harp
  const tindral::RowSet rows = tindral::LoadRows(options);
  options.output = dir.File("first.wav");
  tindral::ExportWav(rows, options, 2);
  options.output = dir.File("second.wav");
  tindral::ExportWav(rows, options, 2);
  EXPECT_EQ(ReadFile(dir.File("first.wav")), ReadFile(dir.File("second.wav")));
}

// Each run of the command is a fresh process, and FluidSynth sets itself up at the first
// synthesizer a process makes. Synthesizers once made side by side could copy that set-up
// half-made, and then one of them played every note dealt to it about 1.7 times too loud, in
// about half the runs. Renders in a process that has made a synthesizer before cannot show it.
TEST(WavExport, EveryRunIsAsLoudAsOneSynthesizerAlone) {
  if (std::thread::hardware_concurrency() < 2)
    GTEST_SKIP() << "with one processor the command renders with one synthesizer";
  ScratchDir dir;
  tindral::ExportOptions options;
  options.files = {dir.Write("a.txt", "1=C\n120\n1 2 3 4 5 6 7 1^\n")};  // dealt to every one
  const tindral::RowSet rows = tindral::LoadRows(options);
  options.output = dir.File("one.wav");
  tindral::ExportWav(rows, options, 1);
  const Wav one = ReadWav(options.output);

  for (int run = 0; run < 10; ++run) {
    const std::string out = dir.File("run.wav");
    const std::string command =
        std::string(TINDRAL_CLI) + " wav -o " + out + " " + options.files[0];
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Wav several = ReadWav(out);
    for (int note = 0; note < 8; ++note) {
      const double from = note * 500 + 50, to = note * 500 + 450;
      EXPECT_NEAR(Rms(several, from, to) / Rms(one, from, to), 1.0, 0.05)
          << "run " << run << ", note " << note;
    }
  }
}

}  // namespace

// Under `taskset -c 0-1` (or a CPU quota of two processors) the export renders on two threads,
// not one per processor of the machine; and what it writes is the file it writes on every
// processor, to the byte: the threads share out the same synthesizers.
TEST(WavExport, RendersOnTheProcessorsItMayUseToTheSameFile) {
  const int allowed = ProcessorsAllowed();
  if (allowed < 2) GTEST_SKIP() << "the test may run on one processor only";
  ScratchDir dir;
  std::vector<std::string> files;
  for (int row = 0; row < 4; ++row) {
    std::string score = "1=" + std::string(1, "CDFG"[row]) + "\n120\n";
    for (int i = 0; i < 40; ++i) score += std::string(1, char('1' + (i * (row + 2)) % 7)) + " ";
    files.push_back(dir.Write("row" + std::to_string(row) + ".txt", score));
  }
  const auto command = [&](const std::string& out) {
    std::vector<std::string> argv{TINDRAL_CLI, "wav", "-o", dir.File(out)};
    argv.insert(argv.end(), files.begin(), files.end());
    return argv;
  };
  const ThreadedRun every = RunOnProcessors(command("every.wav"), allowed, dir.File("every.txt"));
  ASSERT_EQ(every.status, 0) << ReadFile(dir.File("every.txt"));
  const ThreadedRun two = RunOnProcessors(command("two.wav"), 2, dir.File("two.txt"));
  ASSERT_EQ(two.status, 0) << ReadFile(dir.File("two.txt"));
  EXPECT_GT(two.mostThreads, kOwnThreads) << "no work thread was seen";
  EXPECT_LE(two.mostThreads, kOwnThreads + 2) << "the command's own thread and two work threads at most";
  const std::string everyBytes = ReadFile(dir.File("every.wav"));
  EXPECT_GT(everyBytes.size(), 44u + 4u * 44100 * 20);
  EXPECT_TRUE(everyBytes == ReadFile(dir.File("two.wav")));
}

namespace {

// The largest step from one 16-bit sample to the next of either channel within [fromMs, toMs).
int LargestStep(const Wav& w, double fromMs, double toMs) {
  int largest = 0;
  const auto from = static_cast<std::size_t>(fromMs * 44.1) * 2;
  const auto to = std::min(static_cast<std::size_t>(toMs * 44.1) * 2, w.samples.size());
  for (std::size_t i = from + 2; i < to; ++i) largest = std::max(largest, std::abs(w.samples[i] - w.samples[i - 2]));
  return largest;
}

}  // namespace

// A loop rendered offline: bars 2-3 of two rows (one of them a long note that starts before the
// loop and runs past its end) played twice sound as the same notes written out twice, and
// where the second pass begins (2 s) there is no gap (the sound never drops) and no click (no
// sample step beyond those of the notes' own changes).
TEST(WavExport, ALoopHasNoSeam) {
  ScratchDir dir;
  tindral::ExportOptions options;
  options.files = {dir.Write("scale.txt", "1=C\n120\n1 2 | 3 4 | 5 6 | 7 1^ |\n"),
                   dir.Write("long.txt", "1=C\n120\n5+++ 6+++\n")};
  options.programs = {73, 48};  // flute, strings: sustained, so a gap would show
  tindral::RowSet looped = tindral::LoadRows(options);
  for (tindral::Row& row : looped) row.Stretch(*tindral::LoopOf(1000, 3000), 2);
  options.output = dir.File("looped.wav");
  tindral::ExportWav(looped, options, 1);
  const Wav loop = ReadWav(options.output);

  options.files = {dir.Write("scale2.txt", "1=C\n120\n3 4 5 6 3 4 5 6\n"),
                   dir.Write("long2.txt", "1=C\n120\n5+ 6+ 5+ 6+\n")};
  options.output = dir.File("straight.wav");
  tindral::ExportWav(tindral::LoadRows(options), options, 1);
  const Wav straight = ReadWav(options.output);

  ASSERT_EQ(loop.samples.size(), straight.samples.size());
  int largest = 0;
  for (std::size_t i = 0; i < loop.samples.size(); ++i)
    largest = std::max(largest, std::abs(loop.samples[i] - straight.samples[i]));
  EXPECT_LE(largest, 2);

  const double before = Rms(loop, 1900, 1995);
  ASSERT_GT(before, 1e-3);
  for (double ms = 1995; ms < 2030; ms += 5)
    EXPECT_GT(Rms(loop, ms, ms + 5), before / 3) << "at " << ms << " ms";
  // The seam's steps are no larger than those where the first pass's notes change (1.5 s).
  EXPECT_LE(LargestStep(loop, 1995, 2005), 2 * LargestStep(loop, 1495, 1505));
}

namespace {

struct SilenceCase {
  const char* title;
  std::vector<std::string> scores;  // row by row; "" leaves a row empty
  std::vector<int> programs;
  int synths;
};

void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.title; }

std::string Rests(int bars) {
  std::string rests;
  for (int i = 0; i < bars; ++i) rests += "0+++ ";
  return rests;
}

// Every sample of the rendering, left then right, and what the synthesizers did.
std::pair<std::vector<float>, tindral::RenderWork> RenderAll(const tindral::RowSet& rows, int synths,
                                                             bool skipSilence) {
  std::vector<float> samples;
  const tindral::RenderWork work = tindral::RenderRows(
      rows, synths,
      [&](const float* left, const float* right, std::int64_t frames) {
        samples.insert(samples.end(), left, left + frames);
        samples.insert(samples.end(), right, right + frames);
      },
      {}, skipSilence);
  return {samples, work};
}

class SkippedSilenceTest : public ::testing::TestWithParam<SilenceCase> {};

}  // namespace

// A synthesizer that has fallen silent is mixed without being computed, and the sound is the
// same to the bit: its reverb keeps sounding a constant trace for seconds after the last voice,
// and its modulators move on with time, so a note after the silence sounds right only if the
// synthesizer went through the silence as it would have.
TEST_P(SkippedSilenceTest, SoundsTheSameToTheBit) {
  const SilenceCase& c = GetParam();
  ScratchDir dir;
  tindral::ExportOptions options;
  for (std::size_t r = 0; r < c.scores.size(); ++r) {
    options.files.push_back(c.scores[r].empty() ? ""
                                                : dir.Write("row" + std::to_string(r) + ".txt", c.scores[r]));
    if (r < c.programs.size()) options.programs[r] = static_cast<std::uint8_t>(c.programs[r]);
  }
  const tindral::RowSet rows = tindral::LoadRows(options);
  const auto [computed, all] = RenderAll(rows, c.synths, false);
  const auto [skipped, work] = RenderAll(rows, c.synths, true);
  EXPECT_EQ(all.silentFrames, 0);
  // A third of what the synthesizers give, at least, is silence mixed without computing it.
  EXPECT_GT(work.silentFrames, all.computedFrames / 3);
  EXPECT_LE(work.computedFrames, all.computedFrames);
  ASSERT_EQ(computed.size(), skipped.size());
  EXPECT_GT(*std::max_element(computed.begin(), computed.end()), 0.01f);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < computed.size(); ++i)
    if (std::memcmp(&computed[i], &skipped[i], sizeof(float)) != 0) ++differing;
  EXPECT_EQ(differing, 0u) << "of " << computed.size() << " samples";
}

INSTANTIATE_TEST_SUITE_P(
    WavExport, SkippedSilenceTest,
    ::testing::Values(
        // Strings and a flute go silent for 16 s and play again; the drums play at both ends.
        SilenceCase{"rows fall silent and play again",
                    {"1=C\n120\n1 3 5 1^ " + Rests(8) + "5 3 1\n",
                     "1=C\n120\n5 5+ " + Rests(8) + "0 3 2 1\n", "", "", "", "", "", "", "",
                     "1=C\n120\n1vv 6vv#- 4vv#- 2vv " + Rests(8) + "1vv 4vv# 2vv\n"},
                    {48, 73},
                    3},
        // Each note dies away before the next, so the first synthesizer plays them all and the
        // others never play; between the notes the first is silent too.
        SilenceCase{"notes far apart", {"1=C\n120\n1 " + Rests(3) + "3 " + Rests(3) + "5\n"}, {0}, 3},
        // One row ends early, the other plays on; the first synthesizer plays every note.
        SilenceCase{"a row ends early",
                    {"1=D\n120\n1 2 3\n", "1=C\n120\n0 " + Rests(5) + "1 " + Rests(3) + "5\n"},
                    {24, 0},
                    2}),
    [](const auto& info) { return "case" + std::to_string(info.index); });
