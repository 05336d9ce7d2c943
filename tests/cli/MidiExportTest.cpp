// The MIDI file export: the messages the window's Play would send, read back from the file.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "CliTestSupport.h"
#include "ExportCommands.h"
#include "MidiNotes.h"
#include "SmfReader.h"

using namespace clitest;

namespace {

// Status bytes with the channel nibble left at zero; a message's full status is one of these ORed
// with its channel, so a note on for channel 9 is 0x99.
constexpr std::uint8_t kProgram = 0xC0, kOn = 0x90, kOff = 0x80;

// One row argument of the command. Rows count by position, so an empty one must still be passed to
// keep the numbers of the rows after it.
struct Row {
  std::string name;   // "" for an empty row ("-")
  std::string score;  // the file's text
};

// A track as it should be read back: the row's file name as its title, and its channel messages in
// file order.
struct ExpectedTrack {
  std::string name;
  std::vector<SmfMessage> messages;
};

// One parameter of the suite. `tracks` has entries just for the rows that have a file, so it can
// be shorter than `rows`; options still use the row number, counted with the empty rows.
struct MidiCase {
  const char* title;
  std::vector<Row> rows;
  std::vector<std::string> options;
  std::vector<ExpectedTrack> tracks;  // after the tempo track
};

// GoogleTest finds this overload by argument-dependent lookup and prints the title for a failed
// case, where it would otherwise dump the bytes of the struct.
void PrintTo(const MidiCase& c, std::ostream* os) { *os << c.title; }

// A note as Play sends it: program change and note on at `start`, note off at `end`.
std::vector<SmfMessage> Note(std::int64_t start, std::int64_t end, int ch, int program, int key,
                             int velocity) {
  // The explicit casts are needed because narrowing an int inside the braces below would not
  // compile. The note off repeats the velocity of its note on, and the comparison covers that byte
  // too.
  const auto c = static_cast<std::uint8_t>(ch);
  const auto k = static_cast<std::uint8_t>(key), v = static_cast<std::uint8_t>(velocity);
  return {{start, std::uint8_t(kProgram | c), std::uint8_t(program), 0},
          {start, std::uint8_t(kOn | c), k, v},
          {end, std::uint8_t(kOff | c), k, v}};
}

// A program change with no note after it: what is expected for a rest, and also for a key above
// 127. The time it takes shows in the start of the next event.
std::vector<SmfMessage> Rest(std::int64_t start, int ch, int program) {
  return {{start, std::uint8_t(kProgram | ch), std::uint8_t(program), 0}};
}

// Messages of a row in Play's order: each event's program change and note on come before the
// note off of a later-starting note only if they are earlier; ties keep Play's order.
std::vector<SmfMessage> Seq(std::initializer_list<std::vector<SmfMessage>> events) {
  std::vector<SmfMessage> all;
  for (const auto& e : events) all.insert(all.end(), e.begin(), e.end());
  // The sort must be stable. With Note(0, 500) and Note(500, 1000), the note off at 500 stands in
  // front of the program change at 500 and has to stay there, since the track is compared message
  // by message.
  std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
  return all;
}

// Key and tempo lines that the scores below extend with their notes. Degree 1 is key 60, and a
// beat lasts 60000 / 120 = 500 ms.
const std::string kC120 = "1=C\n120\n";

class MidiExportTest : public ::testing::TestWithParam<MidiCase> {};

// Writes the rows to scratch files, runs the command on them, and compares each track read back
// with the expected one: title first, then the exact list of messages.
TEST_P(MidiExportTest, FileHoldsWhatPlaySends) {
  const MidiCase& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> args = {"-o", dir.File("out.mid")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  for (const Row& row : c.rows)
    args.push_back(row.name.empty() ? "-" : dir.Write(row.name, row.score));

  const CommandResult r = RunCommand(tindral::MidiCommand, args);
  ASSERT_EQ(r.status, 0) << r.err;
  // A successful export must also be silent: a warning on the error stream fails the case even
  // with status 0.
  EXPECT_EQ(r.err, "");

  const Smf smf = ReadSmf(dir.File("out.mid"));
  EXPECT_EQ(smf.format, 1);
  // Fatal on a mismatch, because the checks below index smf.tracks by the expected count plus the
  // tempo track.
  ASSERT_EQ(smf.tracks.size(), c.tracks.size() + 1);
  EXPECT_TRUE(smf.tracks[0].messages.empty()) << "the first track holds only the tempo";
  for (std::size_t t = 0; t < c.tracks.size(); ++t) {
    EXPECT_EQ(smf.tracks[t + 1].name, c.tracks[t].name);
    EXPECT_EQ(smf.tracks[t + 1].messages, c.tracks[t].messages) << "track " << t + 1;
  }
}

// Numbers behind the cases: volume v of 10 gives 127 * v / 10 cut to a whole number, so 5 is 63, 3
// is 38 and 1 is 12. Each "-" halves, so ten of them turn 500 ms into 0. 7^^^^^ is 71 + 60 = 131,
// above 127. At tempo 100 the notes last 599, 898 and 74 ms, 1571 a round and 4713 after three.
// Tempo 0.0001 makes a beat 600,000,000 ms, while a delta time holds at most 268,435,455. Cases
// are named by index because test names cannot contain the titles' spaces.
INSTANTIATE_TEST_SUITE_P(
    Scores, MidiExportTest,
    ::testing::Values(
        MidiCase{"three notes with the defaults: program 0, velocity 127",
                 {{"a.txt", kC120 + "1 2 3"}},
                 {},
                 {{"a.txt", Seq({Note(0, 500, 0, 0, 60, 127), Note(500, 1000, 0, 0, 62, 127),
                                 Note(1000, 1500, 0, 0, 64, 127)})}}},
        MidiCase{"a rest sends only its program change and takes its time",
                 {{"a.txt", kC120 + "1 0 1-"}},
                 {},
                 {{"a.txt", Seq({Note(0, 500, 0, 0, 60, 127), Rest(500, 0, 0),
                                 Note(1000, 1250, 0, 0, 60, 127)})}}},
        MidiCase{"instrument and volume of the row; other rows keep the defaults",
                 {{"a.txt", kC120 + "1"}, {"b.txt", kC120 + "5 6"}},
                 {"--instrument", "2=40", "--volume=2=5", "--volume", "1=1"},
                 {{"a.txt", Note(0, 500, 0, 0, 60, 12)},
                  {"b.txt", Seq({Note(0, 500, 1, 40, 67, 63), Note(500, 1000, 1, 40, 69, 63)})}}},
        MidiCase{"volume 0 sends note ons of velocity 0",
                 {{"a.txt", kC120 + "3"}},
                 {"--volume", "1=0"},
                 {{"a.txt", Note(0, 500, 0, 0, 64, 0)}}},
        MidiCase{"the percussion row plays on channel 9 with program 0",
                 {{"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""},
                  {"", ""}, {"", ""}, {"drums.txt", "1=C^\n120\n1 1-"}},
                 {"--volume", "10=3", "--instrument", "10=0"},
                 {{"drums.txt", Seq({Note(0, 500, 9, 0, 72, 38), Note(500, 750, 9, 0, 72, 38)})}}},
        MidiCase{"a key above 127 sends nothing but takes its time",
                 {{"a.txt", kC120 + "7^^^^^ 1"}},
                 {},
                 {{"a.txt", Seq({Rest(0, 0, 0), Note(500, 1000, 0, 0, 60, 127)})}}},
        MidiCase{"a negative tempo gives notes of no length",
                 {{"a.txt", "1=C\n-120\n1 2"}},
                 {},
                 {{"a.txt", Seq({Note(0, 0, 0, 0, 60, 127), Note(0, 0, 0, 0, 62, 127)})}}},
        MidiCase{"a note halved to 0 ms ends where it starts",
                 {{"a.txt", kC120 + "1---------- 2"}},
                 {},
                 {{"a.txt", Seq({Note(0, 0, 0, 0, 60, 127), Note(0, 500, 0, 0, 62, 127)})}}},
        MidiCase{"odd milliseconds stay exact over a long piece",
                 {{"a.txt", "1=C\n100\n1 2. 3--- 1 2. 3--- 1 2. 3---"}},
                 {},
                 {{"a.txt", Seq({Note(0, 599, 0, 0, 60, 127), Note(599, 1497, 0, 0, 62, 127),
                                 Note(1497, 1571, 0, 0, 64, 127), Note(1571, 2170, 0, 0, 60, 127),
                                 Note(2170, 3068, 0, 0, 62, 127), Note(3068, 3142, 0, 0, 64, 127),
                                 Note(3142, 3741, 0, 0, 60, 127), Note(3741, 4639, 0, 0, 62, 127),
                                 Note(4639, 4713, 0, 0, 64, 127)})}}},
        MidiCase{"empty rows keep the row numbers of the rows after them",
                 {{"a.txt", kC120 + "1"}, {"", ""}, {"c.txt", kC120 + "2"}},
                 {"--instrument", "3=73"},
                 {{"a.txt", Note(0, 500, 0, 0, 60, 127)},
                  {"c.txt", Note(0, 500, 2, 73, 62, 127)}}},
        MidiCase{"a note longer than one delta time can hold (74 hours)",
                 {{"a.txt", "1=C\n0.0001\n1 2"}},
                 {},
                 {{"a.txt", Seq({Note(0, 600'000'000, 0, 0, 60, 127),
                                 Note(600'000'000, 1'200'000'000, 0, 0, 62, 127)})}}},
        MidiCase{"a score with no notes gives a named, empty track",
                 {{"empty.txt", kC120 + " 1 2"}},
                 {},
                 {{"empty.txt", {}}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A tempo of 500000 microseconds per quarter note over 500 ticks per quarter makes 1000
// microseconds a tick. The other tests rely on this when they take ticks for milliseconds.
TEST(MidiExport, OneTickIsOneMillisecond) {
  ScratchDir dir;
  const auto r = RunCommand(tindral::MidiCommand,
                     {"-o", dir.File("out.mid"), dir.Write("a.txt", kC120 + "1")});
  ASSERT_EQ(r.status, 0) << r.err;
  const Smf smf = ReadSmf(dir.File("out.mid"));
  EXPECT_EQ(smf.division, 500);
  EXPECT_EQ(smf.tempos, std::vector<std::uint32_t>{500000});
}

// Parses midicsv's text for the channel messages, times in ticks (= ms in our files).
std::map<int, std::vector<SmfMessage>> MidicsvMessages(const std::string& csv) {
  // Keyed by midicsv's own track number, which starts at 1. A track without channel messages, such
  // as the tempo track, gets no entry.
  std::map<int, std::vector<SmfMessage>> tracks;
  std::istringstream in(csv);
  std::string line;
  while (std::getline(in, line)) {
    // b is set afresh for each line because a program change has five fields and leaves it unread.
    int track, time, channel, a, b = 0;
    char type[32];
    // Five fields are the least a channel message has. A title or tempo line yields fewer and is
    // skipped. The width 31 leaves room in `type` for the closing null.
    if (std::sscanf(line.c_str(), "%d, %d, %31[^,], %d, %d, %d", &track, &time, type, &channel,
                    &a, &b) < 5)
      continue;
    const std::string t = type;
    std::uint8_t status = t == "Note_on_c" ? kOn : t == "Note_off_c" ? kOff
                        : t == "Program_c" ? kProgram : 0;
    // The header line also scans as six fields, so the count alone does not keep it out; its type
    // matches none of the three and ends here.
    if (!status) continue;
    if (status == kProgram) b = 0;
    tracks[track].push_back({time, std::uint8_t(status | channel), std::uint8_t(a),
                             std::uint8_t(b)});
  }
  return tracks;
}

// Runs a shell command and returns what it writes to standard output. The exit status is dropped,
// so callers judge success by the text or by the file produced. If the pipe cannot be opened the
// result is empty; unique_ptr does not call pclose on null.
std::string Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, n);
  return text;
}

// Has an independent reader decode the file, so that an error shared by the export and ReadSmf
// cannot hide. The score mixes accidentals, octave marks, rests and an empty row.
TEST(MidiExport, MidicsvReadsTheSameMessages) {
  if (std::string(MIDICSV).empty()) GTEST_SKIP() << "midicsv is not installed";
  ScratchDir dir;
  const auto r = RunCommand(tindral::MidiCommand,
                     {"-o", dir.File("out.mid"), "--volume", "3=4",
                      dir.Write("a.txt", "1=D\n144\n1 2. 3- 0 5^+ 7vv#"), "-",
                      dir.Write("c.txt", "1=F\n90\n6 5-- 4 0--- 3")});
  ASSERT_EQ(r.status, 0) << r.err;
  const Smf ours = ReadSmf(dir.File("out.mid"));
  // Error output is folded into the text so that a failed assertion shows what midicsv complained
  // about.
  const std::string csv = Output(std::string(MIDICSV) + " " + dir.File("out.mid") + " 2>&1");
  // This closing record shows that midicsv read through to the end of the file.
  ASSERT_NE(csv.find("End_of_file"), std::string::npos) << csv;
  EXPECT_NE(csv.find("2, 0, Title_t, \"a.txt\""), std::string::npos) << csv;
  const auto theirs = MidicsvMessages(csv);
  // Rows 1 and 3 are the two tracks with messages. midicsv counts tracks from 1 and the tempo
  // track is its number 1, so its tracks 2 and 3 are ours.tracks[1] and [2].
  ASSERT_EQ(theirs.size(), 2u);
  EXPECT_EQ(theirs.at(2), ours.tracks[1].messages);
  EXPECT_EQ(theirs.at(3), ours.tracks[2].messages);
}

// The same tune in ABC notation, converted by abc2midi, must give the same notes.
TEST(MidiExport, AgreesWithAbc2midi) {
  if (std::string(ABC2MIDI).empty()) GTEST_SKIP() << "abc2midi is not installed";
  ScratchDir dir;
  // Key D: 1 2 3 4 5 6 7 are D E F# G A B C#; one beat is a quarter note at 120 per minute.
  const std::string score = "1=D\n120\n1 2 3 4 | 5 5- 6- 5. 4- | 3+ 0 1^ | 7v-- 1-- 2- 3b\n";
  // Bar by bar the same tune: "-" is /2, "--" is /4, "." is 3/2 and "3+" is F2. K:D sharpens F and
  // C, so 3b needs the natural sign in =F.
  const std::string abc =
      "X:1\nT:peer\nM:4/4\nL:1/4\nQ:1/4=120\nK:D\n"
      "D E F G | A A/2 B/2 A3/2 G/2 | F2 z d | C/4 D/4 E/2 =F |\n";
  const auto r = RunCommand(tindral::MidiCommand,
                     {"-o", dir.File("ours.mid"), dir.Write("tune.txt", score)});
  ASSERT_EQ(r.status, 0) << r.err;
  dir.Write("peer.abc", abc);
  const std::string log = Output(std::string(ABC2MIDI) + " " + dir.File("peer.abc") + " -o " +
                                 dir.File("peer.mid") + " 2>&1");
  // Output gives no exit status, so the existence of the file is the test of success; the log goes
  // into the failure message.
  ASSERT_TRUE(std::filesystem::exists(dir.File("peer.mid"))) << log;

  struct Played { int key; std::int64_t on, off; };
  // Reduces a file to key, onset and end, leaving out channel, program and velocity, in which the
  // two programs may differ. `off` stays -1 for a note that is never ended, which the time check
  // then catches.
  auto notes = [](const Smf& smf) {
    std::vector<Played> out;
    std::map<int, std::size_t> sounding;  // key -> index in out
    for (const SmfTrack& t : smf.tracks)
      for (const SmfMessage& m : t.messages) {
        const int kind = m.status & 0xF0;
        // A note on of velocity 0 counts as a note off, as MIDI defines it, so either way of
        // ending a note gives the same list.
        if (kind == kOn && m.data2 > 0) {
          sounding[m.data1] = out.size();
          out.push_back({m.data1, m.ms, -1});
        } else if ((kind == kOff || kind == kOn) && sounding.count(m.data1)) {
          out[sounding[m.data1]].off = m.ms;
          sounding.erase(m.data1);
        }
      }
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.on < b.on; });
    return out;
  };
  const auto ours = notes(ReadSmf(dir.File("ours.mid")));
  const auto peer = notes(ReadSmf(dir.File("peer.mid")));
  // Four notes, five, two and four in the bars; the rest in the third bar is not counted.
  ASSERT_EQ(ours.size(), 15u);
  // Must hold before peer[0] and peer[i] are read below.
  ASSERT_EQ(peer.size(), ours.size());
  // abc2midi may start the tune a little later; compare times from each file's first note.
  const std::int64_t shift = peer[0].on - ours[0].on;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE("note " + std::to_string(i));
    EXPECT_EQ(peer[i].key, ours[i].key);
    EXPECT_NEAR(peer[i].on - shift, ours[i].on, 3);
    EXPECT_NEAR(peer[i].off - shift, ours[i].off, 3);
  }
}

// A track lasts as long as its row plays: a closing rest, or a closing note above key 127 that
// sounds nothing, still takes its time, as it does in the WAV export.
TEST(MidiExport, EachTrackEndsWhereItsRowEnds) {
  ScratchDir dir;
  const struct {
    const char* score;
    std::int64_t endMs;
  } rows[] = {
      {"1 0+++", 2500},  // a note, then a rest of four beats
      {"1 2", 1000},
      {"1 7^^^^", 1000},  // the last note is above key 127
      {" 1", 0},          // no events at all
  };
  std::vector<std::string> args = {"-o", dir.File("out.mid")};
  for (std::size_t i = 0; i < std::size(rows); ++i)
    args.push_back(dir.Write("row" + std::to_string(i) + ".txt", kC120 + rows[i].score));
  const auto r = RunCommand(tindral::MidiCommand, args);
  ASSERT_EQ(r.status, 0) << r.err;
  const Smf smf = ReadSmf(dir.File("out.mid"));
  ASSERT_EQ(smf.tracks.size(), std::size(rows) + 1);  // the tempo track comes first
  // The end of the track is checked, not its last message: for "1 0+++" the last message is the
  // rest's program change at 500 ms, while the row ends at 500 + 4 * 500 = 2500 ms.
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(smf.tracks[i + 1].endMs, rows[i].endMs) << rows[i].score;
}

}  // namespace

namespace {

// Options to put before the rows, and the notes expected in the order NotesOf returns them: by
// onset, then channel, then key, so the two rows interleave.
struct PracticeCase {
  std::vector<std::string> options;
  std::vector<clitest::SoundedNote> notes;  // rows 1 and 10 of kPracticeRows
};

// Row 1 a melody, row 10 the drums: 500 ms a beat.
const std::string kPracticeMelody = "1=C\n120\n1 2- 3-\n";  // 60 500 ms, 62 and 64 250 ms
const std::string kPracticeDrums = "1=C\n120\n1vv 2vv\n";   // keys 36, 38

class MidiPracticeTest : public ::testing::TestWithParam<PracticeCase> {};

// --speed scales every moment from the score's own (no rounding adds up); --transpose moves
// every row but the percussion row; the file is what the window plays at those settings.
TEST_P(MidiPracticeTest, PlaysAtTheSpeedAndInTheKeyGiven) {
  ScratchDir dir;
  std::vector<std::string> args = {"-o", dir.File("out.mid")};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.push_back(dir.Write("melody.txt", kPracticeMelody));
  // Eight empty rows put the drums in row 10, the percussion row, which plays on channel 9.
  for (int row = 2; row <= 9; ++row) args.push_back("-");
  args.push_back(dir.Write("drums.txt", kPracticeDrums));
  const CommandResult r = RunCommand(tindral::MidiCommand, args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<clitest::SoundedNote> notes = clitest::NotesOf(ReadSmf(dir.File("out.mid")));
  // Program and velocity are cleared on both sides, since these cases are about time and key; the
  // expected notes carry 0 in both fields.
  for (auto& n : notes) n.program = n.velocity = 0;
  EXPECT_EQ(notes, GetParam().notes);
}

// At speed 150 the second drum note ends at 1000 / 1.5 = 667 ms; adding two rounded beats of 333
// would give 666. Speed 50 doubles each time. Transposing by +2 moves key 60 to 62 and leaves drum
// key 36 alone.
INSTANTIATE_TEST_SUITE_P(
    Options, MidiPracticeTest,
    ::testing::Values(
        PracticeCase{{}, {{0, 60, 0, 500, 0, 0}, {9, 36, 0, 500, 0, 0}, {0, 62, 500, 750, 0, 0},
                          {9, 38, 500, 1000, 0, 0}, {0, 64, 750, 1000, 0, 0}}},
        PracticeCase{{"--speed", "50", "--transpose", "+2"},
                     {{0, 62, 0, 1000, 0, 0}, {9, 36, 0, 1000, 0, 0}, {0, 64, 1000, 1500, 0, 0},
                      {9, 38, 1000, 2000, 0, 0}, {0, 66, 1500, 2000, 0, 0}}},
        PracticeCase{{"--speed=150", "--transpose=-12"},
                     {{0, 48, 0, 333, 0, 0}, {9, 36, 0, 333, 0, 0}, {0, 50, 333, 500, 0, 0},
                      {9, 38, 333, 667, 0, 0}, {0, 52, 500, 667, 0, 0}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(MidiPractice, ValuesOutOfRangeAreUsageErrors) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kPracticeMelody);
  // The first element spells out its type because the loop deduces the list's element type from
  // it; the bare braces after it convert to that type.
  for (const std::vector<std::string> options :
       {std::vector<std::string>{"--speed", "20"}, {"--speed", "201"}, {"--speed", "fast"},
        {"--transpose", "13"}, {"--transpose", "-13"}, {"--transpose", "1.5"}}) {
    std::vector<std::string> args = {"-o", dir.File("out.mid")};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(score);
    const CommandResult r = RunCommand(tindral::MidiCommand, args);
    EXPECT_EQ(r.status, 2) << options[0] << " " << options[1];
    // The message must name the option at fault, not just report a usage error.
    EXPECT_NE(r.err.find(options[0]), std::string::npos) << r.err;
  }
  // One check after the loop covers all the runs, as they share the output path: a rejected value
  // must stop the command before it creates the file.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.mid")));
}

}  // namespace
