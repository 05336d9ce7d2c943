#include "WavExport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "AtomicFile.h"
#include "BuiltInSynth.h"
#include "MidiMessage.h"
#include "OutputError.h"
#include "ProgressMeter.h"

namespace tindral {

namespace {

constexpr int kBytesPerSample = 2;
constexpr int kBytesPerFrame = kWavChannels * kBytesPerSample;
constexpr std::int64_t kHeaderBytes = 44;
// FluidSynth computes sound in blocks of this many frames and applies a message at the start
// of the next block it computes; it has no finer timing.
constexpr std::int64_t kSynthBlockFrames = 64;
// Frames rendered between two mixes: a whole number of blocks, about 0.37 s.
constexpr std::int64_t kChunkFrames = 256 * kSynthBlockFrames;

static_assert(BuiltInSynth::kSampleRate == kWavSampleRate);

void PutLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// -1.0 to 1.0 full scale to a 16-bit sample, rounded and clipped; no dither, so silence is 0.
std::uint16_t ToSample(float x) {
  const float scaled = std::clamp(x, -1.0f, 1.0f) * 32767.0f;
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(scaled)));
}

// One synthesizer playing some of the rows, rendering the piece from its start in steps.
class RowRenderer {
 public:
  RowRenderer(const std::string& soundFont, std::int64_t frames)
      : synth_(soundFont, BuiltInSynth::Audio::kNone), frames_(frames) {}

  std::vector<TimedMessage> messages;  // in time order
  std::size_t weight = 0;              // VoiceTime of its rows, to share the rows out evenly

  // Renders the frames from where it stopped up to `end` into `left` and `right`.
  // Rendering stops only on block boundaries (and at the end of the piece), so each message
  // takes effect on the boundary nearest its exact frame: at most 32 frames (0.73 ms) away.
  void RenderTo(std::int64_t end, float* left, float* right) {
    const std::int64_t first = done_;
    while (done_ < end) {
      while (next_ < messages.size() && BlockOf(messages[next_].ms) <= done_)
        synth_.Send(messages[next_++].message);
      std::int64_t stop = end;
      if (next_ < messages.size()) stop = std::min(stop, BlockOf(messages[next_].ms));
      synth_.Render(left + (done_ - first), right + (done_ - first),
                    static_cast<int>(stop - done_));
      done_ = stop;
    }
  }

 private:
  std::int64_t BlockOf(std::int64_t ms) const {
    const std::int64_t nearest =
        (FrameOfMs(ms) + kSynthBlockFrames / 2) / kSynthBlockFrames * kSynthBlockFrames;
    return std::min(nearest, frames_);
  }

  BuiltInSynth synth_;
  std::int64_t frames_;
  std::size_t next_ = 0;
  std::int64_t done_ = 0;
};

// What a row costs to render, roughly: the time its notes sound, each with a second of release.
std::size_t VoiceTime(const std::vector<TimedMessage>& schedule) {
  constexpr std::int64_t kReleaseMs = 1000;
  std::int64_t total = 0;
  for (std::size_t i = 0; i + 1 < schedule.size(); ++i)
    if ((midi::Status(schedule[i].message) & midi::kStatusMask) == midi::kNoteOnStatus)
      total += schedule[i + 1].ms - schedule[i].ms + kReleaseMs;
  return static_cast<std::size_t>(total);
}

// One renderer per synthesizer, the rows shared out by their VoiceTime.
std::vector<std::unique_ptr<RowRenderer>> MakeRenderers(const ExportRows& rows,
                                                        const ExportOptions& options,
                                                        int synths, std::int64_t frames) {
  struct Row {
    std::size_t cost;
    std::vector<TimedMessage> messages;
  };
  std::vector<Row> playing;
  for (std::size_t row = 0; row < rows.books.size(); ++row) {
    if (!rows.books[row] || rows.books[row]->Melody.empty()) continue;
    auto schedule = RowSchedule(rows, options, static_cast<int>(row));
    playing.push_back({VoiceTime(schedule), std::move(schedule)});
  }
  // The costliest rows first, each to the synthesizer with the least so far.
  std::stable_sort(playing.begin(), playing.end(),
                   [](const Row& a, const Row& b) { return a.cost > b.cost; });

  if (synths <= 0) synths = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  synths = std::clamp(synths, 1, std::max(1, static_cast<int>(playing.size())));

  const std::string soundFont = BuiltInSynth::FindSoundFont();
  std::vector<std::unique_ptr<RowRenderer>> renderers;
  try {
    for (int i = 0; i < synths; ++i)
      renderers.push_back(std::make_unique<RowRenderer>(soundFont, frames));
  } catch (const OutputError& e) {
    throw ExportError(std::string("the built-in synthesizer: ") + e.what());
  }
  for (const Row& row : playing) {
    RowRenderer& r = **std::min_element(renderers.begin(), renderers.end(),
                                        [](auto& a, auto& b) { return a->weight < b->weight; });
    r.weight += row.cost;
    r.messages.insert(r.messages.end(), row.messages.begin(), row.messages.end());
  }
  // Within one synthesizer: by time; at one moment, rows (channels) in order, each row's
  // messages in the order it sends them.
  for (auto& r : renderers)
    std::stable_sort(r->messages.begin(), r->messages.end(),
                     [](const TimedMessage& a, const TimedMessage& b) {
                       const int ca = midi::Status(a.message) & midi::kChannelMask;
                       const int cb = midi::Status(b.message) & midi::kChannelMask;
                       return a.ms != b.ms ? a.ms < b.ms : ca < cb;
                     });
  return renderers;
}

}  // namespace

std::string WavHeader(std::int64_t frames) {
  const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames) * kBytesPerFrame;
  std::string h;
  h += "RIFF";
  PutLittleEndian(h, dataBytes + kHeaderBytes - 8, 4);
  h += "WAVEfmt ";
  PutLittleEndian(h, 16, 4);  // size of the format chunk
  PutLittleEndian(h, 1, 2);   // PCM
  PutLittleEndian(h, kWavChannels, 2);
  PutLittleEndian(h, kWavSampleRate, 4);
  PutLittleEndian(h, kWavSampleRate * kBytesPerFrame, 4);
  PutLittleEndian(h, kBytesPerFrame, 2);
  PutLittleEndian(h, 8 * kBytesPerSample, 2);
  h += "data";
  PutLittleEndian(h, dataBytes, 4);
  return h;
}

void ExportWav(const ExportRows& rows, const ExportOptions& options, int synths) {
  const std::int64_t frames = WavFrameCount(PieceLengthMs(rows));
  if (frames * kBytesPerFrame + kHeaderBytes > std::numeric_limits<std::uint32_t>::max())
    throw ExportError(options.output + ": the piece is too long for a WAV file (over 6 hours)");

  auto renderers = MakeRenderers(rows, options, synths, frames);
  AtomicFile out(options.output);
  out.Write(WavHeader(frames));
  ProgressMeter progress("rendering " + options.output, frames);

  const std::size_t n = renderers.size();
  std::vector<std::vector<float>> left(n, std::vector<float>(kChunkFrames));
  std::vector<std::vector<float>> right(n, std::vector<float>(kChunkFrames));
  std::string bytes;
  for (std::int64_t done = 0; done < frames;) {
    const std::int64_t end = std::min(done + kChunkFrames, frames);
    {
      std::vector<std::jthread> helpers;
      for (std::size_t i = 1; i < n; ++i)
        helpers.emplace_back([&, i] { renderers[i]->RenderTo(end, left[i].data(), right[i].data()); });
      renderers[0]->RenderTo(end, left[0].data(), right[0].data());
    }
    bytes.clear();
    for (std::int64_t f = 0; f < end - done; ++f) {
      float l = 0, r = 0;
      for (std::size_t i = 0; i < n; ++i) {
        l += left[i][f];
        r += right[i][f];
      }
      PutLittleEndian(bytes, ToSample(l), kBytesPerSample);
      PutLittleEndian(bytes, ToSample(r), kBytesPerSample);
    }
    out.Write(bytes);
    done = end;
    progress.Update(done);
  }
  out.Commit();
}

}  // namespace tindral
