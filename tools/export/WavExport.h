#pragma once

#include <cstdint>
#include <string>

#include "Export.h"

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

// Renders the rows through the built-in synthesizer, offline and as fast as it goes, and
// writes options.output as a WAV file, in full or not at all. Shows progress on standard error
// when it is a terminal. Throws ExportError.
//
// The notes are shared out among `synths` synthesizers (0: one per processor) that render
// side by side on their own threads and are mixed; the percussion row stays on one of them,
// as its drums cut each other off. The synthesizer, its reverb and chorus included, is linear
// in its voices, so the mix is the sound of one synthesizer playing every row (measured:
// equal but for sub-millisecond differences where notes start). The mix then goes through one
// MasterStage, told of every note where it starts, as the window's sound does; the file is
// shifted by the stage's latency, so every note stays at its time.
void ExportWav(const RowSet& rows, const ExportOptions& options, int synths = 0);

}  // namespace tindral
