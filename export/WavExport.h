#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Export.h"
#include "ExportProgress.h"

namespace tindral {

// The audio file format: 44.1 kHz, 16-bit, stereo PCM.
inline constexpr int kWavSampleRate = 44100;
inline constexpr int kWavChannels = 2;
inline constexpr std::int64_t kWavTailMs = 2000;  // after the last event, so the last note decays

// The frame on which an event at `ms` falls: the nearest one.
constexpr std::int64_t FrameOfMs(std::int64_t ms) { return (ms * kWavSampleRate + 500) / 1000; }

// The length of the audio file for a piece of `pieceMs`, in frames.
constexpr std::int64_t WavFrameCount(std::int64_t pieceMs) {
  return FrameOfMs(pieceMs + kWavTailMs);
}

// The 44-byte header of a PCM file of `frames` frames.
std::string WavHeader(std::int64_t frames);

// -1.0 to 1.0 full scale to the 16-bit sample the WAV file holds: rounded, clamped, no dither.
std::int16_t ToWavSample(float x);

// `frames` frames of two channels as one: left, right, left, right, ...
void Interleave(const float* left, const float* right, std::int64_t frames,
                std::vector<float>& into);

// Appends `frames` interleaved stereo frames to `bytes` as the WAV file's data holds them.
void AppendWavSamples(std::string& bytes, const float* interleaved, std::int64_t frames);

// Throws ExportError naming `output` when a WAV file cannot hold `frames` frames.
void RequireWavLength(std::int64_t frames, const std::string& output);

// Where RenderRows hands the sound, in order from the file's first frame: `frames` frames of
// each channel, -1.0 to 1.0 full scale. Called on the thread that called RenderRows; what it
// throws stops the rendering (the synthesizers' threads end) and comes out of RenderRows.
using RenderSink =
    std::function<void(const float* left, const float* right, std::int64_t frames)>;

// What RenderRows had its synthesizers do.
struct RenderWork {
  // Frames the synthesizers computed, summed over them: the piece's frames each, less those
  // they were skipped for.
  std::int64_t computedFrames = 0;
  // Frames mixed as the silence they were known to be without computing them then; those of a
  // synthesizer that plays again after the silence are computed when it does.
  std::int64_t silentFrames = 0;
};

// Renders the rows through the built-in synthesizer, offline and as fast as it goes:
// WavFrameCount(PieceLengthMs(rows)) frames at kWavSampleRate, in chunks of about 0.19 s.
//
// The notes are shared out among `synths` synthesizers (0: one per processor of the machine)
// that render side by side, on as many threads as the process may use processors
// (UsableProcessors), and are mixed; the percussion row stays on one of them,
// as its drums cut each other off. The synthesizer, its reverb and chorus included, is linear
// in its voices, so the mix is the sound of one synthesizer playing every row (measured:
// equal but for sub-millisecond differences where notes start). The mix then goes through one
// MasterStage, told of every note where it starts, as the window's sound does; the sound is
// shifted by the stage's latency, so every note stays at its time. Throws ExportError.
// `clicks` (ClickSchedule, percussion channel) sound with the rows.
//
// A synthesizer that has settled into silence (its voices all finished, its reverb and chorus
// at rest) is not computed while it stays so, and is mixed as the silence it would give, to
// the bit: the sound is the same with `skipSilence` false, only slower. Returns how much was
// computed and skipped.
RenderWork RenderRows(const RowSet& rows, int synths, const RenderSink& sink,
                      const std::vector<TimedMessage>& clicks = {}, bool skipSilence = true);

// Renders the rows (RenderRows) and writes options.output as a WAV file, 44.1 kHz 16-bit
// stereo, in full or not at all, as it renders. Reports to `progress` (may be null), and
// throws ExportCancelled when it is cancelled; throws ExportError.
void ExportWav(const RowSet& rows, const ExportSettings& options, int synths = 0,
               ExportProgress* progress = nullptr);

}  // namespace tindral
