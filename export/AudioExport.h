#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Export.h"
#include "ExportProgress.h"

namespace tindral {

// The audio files an export writes, chosen by the output's extension.
enum class AudioFormat {
  kWav,   // .wav: 44.1 kHz 16-bit PCM, written by our own writer
  kFlac,  // .flac: 44.1 kHz 16-bit, lossless: the WAV file's very samples
  kOgg,   // .ogg: Ogg Vorbis, 44.1 kHz
  kOpus,  // .opus: Ogg Opus, 48 kHz (resampled: Opus has no 44.1 kHz)
  kMp3,   // .mp3: MPEG-1 Layer III, 44.1 kHz
};

// The format that `path`'s extension names, case-insensitively; none for any other.
std::optional<AudioFormat> AudioFormatOfPath(std::string_view path);

// "wav", "flac", ...: the extension of a format, for messages.
const char* AudioFormatExtension(AudioFormat format);

// The range of --loudness, LUFS.
inline constexpr double kMinLoudnessLufs = -70;
inline constexpr double kMaxLoudnessLufs = 0;
// What a file normalised to a loudness never goes above, dBTP (EBU R128's ceiling for delivery,
// which leaves room for the overshoot of lossy codecs).
inline constexpr double kTruePeakCeilingDbtp = -1;

struct AudioSettings {
  AudioFormat format = AudioFormat::kWav;
  // Integrated loudness (EBU R128, LUFS, kMinLoudnessLufs to kMaxLoudnessLufs) to scale the
  // file to; none keeps the player's own level.
  std::optional<double> loudnessLufs;
};

// What a loudness normalisation did; all empty without one.
struct LoudnessReport {
  std::optional<double> measuredLufs;     // of the sound as rendered; none for silence
  std::optional<double> truePeakDbtp;     // as written
  std::optional<double> gainDb;           // applied
  // Set when the gain was lowered to keep the true peak at kTruePeakCeilingDbtp: the file is
  // then quieter than asked, by this many dB.
  std::optional<double> shortfallDb;
};

// Renders the rows (RenderRows) and writes options.output in settings.format, in full or not
// at all. The WAV format without a loudness is the `wav` command's file, byte for byte, written
// as it renders; other formats are encoded as they render into an unnamed spool file beside the
// output (libsndfile completes their headers at the end) and copied into the output at the end.
// With a loudness the sound is first rendered into such a spool file (44.1 kHz stereo float:
// 21 MB a minute, 1.3 GB an hour), measured, scaled, then encoded; when the true peak
// would go above kTruePeakCeilingDbtp the gain is lowered to keep it there (no limiter), and the
// report says by how much. Reports to `progress` (may be null) and throws ExportCancelled when
// it is cancelled; throws ExportError.
LoudnessReport ExportAudio(const RowSet& rows, const ExportSettings& options,
                           const AudioSettings& settings, ExportProgress* progress = nullptr,
                           int synths = 0);

}  // namespace tindral
