// tindral-cli import: MusicXML in, numbered-notation score files out.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>

#include "CliTestSupport.h"
#include "JlyReader.h"
#include "ImportTestSupport.h"
#include "ExportCommands.h"
#include "MidiNotes.h"
#include "MusicXmlCommands.h"
#include "MusicXmlImport.h"
#include "SongFile.h"
#include "TMusicBook.h"

using namespace clitest;

namespace {

// A partwise score around the given <part-list> entries and <part> elements.
std::string Score(const std::string& partList, const std::string& parts) {
  // Takes both halves ready-made, so the caller must use the same ids in `partList` and `parts`.
  // Some tests insert text into the result by searching for <part-list>, </part-list> or
  // </score-partwise>, so those tags have to stay spelled exactly as they are here.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">"
         "<part-list>" + partList + "</part-list>" + parts + "</score-partwise>\n";
}

// `program` counts from 1, as MusicXML does, while a song's instruments count from 0: the flute
// given here as 74 is read back from the song as 73.
std::string ScorePart(const std::string& id, const std::string& name, int program = 1,
                      int channel = 1) {
  return "<score-part id=\"" + id + "\"><part-name>" + name + "</part-name>"
         "<midi-instrument id=\"" + id + "-I1\"><midi-channel>" + std::to_string(channel) +
         "</midi-channel><midi-program>" + std::to_string(program) +
         "</midi-program></midi-instrument></score-part>";
}

// One measure of 4/4 at divisions 2 (an eighth is 1) holding `notes`.
std::string Measure(int number, const std::string& notes, const std::string& attributes = "") {
  // The attributes stand before the notes because the durations that follow are counted in the
  // divisions they set.
  return "<measure number=\"" + std::to_string(number) + "\">" + attributes + notes + "</measure>";
}

// For the first measure of a part. Divisions of 2 make a quarter 2 and a 4/4 measure 8; at 120 a
// quarter lasts 500 ms. The key and the tempo are what the rows open with: "1=C", then "120".
// Cases that need another key, division or tempo spell out their own attributes.
const std::string kFirst =
    "<attributes><divisions>2</divisions><key><fifths>0</fifths></key>"
    "<time><beats>4</beats><beat-type>4</beat-type></time></attributes>"
    "<direction><sound tempo=\"120\"/></direction>";

// `extra` comes before the pitch, where <chord/> has to be, and also carries ties and tuplet
// marks. An `alter` of 0 writes no <alter>. In the clarinet case N("F", 5, 4, "", 1) is a written
// F sharp; the part's -2 semitones make it sound as E, which in C is "3^+".
std::string N(const std::string& step, int octave, int duration, const std::string& extra = "",
              int alter = 0) {
  return "<note>" + extra + "<pitch><step>" + step + "</step>" +
         (alter ? "<alter>" + std::to_string(alter) + "</alter>" : "") + "<octave>" +
         std::to_string(octave) + "</octave></pitch><duration>" + std::to_string(duration) +
         "</duration></note>";
}

// At divisions 3 and tempo 120 such an eighth is 1 unit, 166.67 ms, which the signs cannot reach.
// Read from left to right in whole milliseconds, "1--+--" gives 500, 250, 125, 625, 312, 156. The
// second note therefore starts 10.67 ms early, the 10.7 ms of the finding. "2-.-" gives 187, and
// the three together make 499 of the beat's 500 ms.
const std::string kTriplet =
    "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
    "</time-modification>";

// Rests between notes are written as "0" in a row, but rests after the last note are dropped, and
// a part that holds nothing else gets no row.
std::string R(int duration) {
  return "<note><rest/><duration>" + std::to_string(duration) + "</duration></note>";
}

// `id` must be one that the part list declares.
std::string Part(const std::string& id, const std::string& measures) {
  return "<part id=\"" + id + "\">" + measures + "</part>";
}

// One score, the files it must become and the findings it must print. The song file written beside
// the rows is not listed in `files`, since the test sets it aside.
struct ImportCase {
  const char* title;
  std::string xml;
  std::vector<std::pair<std::string, std::string>> files;  // name, whole text
  std::vector<std::string> findings;  // pieces, each in its own finding line, in order
  // Put into LC_ALL for the import, which picks the language of the findings by it; under "C" they
  // are in English.
  const char* locale = "C";
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.title; }

// Has no state of its own. The folder belongs to the test body, and the one thing a case changes
// outside it is LC_ALL, which is cleared again before anything is checked.
class ImportTest : public ::testing::TestWithParam<ImportCase> {};

// Checks three things in turn: the text of every expected row, that no other file was written, and
// the findings line by line.
TEST_P(ImportTest, WritesRowsAndFindings) {
  const ImportCase& c = GetParam();
  ScratchDir dir;
  const std::string score = dir.Write("score.musicxml", c.xml);
  setenv("LC_ALL", c.locale, 1);
  const CommandResult r = RunCommand(tindral::ImportCommand, {"--format", "classic", "-o", dir.File("out"), score});
  // Cleared before the first assertion, because a failed ASSERT leaves the function at once and
  // would otherwise let a Chinese locale reach the tests that follow.
  unsetenv("LC_ALL");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> written;  // the rows; the song beside them is tested on its own
  for (const auto& e : std::filesystem::directory_iterator(dir.File("out")))
    if (e.path().filename() != "score.tindral") written.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so the names found and the names expected are
  // both sorted before they are compared.
  std::sort(written.begin(), written.end());
  EXPECT_TRUE(std::filesystem::exists(dir.File("out/score.tindral")));
  std::vector<std::string> expected;
  // Collects the names while comparing the texts. The loop by itself would not notice a file too
  // many; the comparison of the two name lists after it does.
  for (const auto& [name, text] : c.files) {
    expected.push_back(name);
    EXPECT_EQ(ReadFile(dir.File("out/" + name)), text) << name;
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(written, expected);

  std::vector<std::string> lines;
  // Keeps the lines that begin with the score's path. Those are the findings; the rest of the
  // output, such as the command that plays the rows, is of no interest here.
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);)
    if (line.rfind(score, 0) == 0) lines.push_back(line);
  // Has to stop the test when the counts differ, since the loop after it uses one index for both
  // lists.
  ASSERT_EQ(lines.size(), c.findings.size()) << r.out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_NE(lines[i].find(c.findings[i]), std::string::npos) << lines[i];
}

// The parts are named p1, p2 and so on, and each holds a single whole note C, so all their rows
// have the same text and differ in name alone. All are on channel 1, so the rows they get come
// from their order and not from their channels.
std::string ManyParts(int count) {
  std::string list, parts;
  for (int i = 1; i <= count; ++i) {
    const std::string number = std::to_string(i);
    const std::string id = std::string(1, 'P').append(number);
    list += ScorePart(id, std::string(1, 'p').append(number));
    parts += Part(id, Measure(1, N("C", 4, 8), kFirst));
  }
  return Score(list, parts);
}

// ManyParts, then a drum part of a percussion clef with no MIDI keys: bass drum, snare,
// closed hi-hat and pedal hi-hat by their staff positions.
std::string DrumsAfter(int count) {
  // The drum part is put last on purpose: by the time it is reached, the pitched parts before it
  // have asked for more rows than there are, and it must still find row 10 kept for it.
  std::string xml = ManyParts(count);
  // No instrument is named, so the staff position is all the importer has to go by. The duration
  // of 2 is a quarter at divisions 2.
  const auto unpitched = [](const char* step, int octave) {
    return std::string("<note><unpitched><display-step>") + step +
           "</display-step><display-octave>" + std::to_string(octave) +
           "</display-octave></unpitched><duration>2</duration></note>";
  };
  // This entry has no MIDI instrument either. That the part is a drum part follows from the
  // percussion clef in its first measure.
  xml.insert(xml.find("</part-list>"),
             "<score-part id=\"D\"><part-name>Drums</part-name></score-part>");
  // The four positions become General MIDI keys 36, 38, 42 and 44. With "1" as middle C, key 60,
  // and each "v" an octave lower, these are written "1vv 2vv 4vv# 5vv#".
  xml.insert(xml.find("</score-partwise>"),
             Part("D", Measure(1, unpitched("F", 4) + unpitched("C", 5) + unpitched("G", 5) +
                                      unpitched("D", 4),
                               "<attributes><divisions>2</divisions><clef><sign>percussion"
                               "</sign></clef></attributes>")));
  return xml;
}

// `files` may bring further files with it, such as the drum row; the numbered ones are added
// behind them. The order is free because the test sorts the names. Sixteen parts are matched with
// a count of 15: row 10 is for percussion, so pitched parts have rows 1 to 9 and 11 to 16.
std::vector<std::pair<std::string, std::string>> ManyFiles(
    int count, std::vector<std::pair<std::string, std::string>> files = {}) {
  for (int i = 1; i <= count; ++i)
    files.push_back({std::string(1, 'p').append(std::to_string(i)).append(".txt"), "1=C\n120\n1+++\n"});
  return files;
}

// Many expected values follow from lengths kept in whole milliseconds. Tempo 90 has a beat of
// 666.67 ms, rounded to 667, and 89.9 is a tempo that gives 667. A tempo held to 5 makes a quarter
// last 12000 ms, which is 24 beats of 500: the digit and 23 plus signs. The note of 8400 units
// lasts 2,100,000 ms; "1+...." reaches 5062 ms and 4096 more beats make 2,053,062, so it falls
// 46,938 ms short.
INSTANTIATE_TEST_SUITE_P(
    Scores, ImportTest,
    ::testing::Values(
        ImportCase{"plain notes, rests, dots, ties across the bar",
                   Score(ScorePart("P1", "Flute", 74),
                         Part("P1", Measure(1, N("C", 4, 2) + N("D", 4, 1) + N("E", 4, 1) +
                                                   R(1) + N("F", 4, 3) +
                                                   N("G", 4, 2, "<tie type=\"start\"/>"),
                                            kFirst) +
                                        Measure(2, N("G", 4, 2) + N("A", 3, 4) + R(2)))),
                   {{"Flute.txt", "1=C\n120\n1 2- 3- 0- 4. 5+ | 6v+\n"}},
                   {}},
        ImportCase{"key of the key signature, accidentals against it",
                   Score(ScorePart("P1", "a"),
                         Part("P1", Measure(1, N("E", 4, 2, "", -1) + N("A", 4, 2) +
                                                   N("B", 4, 2, "", -1) + N("E", 5, 2, "", -1),
                                            "<attributes><divisions>2</divisions><key><fifths>-3"
                                            "</fifths></key></attributes>"))),
                   {{"a.txt", "1=Eb\n120\n1 4# 5 1^\n"}},
                   {}},
        ImportCase{"a minor key from its relative major",
                   Score(ScorePart("P1", "a"),
                         Part("P1", Measure(1, N("A", 4, 2) + N("C", 5, 2),
                                            "<attributes><divisions>2</divisions><key><fifths>0"
                                            "</fifths><mode>minor</mode></key></attributes>"))),
                   {{"a.txt", "1=C\n120\n6 1^\n"}},
                   {}},
        ImportCase{"chords: lower notes on further rows",
                   Score(ScorePart("P1", "Piano"),
                         Part("P1", Measure(1, N("C", 4, 4) + N("E", 4, 4, "<chord/>") +
                                                   N("G", 4, 4, "<chord/>") + N("D", 4, 4),
                                            kFirst))),
                   {{"Piano.txt", "1=C\n120\n5+ 2+\n"},
                    {"Piano-chord2.txt", "1=C\n120\n3+\n"},
                    {"Piano-chord3.txt", "1=C\n120\n1+\n"}},
                   {"measure 1: chords: the 2nd note from the top goes to row 2",
                    "measure 1: chords: the 3rd note from the top goes to row 3"}},
        ImportCase{"voices each on a row",
                   Score(ScorePart("P1", "Organ"),
                         Part("P1", Measure(1, N("E", 5, 8, "") +
                                                   "<backup><duration>8</duration></backup>" +
                                                   "<note><pitch><step>C</step><octave>4</octave>"
                                                   "</pitch><duration>4</duration><voice>2</voice>"
                                                   "</note>",
                                            kFirst))),
                   {{"Organ.txt", "1=C\n120\n3^+++\n"}, {"Organ-voice2.txt", "1=C\n120\n1+\n"}},
                   {"measure 1: voice 2 written to its own row 2"}},
        ImportCase{"key change kept by accidentals",
                   Score(ScorePart("P1", "a"),
                         Part("P1", Measure(1, N("G", 4, 8), kFirst) +
                                        Measure(2, N("F", 4, 8, "", 1),
                                                "<attributes><key><fifths>1</fifths></key>"
                                                "</attributes>"))),
                   {{"a.txt", "1=C\n120\n5+++ | 4#+++\n"}},
                   {"measure 2: key change not kept"}},
        ImportCase{"tempo change: the lengths follow it",
                   Score(ScorePart("P1", "a"),
                         Part("P1", Measure(1, N("C", 4, 8), kFirst) +
                                        Measure(2, "<direction><sound tempo=\"60\"/></direction>" +
                                                       N("D", 4, 2) + N("E", 4, 1)))),
                   {{"a.txt", "1=C\n120\n1+++ | 2+ 3\n"}},
                   {"measure 2: tempo change to 60.00"}},
        ImportCase{"triplets: the nearest lengths and their error",
                   Score(ScorePart("P1", "a"),
                         Part("P1", Measure(1,
                                            "<attributes><divisions>3</divisions></attributes>"
                                            "<direction><sound tempo=\"120\"/></direction>" +
                                                N("C", 4, 1, kTriplet) + N("D", 4, 1, kTriplet) +
                                                N("E", 4, 1, kTriplet) +
                                                N("F", 4, 3)))),
                   {{"a.txt", "1=C\n120\n1--+-- 2-.- 3--+-- 4\n"}},
                   {"measure 1: tuplets: no signs write these lengths exactly: the nearest put "
                    "notes up to 10.7 ms off (row 1)"}},
        ImportCase{"a tempo whose beat is no whole number of ms is written to keep time",
                   Score(ScorePart("P1", "a"),
                         Part("P1", Measure(1, "<direction><sound tempo=\"90\"/></direction>" +
                                                   N("C", 4, 2) + N("D", 4, 2),
                                            "<attributes><divisions>2</divisions></attributes>"))),
                   {{"a.txt", "1=C\n89.9\n1 2\n"}},
                   {"measure 1: tempo 90.00 written as 89.9, the tempo whose beat lasts the "
                    "score's 667 ms"}},
        ImportCase{"percussion part on row 10 by its instruments' keys",
                   Score("<score-part id=\"D\"><part-name>Drums</part-name>"
                         "<midi-instrument id=\"D-K\"><midi-channel>10</midi-channel>"
                         "<midi-unpitched>37</midi-unpitched></midi-instrument>"
                         "<midi-instrument id=\"D-H\"><midi-channel>10</midi-channel>"
                         "<midi-unpitched>43</midi-unpitched></midi-instrument></score-part>",
                         Part("D", Measure(1,
                                           "<note><unpitched><display-step>F</display-step>"
                                           "<display-octave>4</display-octave></unpitched>"
                                           "<duration>2</duration><instrument id=\"D-K\"/></note>"
                                           "<note><unpitched><display-step>G</display-step>"
                                           "<display-octave>5</display-octave></unpitched>"
                                           "<duration>2</duration><instrument id=\"D-H\"/></note>",
                                           kFirst))),
                   {{"Drums.txt", "1=C\n120\n1vv 4vv#\n"}},
                   {}},
        ImportCase{"a transposing part sounds its pitches in the sounding key; a doubling is said",
                   Score(ScorePart("P1", "Clarinet in Bb"),
                         Part("P1", Measure(1, N("E", 5, 4) + N("F", 5, 4, "", 1),
                                            "<attributes><divisions>2</divisions><key><fifths>2"
                                            "</fifths></key><transpose><diatonic>-1</diatonic>"
                                            "<chromatic>-2</chromatic><double/></transpose>"
                                            "</attributes>"))),
                   {{"Clarinet in Bb.txt", "1=C\n120\n2^+ 3^+\n"}},
                   {"measure 1: the octave doubling of a transposing part is not played"}},
        ImportCase{"a repeat written in the top part only is played by every part",
                   Score(ScorePart("P1", "a") + ScorePart("P2", "b", 1, 2),
                         Part("P1", Measure(1, N("C", 4, 8) +
                                                   "<barline location=\"right\"><repeat "
                                                   "direction=\"backward\"/></barline>",
                                            kFirst) +
                                        Measure(2, N("D", 4, 8))) +
                             Part("P2", Measure(1, N("E", 4, 8), kFirst) +
                                            Measure(2, N("F", 4, 8)))),
                   {{"a.txt", "1=C\n120\n1+++ | 1+++ | 2+++\n"},
                    {"b.txt", "1=C\n120\n3+++ | 3+++ | 4+++\n"}},
                   {"part \"a\", measure 1: repeats and jumps played out: measures 1, 1-2 (3 "
                    "played)",
                    "part \"b\", measure 1: repeats and jumps played out: measures 1, 1-2 (3 "
                    "played)"}},
        ImportCase{"drums without MIDI keys go to row 10 after sixteen pitched parts",
                   DrumsAfter(16), ManyFiles(15, {{"Drums.txt", "1=C\n120\n1vv 2vv 4vv# 5vv#\n"}}),
                   {"part \"p16\", measure 1: voice 1 left out: Tindral has 16 rows",
                    "part \"Drums\", measure 1: drums without MIDI keys: each is played as the "
                    "General MIDI drum of its staff position"}},
        ImportCase{"a part of rests only is said",
                   Score(ScorePart("P1", "a") + ScorePart("P2", "b", 1, 2),
                         Part("P1", Measure(1, N("C", 4, 8), kFirst)) +
                             Part("P2", Measure(1, R(8), kFirst))),
                   {{"a.txt", "1=C\n120\n1+++\n"}},
                   {"part \"b\", measure 1: no notes, only rests: no row written"}},
        ImportCase{"a tempo change to a tiny value is held to the slowest tempo",
                   Score(ScorePart("P1", "a"),
                         Part("P1", Measure(1, N("C", 4, 8), kFirst) +
                                        Measure(2, "<direction><sound tempo=\"0.000000001\"/>"
                                                   "</direction>" + N("D", 4, 2)))),
                   {{"a.txt", "1=C\n120\n1+++ | 2" + std::string(23, '+') + "\n"}},
                   {"measure 2: tempo 1e-09 held to 5: Tindral plays tempi from 5 to 1000",
                    "measure 2: tempo change to 5.00"}},
        ImportCase{"a first tempo beyond the fastest is held to it",
                   Score(ScorePart("P1", "a"),
                         Part("P1", Measure(1, "<direction><sound tempo=\"1e9\"/></direction>" +
                                                   N("C", 4, 8),
                                            "<attributes><divisions>2</divisions></attributes>"))),
                   {{"a.txt", "1=C\n999\n1+++\n"}},
                   {"measure 1: tempo 1e+09 held to 1000",
                    "measure 1: tempo 1000.00 written as 999, the tempo whose beat lasts the "
                    "score's 60 ms"}},
        ImportCase{"a note longer than the most beats the signs of one note hold",
                   Score(ScorePart("P1", "a"),
                         Part("P1", Measure(1, N("C", 4, 8400), kFirst))),
                   {{"a.txt", "1=C\n120\n1+...." + std::string(4096, '+') + "\n"}},
                   {"measure 1: no signs write these lengths exactly: the nearest put notes up to "
                    "46938.0 ms off"}},
        ImportCase{"MIDI numbers beyond any channel, program or key are not used",
                   Score("<score-part id=\"P1\"><part-name>a</part-name><midi-instrument "
                         "id=\"I\"><midi-channel>1e10</midi-channel><midi-program>-1e10"
                         "</midi-program><midi-unpitched>1e10</midi-unpitched></midi-instrument>"
                         "</score-part>",
                         Part("P1", Measure(1, N("C", 4, 2), kFirst))),
                   {{"a.txt", "1=C\n120\n1\n"}},
                   {}},
        ImportCase{"more than sixteen rows: the first sixteen",
                   ManyParts(16), ManyFiles(15),
                   {"part \"p16\", measure 1: voice 1 left out: Tindral has 16 rows"}},
        ImportCase{"findings in Chinese",
                   Score(ScorePart("P1", "a"),
                         Part("P1", Measure(1, N("C", 4, 8), kFirst) +
                                        Measure(2, N("C", 4, 8), "<attributes><key><fifths>2"
                                                                 "</fifths></key></attributes>"))),
                   {{"a.txt", "1=C\n120\n1+++ | 1+++\n"}},
                   {"分谱“a”第 2 小节: 转调未保留"},
                   "zh_CN.UTF-8"},
        ImportCase{"part names made safe as file names",
                   Score(ScorePart("P1", "../../etc/passwd") + ScorePart("P2", ".hidden", 1, 2) +
                             ScorePart("P3", "tab\there", 1, 3) + ScorePart("P4", "", 1, 4),
                         Part("P1", Measure(1, N("C", 4, 2), kFirst)) +
                             Part("P2", Measure(1, N("C", 4, 2), kFirst)) +
                             Part("P3", Measure(1, N("C", 4, 2), kFirst)) +
                             Part("P4", Measure(1, N("C", 4, 2), kFirst))),
                   {{"_.._etc_passwd.txt", "1=C\n120\n1\n"},
                    {"hidden.txt", "1=C\n120\n1\n"},
                    {"tab_here.txt", "1=C\n120\n1\n"},
                    {"P4.txt", "1=C\n120\n1\n"}},
                   {}}));

// ---- Bad input: a clear error, exit 1, nothing written -------------------------------------

// ASCII text as UTF-16 (little-endian, with its byte-order mark), which libxml2 reads too.
std::string Utf16(const std::string& ascii) {
  // The first two bytes are the byte-order mark of little-endian UTF-16. After it every character
  // is its own byte followed by a zero byte, which holds for ASCII and for nothing beyond it.
  std::string bytes = "\xff\xfe";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// `bytes` is a std::string with its own length because some inputs contain zero bytes, at which a
// C string would end.
struct BadCase {
  const char* title;
  std::string bytes;
  // A piece of the message expected on the error output, not the whole of it.
  const char* reason;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.title; }

// Stateless, like the fixture above; every input is written under the same name, score.musicxml,
// whatever it holds.
class ImportBadInputTest : public ::testing::TestWithParam<BadCase> {};

// As the name of the file is the same each time, the importer has to tell from the bytes what it
// was given; the zip signature alone makes it speak of a compressed file.
TEST_P(ImportBadInputTest, FailsWithoutWriting) {
  const BadCase& c = GetParam();
  ScratchDir dir;
  const std::string score = dir.Write("score.musicxml", c.bytes);
  const CommandResult r = RunCommand(tindral::ImportCommand, {"--format", "classic", "-o", dir.File("out"), score});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  // The score is still the one entry in the folder, so a failed import has not even created the
  // output folder.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"score.musicxml"});
}

// The entity cases expect a refusal for the declaration itself: the UTF-16 one declares an entity
// and never uses it. The nested one would grow tenfold at each level, to 10, 100 and 1000
// characters. The damaged zip is given its length, 11, explicitly: four bytes of signature and
// seven of text.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ImportBadInputTest,
    ::testing::Values(
        BadCase{"not XML", "1=C\n120\n1 2 3\n", "not an XML document"},
        BadCase{"not MusicXML", "<html><body/></html>", "not a MusicXML score"},
        BadCase{"timewise", "<score-timewise/>", "timewise"},
        BadCase{"no parts", "<score-partwise><part-list/></score-partwise>", "without parts"},
        BadCase{"an entity bomb",
                "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\">"
                "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;"
                "&b;&b;&b;&b;\">]><score-partwise><part-list><score-part id=\"P1\"><part-name>"
                "&c;</part-name></score-part></part-list></score-partwise>",
                "entities"},
        BadCase{"an external entity",
                "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                "<score-partwise><part-list><score-part id=\"P1\"><part-name>&x;</part-name>"
                "</score-part></part-list></score-partwise>",
                "entities"},
        BadCase{"entities declared in UTF-16",
                Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE s [<!ENTITY x \"y\">]>"
                      "<score-partwise><part-list/></score-partwise>"),
                "entities"},
        BadCase{"a damaged compressed file", std::string("PK\x03\x04garbage", 11),
                "not a compressed MusicXML file"},
        BadCase{"a score with nothing to play",
                Score(ScorePart("P1", "a"), Part("P1", Measure(1, R(8), kFirst))),
                "no notes"}));

// ---- Compressed MusicXML (.mxl) -------------------------------------------------------------

// A zip of the given entries (name, bytes), as score editors write .mxl files.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  // The entries are added in the order given, and that order matters to the cases where the first
  // score in the zip is the one to be read. The assertions need a void function, and when one
  // fails it leaves this function but not the test that called it.
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, bytes] : entries) {
    // libzip keeps a pointer to these bytes and does not copy them; it reads them in zip_close.
    // `entries` must therefore stay alive and unchanged until then, which is why the loop takes
    // its elements by reference. The 0 tells libzip not to free the buffer.
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  // The archive is written to disk here and not before, so the result has to be checked: an error
  // in any entry's data can first show at this point.
  ASSERT_EQ(zip_close(zip), 0);
}

// `rootFile` is a path inside the zip, counted from its top, not from META-INF.
std::string Container(const std::string& rootFile) {
  return "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"" + rootFile +
         "\"/></rootfiles></container>";
}

// The entries are a list of pairs and not a map, because their order in the zip is part of what is
// tested.
struct MxlCase {
  const char* title;
  std::vector<std::pair<std::string, std::string>> entries;
  const char* error;  // "" when the import succeeds with a file flute.txt
};

void PrintTo(const MxlCase& c, std::ostream* os) { *os << c.title; }

// The two scores below serve as target and decoy: they are alike but for the part name, and the
// row file is named after the part, so the presence of flute.txt shows which score was read.
class ImportMxlTest : public ::testing::TestWithParam<MxlCase> {};

const std::string kFlute =
    Score(ScorePart("P1", "flute"), Part("P1", Measure(1, N("C", 4, 2), kFirst)));
const std::string kOboe =
    Score(ScorePart("P1", "oboe"), Part("P1", Measure(1, N("C", 4, 2), kFirst)));

// On success the text of flute.txt is checked; on failure the message is, and also that nothing
// was added beside the zip.
TEST_P(ImportMxlTest, ReadsTheScoreTheContainerNames) {
  const MxlCase& c = GetParam();
  ScratchDir dir;
  WriteZip(dir.File("song.mxl"), c.entries);
  const CommandResult r =
      RunCommand(tindral::ImportCommand, {"--format", "classic", "-o", dir.File("out"), dir.File("song.mxl")});
  if (std::string(c.error).empty()) {
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("out/flute.txt")), "1=C\n120\n1\n");
  } else {
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.mxl"});
  }
}

// In the first case the oboe comes before the flute in the zip, so simply taking the first score
// would fail. In the second there is no container, and the first score is the right one. A
// container that names a missing file falls back in the same way, but one that declares entities
// is refused even though a good score lies beside it.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportMxlTest,
    ::testing::Values(
        MxlCase{"the container's root file",
                {{"META-INF/container.xml", Container("scores/song.musicxml")},
                 {"a.musicxml", kOboe},
                 {"scores/song.musicxml", kFlute}},
                ""},
        MxlCase{"no container: the first score in the zip",
                {{"song.xml", kFlute}, {"other.musicxml", kOboe}},
                ""},
        MxlCase{"a container naming nothing there: the first score",
                {{"META-INF/container.xml", Container("missing.xml")}, {"song.musicxml", kFlute}},
                ""},
        MxlCase{"a container that declares entities",
                {{"META-INF/container.xml", "<!DOCTYPE c [<!ENTITY e \"x\">]><container/>"},
                 {"song.musicxml", kFlute}},
                "entities"},
        MxlCase{"no score in the zip", {{"readme.txt", "hello"}}, "holds no MusicXML score"}));

// The file begins like a score, and the message must speak of its size, so the import has to
// refuse it for its length and not for what it contains.
TEST(ImportCommandTest, FileOfOneGigabyteIsNotRead) {
  ScratchDir dir;
  const std::string score = dir.Write("big.musicxml", "<score-partwise>");
  // Stretches the file to 2^30 bytes. The part added reads as zeros.
  ASSERT_EQ(truncate(score.c_str(), off_t{1} << 30), 0);  // sparse: takes no room
  const CommandResult r = RunCommand(tindral::ImportCommand, {"--format", "classic", "-o", dir.File("out"), score});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("larger than"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"big.musicxml"});
}

// The path given to -o exists but is an ordinary file. The import must fail, and the file must
// keep its contents.
TEST(ImportCommandTest, OutputThatIsNoFolderWritesNothing) {
  ScratchDir dir;
  const std::string score = dir.Write("s.musicxml", Score(ScorePart("P1", "a"),
                                                         Part("P1", Measure(1, N("C", 4, 2), kFirst))));
  const std::string file = dir.Write("taken", "earlier contents");
  const CommandResult r = RunCommand(tindral::ImportCommand, {"--format", "classic", "-o", file, score});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not a folder"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(file), "earlier contents");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"s.musicxml", "taken"}));
}

// ---- Importing into a folder that holds files ---------------------------------------------

struct FolderCase {
  // Appears in GoogleTest's messages through PrintTo.
  const char* title;
  std::vector<std::pair<std::string, std::string>> before;  // files in the folder: name, text
  // Whether --force is put in front of the other arguments.
  bool force;
  // 0 when the import goes through, 1 when it is refused.
  int status;
  // After a successful import the new song.tindral is not listed here, because the test takes it
  // out before comparing.
  std::vector<std::pair<std::string, std::string>> after;  // every file afterwards
  const char* says;  // a piece of what the command prints (out, else err)
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.title; }

// The folder is filled inside the test from `before`, so each case starts from exactly the files
// it names.
class ImportFolderTest : public ::testing::TestWithParam<FolderCase> {};

// Fills a folder, imports into it and compares everything it then holds, so both a lost file and
// an unexpected one are noticed.
TEST_P(ImportFolderTest, ReplacesOnlyWithForceAndKeepsTheUsersFiles) {
  const FolderCase& c = GetParam();
  ScratchDir dir;
  const std::string score = dir.Write(
      "song.musicxml", Score(ScorePart("P1", "a"), Part("P1", Measure(1, N("C", 4, 2), kFirst))));
  std::filesystem::create_directory(dir.File("out"));
  for (const auto& [name, text] : c.before) dir.Write("out/" + name, text);
  // The folder is given with a slash at its end. The expected messages contain "/out/old.txt" and
  // "/out/song.wav", so they also check that the slash is not doubled when a file name is joined
  // to it.
  std::vector<std::string> args = {"--format", "classic", "-o", dir.File("out") + "/", score};
  if (c.force) args.insert(args.begin(), "--force");
  const CommandResult r = RunCommand(tindral::ImportCommand, args);
  EXPECT_EQ(r.status, c.status) << r.err;
  // Looks in the normal output after a success and in the error output after a failure, since the
  // message belongs to one or the other.
  EXPECT_NE((r.status == 0 ? r.out : r.err).find(c.says), std::string::npos) << r.out << r.err;
  std::vector<std::pair<std::string, std::string>> after;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("out")))
    after.push_back({e.path().filename().string(), ReadFile(e.path().string())});
  std::sort(after.begin(), after.end());
  // A written import holds its song too (its text is another test's).
  const auto song = std::find_if(after.begin(), after.end(), [](const auto& f) { return f.first == "song.tindral"; });
  // Taken from `before`, because after a refused import the song may be in the folder for one
  // reason only: it was there already.
  const bool songWas = std::any_of(c.before.begin(), c.before.end(), [](const auto& f) { return f.first == "song.tindral"; });
  if (r.status == 0) {
    ASSERT_NE(song, after.end());
    // Removes the song from the list, not from the disk, so that `c.after` need not repeat its
    // text. The iterator is not valid after this and is not used again.
    after.erase(song);
  } else {
    // A refused import must neither add a song nor remove the one that was there.
    EXPECT_EQ(song != after.end(), songWas);
  }
  EXPECT_EQ(after, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ImportFolderTest,
    ::testing::Values(
        FolderCase{"an earlier import's rows: refused",
                   {{"a.txt", "1=D\n60\n5"}, {"old.txt", "1=C\n120\n3"}},
                   false, 1,
                   {{"a.txt", "1=D\n60\n5"}, {"old.txt", "1=C\n120\n3"}},
                   "out/: holds score files (a.txt, old.txt); import into a new or empty folder, "
                   "or give --force"},
        FolderCase{"a song file counts as an earlier import's",
                   {{"song.tindral", "rows"}}, false, 1, {{"song.tindral", "rows"}},
                   "holds score files (song.tindral)"},
        FolderCase{"--force replaces the rows of the same names and keeps the others",
                   {{"a.txt", "1=D\n60\n5"}, {"old.txt", "1=C\n120\n3"}, {"notes.pdf", "%PDF"}},
                   true, 0,
                   {{"a.txt", "1=C\n120\n1\n"}, {"notes.pdf", "%PDF"}, {"old.txt", "1=C\n120\n3"}},
                   "/out/old.txt: kept as it was (not written by this import)"},
        FolderCase{"other files are no score files: written beside them, the audio named after "
                   "the score",
                   {{"notes.pdf", "%PDF"}}, false, 0,
                   {{"a.txt", "1=C\n120\n1\n"}, {"notes.pdf", "%PDF"}},
                   "/out/song.wav"}));

// --force replaces the rows one after another; when a later file cannot be written (here the
// song, which has a second name and so is rewritten in place, on a disk with no room left),
// the files already replaced get back what they held: nothing the user had is removed.
TEST(ImportCommandTest, AFailedForcedImportLeavesEveryFileAsItWas) {
  // A file system of 1 MiB, so that it can really be filled up. Where one cannot be mounted the
  // test is skipped and the reason given.
  SmallDisk disk(1 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  ScratchDir dir;
  std::string xml = Score(ScorePart("P1", "a"), Part("P1", Measure(1, N("C", 4, 2), kFirst)));
  // The title ends up in the song file and makes it more than 6000 bytes long. With blocks of 4096
  // bytes that takes two of them, which is what the count of free blocks further down relies on.
  xml.insert(xml.find("<part-list>"), "<work><work-title>" + std::string(6000, 't') + "</work-title></work>");
  const std::string score = dir.Write("song.musicxml", xml);
  const std::string out = disk.File("out");
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  // Each stream is a temporary that is closed at the end of its own line, so the contents have
  // been written before the free space is measured out.
  std::ofstream(out + "/a.txt") << "1=D\n60\n5";
  // An empty file occupies no data blocks, so writing the song in its place needs new ones, and
  // there are none left.
  std::ofstream(out + "/song.tindral") << "";
  // A hard link: both names lead to the same file. Putting a new file under one name would part
  // the two, so the song has to be written into the existing file.
  ASSERT_EQ(link((out + "/song.tindral").c_str(), (out + "/song-link").c_str()), 0);
  // Room for the new files (a block for the row, two for the song), none for the song's new
  // bytes in its own place.
  ASSERT_TRUE(disk.LeaveFree(3));

  const CommandResult r = RunCommand(tindral::ImportCommand, {"--format", "classic", "--force", "-o", out, score});
  EXPECT_EQ(r.status, 1) << r.out;
  // The message must name the file that failed and give the system's own text for a full disk, so
  // the failure is known to be the one set up here and not some other.
  EXPECT_NE(r.err.find(out + "/song.tindral: " + std::strerror(ENOSPC)), std::string::npos) << r.err;
  std::vector<std::pair<std::string, std::string>> after;
  for (const auto& e : std::filesystem::directory_iterator(out))
    after.push_back({e.path().filename().string(), ReadFile(e.path().string())});
  std::sort(after.begin(), after.end());
  // The row has its earlier text back and the song is empty again under both names. As the whole
  // folder is compared, a temporary file left behind would fail the test as well.
  EXPECT_EQ(after, (std::vector<std::pair<std::string, std::string>>{
                       {"a.txt", "1=D\n60\n5"}, {"song-link", ""}, {"song.tindral", ""}}));
}

// Without --format the import writes one jianpu-ly song, its chord whole, and the song file
// whose rows play its parts; no classic score files.
TEST(ImportCommandTest, WritesJianpuLyByDefault) {
  // The score is a chord of two notes, which the classic format would spread over two rows.
  ScratchDir dir;
  const std::string score = dir.Write(
      "song.musicxml",
      Score(ScorePart("P1", "a"), Part("P1", Measure(1, N("C", 4, 2) + N("E", 4, 2, "<chord/>"), kFirst))));
  const CommandResult r = RunCommand(tindral::ImportCommand, {"-o", dir.File("out"), score});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("out"))) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  // The exact list shows that no row files were written along with the song.
  EXPECT_EQ(files, (std::vector<std::string>{"song.jly", "song.tindral"}));
  const std::string jly = ReadFile(dir.File("out/song.jly"));
  // Reads the file back and looks at the notes, so the test does not depend on how the text is
  // laid out.
  const tindral::SongReading song = tindral::ReadJianpuLy(jly);
  // These two assertions have to stop the test, because the next line takes the first part and its
  // first event.
  ASSERT_EQ(song.song.parts.size(), 1u) << jly;
  ASSERT_FALSE(song.song.parts[0].events.empty()) << jly;
  EXPECT_EQ(song.song.parts[0].events[0].pitchCount, 2) << jly;  // C and E as one chord
}

// Covers a missing output folder, a missing score, two scores and an unknown option. Wrong usage
// ends with status 2 and the usage line, in contrast to the 1 for a score that cannot be imported.
TEST(ImportCommandTest, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"x.musicxml"}, {"-o", "d"}, {"-o", "d", "a", "b"}, {"--bad"}}) {
    const CommandResult r = RunCommand(tindral::ImportCommand, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage: tindral-cli import"), std::string::npos) << r.err;
  }
}

// ---- MuseScore as the judge: its MIDI of a MusicXML file against ours of the import ---------

struct Row {
  // An empty name stands for an empty row, which is passed to the commands as "-". It still takes
  // up a place: a row's number is its position in the list, so drums must come tenth.
  std::string name;
  std::string score;
};

// The song written beside the rows plays them with their instruments, as the printed command
// line does, and carries the score's title.
TEST(ImportCommandTest, WritesASongThatPlaysAsThePrintedRows) {
  // The title is taken from the work title or from the movement title, and is empty when the score
  // has neither.
  const struct {
    const char* heading;  // what stands before <part-list>
    const char* title;
  } cases[] = {{"<work><work-title>小夜曲</work-title></work>", "小夜曲"},
               {"<movement-title>Largo</movement-title>", "Largo"},
               {"", ""}};
  for (const auto& c : cases) {
    ScratchDir dir;
    std::string xml = Score(ScorePart("P1", "flute", 74) + ScorePart("P2", "cello", 43, 2),
                            Part("P1", Measure(1, N("C", 5, 4) + N("E", 5, 4), kFirst)) +
                                Part("P2", Measure(1, N("C", 3, 8), kFirst)));
    // Both titles belong before the part list. The empty heading inserts nothing, which leaves a
    // score without a title.
    xml.insert(xml.find("<part-list>"), c.heading);
    const std::string score = dir.Write("tune.musicxml", xml);
    const CommandResult r = RunCommand(tindral::ImportCommand, {"--format", "classic", "-o", dir.File("out"), score});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string song = dir.File("out/tune.tindral");
    // The line must be printed in full, two leading spaces and line end included, so that it can
    // be copied as a command.
    EXPECT_NE(r.out.find("  tindral " + song + "\n"), std::string::npos) << r.out;
    const tindral::SongRows read = tindral::ReadSong(song).song;
    EXPECT_EQ(read.title, c.title);
    // MusicXML counts programs from 1 and the song from 0, so 74 and 43 are read back as 73 and
    // 42.
    EXPECT_EQ(read.rows[0].instrument, 73);
    EXPECT_EQ(read.rows[1].instrument, 42);

    MidiOf({song}, dir.File("song.mid"));
    MidiOf(PrintedRows(r.out), dir.File("rows.mid"));
    // Both files are made by the same command, so they are compared byte for byte, with none of
    // the tolerance that a comparison with MuseScore needs.
    EXPECT_EQ(ReadFile(dir.File("song.mid")), ReadFile(dir.File("rows.mid")));
  }
}

// The largest error the findings report, in ms; 0 when none does.
double ReportedErrorMs(const std::string& out) {
  // Reads the number out of each "up to N ms" in the text. The import may report an error for more
  // than one row, and the largest is kept because the comparison has one tolerance for all the
  // notes.
  double worst = 0;
  const std::regex ms("up to ([0-9.]+) ms");
  for (std::sregex_iterator i(out.begin(), out.end(), ms), end; i != end; ++i)
    worst = std::max(worst, std::stod((*i)[1]));
  return worst;
}

// Describes one of three routes into MuseScore: our MIDI, our MusicXML, or a MusicXML text given
// in `xml`, which takes precedence over `throughMidi`.
struct JudgeCase {
  const char* title;
  // Left empty when `xml` is given.
  std::vector<Row> rows;
  // Passed to both of our commands, the one that writes MusicXML and the one that writes MIDI, so
  // both use the same instruments.
  std::vector<std::string> options;
  bool throughMidi;  // MIDI -> MuseScore -> MusicXML; else our MusicXML -> MuseScore -> MusicXML
  std::string xml = "";  // when given, this MusicXML -> MuseScore -> MusicXML instead
};

void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.title; }

// Has nothing to set up; all the files a case passes from one program to the next lie in the
// test's own scratch folder.
class ImportJudgedTest : public ::testing::TestWithParam<JudgeCase> {};

// Lets MuseScore write a .mxl file, then compares two MIDI files made from it: MuseScore's own,
// and ours of the rows that the import makes of it.
TEST_P(ImportJudgedTest, MidiOfImportIsMuseScoresMidi) {
  // Comes first because every later step needs MuseScore's files, so nothing could be tested
  // without it.
  if (std::string(MSCORE).empty()) GTEST_SKIP() << "mscore3 is not installed";
  const JudgeCase& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> args = c.options;
  for (const Row& row : c.rows) args.push_back(row.name.empty() ? "-" : dir.Write(row.name, row.score));
  // Our two commands run in every case and need at least one row, even where the score comes from
  // `xml`. What they write from this stand-by row is then not used.
  if (args.empty()) args.push_back(dir.Write("unused.txt", "1=C\n120\n1"));
  std::vector<std::string> xmlArgs = {"-o", dir.File("ours.musicxml")};
  xmlArgs.insert(xmlArgs.end(), args.begin(), args.end());
  ASSERT_EQ(RunCommand(tindral::MusicXmlCommand, xmlArgs).status, 0);
  MidiOf(args, dir.File("ours.mid"));
  // A given `xml` wins; otherwise the flag chooses between the two files our commands have just
  // written.
  const std::string from = !c.xml.empty() ? dir.Write("given.musicxml", c.xml)
                           : dir.File(c.throughMidi ? "ours.mid" : "ours.musicxml");
  // The .mxl is the common starting point: MuseScore's MIDI is made from it in the next step, and
  // the import reads it too. What MuseScore changed while reading our file is thus the same on
  // both sides and does not count as a difference.
  ASSERT_TRUE(MuseScoreConvert(MSCORE, from, dir.File("mscore.mxl")));
  ASSERT_TRUE(MuseScoreConvert(MSCORE, dir.File("mscore.mxl"), dir.File("mscore.mid")));

  const CommandResult r =
      RunCommand(tindral::ImportCommand, {"--format", "classic", "-o", dir.File("rows"), dir.File("mscore.mxl")});
  ASSERT_EQ(r.status, 0) << r.err;
  MidiOf(PrintedRows(r.out), dir.File("import.mid"));
  const double reported = ReportedErrorMs(r.out);
  // Allows the error the import itself has admitted, rounded up, and 1 ms for rounding. A finding
  // of 10.7 ms gives 1 + 11 = 12; with no such finding the limit is 1 ms. An error the import does
  // not report therefore fails the test.
  const std::int64_t tolerance = 1 + static_cast<std::int64_t>(std::ceil(reported));
  // Chords and voices come back on rows (channels) of their own, and MuseScore plays with
  // velocities of its own: pitch, time, program and the percussion channel are compared.
  const NoteComparison cmp =
      CompareNotes(MelodicChannelsAsOne(NotesOf(ReadSmf(dir.File("mscore.mid")))),
                   MelodicChannelsAsOne(NotesOf(ReadSmf(dir.File("import.mid")))), tolerance,
                   tolerance + 2, false);
  // Printed for passing cases too, so that one can see how close to the limit a score comes.
  std::cout << "[ import  ] " << c.title << ": largest onset difference " << cmp.largestOnsetMs
            << " ms (findings report up to " << reported << " ms)\n";
  for (const std::string& f : cmp.failures) ADD_FAILURE() << f << "\n" << r.out;
}

// The empty rows keep the others in their places: melody on 1, bass on 3, and six empty ones from
// 4 to 9, so that the drums fall on row 10, the percussion row. In the last case the <backup> of 8
// units goes back to the start of the measure, so voice 2 sounds together with the chords.
INSTANTIATE_TEST_SUITE_P(
    Scores, ImportJudgedTest,
    ::testing::Values(
        JudgeCase{"help example through MIDI", {{"example.txt", ReadFile(HELP_EXAMPLE)}}, {}, true},
        JudgeCase{"help example through our MusicXML",
                  {{"example.txt", ReadFile(HELP_EXAMPLE)}}, {}, false},
        JudgeCase{"rows with instruments and drums through MIDI",
                  {{"melody.txt", "1=D\n120\n1 2 3 4 | 5. 6- 5+ | 3- 4- 5 1^+"},
                   {},
                   {"bass.txt", "1=D\n120\n1v+ 5vv+ | 4vv+ 5vv+ | 1v+++"},
                   {}, {}, {}, {}, {}, {},
                   {"drums.txt", "1=C\n120\n1vv 3vv 1vv 3vv | 1vv 3vv 1vv- 1vv- 3vv | 1vv+++"}},
                  {"--instrument", "1=73", "--instrument", "3=32"},
                  true},
        JudgeCase{"sharps, flats, octaves, tempo 50 through our MusicXML",
                  {{"a.txt", "1=Bb\n50\n1 3b 4# 5^ | 6v. 7- 1^^ 2vv | 3+++"},
                   {"b.txt", "1=Bb\n50\n0 1 0- 2- 0+ | 5v+++ | 1+++"}},
                  {"--instrument", "2=48"},
                  false},
        // MuseScore reads our 1-tick-per-ms MIDI at 120 and writes tempo 90's beats as
        // triplets: the findings say by how much their nearest lengths miss.
        JudgeCase{"tempo 90 through MIDI: triplets",
                  {{"a.txt", "1=C\n90\n1 2 3 4 | 5+ 3+ | 1+++"}}, {}, true},
        JudgeCase{"chords, two voices and a tempo change",
                  {},
                  {},
                  false,
                  Score(ScorePart("P1", "Piano", 1),
                        Part("P1",
                             Measure(1, N("C", 4, 4) + N("E", 4, 4, "<chord/>") +
                                            N("G", 4, 4, "<chord/>") + N("F", 4, 4) +
                                            N("A", 4, 4, "<chord/>") +
                                            "<backup><duration>8</duration></backup>"
                                            "<note><pitch><step>C</step><octave>3</octave>"
                                            "</pitch><duration>8</duration><voice>2</voice>"
                                            "</note>",
                                     kFirst) +
                                 Measure(2, "<direction><sound tempo=\"80\"/></direction>" +
                                                N("G", 4, 2) + N("A", 4, 2) + N("B", 4, 4))))}));

// ---- Round trip: our score -> MusicXML -> import -> our score plays the same --------------

struct RoundTripCase {
  // Shown by GoogleTest as the name of the case, through PrintTo.
  const char* title;
  std::vector<Row> rows;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.title; }

// Needs no MuseScore, so these cases run on every machine.
class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// Writes the rows as MusicXML, imports that file again and compares the two sets of rows event by
// event.
TEST_P(RoundTripTest, PlaysTheSameEvents) {
  const RoundTripCase& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> args = {"-o", dir.File("song.musicxml")};
  for (const Row& row : c.rows) args.push_back(row.name.empty() ? "-" : dir.Write(row.name, row.score));
  const CommandResult x = RunCommand(tindral::MusicXmlCommand, args);
  ASSERT_EQ(x.status, 0) << x.err;
  const CommandResult r =
      RunCommand(tindral::ImportCommand, {"--format", "classic", "-o", dir.File("back"), dir.File("song.musicxml")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = PrintedRows(r.out);
  // An empty row has to come back as "-" and not vanish, or every row after it would move up a
  // place and the drums would leave row 10.
  ASSERT_EQ(rows.size(), c.rows.size());
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    if (c.rows[i].name.empty()) {
      // An empty row has no file to load, so nothing more can be compared.
      EXPECT_EQ(rows[i], "-");
      continue;
    }
    // One book is loaded from the text the case gives, the other from the file the import wrote.
    // Rests at the end, events with a tune of 0, are taken off the first, because the import does
    // not write rests after the last note.
    TMusicBook before, after;
    before.LoadText(c.rows[i].score);
    ASSERT_TRUE(after.LoadMelody(rows[i])) << rows[i];
    while (!before.Melody.empty() && before.Melody.back().tune == 0) before.Melody.pop_back();
    // Compares the length of a beat and not the tempo as written, since different tempo texts can
    // give the same beat.
    EXPECT_EQ(after.beatMs, before.beatMs) << rows[i];
    // Must stop the test when the numbers of events differ, because the loop uses one index for
    // both. The whole row is printed to show where they part.
    ASSERT_EQ(after.Melody.size(), before.Melody.size()) << ReadFile(rows[i]);
    for (std::size_t e = 0; e < before.Melody.size(); ++e) {
      EXPECT_EQ(after.Melody[e].tune, before.Melody[e].tune) << rows[i] << " event " << e;
      // Lengths must agree to the millisecond: unlike the comparison with MuseScore, this one has
      // no tolerance.
      EXPECT_EQ(after.Melody[e].dur, before.Melody[e].dur) << rows[i] << " event " << e;
    }
  }
}

// Tempo 90 is the hard case for exact lengths. Its beat is cut to 666 ms, and "5--" halves it
// twice in whole milliseconds, to 333 and then 166, so the lengths are no neat fractions of the
// beat and must still come back unchanged. In the last case the empty rows put the drums tenth, so
// the percussion row is taken there and back as well.
INSTANTIATE_TEST_SUITE_P(
    Scores, RoundTripTest,
    ::testing::Values(
        RoundTripCase{"the help example", {{"example.txt", ReadFile(HELP_EXAMPLE)}}},
        RoundTripCase{"tempo 50, dots, halvings, long notes",
                      {{"a.txt", "1=F#\n50\n1. 2- 3-- 4#-- 5+ | 6+++++ 7b-. 1^--"}}},
        RoundTripCase{"tempo 90: beats of 666 ms", {{"a.txt", "1=Ab\n90\n1 2 3 4 | 5-- 5-- 5- 1+"}}},
        RoundTripCase{"rows and the percussion row",
                      {{"a.txt", "1=C\n120\n1 2 3 4"},
                       {},
                       {"b.txt", "1=G\n120\n5v+ 1+"},
                       {}, {}, {}, {}, {}, {},
                       {"d.txt", "1=C\n120\n1vv 3vv 6#vv 6#vv"}}}));

}  // namespace
