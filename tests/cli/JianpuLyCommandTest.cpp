// jianpu-ly files on the command line: every part in a row of its own (one MIDI track each,
// named after the file and the part, with its instrument's program), --part, the shared samples'
// notes through `midi`, check's findings and the language that `events` names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "CliTestSupport.h"
#include "EventsCommand.h"
#include "ExportCommands.h"
#include "MidiNotes.h"
#include "MusicXmlCommands.h"
#include "ScoreCheck.h"
#include "Subcommand.h"

using namespace clitest;

namespace {

namespace fs = std::filesystem;

// Three parts: a named voice, an unnamed part, a named instrument.
const std::string kHymn =
    "title=Hymn\n1=C\n4/4\n4=120\n"
    "instrument=Soprano\n3 4 5 5 |\n"
    "NextPart\n2 2 3 3 |\n"
    "NextPart\ninstrument=Cello\n1, - 5,, - |\n";
const std::vector<int> kHymnKeys[] = {{64, 65, 67, 67}, {62, 62, 64, 64}, {48, 43}};
const std::string kClassic = "1=C\n120\n1 2 3\n";

CommandResult Events(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = tindral::RunSubcommand(*tindral::MakeEventsCommand(), args, out, err);
  return {status, out.str(), err.str()};
}

// The tracks that sound: their names, and by channel the keys and the program they play.
struct Tracks {
  std::vector<std::string> names;
  std::map<int, std::vector<int>> keys;
  std::map<int, int> programs;
};

Tracks TracksOf(const std::string& midi) {
  Tracks t;
  const Smf smf = ReadSmf(midi);
  for (const SmfTrack& track : smf.tracks)
    if (!track.messages.empty()) t.names.push_back(track.name);
  for (const SoundedNote& n : NotesOf(smf)) {
    t.keys[n.channel].push_back(n.key);
    t.programs[n.channel] = n.program;
  }
  return t;
}

struct PartsCase {
  const char* title;
  std::vector<std::string> args;  // "@" the hymn, "#" the hymn by another name, "=" a classic score
  std::vector<std::string> names;  // the tracks in row order
  std::vector<int> parts;          // the hymn's part each row plays (from 0), -1 the classic score,
                                   // -2 none (the row is empty)
  std::vector<int> programs;
};

void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.title; }

class PartsToRows : public ::testing::TestWithParam<PartsCase> {};

TEST_P(PartsToRows, EachPartIsARowAndATrack) {
  const PartsCase& c = GetParam();
  ScratchDir dir;
  const std::string hymn = dir.Write("hymn.jly", kHymn);
  const std::string byContent = dir.Write("hymn.txt", kHymn);
  const std::string classic = dir.Write("b.txt", kClassic);
  std::vector<std::string> args = {"-o", dir.File("out.mid")};
  for (const std::string& a : c.args) args.push_back(a == "@" ? hymn : a == "#" ? byContent : a == "=" ? classic : a);
  const CommandResult r = RunCommand(tindral::MidiCommand, args);
  ASSERT_EQ(r.status, 0) << r.err;
  const Tracks t = TracksOf(dir.File("out.mid"));
  EXPECT_EQ(t.names, c.names);
  ASSERT_EQ(t.keys.size(), static_cast<std::size_t>(std::count_if(c.parts.begin(), c.parts.end(),
                                                                  [](int p) { return p != -2; })));
  for (std::size_t row = 0; row < c.parts.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row + 1));
    const int channel = static_cast<int>(row);
    if (c.parts[row] == -2) {
      EXPECT_EQ(t.keys.count(channel), 0u);
      continue;
    }
    const std::vector<int> keys = c.parts[row] < 0 ? std::vector<int>{60, 62, 64} : kHymnKeys[c.parts[row]];
    EXPECT_EQ(t.keys.at(channel), keys);
    EXPECT_EQ(t.programs.at(channel), c.programs[row]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PartsToRows,
    ::testing::Values(
        // Soprano sings choir aahs (52), Cello plays 42; the part without a name keeps 0.
        PartsCase{"every part, then the next file",
                  {"@", "="},
                  {"hymn.jly · 1 Soprano", "hymn.jly · 2", "hymn.jly · 3 Cello", "b.txt"},
                  {0, 1, 2, -1},
                  {52, 0, 42, 0}},
        PartsCase{"--instrument gives a part's row its program",
                  {"--instrument", "3=40", "--instrument", "2=5", "@"},
                  {"hymn.jly · 1 Soprano", "hymn.jly · 2", "hymn.jly · 3 Cello"},
                  {0, 1, 2},
                  {52, 5, 40}},
        PartsCase{"--part chooses of the file after it only",
                  {"=", "--part", "3", "@", "@"},
                  {"b.txt", "hymn.jly · 3 Cello", "hymn.jly · 1 Soprano", "hymn.jly · 2", "hymn.jly · 3 Cello"},
                  {-1, 2, 0, 1, 2},
                  {0, 42, 52, 0, 42}},
        // As in the window, a part after the first passes over the percussion row.
        PartsCase{"parts from row 9 leave row 10 empty",
                  {"=", "=", "=", "=", "=", "=", "=", "=", "@"},
                  {"b.txt", "b.txt", "b.txt", "b.txt", "b.txt", "b.txt", "b.txt", "b.txt", "hymn.jly · 1 Soprano",
                   "hymn.jly · 2", "hymn.jly · 3 Cello"},
                  {-1, -1, -1, -1, -1, -1, -1, -1, 0, -2, 1, 2},
                  {0, 0, 0, 0, 0, 0, 0, 0, 52, 0, 0, 42}},
        PartsCase{"jianpu-ly by its content alone",
                  {"--part=2", "#"},
                  {"hymn.txt · 2"},
                  {1},
                  {0}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The MusicXML export names its parts as the MIDI tracks are named.
// A part is named by its instrument= as written, else by the instrument its row plays; the
// file's name is no part's name.
TEST(PartsToRows, MusicXmlPartsAreNamedAfterTheirInstruments) {
  ScratchDir dir;
  const std::string hymn = dir.Write("hymn.jly", kHymn);
  const CommandResult r = RunCommand(tindral::MusicXmlCommand, {"-o", dir.File("o.musicxml"), hymn});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string xml = ReadFile(dir.File("o.musicxml"));
  for (const char* name : {"Soprano", "大钢琴（声学钢琴）", "Cello"})
    EXPECT_NE(xml.find(std::string("<part-name>") + name + "</part-name>"), std::string::npos) << name;
  EXPECT_EQ(xml.find("<part-name>hymn.jly"), std::string::npos);
}

struct PartsErrorCase {
  std::vector<std::string> args;  // "@" the hymn, "=" a classic score
  const char* reason;
};

TEST(PartsToRows, RowsThatCannotBeAreUsageErrors) {
  std::vector<std::string> fifteen(14, "=");
  fifteen.push_back("@");
  const PartsErrorCase cases[] = {
      {{"--part", "4", "@"}, "hymn.jly has 3 parts"},
      {{"--part", "2", "="}, "b.txt has 1 part"},
      {{"@", "--part", "1"}, "--part 1 is followed by no FILE"},
      {{"--part", "1", "-", "@"}, "--part 1 is followed by -, an empty row"},
      {{"--part", "1", "--part", "2", "@"}, "--part is given twice for"},
      {{"--part", "0", "@"}, "--part must be a whole number from 1"},
      {fifteen, "hymn.jly: its 3 parts need rows 15 to 17, but there are 16 rows"},
      {{"--volume", "4=3", "@"}, "--volume names row 4, which has no score file"},
      {{"--instrument", "2=3", "--part", "1", "@"}, "--instrument names row 2, which has no score file"},
  };
  for (const auto& c : cases) {
    for (auto command : {tindral::MidiCommand, tindral::MusicXmlCommand}) {
      ScratchDir dir;
      const std::string hymn = dir.Write("hymn.jly", kHymn);
      const std::string classic = dir.Write("b.txt", kClassic);
      std::vector<std::string> args = {"-o", dir.File(command == tindral::MidiCommand ? "o.mid" : "o.musicxml")};
      for (const std::string& a : c.args) args.push_back(a == "@" ? hymn : a == "=" ? classic : a);
      SCOPED_TRACE(::testing::PrintToString(c.args));
      const CommandResult r = RunCommand(command, args);
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Usage: tindral-cli"), std::string::npos) << r.err;
      EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"b.txt", "hymn.jly"})) << "nothing written";
    }
  }
}

// Every shared sample (NAME.jly beside NAME.notes: onset ms, key, length ms, track, velocity;
// track 2 the first part) through `tindral-cli midi`: each part on its row's channel, every
// note's key, onset and length within 1 ms, and its velocity, which the full volume leaves as
// the part's dynamics give it.
TEST(JianpuLySamples, MidiPlaysTheNotesTheyList) {
  const fs::path folder(TINDRAL_JLY_SAMPLES);
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no samples at " << folder;
  std::vector<fs::path> samples;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".jly") samples.push_back(entry.path());
  std::sort(samples.begin(), samples.end());
  ASSERT_FALSE(samples.empty());
  struct Note {
    int channel, key;
    double onset, length;
    int velocity;
  };
  const auto order = [](const Note& a, const Note& b) {
    return std::tie(a.channel, a.onset, a.key) < std::tie(b.channel, b.onset, b.key);
  };
  ScratchDir dir;
  for (const fs::path& jly : samples) {
    SCOPED_TRACE(jly.filename().string());
    fs::path notesPath = jly;
    notesPath.replace_extension(".notes");
    std::vector<Note> expected;
    std::istringstream lines(ReadFile(notesPath.string()));
    Note n{};
    int track = 0;
    while (lines >> n.onset >> n.key >> n.length >> track >> n.velocity) {
      n.channel = track - 2;
      expected.push_back(n);
    }
    ASSERT_FALSE(expected.empty());
    const std::string midi = dir.File(jly.stem().string() + ".mid");
    const CommandResult r = RunCommand(tindral::MidiCommand, {"-o", midi, jly.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Note> got;
    for (const SoundedNote& s : NotesOf(ReadSmf(midi)))
      got.push_back({s.channel, s.key, double(s.on), double(s.off - s.on), s.velocity});
    std::sort(expected.begin(), expected.end(), order);
    std::sort(got.begin(), got.end(), order);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i) + " expected at " + std::to_string(expected[i].onset) + " ms");
      EXPECT_EQ(got[i].channel, expected[i].channel);
      EXPECT_EQ(got[i].key, expected[i].key);
      EXPECT_LE(std::abs(got[i].onset - expected[i].onset), 1.0);
      EXPECT_LE(std::abs(got[i].length - expected[i].length), 1.0);
      EXPECT_EQ(got[i].velocity, expected[i].velocity);
    }
  }
}

struct Expected {
  int line, column;
  const char* english;  // part of the message
  const char* chinese;
};

struct SongCheckCase {
  const char* title;
  std::string text;  // of song.jly
  int transpose;
  std::vector<Expected> found;
};

void PrintTo(const SongCheckCase& c, std::ostream* os) { *os << c.title; }

class SongCheck : public ::testing::TestWithParam<SongCheckCase> {};

TEST_P(SongCheck, ReportsTheReadersFindingsAtTheirPlaces) {
  const SongCheckCase& c = GetParam();
  ScratchDir dir;
  const std::string path = dir.Write("song.jly", c.text);
  for (const auto language : {tindral::CheckLanguage::English, tindral::CheckLanguage::Chinese}) {
    const bool chinese = language == tindral::CheckLanguage::Chinese;
    const std::vector<std::string> lines = tindral::CheckScoreFile(path, language, c.transpose);
    ASSERT_EQ(lines.size(), c.found.size() + 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], path + (chinese ? ": 按 jianpu-ly 读取（UTF-8）" : ": read as jianpu-ly (UTF-8)"));
    for (std::size_t i = 0; i < c.found.size(); ++i) {
      const std::string prefix = path + ":" + std::to_string(c.found[i].line) + ":" +
                                 std::to_string(c.found[i].column) + ": ";
      EXPECT_EQ(lines[i + 1].rfind(prefix, 0), 0u) << lines[i + 1] << "\nexpected " << prefix;
      const char* words = chinese ? c.found[i].chinese : c.found[i].english;
      EXPECT_NE(lines[i + 1].find(words), std::string::npos) << lines[i + 1] << "\nexpected " << words;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Findings, SongCheck,
    ::testing::Values(
        SongCheckCase{"nothing in a good song", "title=Good\n1=C\n3/4\n1 2 3 | 5 - - |\n", 0, {}},
        SongCheckCase{"bars, tokens, kept code and jumps, in text order",
                      "1=C\n4/4\n1 2 3 | 4 5 6 7 1 |\nfoo 1 2 3 4 |\nLP: \\tweak :LP\n1 2 3 4 DS |\n",
                      0,
                      {{3, 7, "a bar shorter than its metre", "小节太短"},
                       {3, 19, "a bar longer than its metre", "小节太长"},
                       {4, 1, "\"foo\" is not known", "“foo” 无法识别"},
                       {5, 1, "LilyPond code kept as written", "LilyPond 代码"},
                       {6, 9, "no Segno to go back to", "没有 Segno"}}},
        SongCheckCase{"more syllables than notes", "1=C\n4/4\n1 2 3 4 |\nL: a b c d e f\n", 0,
                      {{4, 12, "6 syllables for 4 notes", "6"}}},
        // A note played twice by the repeat is told once.
        SongCheckCase{"--transpose silences a note", "1=C\n4/4\nR{ 6'''' 2 3 4 }\n", 12,
                      {{3, 4, "key 117 becomes 129, above 127", "超过 127"}}},
        SongCheckCase{"--transpose that keeps every note", "1=C\n4/4\nR{ 6'''' 2 3 4 }\n", -12, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// check's exit status and its song: a jianpu-ly file with findings fails as a classic one does,
// and a song whose rows play parts of one file checks that file once.
TEST(SongCheck, ExitStatusAndEachFileOnce) {
  ScratchDir dir;
  const std::string good = dir.Write("good.jly", kHymn);
  const std::string bad = dir.Write("bad.jly", "1=C\n4/4\n1 2 3 | 1 2 3 4 |\n");
  setenv("LC_ALL", "C", 1);  // English
  const CommandResult clean = RunCommand(tindral::CheckCommand, {good});
  const CommandResult r = RunCommand(tindral::CheckCommand, {good, bad});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, good + ": read as jianpu-ly (UTF-8)\n" + bad + ": read as jianpu-ly (UTF-8)\n" + bad +
                       ":3:7: a bar shorter than its metre: 3 × ♩ where 4 × ♩ fit\n");
  const std::string song = dir.Write("s.tindral", "format = 1\n[[row]]\nrow = 1\nfile = \"" + good +
                                                      "\"\n[[row]]\nrow = 2\nfile = \"" + good + "\"\n");
  const CommandResult once = RunCommand(tindral::CheckCommand, {song});
  unsetenv("LC_ALL");
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(once.status, 0) << once.err;
  EXPECT_EQ(once.out, good + ": read as jianpu-ly (UTF-8)\n");
}

// events says the language each text is read in, on its header line, after the fields it had;
// a jianpu-ly file prints each line of each part (a chord is as many lines as its keys).
TEST(EventsLanguage, EachHeaderLineNamesTheLanguage) {
  ScratchDir dir;
  const std::string classic = dir.Write("a.txt", kClassic);
  const std::string song = dir.Write("chords.jly", "1=C\n4/4\n4=120\n135 q1 q1 - 2 |\nNextPart\n1, 2, 3, 4, |\n");
  const std::string part1 =
      "midTune=60 beat=120 beatMs=500 ptr=4 language=jianpu-ly part=1 parts=2 line=1 lines=3\n"
      "60 500\n60 250\n60 750\n62 500\n"
      "midTune=60 beat=120 beatMs=500 ptr=2 language=jianpu-ly part=1 parts=2 line=2 lines=3\n"
      "64 500\n0 1500\n"
      "midTune=60 beat=120 beatMs=500 ptr=2 language=jianpu-ly part=1 parts=2 line=3 lines=3\n"
      "67 500\n0 1500\n";
  const std::string part2 =
      "midTune=60 beat=120 beatMs=500 ptr=4 language=jianpu-ly part=2 parts=2 line=1 lines=1\n"
      "48 500\n50 500\n52 500\n53 500\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    const char* err;
  } cases[] = {
      {{classic}, 0, "midTune=60 beat=120 beatMs=500 ptr=3 language=classic\n60 500\n62 500\n64 500\n", ""},
      {{song}, 0, part1 + part2, ""},
      {{"--part", "2", song}, 0, part2, ""},
      {{"--part", "3", song}, 2, "", "chords.jly has 2 parts"},
      {{"--part", "2", classic}, 2, "", "has 1 part"},
      {{"--part", "x", song}, 2, "", "--part must be a whole number from 1, not \"x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandResult r = Events(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
