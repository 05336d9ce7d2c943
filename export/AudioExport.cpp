#include "AudioExport.h"

#include <ebur128.h>
#include <fcntl.h>
#include <samplerate.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "OutputFile.h"
#include "WavExport.h"

namespace tindral {

namespace {

// Opus codes 48 kHz (or 8, 12, 16, 24); the synthesizer renders at 44.1 kHz, so its sound is
// resampled for Opus.
constexpr int kOpusSampleRate = 48000;
// With a loudness, the share of the progress that rendering takes; measuring and encoding
// the rest.
constexpr double kRenderShare = 0.8;
// Frames handed on at once by the stages after rendering.
constexpr std::int64_t kStepFrames = 8192;
// LAME's variable bit rate quality, 0 (best) to 9.
constexpr int kMp3Quality = 2;
// Kept below the true-peak ceiling for the rounding of the samples to 16 bits.
constexpr double kCeilingMarginDb = 0.01;

struct FormatInfo {
  AudioFormat format;
  const char* extension;
  int sndfileFormat;  // 0: our own WAV writer
  int sampleRate;
};

constexpr FormatInfo kFormats[] = {
    {AudioFormat::kWav, "wav", 0, kWavSampleRate},
    {AudioFormat::kFlac, "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kWavSampleRate},
    {AudioFormat::kOgg, "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, kWavSampleRate},
    {AudioFormat::kOpus, "opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, kOpusSampleRate},
    {AudioFormat::kMp3, "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kWavSampleRate},
};

const FormatInfo& InfoOf(AudioFormat format) {
  return *std::find_if(std::begin(kFormats), std::end(kFormats),
                       [format](const FormatInfo& f) { return f.format == format; });
}

// The whole export's share done when `part` (0 to 1) of the work after rendering is done.
double AfterRendering(double part) { return kRenderShare + (1 - kRenderShare) * part; }

double Db(double gain) { return 20 * std::log10(gain); }
double Gain(double db) { return std::pow(10.0, db / 20); }

// A stage that sound passes through on its way to the file: interleaved stereo frames, -1.0
// to 1.0 full scale, in order.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  virtual void Write(const float* frames, std::int64_t count) = 0;
  // After the last Write: passes on what the stage still holds, and completes the file.
  virtual void Finish() = 0;
};

// The WAV file, written as the sound comes: the `wav` command's format.
class WavSink : public SoundSink {
 public:
  // `frames` is checked (RequireWavLength) before: making it opens the output.
  WavSink(const std::string& output, OutputFile::Accepts accepts, std::int64_t frames)
      : out_(output, accepts) {
    out_.Write(WavHeader(frames));
  }
  void Write(const float* frames, std::int64_t count) override {
    bytes_.clear();
    AppendWavSamples(bytes_, frames, count);
    out_.Write(bytes_);
  }
  void Finish() override { out_.Commit(); }

 private:
  OutputFile out_;
  std::string bytes_;
};

// A file of the process's own on disk, without a name, for what is too large to hold in memory
// and must be gone back over: the encoded sound while libsndfile may still seek back to
// complete a header (a stream cannot), the rendered sound while its loudness is measured. Made
// beside the output, where there is room for a file of its size, else in $TMPDIR or /tmp.
// Errors are remembered rather than thrown, since libsndfile's callbacks are C.
class SpoolFile {
 public:
  explicit SpoolFile(const std::string& output) {
    const auto slash = output.rfind('/');
    std::vector<std::string> folders;
    if (output != "-") folders.push_back(slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash));
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) folders.emplace_back(tmp);
    folders.emplace_back("/tmp");
    for (const std::string& folder : folders) {
      fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd_ >= 0) return;
      std::string name = folder + "/.tindral-spool-XXXXXX";  // where there is no O_TMPFILE
      fd_ = mkostemp(name.data(), O_CLOEXEC);
      if (fd_ >= 0) {
        unlink(name.c_str());
        return;
      }
    }
    error_ = errno;
  }
  ~SpoolFile() {
    if (fd_ >= 0) close(fd_);
  }
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  // The system's reason of the first error; 0 for none.
  int Error() const { return error_; }
  std::int64_t Size() const { return size_; }

  // Reads up to `count` bytes from `offset`; how many it read (0 at the end or on an error).
  std::int64_t ReadAt(void* to, std::int64_t count, std::int64_t offset) {
    std::int64_t done = 0;
    while (!error_ && done < count && offset + done < size_) {
      const ssize_t n = pread(fd_, static_cast<char*>(to) + done,
                              static_cast<std::size_t>(std::min(count - done, size_ - offset - done)),
                              offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        break;
      }
      done += n;
    }
    return done;
  }
  // Writes `count` bytes at `offset`; false on an error.
  bool WriteAt(const void* from, std::int64_t count, std::int64_t offset) {
    std::int64_t done = 0;
    while (!error_ && done < count) {
      const ssize_t n = pwrite(fd_, static_cast<const char*>(from) + done,
                               static_cast<std::size_t>(count - done), offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        break;
      }
      done += n;
    }
    size_ = std::max(size_, offset + done);
    return !error_;
  }
  bool Append(const void* from, std::int64_t count) { return WriteAt(from, count, size_); }

  // libsndfile's virtual I/O over the file, at its own position.
  static SF_VIRTUAL_IO VirtualIo() {
    return {&SpoolFile::Length, &SpoolFile::Seek, &SpoolFile::Read, &SpoolFile::Write, &SpoolFile::Tell};
  }

 private:
  static SpoolFile& Of(void* user) { return *static_cast<SpoolFile*>(user); }
  static sf_count_t Length(void* user) { return Of(user).size_; }
  static sf_count_t Tell(void* user) { return Of(user).at_; }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    SpoolFile& f = Of(user);
    const sf_count_t base = whence == SEEK_CUR ? f.at_ : whence == SEEK_END ? f.size_ : 0;
    if (base + offset < 0) return -1;
    f.at_ = base + offset;
    return f.at_;
  }
  static sf_count_t Read(void* to, sf_count_t count, void* user) {
    SpoolFile& f = Of(user);
    if (count <= 0) return 0;
    const std::int64_t n = f.ReadAt(to, count, f.at_);
    f.at_ += n;
    return n;
  }
  static sf_count_t Write(const void* from, sf_count_t count, void* user) {
    SpoolFile& f = Of(user);
    if (count <= 0) return 0;
    if (!f.WriteAt(from, count, f.at_)) return 0;
    f.at_ += count;
    return count;
  }

  int fd_ = -1;
  int error_ = 0;
  std::int64_t size_ = 0;
  std::int64_t at_ = 0;  // libsndfile's position
};

// Bytes copied from a spool into the output at once.
constexpr std::int64_t kCopyBytes = std::int64_t{1} << 20;

// A FLAC, Ogg Vorbis, Opus or MP3 file, encoded by libsndfile as the sound comes into a spool
// file, and copied into the output at Finish: libsndfile seeks back at its end to complete
// the header (FLAC's stream information, MP3's tag of its variable bit rate), which the
// output, written as a stream, cannot do. So no more than a step of sound and a megabyte of
// the file are ever in memory.
class SndfileSink : public SoundSink {
 public:
  SndfileSink(const std::string& output, OutputFile::Accepts accepts, const FormatInfo& format)
      : output_(output), format_(format), spool_(output), out_(output, accepts) {
    if (spool_.Error()) Fail(std::strerror(spool_.Error()));
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = kWavChannels;
    info.format = format.sndfileFormat;
    sf_ = sf_open_virtual(&io_, SFM_WRITE, &info, &spool_);
    if (!sf_) Fail();
    if (format.format == AudioFormat::kMp3) {
      // LAME's variable bit rate at quality 2 of 0-9 (about 190 kbit/s), where sound goes
      // unheard; its own default is 128 kbit/s at a constant rate.
      // The level first: libsndfile fails a change of mode while the level is unset.
      double level = kMp3Quality / 10.0;
      int mode = SF_BITRATE_MODE_VARIABLE;
      if (!sf_command(sf_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) ||
          !sf_command(sf_, SFC_SET_BITRATE_MODE, &mode, sizeof mode))
        Fail();
    }
  }
  ~SndfileSink() override {
    if (sf_) sf_close(sf_);
  }

  void Write(const float* frames, std::int64_t count) override {
    sf_count_t written;
    if (format_.format == AudioFormat::kFlac) {
      // The WAV file's 16-bit samples, so that FLAC holds exactly what WAV would.
      shorts_.resize(static_cast<std::size_t>(count) * kWavChannels);
      for (std::size_t i = 0; i < shorts_.size(); ++i) shorts_[i] = ToWavSample(frames[i]);
      written = sf_writef_short(sf_, shorts_.data(), count);
    } else {
      written = sf_writef_float(sf_, frames, count);
    }
    if (written != count) Fail();
  }

  void Finish() override {
    const int error = sf_close(std::exchange(sf_, nullptr));
    if (error != SF_ERR_NO_ERROR) Fail(sf_error_number(error));
    std::string bytes(static_cast<std::size_t>(std::min(kCopyBytes, spool_.Size())), '\0');
    for (std::int64_t at = 0; at < spool_.Size();) {
      const std::int64_t n = spool_.ReadAt(bytes.data(), static_cast<std::int64_t>(bytes.size()), at);
      if (n == 0) Fail();
      out_.Write(std::string_view(bytes.data(), static_cast<std::size_t>(n)));
      at += n;
    }
    out_.Commit();
  }

 private:
  [[noreturn]] void Fail(const char* reason = nullptr) const {
    if (spool_.Error())
      throw ExportError(output_ + ": cannot encode " + format_.extension + ": " + std::strerror(spool_.Error()));
    throw ExportError(output_ + ": cannot encode " + format_.extension + ": " +
                      (reason ? reason : sf_strerror(sf_)));
  }

  std::string output_;
  const FormatInfo& format_;
  SpoolFile spool_;
  OutputFile out_;
  SF_VIRTUAL_IO io_ = SpoolFile::VirtualIo();
  SNDFILE* sf_ = nullptr;
  std::vector<short> shorts_;
};

// The sound at another sample rate, through libsamplerate's band-limited sinc interpolation
// (its medium quality: more than 16 bits clean, for lossy codecs).
class Resampler : public SoundSink {
 public:
  Resampler(int toRate, SoundSink& next)
      : next_(next), ratio_(static_cast<double>(toRate) / kWavSampleRate) {
    int error = 0;
    state_ = src_new(SRC_SINC_MEDIUM_QUALITY, kWavChannels, &error);
    if (!state_) throw ExportError(std::string("resampling: ") + src_strerror(error));
  }
  ~Resampler() override { src_delete(state_); }

  void Write(const float* frames, std::int64_t count) override { Process(frames, count, false); }
  void Finish() override {
    Process(nullptr, 0, true);
    next_.Finish();
  }

 private:
  void Process(const float* frames, std::int64_t count, bool last) {
    out_.resize(static_cast<std::size_t>(kStepFrames) * kWavChannels);
    SRC_DATA data{};
    data.src_ratio = ratio_;
    data.end_of_input = last ? 1 : 0;
    data.data_in = frames;
    data.input_frames = static_cast<long>(count);
    for (;;) {
      data.data_out = out_.data();
      data.output_frames = static_cast<long>(kStepFrames);
      if (const int error = src_process(state_, &data))
        throw ExportError(std::string("resampling: ") + src_strerror(error));
      if (data.output_frames_gen > 0) next_.Write(out_.data(), data.output_frames_gen);
      data.data_in += data.input_frames_used * kWavChannels;
      data.input_frames -= data.input_frames_used;
      if (data.input_frames == 0 && (!last || data.output_frames_gen == 0)) return;
    }
  }

  SoundSink& next_;
  double ratio_;
  SRC_STATE* state_ = nullptr;
  std::vector<float> out_;
};

// Holds the whole sound (in a spool file: an hour is 1.3 GB), measures its loudness and true peak (EBU R128, libebur128), and passes
// it on scaled to the loudness asked for, or as much less as keeps the true peak at the
// ceiling.
class LoudnessStage : public SoundSink {
 public:
  LoudnessStage(double targetLufs, int sampleRate, const std::string& output, SoundSink& next,
                ExportProgress* progress)
      : target_(targetLufs), rate_(sampleRate), output_(output), sound_(output), next_(next),
        progress_(progress) {
    Check();
  }

  void Write(const float* frames, std::int64_t count) override {
    sound_.Append(frames, count * kFrameBytes);
    Check();
  }

  void Finish() override {
    const double gain = Measure();
    std::vector<float> step;
    const std::int64_t frames = Frames();
    for (std::int64_t at = 0; at < frames; at += kStepFrames) {
      const std::int64_t count = std::min(kStepFrames, frames - at);
      ReadStep(at, count, step);
      for (float& x : step) x = static_cast<float>(x * gain);
      next_.Write(step.data(), count);
      ReportProgress(progress_, AfterRendering(0.5 + 0.5 * double(at + count) / double(frames)));
    }
    next_.Finish();
  }

  const LoudnessReport& Report() const { return report_; }

 private:
  // The gain to apply; fills the report.
  double Measure() {
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
        ebur128_init(kWavChannels, static_cast<unsigned long>(rate_),
                     EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    if (!meter) throw std::bad_alloc();
    const std::int64_t frames = Frames();
    std::vector<float> step;
    for (std::int64_t at = 0; at < frames; at += kStepFrames) {
      const std::int64_t count = std::min(kStepFrames, frames - at);
      ReadStep(at, count, step);
      if (ebur128_add_frames_float(meter.get(), step.data(), static_cast<std::size_t>(count)) !=
          EBUR128_SUCCESS)
        throw std::bad_alloc();
      ReportProgress(progress_, AfterRendering(0.5 * double(at + count) / double(frames)));
    }
    double lufs = 0, peak = 0;
    ebur128_loudness_global(meter.get(), &lufs);
    for (unsigned channel = 0; channel < kWavChannels; ++channel) {
      double p = 0;
      ebur128_true_peak(meter.get(), channel, &p);
      peak = std::max(peak, p);
    }
    if (!std::isfinite(lufs) || peak <= 0) return 1;  // silence: nothing to scale
    report_.measuredLufs = lufs;
    double gainDb = target_ - lufs;
    const double ceiling = kTruePeakCeilingDbtp - kCeilingMarginDb;
    if (Db(peak) + gainDb > ceiling) {
      report_.shortfallDb = Db(peak) + gainDb - ceiling;
      gainDb = ceiling - Db(peak);
    }
    report_.gainDb = gainDb;
    report_.truePeakDbtp = Db(peak) + gainDb;
    return Gain(gainDb);
  }

  static constexpr std::int64_t kFrameBytes = kWavChannels * sizeof(float);

  std::int64_t Frames() const { return sound_.Size() / kFrameBytes; }
  // Frames [at, at + count) of the sound into `step`.
  void ReadStep(std::int64_t at, std::int64_t count, std::vector<float>& step) {
    step.resize(static_cast<std::size_t>(count) * kWavChannels);
    if (sound_.ReadAt(step.data(), count * kFrameBytes, at * kFrameBytes) != count * kFrameBytes)
      Check(EIO);
  }
  // Throws ExportError when the spool failed (a full disk, most likely).
  void Check(int otherwise = 0) const {
    if (const int error = sound_.Error() ? sound_.Error() : otherwise)
      throw ExportError(output_ + ": cannot hold the sound to measure its loudness: " + std::strerror(error));
  }

  double target_;
  int rate_;
  std::string output_;
  SpoolFile sound_;  // interleaved floats, as rendered
  SoundSink& next_;
  ExportProgress* progress_;
  LoudnessReport report_;
};

}  // namespace

std::optional<AudioFormat> AudioFormatOfPath(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
    return std::nullopt;
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const FormatInfo& f : kFormats)
    if (extension == f.extension) return f.format;
  return std::nullopt;
}

const char* AudioFormatExtension(AudioFormat format) { return InfoOf(format).extension; }

LoudnessReport ExportAudio(const RowSet& rows, const ExportSettings& options,
                           const AudioSettings& settings, ExportProgress* progress, int synths) {
  if (settings.format == AudioFormat::kWav && !settings.loudnessLufs) {
    ExportWav(rows, options, synths, progress);
    return {};
  }
  const FormatInfo& format = InfoOf(settings.format);
  const std::int64_t frames = WavFrameCount(PieceLengthMs(rows));

  // The stages, from the file back to the synthesizers.
  std::unique_ptr<SoundSink> file;
  if (format.sndfileFormat == 0) {
    RequireWavLength(frames, options.output);
    file = std::make_unique<WavSink>(options.output, options.accepts, frames);
  } else {
    file = std::make_unique<SndfileSink>(options.output, options.accepts, format);
  }
  SoundSink* head = file.get();
  std::unique_ptr<LoudnessStage> loudness;
  if (settings.loudnessLufs) {
    loudness = std::make_unique<LoudnessStage>(*settings.loudnessLufs, format.sampleRate,
                                               options.output, *head, progress);
    head = loudness.get();
  }
  std::unique_ptr<Resampler> resampler;
  if (format.sampleRate != kWavSampleRate) {
    resampler = std::make_unique<Resampler>(format.sampleRate, *head);
    head = resampler.get();
  }

  const double renderShare = loudness ? kRenderShare : 1.0;
  std::vector<float> interleaved;
  std::int64_t done = 0;
  ReportProgress(progress, 0);
  RenderRows(rows, synths, [&](const float* left, const float* right, std::int64_t count) {
    Interleave(left, right, count, interleaved);
    head->Write(interleaved.data(), count);
    done += count;
    ReportProgress(progress, renderShare * static_cast<double>(done) / static_cast<double>(frames));
  }, ClickSchedule(rows, options));
  head->Finish();
  return loudness ? loudness->Report() : LoudnessReport{};
}

}  // namespace tindral
