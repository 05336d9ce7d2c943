// Song files: what is read from them, that what is read is written back byte for byte, and the
// errors that name the place.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SongFile.h"

namespace {

namespace fs = std::filesystem;
using tindral::ParseSong;
using tindral::SongError;
using tindral::SongText;

// The tests pass the text in themselves, so no file is needed here. The folder, /music/songs, is
// what relative row names are joined to, and the whole path opens each message expected of a
// damaged song.
const fs::path kSongPath = "/music/songs/a.tindral";
// SongText must produce this opening exactly, since its result is compared as a whole; a change to
// the written header has to be made here too.
const std::string kHead =
    "# A Tindral song: its rows, each a score file with an instrument and a volume.\nformat = 1\n";

const std::string kHeadWithParts =
    "# A Tindral song: its rows, each a score file with an instrument and a volume.\nformat = 2\n";

struct RoundTrip {
  const char* name;
  std::string text;       // as the program writes it
  int row;                // index of a row to look at
  std::string file;       // what that row names (bytes)
  int instrument;
  int volume;
  std::size_t warnings;  // unknown keys
  std::size_t part = 0;  // which part that row plays, from 0
  bool solo = false, mute = false;
};

class SongRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SongRoundTrip, ReadsTheRowAndWritesTheSameText) {
  const RoundTrip& c = GetParam();
  const tindral::SongFileReading reading = ParseSong(c.text, kSongPath);
  const tindral::SongRow& row = reading.song.rows[c.row];
  EXPECT_EQ(row.file, c.file);
  EXPECT_EQ(row.instrument, c.instrument);
  EXPECT_EQ(row.volume, c.volume);
  EXPECT_EQ(reading.warnings.size(), c.warnings);
  EXPECT_EQ(row.part, c.part);
  EXPECT_EQ(row.solo, c.solo);
  EXPECT_EQ(row.mute, c.mute);
  EXPECT_EQ(SongText(reading.song, kSongPath), c.text);
}

// Builds a song that sets all sixteen rows. The case looks at the last one: row 16 gets instrument
// 16 * 7 = 112 and volume 16 % 10 = 6.
std::string SixteenRows() {
  std::string text = kHead;
  for (int i = 1; i <= 16; ++i) {
    text += "\n[[row]]\nrow = " + std::to_string(i) + "\nfile = \"r" + std::to_string(i) +
            ".txt\"\n";
    // Row 10 is the percussion row, and an instrument there is an error (see PercussionInstrument
    // below).
    if (i != 10) text += "instrument = " + std::to_string(i * 7) + "\n";
    text += "volume = " + std::to_string(i % 10) + "\n";
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Songs, SongRoundTrip,
    ::testing::Values(
        RoundTrip{"Empty", kHead, 0, "", 0, 10, 0},
        RoundTrip{"Relative", kHead + "\n[[row]]\nrow = 2\nfile = \"parts/melody.txt\"\n", 1,
                  "/music/songs/parts/melody.txt", 0, 10, 0},
        RoundTrip{"AbsoluteOutsideTheFolder",
                  kHead + "\n[[row]]\nrow = 1\nfile = \"/music/other/bass.txt\"\nvolume = 4\n", 0,
                  "/music/other/bass.txt", 0, 4, 0},
        // Reading does not look for the files: a missing one is the window's and the command's.
        RoundTrip{"MissingRowFile", kHead + "\n[[row]]\nrow = 3\nfile = \"gone.txt\"\n", 2,
                  "/music/songs/gone.txt", 0, 10, 0},
        RoundTrip{"InstrumentWithoutFile", kHead + "\n[[row]]\nrow = 16\ninstrument = 40\n", 15,
                  "", 40, 10, 0},
        RoundTrip{"ChineseNamesAndTitle",
                  kHead + "title = \"小星星\"\n\n[[row]]\nrow = 1\nfile = \"二胡/小星星.txt\"\n"
                          "instrument = 110\n",
                  0, "/music/songs/二胡/小星星.txt", 110, 10, 0},
        RoundTrip{"NotUtf8Name",
                  kHead + "\n[[row]]\nrow = 5\nfile_escaped = \"caf%E9 100%25.txt\"\n", 4,
                  "/music/songs/caf\xE9 100%.txt", 0, 10, 0},
        RoundTrip{"UnknownKeysKept",
                  kHead + "composer = \"佚名\"\n\n[window]\nx = 10\n\n[[row]]\nrow = 1\nfile = "
                          "\"a.txt\"\ncolour = \"red\"\nmeta = { pan = -3 }\n",
                  0, "/music/songs/a.txt", 0, 10, 4},
        RoundTrip{"SixteenRows", SixteenRows(), 15, "/music/songs/r16.txt", 112, 6, 0},
        // A row of a song's part past the first makes the song format 2; the part is written
        // from 1, the first one not at all.
        RoundTrip{"PartsOfASong",
                  kHeadWithParts + "\n[[row]]\nrow = 1\nfile = \"hymn.jly\"\n\n[[row]]\nrow = 2\n"
                                   "file = \"hymn.jly\"\npart = 2\ninstrument = 42\n\n[[row]]\nrow = 3\n"
                                   "file = \"hymn.jly\"\npart = 3\nvolume = 5\n",
                  2, "/music/songs/hymn.jly", 0, 5, 0, 2},
        RoundTrip{"PartOfANameThatIsNotUtf8",
                  kHeadWithParts + "\n[[row]]\nrow = 11\nfile_escaped = \"caf%E9.jly\"\npart = 12\n", 10,
                  "/music/songs/caf\xE9.jly", 0, 10, 0, 11},
        // Solo and mute are written only when on, and change no format.
        RoundTrip{"SoloAndMute",
                  kHead + "\n[[row]]\nrow = 1\nfile = \"s.txt\"\nsolo = true\n\n[[row]]\nrow = 2\n"
                          "file = \"a.txt\"\nvolume = 6\nmute = true\n",
                  1, "/music/songs/a.txt", 0, 6, 0, 0, false, true},
        RoundTrip{"SoloAndMuteOfARowWithoutAFile",
                  kHeadWithParts + "\n[[row]]\nrow = 3\nfile = \"h.jly\"\npart = 2\n\n[[row]]\nrow = 4\n"
                                   "solo = true\nmute = true\n",
                  3, "", 0, 10, 0, 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A row the window holds with the settings it starts with is not written; a typed name relative
// to nothing is taken from the working folder.
TEST(SongText, LeavesOutWhatTheUserDidNotSet) {
  tindral::SongRows song;
  song.rows[0].file = "/music/songs/a.txt";
  song.rows[2].volume = 3;
  song.rows[9].file = "/music/drums.txt";
  EXPECT_EQ(SongText(song, kSongPath),
            kHead + "\n[[row]]\nrow = 1\nfile = \"a.txt\"\n\n[[row]]\nrow = 3\nvolume = 3\n"
                    "\n[[row]]\nrow = 10\nfile = \"/music/drums.txt\"\n");
}

// A song whose rows all play first parts stays format 1, byte for byte as before parts were
// kept (an older Tindral opens it); one part past the first makes it format 2.
TEST(SongText, IsFormatTwoOnlyWithAPartPastTheFirst) {
  tindral::SongRows song;
  song.rows[0].file = "/music/songs/hymn.jly";
  song.rows[1].file = "/music/songs/hymn.jly";
  const std::string rows = "\n[[row]]\nrow = 1\nfile = \"hymn.jly\"\n\n[[row]]\nrow = 2\nfile = \"hymn.jly\"\n";
  EXPECT_EQ(SongText(song, kSongPath), kHead + rows);
  song.rows[1].part = 1;
  EXPECT_EQ(SongText(song, kSongPath), kHeadWithParts + rows + "part = 2\n");
  EXPECT_EQ(ParseSong(SongText(song, kSongPath), kSongPath).song, song);
  song.rows[1].part = 0;
  EXPECT_EQ(SongText(song, kSongPath), kHead + rows);
}

// `part` `count` times over, between `before` and `after`.
std::string Repeated(const std::string& before, const std::string& part, int count,
                     const std::string& after) {
  std::string text = before;
  for (int i = 0; i < count; ++i) text += part;
  return text + after;
}

// A text that must be refused. Lines and columns count from 1.
struct Damaged {
  const char* name;
  std::string text;
  std::string place;   // FILE:LINE:COLUMN
  std::string reason;  // a part of the message
};

class DamagedSong : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedSong, IsAnErrorNamingThePlace) {
  const Damaged& c = GetParam();
  try {
    (void)ParseSong(c.text, kSongPath);
    // FAIL records the failure and returns from the test; it throws nothing that the handler below
    // could catch.
    FAIL() << "read without an error";
  } catch (const SongError& e) {
    const std::string message = e.what();
    // Searching backwards from position 0 can match only at the start, so this checks a prefix
    // such as "/music/songs/a.tindral:4:14: ".
    EXPECT_EQ(message.rfind(kSongPath.string() + ":" + c.place + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Songs, DamagedSong,
    ::testing::Values(
        Damaged{"BrokenTableHeader", "format = 1\n\n[[row]\nrow = 1\n", "3:7",
                "not a valid song file"},
        Damaged{"UnknownFormat", "format = 3\n", "1:10", "unknown format"},
        Damaged{"FormatZero", "format = 0\n", "1:10", "unknown format"},
        Damaged{"PartZero", "format = 2\n[[row]]\nrow = 1\nfile = \"a.jly\"\npart = 0\n", "5:8",
                "part must be a whole number from 1 to 999"},
        Damaged{"PartAsText", "format = 2\n[[row]]\nrow = 1\nfile = \"a.jly\"\npart = \"2\"\n", "5:8",
                "part must be"},
        Damaged{"SoloAsNumber", "format = 1\n[[row]]\nrow = 1\nsolo = 1\n", "4:8", "solo must be true or false"},
        Damaged{"MuteAsText", "format = 1\n[[row]]\nrow = 1\nmute = \"yes\"\n", "4:8", "mute must be true or false"},
        Damaged{"NoFormat", "title = \"x\"\n", "1:1", "no \"format = 1\""},
        Damaged{"InstrumentTooHigh", "format = 1\n[[row]]\nrow = 2\ninstrument = 128\n", "4:14",
                "instrument must be a whole number from 0 to 127"},
        Damaged{"InstrumentAsText", "format = 1\n[[row]]\nrow = 2\ninstrument = \"40\"\n", "4:14",
                "instrument must be"},
        Damaged{"VolumeTooHigh", "format = 1\n[[row]]\nrow = 1\nvolume = 11\n", "4:10",
                "volume must be a whole number from 0 to 10"},
        Damaged{"RowZero", "format = 1\n[[row]]\nrow = 0\n", "3:7", "row must be"},
        Damaged{"RowSeventeen", "format = 1\n[[row]]\nrow = 17\n", "3:7", "row must be"},
        Damaged{"RowTwice", "format = 1\n[[row]]\nrow = 4\n[[row]]\nrow = 4\n", "5:7",
                "row 4 is given twice"},
        Damaged{"PercussionInstrument", "format = 1\n[[row]]\nrow = 10\ninstrument = 3\n", "4:14",
                "percussion row"},
        Damaged{"BadEscape", "format = 1\n[[row]]\nrow = 1\nfile_escaped = \"a%G1\"\n", "4:16",
                "two hexadecimal digits"},
        Damaged{"BothNames",
                "format = 1\n[[row]]\nrow = 1\nfile = \"a\"\nfile_escaped = \"b\"\n", "5:16",
                "not both"},
        // Nested tens of thousands deep: refused where it goes past 100 levels, before the
        // parser, which would overflow the stack.
        Damaged{"DeepDottedKey", Repeated("format = 1\na", ".a", 49999, " = 1\n"), "2:201",
                "nested more than 100 levels deep"},
        Damaged{"DeepTableHeader", Repeated("format = 1\n[a", ".a", 49999, "]\n"), "2:202",
                "nested more than 100 levels deep"},
        Damaged{"DeepInlineTables", Repeated("format = 1\nx = ", "{a = ", 50000, "1\n"), "2:500",
                "nested more than 100 levels deep"},
        Damaged{"DeepArrays", Repeated("format = 1\nx = ", "[", 50000, "\n"), "2:104",
                "nested more than 100 levels deep"},
        Damaged{"DeepKeyInADeepTable",
                Repeated("format = 1\n[t", ".t", 59, "]\n") + Repeated("k", ".k", 40, " = 1\n"),
                "3:81", "nested more than 100 levels deep"}),
    [](const auto& info) { return std::string(info.param.name); });

// What only looks deep (brackets and dots in strings and comments) and a value 100 levels deep
// are read.
TEST(ParseSong, ReadsBracketsInStringsAndValuesAHundredLevelsDeep) {
  const std::string brackets(300, '[');
  const std::string text = kHead + "title = \"" + Repeated("", "[{.", 300, "\"") + " # " +
                           brackets + "\nnote = \'\'\'\n" + brackets + "\n\'\'\'\n" +
                           Repeated("a", ".a", 97, " = [[1], {b = 2}]\n");  // 100 levels
  const tindral::SongFileReading reading = ParseSong(text, kSongPath);
  EXPECT_EQ(reading.song.title, Repeated("", "[{.", 300, ""));
  EXPECT_EQ(reading.warnings.size(), 2u);  // note and a, kept
}

TEST(ReadSong, ReadsRowsFromTheSongsFolderAndNamesAMissingSong) {
  const fs::path dir = fs::temp_directory_path() / "tindral-song-test";
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // ReadSong opens the file.
  std::ofstream(dir / "b.tindral") << "format = 1\n[[row]]\nrow = 1\nfile = \"x.txt\"\n";
  EXPECT_EQ(tindral::ReadSong(dir / "b.tindral").song.rows[0].file, (dir / "x.txt").string());
  try {
    (void)tindral::ReadSong(dir / "none.tindral");
    FAIL() << "a missing song was read";
  } catch (const SongError& e) {
    // Nothing was read, so the message has no line or column, just the path and the system's
    // reason.
    EXPECT_EQ(std::string(e.what()), (dir / "none.tindral").string() + ": No such file or directory");
  }
  fs::remove_all(dir);
}

}  // namespace
