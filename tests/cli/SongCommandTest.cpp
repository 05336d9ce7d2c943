// A song file (NAME.tindral) given to the commands that take rows: the same output as its
// rows, instruments and volumes given on the command line.

#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "ExportCommands.h"
#include "MusicXmlCommands.h"
#include "RenderCommand.h"

using namespace clitest;

namespace {

// Runs the command functions on a song file in scratch folders and checks what comes out.
// SongCommand runs a command twice, once with the song and once with the rows it stands for, and
// compares the two results, so no expected output is stored here. SongCommandError gives
// MidiCommand a song or arguments it must refuse and looks at the status, the message and the
// folder afterwards. The last test covers a song that draws a warning but still plays.
const std::string kMelody = "1=C\n120\n1 2 3 5 | 6- 5- 3\n";
const std::string kBass = "1=F\n96\n1, 5, 1, 5,\n";

struct SongCommandCase {
  const char* name;
  CommandFunction command;
  const char* output;  // "" for a command that writes to standard output
  // These words come before the song or the rows, so a setting here is tried against the one
  // stored in the song.
  std::vector<std::string> options;       // given with the song and with the rows alike
  std::vector<std::string> rowArguments;  // the song's rows, settings and files, "@d" = folder
};

class SongCommand : public ::testing::TestWithParam<SongCommandCase> {};

// The song names a row below its folder, an absolute one elsewhere, and leaves row 2 empty.
TEST_P(SongCommand, WritesWhatTheSameRowsGiveOnTheCommandLine) {
  const SongCommandCase& c = GetParam();
  ScratchDir dir, elsewhere;
  std::filesystem::create_directory(dir.File("parts"));
  dir.Write("parts/melody.txt", kMelody);
  const std::string bass = elsewhere.Write("bass.txt", kBass);
  const std::string song = dir.Write("song.tindral", "format = 1\n[[row]]\nrow = 1\nfile = "
                                                     "\"parts/melody.txt\"\ninstrument = 40\n"
                                                     "volume = 7\n[[row]]\nrow = 3\nfile = \"" +
                                                         bass + "\"\ninstrument = 32\n");
  // The arguments go in as -o and the output, then the options, then the song or rows. An empty
  // c.output, as for Check, leaves out -o.
  auto run = [&](const std::string& output, std::vector<std::string> rows) {
    std::vector<std::string> args;
    if (*c.output) args = {"-o", output};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), rows.begin(), rows.end());
    return RunCommand(c.command, args);
  };
  std::vector<std::string> rows = c.rowArguments;
  // Only a word that is exactly @melody or @bass becomes a path; settings such as 1=40 and the "-"
  // pass through unchanged.
  for (std::string& word : rows) {
    if (word == "@melody") word = dir.File("parts/melody.txt");
    if (word == "@bass") word = bass;
  }
  // The two runs write to different names, song.mid and rows.mid for the Midi case, so the second
  // cannot overwrite the first before they are compared.
  const CommandResult fromSong = run(dir.File(std::string("song") + c.output), {song});
  const CommandResult fromRows = run(dir.File(std::string("rows") + c.output), rows);
  // The run with rows is the reference: if it fails there is nothing to compare with, so the test
  // stops.
  ASSERT_EQ(fromRows.status, 0) << fromRows.err;
  EXPECT_EQ(fromSong.status, 0) << fromSong.err;
  EXPECT_EQ(fromSong.out, fromRows.out);
  if (*c.output) {
    const std::string written = ReadFile(dir.File(std::string("song") + c.output));
    // Two empty files would also compare equal.
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, ReadFile(dir.File(std::string("rows") + c.output)));
  }
}

// The "-" holds the place of empty row 2, so the bass lands on row 3, where 3=32 applies. In
// MidiOptionsOverTheSong the option 1=73 replaces the song's instrument 40, and 3=2 sets a volume
// the song leaves out, while the song's own 1=7 and 3=32 still hold and so appear among the row
// arguments.
INSTANTIATE_TEST_SUITE_P(
    Commands, SongCommand,
    ::testing::Values(
        SongCommandCase{"Midi", tindral::MidiCommand, ".mid", {},
                        {"--instrument", "1=40", "--volume", "1=7", "--instrument", "3=32",
                         "@melody", "-", "@bass"}},
        SongCommandCase{"MidiOptionsOverTheSong", tindral::MidiCommand, ".mid",
                        {"--instrument", "1=73", "--volume", "3=2"},
                        {"--volume", "1=7", "--instrument", "3=32", "@melody", "-", "@bass"}},
        SongCommandCase{"Wav", tindral::WavCommand, ".wav", {},
                        {"--instrument", "1=40", "--volume", "1=7", "--instrument", "3=32",
                         "@melody", "-", "@bass"}},
        SongCommandCase{"Render", tindral::RenderCommand, ".svg", {},
                        {"--instrument", "1=40", "--volume", "1=7", "--instrument", "3=32",
                         "@melody", "-", "@bass"}},
        SongCommandCase{"MusicXml", tindral::MusicXmlCommand, ".musicxml", {},
                        {"--instrument", "1=40", "--volume", "1=7", "--instrument", "3=32",
                         "@melody", "-", "@bass"}},
        SongCommandCase{"Check", tindral::CheckCommand, "", {}, {"@melody", "@bass"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SongErrorCase {
  const char* name;
  std::string song;                // the song's text; "@" = a readable score's name
  std::vector<std::string> extra;  // arguments before the song
  bool extraFile;                  // a row file after the song
  int status;
  const char* reason;              // part of standard error
};

class SongCommandError : public ::testing::TestWithParam<SongErrorCase> {};

TEST_P(SongCommandError, SaysWhyAndWritesNothing) {
  const SongErrorCase& c = GetParam();
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kMelody);
  std::string text = c.song;
  // Only the first "@" is replaced, and a text without one is used as it stands.
  if (const auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, score);
  const std::string song = dir.Write("s.tindral", text);
  std::vector<std::string> args = {"-o", dir.File("out.mid")};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  args.push_back(song);
  if (c.extraFile) args.push_back(score);
  const CommandResult r = RunCommand(tindral::MidiCommand, args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  // Only the two inputs may be left: no out.mid, not even an unfinished one.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.txt", "s.tindral"}));
}

INSTANTIATE_TEST_SUITE_P(
    Songs, SongCommandError,
    ::testing::Values(
        // The same words as a missing file named on the command line.
        SongErrorCase{"MissingRowFile", "format = 1\n[[row]]\nrow = 2\nfile = \"gone.txt\"\n",
                      {}, false, 1, "gone.txt: No such file or directory"},
        SongErrorCase{"DamagedAtLine3", "format = 1\n[[row]]\nrow = = 2\n", {}, false, 1,
                      "s.tindral:3:7: not a valid song file"},
        SongErrorCase{"SongAmongRowFiles", "format = 1\n", {}, true, 2,
                      "give it as the only FILE"},
        SongErrorCase{"OptionOnAnEmptyRow", "format = 1\n[[row]]\nrow = 1\nfile = \"@\"\n",
                      {"--volume", "4=3"}, false, 2, "row 4, which has no score file"},
        SongErrorCase{"NoRows", "format = 1\ntitle = \"x\"\n", {}, false, 1,
                      "names no score file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SongCommandWarning, UnknownKeyIsSaidOnceAndTheRowsPlay) {
  ScratchDir dir;
  dir.Write("a.txt", kMelody);
  const std::string song =
      dir.Write("s.tindral", "format = 1\nmood = \"calm\"\n[[row]]\nrow = 1\nfile = \"a.txt\"\n");
  const CommandResult r = RunCommand(tindral::MidiCommand, {"-o", dir.File("o.mid"), song});
  EXPECT_EQ(r.status, 0) << r.err;
  // Comparing the whole of standard error, not a part of it, is what proves the warning comes once
  // and alone. The key stands at the start of the song's second line, hence 2:1.
  EXPECT_EQ(r.err, "tindral-cli midi: " + song + ":2:1: unknown key \"mood\", kept as it is\n");
}

}  // namespace
