// tindral-cli's wav and audio commands: the rows rendered through the built-in synthesizer.
// Apart from the other commands, so that a program with only those (tindral-cli itself, for
// its quick commands) does not load the synthesizer and the audio file libraries.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "AudioExport.h"
#include "ExportCommands.h"
#include "ExportRun.h"
#include "ProgressMeter.h"
#include "RowArguments.h"
#include "ScoreFile.h"
#include "WavExport.h"

namespace tindral {

namespace {

// The 0.73 ms in this text is half a block: 64 frames at 44.1 kHz last 64 / 44100 = 1.45 ms. A
// change of block size or sample rate has to change the text too.
constexpr const char* kWavDetails =
    R"(Renders the rows through the built-in synthesizer (the window's SoundFont and gain) offline,
much faster than real time and with no audio device, to a WAV file: 44.1 kHz, 16-bit stereo.
The messages are those that `tindral-cli midi` writes; each takes effect within 0.73 ms of
its exact time (the synthesizer works in blocks of 64 frames). The file ends 2 seconds after
the last event so the last note can decay. Progress is shown on standard error when it is a
terminal.
)";

// The 21 MB a minute is 44100 frames x 2 channels x 4 bytes x 60 seconds. The loudness range, the
// -1 dBTP and the list of extensions are written out by hand, here and in the messages below, and
// do not follow the constants that the code compares with.
constexpr const char* kAudioDetails =
    R"(Renders the rows as `tindral-cli wav` does, to the audio format that the output's extension
names (in any case):
  .wav   44.1 kHz 16-bit stereo PCM, the very file of `tindral-cli wav`
  .flac  FLAC, lossless: the samples of the WAV file, in about half the size
  .ogg   Ogg Vorbis, 44.1 kHz
  .opus  Ogg Opus; Opus has no 44.1 kHz, so the sound is resampled to 48 kHz
  .mp3   MP3 (MPEG-1 Layer III), 44.1 kHz, variable bit rate of about 190 kbit/s
Without --loudness the level is the player's, as in the window. With --loudness the whole
sound is first rendered into memory (about 21 MB a minute), its integrated loudness measured
as EBU R128 says, and the file scaled to the loudness given, such as -16 (podcasts and
streaming) or -23 (broadcast). The true peak is kept at -1 dBTP at most: where the gain would
take it higher, the gain is lowered instead (nothing is limited or compressed) and standard
error says how far the file falls short. Progress is shown on standard error when it is a
terminal.

--format wav|flac|ogg|opus|mp3 chooses the format where the output's name does not: -o -
(standard output), a device or a FIFO. The file is written there in order, from its first
byte to its last (the formats whose header libsndfile completes at the end are encoded
first), and never to a terminal. With --stdin the score comes from standard input:
  generate-score | tindral-cli audio --stdin --format opus -o - | mpv -
)";

constexpr const char* kAudioClosing =
    R"(Exit status: 0 written; 1 an input file is missing or unreadable, no SoundFont, or the output
cannot be written (nothing is left behind); 2 wrong usage, also an output that is one of the
inputs, an output without one of the extensions above, or a loudness outside -70 to 0.

Example:
  tindral-cli audio -o song.flac --loudness -16 melody.txt - - - - - - - - drums.txt
  tindral-cli audio --format flac -o - song.jly > song.flac
)";

// The range is that of kMinLoudnessLufs and kMaxLoudnessLufs, which ParseLoudness enforces; its
// own message spells the numbers out as well.
constexpr const char* kLoudnessHelp =
    "scale the file to this integrated loudness (EBU R128), -70 to 0 LUFS, keeping the true "
    "peak at -1 dBTP at most; without it the level is the player's";

constexpr const char* kWavClosing =
    R"(Exit status: 0 written; 1 an input file is missing or unreadable, no SoundFont, or the output
cannot be written (nothing is left behind); 2 wrong usage, also an output that is one of the
inputs or whose extension is not .wav but another format's (.mp3, .mid, ...).

Example:
  tindral-cli wav -o song.wav melody.txt - - - - - - - - drums.txt
)";

// The LUFS of --loudness, checked. Throws UsageError.
double ParseLoudness(const std::string& text) {
  // from_chars ignores the locale and skips no leading space, so " -16" is refused. Stopping
  // before the end refuses a unit: "-16dB" leaves stop at the d. It does accept "nan", which is
  // neither below the minimum nor above the maximum, so only isfinite turns it away.
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(value) ||
      value < kMinLoudnessLufs || value > kMaxLoudnessLufs)
    throw UsageError("--loudness must be a number of LUFS from -70 to 0, not \"" + text + "\"");
  return value;
}

// One decimal, so -16 reads "-16.0" in the notes. The decimal point stays a full stop as long as
// only LC_CTYPE is taken from the environment, as RunCliProgram does.
std::string Decibels(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", db);
  return text;
}

// What a loudness normalisation could not do, for standard error; empty when it did it all.
std::string LoudnessNote(const std::string& output, double target, const LoudnessReport& report) {
  // No measured loudness means silence, for which there is no gain to compute. This case goes
  // first, since the peak and the shortfall say nothing about such a file.
  if (!report.measuredLufs)
    return output + ": the rows are silent (below -70 LUFS): written as they are, not scaled "
                    "to " + Decibels(target) + " LUFS";
  // Without a shortfall the file has the loudness asked for, and the empty note tells Run to print
  // nothing.
  if (!report.shortfallDb) return "";
  // The reported peak is the one after the gain was lowered, so adding the shortfall gives the
  // peak that the full gain would have made. With target -16, peak -1.0 and shortfall 2.5, the
  // note says 1.5 dBTP would be reached and the file is at -18.5 LUFS. A report with a shortfall
  // must hold a true peak too, as it is dereferenced here.
  return output + ": at " + Decibels(target) + " LUFS the true peak would reach " +
         Decibels(*report.truePeakDbtp + *report.shortfallDb) + " dBTP; the gain is lowered to " +
         "keep it at " + Decibels(kTruePeakCeilingDbtp) + " dBTP, so the file is at " +
         Decibels(target - *report.shortfallDb) + " LUFS";
}

// The usage error for an output whose extension names no audio format.
std::string UnknownExtension(const std::string& output) {
  // Only the last path component counts, so a dot in a folder's name is no extension. Without a
  // slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  const std::string name = output.substr(output.rfind('/') + 1);
  const auto dot = name.rfind('.');
  // A name ending in a dot, such as "song.", counts as having no extension; "song.mid" is answered
  // with: cannot write ".mid" files.
  const std::string what = dot == std::string::npos || dot + 1 == name.size()
                               ? "\"" + output + "\" has no extension"
                               : "cannot write \"" + name.substr(dot) + "\" files";
  return what + "; the output's name must end in .wav, .flac, .ogg, .opus or .mp3 (it chooses "
                "the format)";
}

// The format of `audio`: the one --format names (any case), else the one the output's name
// says. Throws UsageError.
AudioFormat FormatOfArguments(const std::optional<std::string>& given, const std::string& output) {
  // Looked up even when --format is given, to find a contradiction between the two further down.
  const std::optional<AudioFormat> named = AudioFormatOfPath(output);
  if (!given) {
    if (named) return *named;
    throw UsageError(UnknownExtension(output) + (output == "-" ? ", or for standard output --format "
                                                                 "names it: wav, flac, ogg, opus or mp3"
                                                               : ", or --format names it"));
  }
  // The dot in front makes the bare word look like a file name, so --format and the output's
  // extension share one table of names.
  const std::optional<AudioFormat> format = AudioFormatOfPath("." + *given);
  // The word itself may hold no dot: "song.ogg" would become ".song.ogg", whose ending could pass
  // for a format.
  if (!format || given->find('.') != std::string::npos)
    throw UsageError("--format must be wav, flac, ogg, opus or mp3, not \"" + *given + "\"");
  // Only a name that says a different format is refused: --format mp3 with -o a.ogg. A name that
  // says none, such as "-" or a device, leaves the choice to --format.
  if (named && *named != *format)
    throw UsageError("--format " + std::string(AudioFormatExtension(*format)) +
                     " contradicts the output's name \"" + output + "\", which says ." +
                     AudioFormatExtension(*named));
  return *format;
}

// `wav` (always a WAV file) and `audio` (the format named by the output's extension).
class AudioSubcommand : public Subcommand {
 public:
  // formatByExtension is what separates the two commands: it adds --format and lets the output's
  // name choose; without it the name must fit a WAV file.
  AudioSubcommand(const Texts& texts, const char* outputName, bool formatByExtension)
      : Subcommand(texts), outputName_(outputName), formatByExtension_(formatByExtension) {}
  void Describe(CommandDescription& description) override {
    DescribeRowOptions(description, arguments_, outputName_);
    DescribePracticeOptions(description, arguments_, true);
    // The value is kept as text, and the callback notes that the option was there at all. So
    // --loudness "" reaches ParseLoudness and is refused instead of passing for no option.
    description.app.add_option("--loudness", loudness_, kLoudnessHelp)
        ->type_name("LUFS")
        ->allow_extra_args(false)
        ->each([this](const std::string&) { loudnessGiven_ = true; });
    if (formatByExtension_)
      description.app.add_option("--format", format_,
                                 "the format, where the output's name does not say it (-o -, a "
                                 "device, a FIFO): wav, flac, ogg, opus or mp3")
          ->type_name("wav|flac|ogg|opus|mp3")
          ->allow_extra_args(false);
  }

  // Every check of the arguments comes before RunExport, so wrong usage is reported before a score
  // is loaded or a sound rendered.
  int Run(std::ostream&, std::ostream& err) override {
    ExportOptions options = ReadRowArguments(arguments_);
    WarnOn(options, Name(), err);
    AudioSettings settings;
    if (formatByExtension_) {
      settings.format = FormatOfArguments(format_, options.output);
    } else {
      // settings.format is not set on this path: `wav` relies on WAV being the default of
      // AudioSettings.
      static constexpr std::string_view kExtensions[] = {"wav"};
      RequireOutputExtension(options.output, Name(), "a WAV file", kExtensions);
    }
    // Comes after the format is settled, because the message names its extension.
    RequireNoTerminal(options.output, std::string("sound (.") + AudioFormatExtension(settings.format) + ")");
    if (loudnessGiven_) settings.loudnessLufs = ParseLoudness(loudness_);
    // The lambda borrows options, settings and err by reference, so it has to run before Run
    // returns. Rows are loaded inside it, ahead of the progress meter, so that reading them falls
    // under RunExport as well.
    return RunExport(Name(), options.output, err, [&] {
      const RowSet rows = LoadRows(options);
      ProgressMeter meter("rendering " + options.output);
      const LoudnessReport report = ExportAudio(rows, options, settings, &meter);
      // The note informs only: the file is already written at this point, and the lambda reports
      // no failure for it.
      if (settings.loudnessLufs) {
        const std::string note = LoudnessNote(options.output, *settings.loudnessLufs, report);
        if (!note.empty()) err << "tindral-cli " << Name() << ": " << note << "\n";
      }
    });
  }

 private:
  // A borrowed pointer, not a copy: the text must outlive the command. Both makers below pass
  // string literals.
  const char* outputName_;
  bool formatByExtension_;
  RowArguments arguments_;
  // Text rather than a number, so that ParseLoudness can quote what was written when it refuses
  // it.
  std::string loudness_;
  bool loudnessGiven_ = false;  // even as "", which is no loudness
  std::optional<std::string> format_;  // audio's --format
};

}  // namespace

std::unique_ptr<Subcommand> MakeWavCommand() {
  return std::make_unique<AudioSubcommand>(
      Subcommand::Texts{"wav", "render the rows to a WAV file, offline", kWavDetails, kWavClosing},
      "OUT.wav", false);
}

std::unique_ptr<Subcommand> MakeAudioCommand() {
  return std::make_unique<AudioSubcommand>(
      Subcommand::Texts{"audio", "render the rows to WAV, FLAC, Ogg Vorbis, Opus or MP3, offline",
                        kAudioDetails, kAudioClosing},
      "OUT.flac", true);
}

// A new command object for each call: parsed arguments stay in its members, and a reused one would
// carry them, loudnessGiven_ included, into the next run. The temporary lives until RunSubcommand
// has returned.
int WavCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunSubcommand(*MakeWavCommand(), args, out, err);
}

int AudioCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunSubcommand(*MakeAudioCommand(), args, out, err);
}

// The help is built from the same description that parses the arguments, so the two cannot list
// different options.
std::string WavHelp() { return SubcommandHelp(*MakeWavCommand()); }
std::string AudioHelp() { return SubcommandHelp(*MakeAudioCommand()); }

}  // namespace tindral
