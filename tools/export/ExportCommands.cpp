/*
 * Turns the command lines of midi, wav, audio and check into written files or reports and an exit
 * status. Describe() binds a command object's members to CLI11 options and the parse fills them,
 * so both must come before Run() on that same object. An export's Run() first makes checked
 * ExportOptions from the words, where wrong usage leaves as UsageError; then RunExport loads the
 * scores, writes the output and turns failures into a message on `err` and kExitFailed. The check
 * command reads its files one by one instead and carries on past one that fails.
 */
#include "ExportCommands.h"

#include <langinfo.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <string_view>

#include "AudioExport.h"
#include "Export.h"
#include "ExportError.h"
#include "ExportOptions.h"
#include "ProgressMeter.h"
#include "ScoreCheck.h"
#include "ScoreFile.h"
#include "SongFile.h"
#include "WavExport.h"

namespace tindral {

namespace {

// The velocities listed drop the fraction: volume 7 gives 7 x 127 / 10 = 88.9, so 88. A quarter
// note at 120 beats per minute lasts 500 ms, which is why 500 ticks to the quarter make a tick one
// millisecond.
constexpr const char* kMidiDetails =
    R"(Writes a Standard MIDI File holding exactly the messages that the window's Play sends for
these rows with these settings: before every note or rest a program change, then the note on
and, after the note's length, its note off. Format 1, one track per row named after its file,
500 ticks per quarter note at 120 beats per minute, so one tick is one millisecond and every
length is exact. Keys above 127 cannot be sent and are left out; their time still passes.
Each track ends where its row's playing ends, a closing rest included.

Rows are score files in row order: the first FILE is row 1 (MIDI channel 0), the tenth is the
percussion row (channel 9). The note velocity is VOLUME x 127 / 10: 0, 12, 25, 38, ..., 114,
127.
)";

// In the example violin.txt is row 2, so it gets program 40 and volume 7, while melody.txt keeps
// the defaults, program 0 and full volume.
constexpr const char* kMidiClosing =
    R"(Exit status: 0 written; 1 an input file is missing or unreadable, or the output cannot be
written (nothing is left behind); 2 wrong usage, also an output that is one of the inputs.

Example:
  tindral-cli midi -o song.mid --instrument 2=40 --volume 2=7 melody.txt violin.txt
)";

// The 0.73 ms is half a block: 64 frames at 44.1 kHz last 1.45 ms. A change of block size or
// sample rate makes the figure wrong.
constexpr const char* kWavDetails =
    R"(Renders the rows through the built-in synthesizer (the window's SoundFont and gain) offline,
much faster than real time and with no audio device, to a WAV file: 44.1 kHz, 16-bit stereo.
The messages are those that `tindral-cli midi` writes; each takes effect within 0.73 ms of
its exact time (the synthesizer works in blocks of 64 frames). The file ends 2 seconds after
the last event so the last note can decay. Progress is shown on standard error when it is a
terminal.
)";

// The 21 MB a minute is 44100 frames x 2 channels x 4 bytes x 60 seconds. The extensions are
// spelled out again in UnknownExtension, so a new format means changing both texts.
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
)";

constexpr const char* kAudioClosing =
    R"(Exit status: 0 written; 1 an input file is missing or unreadable, no SoundFont, or the output
cannot be written (nothing is left behind); 2 wrong usage, also an output that is one of the
inputs, an output without one of the extensions above, or a loudness outside -70 to 0.

Example:
  tindral-cli audio -o song.flac --loudness -16 melody.txt - - - - - - - - drums.txt
)";

// The limits -70 and 0 are written out here, in kAudioClosing and in ParseLoudness's message,
// while the test itself uses kMinLoudnessLufs and kMaxLoudnessLufs; they have to change together.
constexpr const char* kLoudnessHelp =
    "scale the file to this integrated loudness (EBU R128), -70 to 0 LUFS, keeping the true "
    "peak at -1 dBTP at most; without it the level is the player's";

// The eight dashes in the example leave rows 2 to 9 empty, which puts drums.txt on row 10, the
// percussion row.
constexpr const char* kWavClosing =
    R"(Exit status: 0 written; 1 an input file is missing or unreadable, no SoundFont, or the output
cannot be written (nothing is left behind); 2 wrong usage, also an output that is one of the
inputs.

Example:
  tindral-cli wav -o song.wav melody.txt - - - - - - - - drums.txt
)";

// CheckSubcommand::Run depends on the first line for a file naming its character set: it counts a
// file as faulty when more lines than that one come back.
constexpr const char* kCheckDetails =
    R"(Reads each score file as the player does and reports what its writer most likely did not
mean, one line each, as FILE:LINE:COLUMN: message:
  - text before the first note, which ends the reading (the score is empty)
  - a b, B, v or V inside a word of text after the notes: it flattens or lowers the last note
  - a key line that names no key (degree 1 is then middle C)
  - a tempo that is not a number (120 is used) or is missing
  - notes above MIDI key 127 (silent) or that wrapped below key 0
  - notes and rests of zero or negative length
The first line for each file names the character set it was read in. Messages are in
Chinese when the locale is Chinese (LC_ALL, LC_MESSAGES or LANG starting with zh), otherwise
in English.
)";

constexpr const char* kCheckClosing =
    R"(Exit status: 0 nothing found; 1 something found, or a file is missing or unreadable;
2 wrong usage.

Example:
  tindral-cli check melody.txt bass.txt
)";

// A song's warnings (unknown keys) go to `err`, once, named by the command.
void WarnOn(ExportOptions& options, const char* name, std::ostream& err) {
  // The callback holds a reference to `err` and the bare pointer `name`, so both must outlive
  // `options` and its copies. The commands pass Name(), which points to a string literal.
  options.warn = [name, &err](const std::string& warning) {
    err << "tindral-cli " << name << ": " << warning << "\n";
  };
}

// Runs `work` for command `name` writing `output`: its errors on `err`, and the exit status.
template <typename Work>
int RunExport(const char* name, const std::string& output, std::ostream& err, Work&& work) {
  // By the time a handler prints, unwinding has destroyed the locals of `work`, so whatever their
  // destructors clean up is done before the user reads the message.
  try {
    work();
  } catch (const ExportError& e) {
    err << "tindral-cli " << name << ": " << e.what() << "\n";
    return kExitFailed;
  } catch (const std::bad_alloc&) {  // the scores were read, but their export does not fit
    // bad_alloc says nothing about the file concerned, so the output's name is added here; an
    // ExportError's text already holds it.
    err << "tindral-cli " << name << ": " << output
        << ": not enough memory to export these scores\n";
    return kExitFailed;
  }
  return kExitOk;
}

// `midi`: the rows, exported by `exportRows(rows, options)`.
class ExportSubcommand : public Subcommand {
 public:
  using Export = void (*)(const RowSet&, const ExportOptions&, ExportProgress*);

  ExportSubcommand(const Texts& texts, const char* outputName, Export exportRows)
      : Subcommand(texts), outputName_(outputName), export_(exportRows) {}
  void Describe(CommandDescription& description) override {
    // The options write into arguments_ by reference, so this object must stay alive and in place
    // until the parse is over.
    DescribeRowOptions(description, arguments_, outputName_);
    DescribePracticeOptions(description, arguments_, true);
  }

  int Run(std::ostream&, std::ostream& err) override {
    // Done outside RunExport, so a UsageError goes to Run's caller as Subcommand::Run promises.
    ExportOptions options = ReadRowArguments(arguments_);
    WarnOn(options, Name(), err);
    // LoadRows runs inside the lambda so that a score that cannot be read also ends as a message
    // and kExitFailed. The null progress is spelled out because a call through a function pointer
    // gets no default arguments.
    return RunExport(Name(), options.output, err,
                     [&] { export_(LoadRows(options), options, nullptr); });
  }

 private:
  const char* outputName_;
  Export export_;
  RowArguments arguments_;
};

// The LUFS of --loudness, checked. Throws UsageError.
double ParseLoudness(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // from_chars ignores the locale, so the decimal sign is a point everywhere, and it takes neither
  // leading spaces nor a plus sign.
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  // "-16" passes; "-16dB" stops before the end and is refused. from_chars also reads "nan" and
  // "inf", and a NaN would slip through both range comparisons, hence isfinite.
  if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(value) ||
      value < kMinLoudnessLufs || value > kMaxLoudnessLufs)
    throw UsageError("--loudness must be a number of LUFS from -70 to 0, not \"" + text + "\"");
  return value;
}

// Rounds to one decimal, so -18.46 reads "-18.5".
std::string Decibels(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", db);
  return text;
}

// What a loudness normalisation could not do, for standard error; empty when it did it all.
std::string LoudnessNote(const std::string& output, double target, const LoudnessReport& report) {
  // No measured loudness means there was nothing to compute a gain from, so this case comes before
  // the shortfall is looked at.
  if (!report.measuredLufs)
    return output + ": the rows are silent (below -70 LUFS): written as they are, not scaled "
                    "to " + Decibels(target) + " LUFS";
  if (!report.shortfallDb) return "";
  // With target -16, a true peak of -1.0 and a shortfall of 2.5, the note says the peak would
  // reach 1.5 dBTP and the file is at -18.5 LUFS. truePeakDbtp must be set whenever shortfallDb
  // is, since both are dereferenced.
  return output + ": at " + Decibels(target) + " LUFS the true peak would reach " +
         Decibels(*report.truePeakDbtp + *report.shortfallDb) + " dBTP; the gain is lowered to " +
         "keep it at " + Decibels(kTruePeakCeilingDbtp) + " dBTP, so the file is at " +
         Decibels(target - *report.shortfallDb) + " LUFS";
}

// The usage error for an output whose extension names no audio format.
std::string UnknownExtension(const std::string& output) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
  // Cutting the directories off first keeps the dot of "takes.old/song" from counting as an
  // extension.
  const std::string name = output.substr(output.rfind('/') + 1);
  const auto dot = name.rfind('.');
  // "song" and "song." both count as having no extension; "song.mid" is reported as ".mid" files
  // that cannot be written.
  const std::string what = dot == std::string::npos || dot + 1 == name.size()
                               ? "\"" + output + "\" has no extension"
                               : "cannot write \"" + name.substr(dot) + "\" files";
  return what + "; the output's name must end in .wav, .flac, .ogg, .opus or .mp3 (it chooses "
                "the format)";
}

// `wav` (always a WAV file) and `audio` (the format named by the output's extension).
class AudioSubcommand : public Subcommand {
 public:
  // With `formatByExtension` false the output's name is not looked at and the default format of
  // AudioSettings stands.
  AudioSubcommand(const Texts& texts, const char* outputName, bool formatByExtension)
      : Subcommand(texts), outputName_(outputName), formatByExtension_(formatByExtension) {}
  void Describe(CommandDescription& description) override {
    DescribeRowOptions(description, arguments_, outputName_);
    DescribePracticeOptions(description, arguments_, true);
    // Both wav and audio get --loudness. It takes a single word, so the FILEs after it remain
    // rows.
    description.app.add_option("--loudness", loudness_, kLoudnessHelp)
        ->type_name("LUFS")
        ->allow_extra_args(false);
  }

  int Run(std::ostream&, std::ostream& err) override {
    ExportOptions options = ReadRowArguments(arguments_);
    WarnOn(options, Name(), err);
    AudioSettings settings;
    // The format and the loudness are settled before RunExport, so a wrong extension or number is
    // reported without reading a score or rendering anything.
    if (formatByExtension_) {
      const std::optional<AudioFormat> format = AudioFormatOfPath(options.output);
      if (!format) throw UsageError(UnknownExtension(options.output));
      settings.format = *format;
    }
    if (!loudness_.empty()) settings.loudnessLufs = ParseLoudness(loudness_);
    return RunExport(Name(), options.output, err, [&] {
      // The lambda captures by reference, which holds because RunExport calls it before returning.
      const RowSet rows = LoadRows(options);
      ProgressMeter meter("rendering " + options.output);
      const LoudnessReport report = ExportAudio(rows, options, settings, &meter);
      // The report matters just when a loudness was asked for. The note goes to `err` after the
      // file is written and leaves the exit status at kExitOk.
      if (settings.loudnessLufs) {
        const std::string note = LoudnessNote(options.output, *settings.loudnessLufs, report);
        if (!note.empty()) err << "tindral-cli " << Name() << ": " << note << "\n";
      }
    });
  }

 private:
  const char* outputName_;
  bool formatByExtension_;
  RowArguments arguments_;
  std::string loudness_;
};

class CheckSubcommand : public Subcommand {
 public:
  CheckSubcommand()
      : Subcommand({"check",
                    "report what in score files is most likely a mistake",
                    kCheckDetails, kCheckClosing}) {}
  void Describe(CommandDescription& description) override {
    description.Require(description.app.add_option(
                            "FILE", files_,
                            "a score file to check; or one song file (NAME.tindral) alone, whose "
                            "rows' files are checked in row order"),
                        "no score files given");
  }

  int Run(std::ostream& out, std::ostream& err) override {
    // All names are tested before the first file is read, so wrong usage gives no partial report.
    // Standard input cannot be checked.
    for (const std::string& file : files_)
      if (file.empty() || file == "-") throw UsageError("check needs file names");
    // May replace files_ with the files of a song's rows, so it has to come before the loop below.
    if (const std::optional<int> failed = CheckSong(err)) return *failed;
    const CheckLanguage language = CheckLanguageFromEnvironment();
    // The codeset is that of the process's current locale; the report lines are converted to it as
    // they are printed.
    const char* codeset = nl_langinfo(CODESET);
    bool found = false;
    for (const std::string& file : files_) {
      try {
        const std::vector<std::string> lines = CheckScoreFile(file, language);
        for (const std::string& line : lines) out << ToTerminalEncoding(line, codeset) << "\n";
        found = found || lines.size() > 1;  // the first line names the character set
      } catch (const ExportError& e) {
        err << "tindral-cli check: " << e.what() << "\n";
        // A file that cannot be read counts as a finding, and the remaining files are still
        // checked.
        found = true;
      }
    }
    return found ? kExitFailed : kExitOk;
  }

 private:
  // A song given alone stands for its rows' files, in row order. Returns the exit status when
  // the song could not be read.
  std::optional<int> CheckSong(std::ostream& err) {
    // Looks through all the names, not just the first, so a song mixed in among scores is refused
    // wherever it stands.
    const auto song = std::find_if(files_.begin(), files_.end(),
                                   [](const std::string& f) { return IsSongFileName(f); });
    if (song == files_.end()) return std::nullopt;
    if (files_.size() != 1)
      throw UsageError("the song " + *song + " names the rows itself: give it as the only FILE");
    ExportOptions options;
    options.song = *song;
    options.warn = [&err](const std::string& w) { err << "tindral-cli check: " << w << "\n"; };
    try {
      // ReadSongRows gets the song's name and the warning callback through `options` and returns
      // the options with the rows' files filled in.
      options = ReadSongRows(options);
    } catch (const ExportError& e) {
      err << "tindral-cli check: " << e.what() << "\n";
      return kExitFailed;
    }
    // The song's own name must go, or Run would check it as a score. Empty rows hold "" and are
    // skipped; the others keep their row order.
    files_.clear();
    for (const std::string& file : options.files)
      if (!file.empty()) files_.push_back(file);
    return std::nullopt;
  }

  std::vector<std::string> files_;
};

}  // namespace

std::unique_ptr<Subcommand> MakeMidiCommand() {
  return std::make_unique<ExportSubcommand>(
      Subcommand::Texts{"midi", "write the rows as a Standard MIDI File", kMidiDetails,
                        kMidiClosing},
      "OUT.mid", ExportMidi);
}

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

std::unique_ptr<Subcommand> MakeCheckCommand() { return std::make_unique<CheckSubcommand>(); }

// The temporary unique_ptr lives until the end of the full expression, so the command outlasts
// RunSubcommand. Each call starts from a fresh object, with no words left from an earlier parse.
int MidiCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunSubcommand(*MakeMidiCommand(), args, out, err);
}

int WavCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunSubcommand(*MakeWavCommand(), args, out, err);
}

int AudioCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunSubcommand(*MakeAudioCommand(), args, out, err);
}

int CheckCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunSubcommand(*MakeCheckCommand(), args, out, err);
}

// The help comes back as a string of its own, so it stays valid after the temporary command is
// destroyed.
std::string MidiHelp() { return SubcommandHelp(*MakeMidiCommand()); }
std::string WavHelp() { return SubcommandHelp(*MakeWavCommand()); }
std::string AudioHelp() { return SubcommandHelp(*MakeAudioCommand()); }
std::string CheckHelp() { return SubcommandHelp(*MakeCheckCommand()); }

}  // namespace tindral
