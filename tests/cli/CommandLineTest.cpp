// Usage, errors and all-or-nothing output of the export subcommands.

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <sys/wait.h>

#include "CliTestSupport.h"
#include "ExportCommands.h"
#include "MusicXmlCommands.h"
#include "TindralVersion.h"

using namespace clitest;

namespace {

// Checks what users and scripts see of the commands: exit statuses, messages, help texts and the
// files left behind. The earlier tests call the command functions in process through RunCommand;
// the later ones start the built programs through the shell with RunProgram or RunCli, which also
// covers choosing the subcommand. Status 0 means success, 1 that the work failed or check found
// something, and 2 that the command was used wrongly. Tests that involve files work in a
// ScratchDir and often compare its entries at the end, so that partial output or a forgotten
// temporary file fails them.
const std::string kScore = "1=C\n120\n1 2 3\n";

// One mistake on the command line that the midi and wav commands must refuse alike, so the reason
// may hold only words that both of them print.
struct UsageCase {
  const char* title;
  std::vector<std::string> args;  // "@" is replaced by a readable score file
  const char* reason;             // part of the message on standard error
};

// Shows the case's title when a test fails, where GoogleTest would otherwise print the raw bytes
// of the struct.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.title; }

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, ExitsWithStatus2AndTheUsage) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kScore);
  // A copy, because the parameter is const and the real path of the score is known only now.
  std::vector<std::string> args = GetParam().args;
  for (auto& a : args)
    if (a == "@") a = score;
  for (auto command : {tindral::MidiCommand, tindral::WavCommand}) {
    const CommandResult r = RunCommand(command, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage: tindral-cli"), std::string::npos) << r.err;
    // Usage errors belong on standard error; standard output stays empty so that a script reading
    // it gets nothing.
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.txt"}) << "no output may be written";
}

// Several cases sit just past a limit: row 0 and 17 of 1 to 16, program 128 of 0 to 127, volume -1
// and 11 of 0 to 10. The percussion case needs ten files, because row 10 must have a file before
// its instrument can be refused for being percussion. A "-" leaves its row empty, so in "--volume
// 1=5 - @" the setting names a row without a score. The name x.TXT must be refused as .txt, which
// shows that the case of an extension does not matter.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrorTest,
    ::testing::Values(
        UsageCase{"no output", {"@"}, "no output file"},
        UsageCase{"output without a name", {"@", "-o"}, "-o needs a value"},
        UsageCase{"two outputs", {"-o", "x", "--output=y", "@"}, "only one output file"},
        UsageCase{"no files", {"-o", "x"}, "no score files"},
        UsageCase{"unknown option", {"-o", "x", "--tempo", "3", "@"}, "unknown option --tempo"},
        UsageCase{"seventeen rows",
                  {"-o", "x", "@", "@", "@", "@", "@", "@", "@", "@", "@", "@", "@", "@", "@",
                   "@", "@", "@", "@"},
                  "at most 16 rows"},
        UsageCase{"row 0", {"-o", "x", "--volume", "0=5", "@"}, "the ROW of --volume"},
        UsageCase{"row 17", {"-o", "x", "--instrument", "17=5", "@"}, "the ROW of --instrument"},
        UsageCase{"program 128", {"-o", "x", "--instrument", "1=128", "@"},
                  "the PROGRAM of --instrument must be a whole number from 0 to 127"},
        UsageCase{"volume 11", {"-o", "x", "--volume", "1=11", "@"}, "from 0 to 10"},
        UsageCase{"negative volume", {"-o", "x", "--volume", "1=-1", "@"}, "from 0 to 10"},
        UsageCase{"volume not a number", {"-o", "x", "--volume", "1=loud", "@"}, "\"loud\""},
        UsageCase{"no equals sign", {"-o", "x", "--volume", "5", "@"}, "--volume needs ROW=VOLUME"},
        UsageCase{"a row with no file", {"-o", "x", "--volume", "2=5", "@"}, "no score file"},
        UsageCase{"an empty row's setting", {"-o", "x", "--volume", "1=5", "-", "@"},
                  "no score file"},
        UsageCase{"percussion program", {"-o", "x", "--instrument", "10=3", "@", "@", "@", "@",
                                         "@", "@", "@", "@", "@", "@"},
                  "percussion"},
        UsageCase{"empty speed", {"-o", "x", "--speed", "", "@"},
                  "--speed must be a whole number from 25 to 200, not \"\""},
        UsageCase{"empty transposition", {"-o", "x", "--transpose", "", "@"},
                  "--transpose must be a whole number from -12 to 12, not \"\""},
        UsageCase{"speed twice", {"-o", "x", "--speed", "50", "--speed", "60", "@"},
                  "--speed can be given only once"},
        UsageCase{"transposition twice", {"-o", "x", "--transpose=1", "--transpose=2", "@"},
                  "--transpose can be given only once"},
        UsageCase{"an output named as another format", {"-o", "x.mp3", "@"},
                  "so the name must end in"},
        UsageCase{"an output named as a score", {"-o", "x.TXT", "@"},
                  "not .txt (.txt is the extension of score files)"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(CheckUsage, ExitsWithStatus2AndTheUsage) {
  // No file at all, an option that check does not know, and "-", which marks an empty row for the
  // export commands but is not accepted here.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--strict", "a.txt"}, {"-"}}) {
    const CommandResult r = RunCommand(tindral::CheckCommand, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage: tindral-cli check"), std::string::npos) << r.err;
  }
}

TEST(Help, EachSubcommandDescribesEveryOption) {
  // The words are samples of each help text, not its full wording: options, limits and the section
  // on exit statuses.
  struct { CommandFunction command; std::vector<const char*> words; } cases[] = {
      {tindral::MidiCommand, {"-o, --output", "--instrument ROW=PROGRAM", "--volume", "Exit status"}},
      {tindral::WavCommand, {"-o, --output", "--instrument ROW=PROGRAM", "--volume", "44.1 kHz"}},
      {tindral::CheckCommand, {"FILE:LINE:COLUMN", "LANG", "Exit status"}},
      {tindral::MusicXmlCommand,
       {"-o, --output", "--instrument ROW=PROGRAM", "--volume", "1199 ms", "Exit status"}},
      {tindral::ImportCommand, {"-o, --output DIR", ".mxl", "chords", "Exit status"}},
  };
  for (const auto& c : cases) {
    // --help alone must succeed and print to standard output, although the required files and
    // output name are absent.
    const CommandResult r = RunCommand(c.command, {"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* word : c.words) EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
}

// An input that cannot be read stops the export before anything is written, and an existing
// output file is left exactly as it was.
TEST(ExportErrors, UnreadableInputNamesTheFileAndWritesNothing) {
  for (auto command : {tindral::MidiCommand, tindral::WavCommand}) {
    // A new folder for each command, so that the list of entries at the end belongs to that
    // command alone.
    ScratchDir dir;
    const std::string out = dir.Write("out.bin", "earlier contents");
    const std::string good = dir.Write("a.txt", kScore);
    // On Linux a folder can be opened like a file and fails only when it is read, so it tests
    // another path than the missing file does.
    std::filesystem::create_directory(dir.File("folder.txt"));
    for (const std::string& bad : {dir.File("missing.txt"), dir.File("folder.txt")}) {
      // The good score comes first, so the command meets the bad one after it has already had
      // something to export.
      const CommandResult r = RunCommand(command, {"-o", out, good, bad});
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(bad + ": "), std::string::npos) << r.err;
      EXPECT_EQ(ReadFile(out), "earlier contents");
    }
    // Besides the kept output file, this shows that no temporary file remains after either
    // failure.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.txt", "folder.txt", "out.bin"}));
  }
}

TEST(ExportErrors, UnwritableOutputNamesTheFileAndLeavesNoTemporaryFile) {
  ScratchDir dir;
  const std::string good = dir.Write("a.txt", kScore);
  const std::pair<CommandFunction, std::string> commands[] = {{tindral::MidiCommand, "out.mid"},
                                                              {tindral::WavCommand, "out.wav"}};
  for (const auto& [command, name] : commands) {
    // The folder is made before the command runs and stays, so both names are expected among the
    // entries at the end.
    std::filesystem::create_directory(dir.File(name));  // a folder where the file should go
    // The two paths fail for different reasons: the first has no parent folder, the second is
    // itself a folder and cannot be replaced by a file.
    for (const std::string& out : {dir.File("no/such/folder/" + name), dir.File(name)}) {
      const CommandResult r = RunCommand(command, {"-o", out, good});
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(out + ": "), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.txt", "out.mid", "out.wav"}));
}

TEST(ExportErrors, APieceTooLongForAWavFileFailsBeforeRendering) {
  ScratchDir dir;
  // One beat of 16.7 hours; a WAV file holds at most about 6.7 hours.
  const std::string score = dir.Write("a.txt", "1=C\n0.001\n1\n");
  // One beat at tempo 0.001 lasts 60 / 0.001 = 60000 s. WAV sizes are 32-bit numbers, and at 44100
  // frames a second of 4 bytes each they run out after about 24300 s.
  const CommandResult r = RunCommand(tindral::WavCommand, {"-o", dir.File("out.wav"), score});
  // The arguments are well formed, so this is a failure of the work with status 1 and not a usage
  // error.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("too long for a WAV file"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.txt"});
}

TEST(ExportOutput, ReplacesTheTargetWithOrdinaryPermissions) {
  ScratchDir dir;
  const std::string out = dir.Write("song.mid", "old");
  // The mask is fixed so that the expected mode does not depend on who runs the test: 0666 without
  // the bits of 022 is 0644.
  const mode_t old = umask(022);
  const CommandResult r = RunCommand(tindral::MidiCommand, {"-o", out, dir.Write("a.txt", kScore)});
  // Restored before the first assertion, which could leave the test early and let the mask reach
  // later tests.
  umask(old);
  ASSERT_EQ(r.status, 0) << r.err;
  // "MThd" opens every Standard MIDI File, so the old contents are gone and a MIDI file has taken
  // their place.
  EXPECT_EQ(ReadFile(out).substr(0, 4), "MThd");
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  // Files from mkstemp start with mode 0600; an output that kept such a mode would be unreadable
  // to other users and fail here.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.txt", "song.mid"}));
}

// The installed program: its dispatch, help and exit statuses.
struct Process {
  // The exit status, or -1 if the program did not end by exiting, for example when a signal killed
  // it.
  int status;
  std::string out, err;
};

// Runs `program` with `arguments` (already quoted for the shell).
Process RunProgram(const ScratchDir& dir, const std::string& program, const std::string& arguments) {
  // The program is not quoted, so it may carry a prefix such as "env -u DISPLAY". Both outputs go
  // to files in the test's folder, which therefore exist while the program runs.
  const std::string command = program + " " + arguments + " >" + dir.File("stdout") + " 2>" +
                              dir.File("stderr");
  // std::system returns a wait status, which has to be decoded before it can be compared with an
  // exit status.
  const int raw = std::system(command.c_str());
  Process p{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir.File("stdout")),
            ReadFile(dir.File("stderr"))};
  // Removed once read, so that dir.Entries() lists only what the test and the program themselves
  // left.
  std::filesystem::remove(dir.File("stdout"));
  std::filesystem::remove(dir.File("stderr"));
  return p;
}

Process RunCli(const ScratchDir& dir, const std::string& arguments) {
  return RunProgram(dir, TINDRAL_CLI, arguments);
}

TEST(TindralCli, HelpNamesEveryCommandAndOption) {
  ScratchDir dir;
  const Process p = RunCli(dir, "--help");
  EXPECT_EQ(p.status, 0);
  for (const char* word : {"events [--part N] FILE", "midi -o OUT.mid", "wav -o OUT.wav", "check [--transpose SEMITONES] FILE...",
                           "musicxml -o OUT.musicxml", "import -o DIR [--format TEXT:{classic,jly}] SCORE.musicxml",
                           "--output FILE", "--instrument ROW=PROGRAM", "--volume ROW=VOLUME",
                           "help COMMAND"})
    EXPECT_NE(p.out.find(word), std::string::npos) << word;

  // The help functions linked into this test give the expected text, so the program must print
  // exactly the same for both ways of asking.
  const struct { const char* name; std::string help; } commands[] = {
      {"midi", tindral::MidiHelp()},         {"wav", tindral::WavHelp()},
      {"check", tindral::CheckHelp()},       {"musicxml", tindral::MusicXmlHelp()},
      {"import", tindral::ImportHelp()}};
  for (const auto& c : commands) {
    EXPECT_EQ(RunCli(dir, std::string("help ") + c.name).out, c.help);
    EXPECT_EQ(RunCli(dir, std::string(c.name) + " --help").out, c.help);
  }
  // The events help is checked for its usage line and then used as the expected text for the other
  // two spellings.
  const std::string events = RunCli(dir, "help events").out;
  EXPECT_NE(events.find("Usage: tindral-cli events [--part N] FILE"), std::string::npos);
  EXPECT_EQ(RunCli(dir, "events --help").out, events);
  EXPECT_EQ(RunCli(dir, "events -h").out, events);
  // An unknown topic counts as wrong usage.
  EXPECT_EQ(RunCli(dir, "help nothing").status, 2);
}

TEST(TindralCli, RunsEachCommandWithItsExitStatus) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kScore);
  const std::string faulty = dir.Write("b.txt", "1=C\n120\n|1\n");
  // The order matters: import reads the a.musicxml that the case before it writes. An empty
  // errWords is found in any text, so those cases check the status alone. The name b.wav is given
  // only to commands that must fail, which the check after the loop relies on.
  struct { std::string arguments; int status; const char* errWords; } cases[] = {
      {"midi -o " + dir.File("a.mid") + " " + score, 0, ""},
      {"wav -o " + dir.File("a.wav") + " " + score, 0, ""},
      {"check " + score, 0, ""},
      {"check " + faulty, 1, ""},
      {"midi " + score, 2, "Usage: tindral-cli midi"},
      {"events -- " + score, 0, ""},
      {"events -- -", 1, "no such file: -"},  // after --, a name like an option is a name
      {"events --loud " + score, 2, "unknown option --loud"},
      {"check -- " + score, 0, ""},
      {"midi -o " + dir.File("b.mid") + " -- " + score, 0, ""},
      {"wav -o " + dir.File("b.wav") + " " + dir.File("missing.txt"), 1, "missing.txt: "},
      {"musicxml -o " + dir.File("a.musicxml") + " -- " + score, 0, ""},
      {"import --format classic -o " + dir.File("rows") + " -- " + dir.File("a.musicxml"), 0, ""},
      {"import -o " + dir.File("b.wav") + " " + score, 1, "not an XML document"},
  };
  for (const auto& c : cases) {
    const Process p = RunCli(dir, c.arguments);
    EXPECT_EQ(p.status, c.status) << c.arguments << "\n" << p.err;
    EXPECT_NE(p.err.find(c.errWords), std::string::npos) << p.err;
  }
  // The first four bytes identify the formats: "MThd" for MIDI and "RIFF" for WAV.
  EXPECT_EQ(ReadFile(dir.File("a.mid")).substr(0, 4), "MThd");
  EXPECT_EQ(ReadFile(dir.File("a.wav")).substr(0, 4), "RIFF");
  // Neither the wav run with a missing score nor the failed import may have created anything under
  // this name.
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.wav")));
  // The score has gone to MusicXML and back, and its key line has survived.
  EXPECT_EQ(ReadFile(dir.File("rows/a.txt")).substr(0, 4), "1=C\n");
}

// The libraries that `program` loads as it starts, as the dynamic loader lists them.
std::string LoadedLibraries(const std::string& program) {
  std::string listed;
  // With this variable set, the glibc loader prints the libraries and exits without running the
  // program. The quotes keep a path with spaces together. If the shell cannot be started, the
  // result is empty.
  if (FILE* pipe = popen(("LD_TRACE_LOADED_OBJECTS=1 '" + program + "'").c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) listed.append(buffer, n);
    pclose(pipe);
  }
  return listed;
}

// events, check, midi, musicxml, import and --help start without Qt, the synthesizer, the
// sound libraries and the audio file libraries, which took most of every run's start;
// tindral-cli-media, which tindral-cli becomes for render, wav and audio, loads them.
TEST(TindralCli, QuickCommandsLoadNeitherQtNorTheSynthesizer) {
  const std::string cli = TINDRAL_CLI;
  const std::string quick = LoadedLibraries(cli);
  // The second program stands in the same folder: the path is kept up to its last slash and the
  // name is replaced.
  const std::string media = LoadedLibraries(cli.substr(0, cli.rfind('/') + 1) + "tindral-cli-media");
  // An empty listing would pass every check for an absent library, so the C library must be seen
  // first.
  ASSERT_NE(quick.find("libc.so"), std::string::npos) << quick;
  for (const char* library : {"libQt6Core", "libQt6Gui", "libQt6Svg", "libfluidsynth", "libsndfile",
                              "libpulse", "libjack", "libasound", "librtmidi", "libebur128"})
    EXPECT_EQ(quick.find(library), std::string::npos) << library << " in\n" << quick;
  // The opposite check shows that these names do appear in a listing when the libraries are
  // loaded.
  for (const char* library : {"libQt6Gui", "libfluidsynth", "libsndfile"})
    EXPECT_NE(media.find(library), std::string::npos) << library << " in\n" << media;
}

// Both programs answer --version and --help before anything else, the window without a display:
// no DISPLAY, no Wayland and no QT_QPA_PLATFORM (a window would abort there).
TEST(ProgramOptions, VersionAndHelpNeedNoDisplay) {
  ScratchDir dir;
  // Empty when the window was not built; its cases are then passed over.
  const std::string window = TINDRAL_WINDOW;
  // env removes the variables for the started program only, so the test's own environment stays as
  // it is.
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
  // A case fills in either out or words. An empty out is not compared, and empty words are found
  // in any output.
  const struct {
    std::string program;
    const char* arguments;
    std::string out;   // standard output in full, or
    const char* words;  // a part of it
  } cases[] = {
      {TINDRAL_CLI, "--version", std::string("tindral-cli ") + tindral::kVersion + "\n", ""},
      {window, "--version", std::string("tindral ") + tindral::kVersion + "\n", ""},
      {window, "--help", "", "Usage: tindral"},
      {window, "-h", "", "--version"},
  };
  // With an empty version the expected and the printed line could still agree, so this is checked
  // first.
  ASSERT_STRNE(tindral::kVersion, "");
  for (const auto& c : cases) {
    if (c.program.empty()) continue;  // the window is not built
    SCOPED_TRACE(c.program + " " + c.arguments);
    const Process p = RunProgram(dir, noDisplay + c.program, c.arguments);
    EXPECT_EQ(p.status, 0) << p.err;
    if (!c.out.empty()) {
      EXPECT_EQ(p.out, c.out);
    }
    EXPECT_NE(p.out.find(c.words), std::string::npos) << p.out;
    // Standard error must be empty too, so even a warning printed at the start fails the case.
    EXPECT_EQ(p.err, "");
  }
  // Comes after the loop, so that the command-line program is tested in any case and the report
  // still shows that the window was not.
  if (window.empty()) GTEST_SKIP() << "the window is not built: only tindral-cli was tested";
}

// The lines of a help text that describe `option`, spaces and line breaks made single spaces.
std::string OptionHelp(const std::string& help, const std::string& option) {
  // The option must stand at the start of a line, indented by two spaces and followed by one, so a
  // mention within a sentence or a usage line does not match.
  const auto at = help.find("\n  " + option + " ");
  if (at == std::string::npos) return "";
  auto end = at + 1;
  // A line indented by three or more spaces continues the description; the next option has only
  // two and ends it, as does an empty line.
  do {  // the option's line and its continuation lines, which start with spaces
    end = help.find('\n', end) + 1;
  } while (end < help.size() && help.compare(end, 3, "   ") == 0 );
  std::string text;
  // Each run of spaces and line breaks becomes one space, and those at the start are dropped: "
  // -a  One\n      two\n" gives "-a One two ". Texts wrapped at different widths or set in
  // different columns can so be compared.
  for (char c : help.substr(at + 1, end - at - 1))
    if (c != ' ' && c != '\n') text += c;
    else if (!text.empty() && text.back() != ' ') text += ' ';
  return text;
}

// The options that every command with rows shares are described once: each command's help
// and the program's help say the same of them.
TEST(TindralCli, SharedOptionsHaveOneDescription) {
  ScratchDir dir;
  const std::string program = RunCli(dir, "--help").out;
  for (const char* option : {"--instrument ROW=PROGRAM", "--volume ROW=VOLUME", "FILE..."}) {
    SCOPED_TRACE(option);
    const std::string described = OptionHelp(program, option);
    // OptionHelp returns an empty string for an option it does not find, and two empty strings
    // would count as the same description.
    EXPECT_NE(described, "");
    for (const char* command : {"midi", "wav", "render", "musicxml"})
      EXPECT_EQ(OptionHelp(RunCli(dir, std::string("help ") + command).out, option), described)
          << command;
  }
  // Agreement alone would accept a poor description, so the range of programs must be named as
  // well.
  EXPECT_NE(OptionHelp(program, "--instrument ROW=PROGRAM").find("0-127"), std::string::npos);
}

// The commands with rows read them by one description: the same mistakes get the same status
// and the same reason from each.
TEST(TindralCli, CommandsWithRowsShareTheirUsageErrors) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kScore);
  // OUT stands for an output path that is filled in below, once for each command.
  const struct { std::string arguments; const char* reason; } cases[] = {
      {"-o OUT --tempo 3 " + score, "unknown option --tempo"},
      {score, "no output file"},
      {score + " -o", "-o needs a value"},
      {"-o OUT --instrument 1=128 " + score, "the PROGRAM of --instrument must be a whole number from 0 to 127"},
      {"-o OUT --instrument x=1 " + score, "the ROW of --instrument must be a whole number from 1 to 16"},
      {"-o OUT --instrument 0=1 " + score, "the ROW of --instrument"},
      {"-o OUT --volume 17=1 " + score, "the ROW of --volume"},
      {"-o OUT --volume 1=11 " + score, "the VOLUME of --volume must be a whole number from 0 to 10"},
      {"-o OUT --volume 1 " + score, "--volume needs ROW=VOLUME"},
      {"-o OUT", "no score files"},
  };
  for (const char* command : {"midi", "wav", "render", "musicxml"}) {
    for (const auto& c : cases) {
      std::string arguments = c.arguments;
      // One name serves all four commands, so the listed reason must appear whatever a command
      // makes of the .svg ending. It lies in the scratch folder, where a file written by mistake
      // would show up in the final check.
      if (const auto at = arguments.find("OUT"); at != std::string::npos)
        arguments.replace(at, 3, dir.File("out.svg"));
      SCOPED_TRACE(std::string(command) + " " + arguments);
      const Process p = RunCli(dir, std::string(command) + " " + arguments);
      EXPECT_EQ(p.status, 2);
      EXPECT_NE(p.err.find(c.reason), std::string::npos) << p.err;
      EXPECT_NE(p.err.find(std::string("Usage: tindral-cli ") + command), std::string::npos);
    }
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.txt"});
}

// What a command cannot do as it is asked: the format that an output's name says, a loudness
// that is no number, a score that is no file (said as what it is).
TEST(TindralCli, SaysWhatCannotBeDoneAsAsked) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kScore);
  std::filesystem::create_directory(dir.File("folder.txt"));
  // Opening a named pipe for reading waits until something opens it for writing, which never
  // happens here. The command must therefore see what kind of file it is before opening it, or the
  // test would hang.
  ASSERT_EQ(mkfifo(dir.File("fifo.txt").c_str(), 0600), 0);
  // Status 2 goes with a wrong argument and 1 with a file that cannot be used. The quotes '' reach
  // the program through the shell as an empty argument. In "--loudness -16" the number is a value
  // despite its leading minus, so the complaint is about the option given twice.
  const struct { std::string arguments; int status; std::string errWords; } cases[] = {
      {"midi -o " + dir.File("x.wav") + " " + score, 2,
       "midi writes a Standard MIDI File, so the name must end in .mid or .midi, not .wav "
       "(tindral-cli wav writes .wav files)"},
      {"wav -o " + dir.File("x.mp3") + " " + score, 2,
       "wav writes a WAV file, so the name must end in .wav, not .mp3 (tindral-cli audio writes "
       ".mp3 files)"},
      {"musicxml -o " + dir.File("x.pdf") + " " + score, 2,
       "musicxml writes uncompressed MusicXML, so the name must end in .musicxml or .xml, not .pdf"},
      {"musicxml -o " + dir.File("x.mxl") + " " + score, 2, "not .mxl (.mxl is compressed MusicXML"},
      {"wav --loudness '' -o " + dir.File("x.wav") + " " + score, 2,
       "--loudness must be a number of LUFS from -70 to 0, not \"\""},
      {"audio --loudness '' -o " + dir.File("x.flac") + " " + score, 2, "--loudness must be a number"},
      {"wav --loudness -16 --loudness -20 -o " + dir.File("x.wav") + " " + score, 2,
       "--loudness can be given only once"},
      {"events " + dir.File("folder.txt"), 1, dir.File("folder.txt") + ": is a folder, not a score file"},
      {"events " + dir.File("fifo.txt"), 1, dir.File("fifo.txt") + ": is a named pipe (FIFO), not a score file"},
      {"events /dev/null", 1, "/dev/null: is a device, not a score file"},
      {"events " + dir.File("missing.txt"), 1, "no such file: " + dir.File("missing.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Process p = RunCli(dir, c.arguments);
    EXPECT_EQ(p.status, c.status) << p.err;
    EXPECT_NE(p.err.find(c.errWords), std::string::npos) << p.err;
  }
  // None of the outputs named above, such as x.wav or x.flac, may exist, and the inputs are still
  // there.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.txt", "fifo.txt", "folder.txt"}));
}

}  // namespace
