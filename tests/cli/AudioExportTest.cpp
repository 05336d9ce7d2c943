// The audio export: each format read back by libsndfile, the loudness measured by libebur128,
// the usage errors, and cancelling from another thread.

#include <gtest/gtest.h>

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "AudioExport.h"
#include "CliTestSupport.h"
#include "ExportCommands.h"
#include "ScoreFile.h"
#include "WavExport.h"

using namespace clitest;
using tindral::AudioFormat;

namespace {

// Three seconds of chords on three rows, and drums: sustained enough that -16 LUFS stays under
// the true-peak ceiling.
tindral::ExportOptions ShortSong(const ScratchDir& dir) {
  tindral::ExportOptions options;
  options.files = {dir.Write("a.txt", "1=C\n120\n1 3 5 1^ 6 4 2 5\n"),
                   dir.Write("b.txt", "1=C\n120\n3+ 4+ 2+ 5+\n"),
                   dir.Write("c.txt", "1=C\n120\n5v+ 6v+ 4v+ 7v+\n"),
                   "", "", "", "", "", "",
                   dir.Write("d.txt", "1=C\n120\n1vv 4vv# 2vv 4vv# 1vv 4vv# 2vv 4vv#\n")};
  options.programs[0] = 19;  // church organ
  options.programs[1] = 48;  // strings
  options.programs[2] = 52;  // choir
  return options;
}

// The score files of ShortSong as command-line arguments, after `first`.
std::vector<std::string> SongArguments(const tindral::ExportOptions& options,
                                       std::vector<std::string> first) {
  for (const auto& [row, program] : {std::pair{1, 19}, {2, 48}, {3, 52}})
    first.insert(first.end(),
                 {"--instrument", std::to_string(row) + "=" + std::to_string(program)});
  for (const std::string& file : options.files) first.push_back(file.empty() ? "-" : file);
  return first;
}

struct Decoded {
  int format = 0, rate = 0, channels = 0;
  std::vector<float> samples;  // interleaved
  std::int64_t Frames() const { return static_cast<std::int64_t>(samples.size()) / 2; }
};

Decoded Decode(const std::string& path) {
  Decoded d;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  if (!file) return d;
  d.format = info.format;
  d.rate = info.samplerate;
  d.channels = info.channels;
  std::vector<float> block(4096 * static_cast<std::size_t>(info.channels));
  for (sf_count_t n; (n = sf_readf_float(file, block.data(), 4096)) > 0;)
    d.samples.insert(d.samples.end(), block.begin(), block.begin() + n * info.channels);
  sf_close(file);
  return d;
}

double RmsDb(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += double{v} * v;
  return 10 * std::log10(sum / std::max<std::size_t>(1, s.size()));
}

struct Loudness {
  double lufs, truePeakDbtp;
};

Loudness Measure(const Decoded& d) {
  ebur128_state* meter =
      ebur128_init(2, static_cast<unsigned long>(d.rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  ebur128_add_frames_float(meter, d.samples.data(), static_cast<std::size_t>(d.Frames()));
  Loudness l{};
  ebur128_loudness_global(meter, &l.lufs);
  double peak = 0;
  for (unsigned channel = 0; channel < 2; ++channel) {
    double p = 0;
    ebur128_true_peak(meter, channel, &p);
    peak = std::max(peak, p);
  }
  l.truePeakDbtp = 20 * std::log10(peak);
  ebur128_destroy(&meter);
  return l;
}

// Remembers every share reported.
class RecordingProgress : public tindral::ExportProgress {
 public:
  void Report(double share) override { shares.push_back(share); }
  std::vector<double> shares;
};

TEST(AudioFormatOfPath, TheExtensionInAnyCase) {
  const struct {
    const char* path;
    std::optional<AudioFormat> format;
  } cases[] = {
      {"song.wav", AudioFormat::kWav},      {"SONG.FLAC", AudioFormat::kFlac},
      {"a/b.c/song.Ogg", AudioFormat::kOgg}, {"song.opus", AudioFormat::kOpus},
      {"song.mp3", AudioFormat::kMp3},      {".flac", AudioFormat::kFlac},
      {"song.aac", std::nullopt},           {"song.mp3.txt", std::nullopt},
      {"flac", std::nullopt},               {"song.flac/x", std::nullopt},
      {"-", std::nullopt},                  {"song.", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tindral::AudioFormatOfPath(c.path), c.format) << c.path;
}

// Every format, read back by libsndfile: its container and codec, rate, length and level
// against the WAV file of the same rows. The lossy codecs pad the start and end by a frame or
// two of theirs (MP3 1152 samples, Vorbis and Opus up to 2048 at their rate); their level is
// within a few tenths of a dB of the WAV file's. FLAC holds the WAV file's very samples.
TEST(AudioExport, EachFormatReadsBackAsTheWavFileSounds) {
  ScratchDir dir;
  tindral::ExportOptions options = ShortSong(dir);
  const tindral::RowSet rows = tindral::LoadRows(options);
  options.output = dir.File("song.wav");
  tindral::ExportWav(rows, options);
  const Decoded wav = Decode(options.output);
  ASSERT_EQ(wav.Frames(), tindral::WavFrameCount(tindral::PieceLengthMs(rows)));
  const double wavRmsDb = RmsDb(wav.samples);
  ASSERT_GT(wavRmsDb, -40);

  const struct {
    AudioFormat format;
    const char* file;
    int sndfileFormat;  // container | codec
    int rate;
    std::int64_t slackFrames;  // the codec's padding, at its rate
    double levelDb;            // RMS within this of the WAV file's
  } cases[] = {
      {AudioFormat::kFlac, "song.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 0, 0},
      {AudioFormat::kOgg, "song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2048, 0.3},
      {AudioFormat::kOpus, "song.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2048, 0.3},
      {AudioFormat::kMp3, "song.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2 * 1152,
       0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    options.output = dir.File(c.file);
    RecordingProgress progress;
    tindral::ExportAudio(rows, options, {c.format, std::nullopt}, &progress);
    ASSERT_FALSE(progress.shares.empty());
    EXPECT_EQ(progress.shares.front(), 0);
    EXPECT_EQ(progress.shares.back(), 1);
    EXPECT_TRUE(std::is_sorted(progress.shares.begin(), progress.shares.end()));

    const Decoded d = Decode(options.output);
    EXPECT_EQ(d.format, c.sndfileFormat) << std::hex << d.format;
    EXPECT_EQ(d.rate, c.rate);
    EXPECT_EQ(d.channels, 2);
    const std::int64_t expected = wav.Frames() * c.rate / 44100;
    EXPECT_LE(std::abs(d.Frames() - expected), c.slackFrames) << d.Frames() << " frames";
    EXPECT_NEAR(RmsDb(d.samples), wavRmsDb, c.levelDb);
    if (c.slackFrames == 0) {
      EXPECT_EQ(d.samples, wav.samples);
    }
  }
}

// At default settings `audio` to a .wav file writes the `wav` command's file, byte for byte.
TEST(AudioExport, WavFileIsTheWavCommandsByteForByte) {
  ScratchDir dir;
  const tindral::ExportOptions options = ShortSong(dir);
  const auto wav =
      RunCommand(tindral::WavCommand, SongArguments(options, {"-o", dir.File("a.wav")}));
  const auto audio =
      RunCommand(tindral::AudioCommand, SongArguments(options, {"-o", dir.File("b.WAV")}));
  ASSERT_EQ(wav.status, 0) << wav.err;
  ASSERT_EQ(audio.status, 0) << audio.err;
  const std::string bytes = ReadFile(dir.File("a.wav"));
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(ReadFile(dir.File("b.WAV")), bytes);
}

// Standard output of `tindral-cli ARGUMENTS`.
std::string CliOutput(const std::string& arguments) {
  std::string out;
  FILE* pipe = popen((std::string(TINDRAL_CLI) + " " + arguments).c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The program lists `audio` among its commands and runs it by that name.
TEST(AudioExport, TheProgramHasTheCommand) {
  EXPECT_NE(CliOutput("--help").find("audio -o OUT.flac"), std::string::npos);
  const std::string help = tindral::AudioHelp();
  EXPECT_NE(help.find("--loudness LUFS"), std::string::npos) << help;
  EXPECT_EQ(CliOutput("help audio"), help);
  EXPECT_EQ(CliOutput("audio --help"), help);
}

// An output whose extension names no format, and a loudness out of range or not a number:
// usage errors that name what is wrong, and nothing written.
TEST(AudioExport, UsageErrorsNameTheExtensionOrTheLoudness) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", "1=C\n120\n1\n");
  const struct {
    CommandFunction command;
    std::vector<std::string> args;  // then the score
    const char* reason;
  } cases[] = {
      {tindral::AudioCommand, {"-o", dir.File("x.aac")}, "cannot write \".aac\" files"},
      {tindral::AudioCommand, {"-o", dir.File("x.flac.txt")}, "cannot write \".txt\" files"},
      {tindral::AudioCommand, {"-o", dir.File("x")}, "has no extension"},
      {tindral::AudioCommand, {"-o", "-"}, "\"-\" has no extension"},
      {tindral::AudioCommand, {"-o", dir.File("x.flac"), "--loudness", "-71"}, "from -70 to 0"},
      {tindral::AudioCommand, {"-o", dir.File("x.flac"), "--loudness", "0.5"}, "\"0.5\""},
      {tindral::AudioCommand, {"-o", dir.File("x.flac"), "--loudness", "loud"}, "\"loud\""},
      {tindral::AudioCommand, {"-o", dir.File("x.flac"), "--loudness", "-16dB"}, "\"-16dB\""},
      {tindral::AudioCommand, {"-o", dir.File("x.flac"), "--loudness", "nan"}, "\"nan\""},
      {tindral::AudioCommand, {"-o", dir.File("x.flac"), "--loudness=-inf"}, "\"-inf\""},
      {tindral::WavCommand, {"-o", dir.File("x.wav"), "--loudness", "-90"}, "from -70 to 0"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(score);
    const CommandResult r = RunCommand(c.command, args);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage: tindral-cli"), std::string::npos) << r.err;
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.txt"});
}

// --loudness measured back with libebur128: the integrated loudness within 0.5 LU of the one
// asked for and the true peak at -1 dBTP at most; where the peak would go higher, the file is
// quieter than asked and standard error says so.
TEST(AudioExport, LoudnessIsMetAndTheTruePeakKept) {
  ScratchDir dir;
  const tindral::ExportOptions options = ShortSong(dir);
  const struct {
    CommandFunction command;
    const char* file;
    double lufs;
    bool reached;  // false: the true peak stops it short
  } cases[] = {
      {tindral::AudioCommand, "song.flac", -16, true},
      {tindral::WavCommand, "song.wav", -30, true},
      {tindral::AudioCommand, "song.opus", -16, true},
      {tindral::AudioCommand, "loud.flac", -3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto r = RunCommand(
        c.command,
        SongArguments(options, {"-o", dir.File(c.file), "--loudness", std::to_string(c.lufs)}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Loudness l = Measure(Decode(dir.File(c.file)));
    if (c.reached) {
      EXPECT_NEAR(l.lufs, c.lufs, 0.5);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_LT(l.lufs, c.lufs - 1);
      EXPECT_NE(r.err.find("the gain is lowered"), std::string::npos) << r.err;
    }
    // The Opus codec may overshoot the peak it was given.
    if (std::string(c.file).ends_with(".opus")) continue;
    EXPECT_LE(l.truePeakDbtp, tindral::kTruePeakCeilingDbtp);
    if (!c.reached) {
      EXPECT_GT(l.truePeakDbtp, tindral::kTruePeakCeilingDbtp - 0.1);
    }
  }
}

// Silence has no loudness: it is written silent, not scaled by an endless gain, and standard
// error says so.
TEST(AudioExport, SilenceStaysSilentAtALoudness) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", "1=C\n120\n1 2 3\n");
  for (const char* file : {"quiet.wav", "quiet.ogg"}) {
    const CommandResult r = RunCommand(
        tindral::AudioCommand,
        {"-o", dir.File(file), "--volume", "1=0", "--loudness", "-16", score});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("silent"), std::string::npos) << r.err;
    const Decoded d = Decode(dir.File(file));
    EXPECT_GT(d.Frames(), 0);
    EXPECT_TRUE(std::all_of(d.samples.begin(), d.samples.end(), [](float x) { return x == 0; }))
        << file;
  }
}

// Cancels the export from another thread once it has reported `at`, then lets it go on: the
// export sees the cancel at its next step.
class CancellingProgress : public tindral::ExportProgress {
 public:
  explicit CancellingProgress(double at)
      : at_(at), canceller_([this] {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [this] { return reached_; });
          Cancel();
        }) {}
  ~CancellingProgress() override {
    {
      std::lock_guard lock(mutex_);
      reached_ = true;
    }
    changed_.notify_all();
  }

  void Report(double share) override {
    if (share < at_ || reached_) return;
    {
      std::lock_guard lock(mutex_);
      reached_ = true;
    }
    changed_.notify_all();
    while (!Cancelled()) std::this_thread::yield();
  }

 private:
  double at_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;  // read unlocked only by the export's own thread, which writes it
  std::jthread canceller_;
};

TEST(AudioExport, CancelledFromAnotherThreadLeavesNoFile) {
  ScratchDir dir;
  tindral::ExportOptions options = ShortSong(dir);
  const tindral::RowSet rows = tindral::LoadRows(options);
  const struct {
    const char* file;
    std::optional<double> lufs;
    double at;  // share of the work
  } cases[] = {
      {"song.wav", std::nullopt, 0.3},
      {"song.flac", std::nullopt, 0.3},
      {"song.opus", -16.0, 0.3},
      {"song.mp3", -16.0, 0.9},  // while the sound is measured
  };
  dir.Write("song.mp3", "earlier contents");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    options.output = dir.File(c.file);
    CancellingProgress progress(c.at);
    EXPECT_THROW(tindral::ExportAudio(rows, options,
                                      {*tindral::AudioFormatOfPath(c.file), c.lufs}, &progress),
                 tindral::ExportCancelled);
    EXPECT_TRUE(progress.Cancelled());
  }
  options.output = dir.File("song.mid");
  CancellingProgress progress(0);
  EXPECT_THROW(tindral::ExportMidi(rows, options, &progress), tindral::ExportCancelled);
  EXPECT_EQ(dir.Entries(),
            (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "d.txt", "song.mp3"}));
  EXPECT_EQ(ReadFile(dir.File("song.mp3")), "earlier contents");
}

}  // namespace
