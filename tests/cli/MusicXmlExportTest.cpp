// tindral-cli musicxml: what the score says, and MuseScore 3 as the judge of how it sounds.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "CliTestSupport.h"
#include "ExportCommands.h"
#include "MidiNotes.h"
#include "MusicXmlCommands.h"
#include "PlayRules.h"
#include "TMusicBook.h"
#include "XmlScore.h"

using namespace clitest;

namespace {

// One row given to the command. Its position in the list matters as much as its content: the third
// row plays on channel 3 even when the second is empty.
struct Row {
  std::string name;   // "" for an empty row ("-")
  std::string score;
};

// Writes the named rows into `dir` and returns the command's row arguments in the same order. An
// empty row becomes "-" rather than being dropped, so the rows after it keep their numbers and
// channels. The directory must live until the command has run.
std::vector<std::string> RowArguments(const ScratchDir& dir, const std::vector<Row>& rows) {
  std::vector<std::string> args;
  for (const Row& row : rows) args.push_back(row.name.empty() ? "-" : dir.Write(row.name, row.score));
  return args;
}

// Puts the score in the tenth row, behind nine empty ones, because that row plays on MIDI channel
// 10, the percussion channel. `name` lets a case pass a .jly song instead of a classic score.
std::vector<Row> PercussionRow(const std::string& score, const std::string& name = "drums.txt") {
  std::vector<Row> rows(9);
  rows.push_back({name, score});
  return rows;
}

// ---- What the document says --------------------------------------------------------------

struct TextCase {
  const char* title;
  std::vector<Row> rows;
  std::vector<std::string> options;
  // Written with no line break or indentation between neighbouring tags, the form the test brings
  // the document into before it searches.
  std::vector<std::string> contains;  // pieces of the document, each must appear
};

// GoogleTest finds this by argument type and prints the title for a failing case instead of the
// bytes of the struct. The title may hold spaces, as it is not part of the test's name.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.title; }

class MusicXmlTextTest : public ::testing::TestWithParam<TextCase> {};

// Runs the command on the case's rows, reduces the document to a form that does not depend on its
// layout, then looks for each piece on its own. Neither the order of the pieces nor how often they
// occur is checked.
TEST_P(MusicXmlTextTest, DocumentSays) {
  const TextCase& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> args = {"-o", dir.File("out.musicxml")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const std::vector<std::string> rows = RowArguments(dir, c.rows);
  args.insert(args.end(), rows.begin(), rows.end());
  const CommandResult r = RunCommand(tindral::MusicXmlCommand, args);
  ASSERT_EQ(r.status, 0) << r.err;
  // Elements one after another, whether the document puts them on lines of their own or not.
  std::string xml;
  // Drops the spaces that begin or end a line and keeps those within one, such as between
  // attributes. Inside this loop `c` is the character; after it, `c` is the test case again.
  for (const char c : ReadFile(dir.File("out.musicxml"))) {
    if (c == '\n') {
      while (!xml.empty() && xml.back() == ' ') xml.pop_back();
      xml += '\n';
    } else if (c != ' ' || xml.empty() || xml.back() != '\n') {
      // Reached by a space only when it stands after other text on its line.
      xml += c;
    }
  }
  // Takes out the line break between two tags, searching again until none is left: a pitch tag and
  // a step tag on separate lines become neighbours. `at` is the closing bracket, so the break is
  // at `at + 1`. Breaks next to plain text stay.
  for (std::size_t at; (at = xml.find(">\n<")) != std::string::npos;) xml.erase(at + 1, 1);
  for (const std::string& piece : c.contains) EXPECT_NE(xml.find(piece), std::string::npos) << piece << "\n" << xml;
}

// The start that the expected pitches share. Pieces go on through step, alter and octave, so they
// pin the spelling and not just the sound: F sharp and G flat are one key but different pieces.
const std::string kPitch = "<pitch><step>";

// Degree 7 of F# and of Gb is key 77 in both, written E sharp 5 in one and F 5 in the other. A
// beat of 1199 ms gives 60000 / 1199 = 50.0417 as the sounding tempo. Bars of 1 + 1 + 1/2 beats
// are five eighths. MusicXML counts programs and unpitched keys from 1, so instrument 32 is
// written 33 and key 36 (1vv, two octaves below 60) is written 37. Moved up 12, 7^^^^ is 119 + 12
// = 131, above the MIDI range.
INSTANTIATE_TEST_SUITE_P(
    Scores, MusicXmlTextTest,
    ::testing::Values(
        TextCase{"sharp key spelled as the key line names it",
                 {{"a.txt", "1=F#\n120\n1 4 7"}},
                 {},
                 {"<fifths>6</fifths>", kPitch + "F</step><alter>1</alter><octave>4</octave>",
                  kPitch + "B</step><octave>4</octave>",
                  kPitch + "E</step><alter>1</alter><octave>5</octave>"}},
        TextCase{"the same keys as a flat key",
                 {{"a.txt", "1=Gb\n120\n1 4 7"}},
                 {},
                 {"<fifths>-6</fifths>", kPitch + "G</step><alter>-1</alter><octave>4</octave>",
                  kPitch + "C</step><alter>-1</alter><octave>5</octave>",
                  kPitch + "F</step><octave>5</octave>"}},
        TextCase{"# and b spell sharps and flats of the digit",
                 {{"a.txt", "1=C\n120\n4# 5b 7b^ 1#v"}},
                 {},
                 {"<fifths>0</fifths>", kPitch + "F</step><alter>1</alter><octave>4</octave>",
                  kPitch + "G</step><alter>-1</alter><octave>4</octave>",
                  kPitch + "B</step><alter>-1</alter><octave>5</octave>",
                  kPitch + "C</step><alter>1</alter><octave>3</octave>"}},
        TextCase{"tempo 50 sounds a beat of 1199 ms, shows 50",
                 {{"a.txt", "1=C\n50\n1"}},
                 {},
                 {"<per-minute>50</per-minute>", "<sound tempo=\"50.041701417848209\"/>"}},
        TextCase{"bar lines of three beats make 3/4",
                 {{"a.txt", "1=C\n120\n1 2 3 | 4+ 5 | 6. 7- 1 |"}},
                 {},
                 {"<beats>3</beats><beat-type>4</beat-type>", "<measure number=\"3\">"}},
        TextCase{"a shorter first measure is a pickup",
                 {{"a.txt", "1=C\n120\n5 | 1 2 3 4 | 5+++"}},
                 {},
                 {"<measure number=\"0\" implicit=\"yes\">",
                  "<beats>4</beats><beat-type>4</beat-type>", "<measure number=\"2\">"}},
        TextCase{"halved bar lines make eighths of a measure",
                 {{"a.txt", "1=C\n120\n1 2 3- | 1 2 3- |"}},
                 {},
                 {"<beats>5</beats><beat-type>8</beat-type>"}},
        TextCase{"without bar lines 4/4, a note across the bar tied",
                 {{"a.txt", "1=C\n120\n1 2 3 4+ 5"}},
                 {},
                 {"<beats>4</beats><beat-type>4</beat-type>", "<tie type=\"start\"/>",
                  "<tie type=\"stop\"/>"}},
        TextCase{"rows as parts named after their files with program and channel",
                 {{"lead & tune.txt", "1=C\n120\n1"}, {}, {"bass.txt", "1=C\n120\n1v"}},
                 {"--instrument", "3=32"},
                 {"<part-name>lead &amp; tune.txt</part-name>",
                  "<midi-channel>1</midi-channel><midi-program>1</midi-program>",
                  "<part-name>bass.txt</part-name>",
                  "<midi-channel>3</midi-channel><midi-program>33</midi-program>"}},
        TextCase{"the percussion row as unpitched notes of channel 10",
                 {PercussionRow("1=C\n120\n1vv 3vv")},
                 {},
                 {"<sign>percussion</sign>", "<midi-unpitched>37</midi-unpitched>",
                  "<midi-unpitched>41</midi-unpitched>", "<midi-channel>10</midi-channel>",
                  "<instrument id=\"P10-K36\"/>"}},
        // Numbered notation is movable-do: a moved row keeps its degrees in the key it then
        // sounds in, named as keys usually are (flats, but F sharp).
        TextCase{"moved up a tone, C is written in D",
                 {{"a.txt", "1=C\n120\n1 4 7"}},
                 {"--transpose", "2"},
                 {"<fifths>2</fifths>", kPitch + "D</step><octave>4</octave>",
                  kPitch + "G</step><octave>4</octave>",
                  kPitch + "C</step><alter>1</alter><octave>5</octave>"}},
        TextCase{"moved down a semitone, C is written in B, # and b kept on their degrees",
                 {{"a.txt", "1=C\n120\n1 4# 7b"}},
                 {"--transpose=-1"},
                 {"<fifths>5</fifths>", kPitch + "B</step><octave>3</octave>",
                  kPitch + "E</step><alter>1</alter><octave>4</octave>",
                  kPitch + "A</step><octave>4</octave>"}},
        TextCase{"moved up a tone, E is F sharp and A flat is B flat",
                 {{"a.txt", "1=E\n120\n1"}, {"b.txt", "1=Ab\n120\n3"}},
                 {"--transpose", "2"},
                 {"<fifths>6</fifths>", kPitch + "F</step><alter>1</alter><octave>4</octave>",
                  "<fifths>-2</fifths>", kPitch + "D</step><octave>5</octave>"}},
        TextCase{"a key moved past 127 is a rest, as it is silent",
                 {{"a.txt", "1=C\n120\n7^^^^ 1"}},
                 {"--transpose", "12"},
                 {"<rest/>", kPitch + "C</step><octave>5</octave>"}},
        TextCase{"a song on the percussion row: unpitched notes of its keys",
                 {PercussionRow("1=C\n4/4\n4=100\n1,, 3,, x 1,, |\n", "drums.jly")},
                 {},
                 {"<sign>percussion</sign>", "<unpitched>", "<instrument id=\"P10-K36\"/>",
                  "<midi-unpitched>39</midi-unpitched>", "<midi-channel>10</midi-channel>"}},
        TextCase{"a song moved up a tone, at half the volume: the velocity of f at it",
                 {{"a.jly", "1=C\n4/4\n4=100\n\\f 1 4 7 1' |\n"}},
                 {"--transpose", "2", "--volume", "1=5"},
                 {"<fifths>2</fifths>", kPitch + "D</step><octave>4</octave>",
                  "<note dynamics=\"52.2"}},  // 63 * 95 / 127 = 47, as percent of 90
        TextCase{"the percussion row is never moved",
                 {PercussionRow("1=C\n120\n1vv 3vv")},
                 {"--transpose", "5"},
                 {"<midi-unpitched>37</midi-unpitched>", "<midi-unpitched>41</midi-unpitched>",
                  "<fifths>0</fifths>"}}));

// A key above 127 cannot sound: it is written as a rest in its own place and of its own
// length, in the middle of a full measure, and the notes around it keep theirs.
TEST(MusicXmlCommandTest, AKeyAbove127IsARestInItsPlace) {
  ScratchDir dir;
  // In C, 7 is key 71, and five octaves up it is 131, past the last MIDI key. It stands third of
  // four so that a lost or misplaced rest would shift the notes after it.
  const std::string score = dir.Write("a.txt", "1=C\n120\n1 2 7^^^^^ 3 | 4 5 6 7 |");
  const CommandResult r =
      RunCommand(tindral::MusicXmlCommand, {"-o", dir.File("out.musicxml"), score});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string document = ReadFile(dir.File("out.musicxml"));
  const tindral::XmlScore xml = tindral::ParseMusicXml(document, "out.musicxml");
  ASSERT_EQ(xml.parts.size(), 1u);
  // The reader takes a pitch above 127 for a rest too: the document itself must say <rest/>.
  std::vector<std::string> elements;
  // Cuts out each note element as raw text, from its opening tag up to its closing one, in
  // document order.
  for (std::size_t at = document.find("<note"); at != std::string::npos;
       at = document.find("<note", at + 1))
    elements.push_back(document.substr(at, document.find("</note>", at) - at));
  struct Expected {
    double start;   // quarters
    double length;  // quarters
    int key;        // MIDI key, 0 a rest
  };
  // Eight quarters without a gap: the second measure starts at 4, which holds only if the silent
  // event keeps its full beat.
  const Expected expected[] = {{0, 1, 60}, {1, 1, 62}, {2, 1, 0}, {3, 1, 64},
                               {4, 1, 65}, {5, 1, 67}, {6, 1, 69}, {7, 1, 71}};
  const std::vector<tindral::XmlNote>& notes = xml.parts[0].notes;
  ASSERT_EQ(notes.size(), std::size(expected));
  // With both counts equal to the table's, index i means the same event in the parsed notes, the
  // raw elements and the expected values.
  ASSERT_EQ(elements.size(), std::size(expected));
  for (std::size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i + 1));
    EXPECT_DOUBLE_EQ(notes[i].start, expected[i].start);
    EXPECT_DOUBLE_EQ(notes[i].length, expected[i].length);
    EXPECT_EQ(notes[i].key, expected[i].key);
    // Checks both directions: the third event must be a rest, and no other event may be one.
    EXPECT_EQ(elements[i].find("<rest/>") != std::string::npos, expected[i].key == 0)
        << elements[i];
  }
}

// Names that are not UTF-8 (a file named in GBK, an instrument= written in GBK) are read as
// GBK, as the reader reads such scores: the document stays well-formed UTF-8.
TEST(MusicXmlCommandTest, NamesInGbkMakeWellFormedUtf8) {
  // `file` and `score` hold raw GBK bytes; `name` is what the parsed document must give back.
  struct Case {
    const char* file;
    const char* score;
    const char* name;  // the part's name as UTF-8
  };
  // The first name comes from the file name, with its extension kept, the second from the
  // instrument line of a song. The two GBK bytes become three in UTF-8. A hex escape takes in each
  // hex digit that follows it, so these strings need a character such as a dot or a backslash
  // right after the last byte.
  const Case cases[] = {
      {"\xb8\xe8.txt", "1=C\n120\n1 2 3", "\xe6\xad\x8c.txt"},                          // 歌.txt
      {"a.jly", "1=C\n4/4\ninstrument=\xb8\xe8\n1 2 3 4 |\n", "\xe6\xad\x8c"},  // 歌
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so the second cannot pass on the document the first one
    // wrote.
    ScratchDir dir;
    const CommandResult r =
        RunCommand(tindral::MusicXmlCommand, {"-o", dir.File("out.musicxml"), dir.Write(c.file, c.score)});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string document = ReadFile(dir.File("out.musicxml"));
    // Declared outside the assertion because the checks below use it.
    tindral::XmlScore xml;
    // The parser is the judge of well-formed: the test counts a throw as failure and shows the
    // document.
    ASSERT_NO_THROW(xml = tindral::ParseMusicXml(document, "out.musicxml")) << document;
    ASSERT_EQ(xml.parts.size(), 1u);
    EXPECT_EQ(xml.parts[0].name, c.name);
  }
}

// ---- Which events sound: the player's rule -----------------------------------------------

// Scores of four one-beat events (one 4/4 measure, one <note> each) around the edges of the
// MIDI keys: key 0 reached by "v" (a rest), a rest moved to key 1 by "#", 127 and 128, keys that
// wrapped past 255 or below 0.
class MusicXmlSoundingTest : public ::testing::TestWithParam<const char*> {};

// Takes the expected answer from the player's own rule instead of a table: the score is loaded a
// second time as a TMusicBook, and an event must be written as a rest exactly when MessagesOfEvent
// gives it no note on.
TEST_P(MusicXmlSoundingTest, SoundsWhatThePlayerSounds) {
  const std::string score = GetParam();
  ScratchDir dir;
  const CommandResult r = RunCommand(tindral::MusicXmlCommand,
                                     {"-o", dir.File("out.musicxml"), dir.Write("a.txt", score)});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string xml = ReadFile(dir.File("out.musicxml"));
  std::vector<std::string> notes;
  for (std::size_t at = xml.find("<note"); at != std::string::npos; at = xml.find("<note", at + 1))
    notes.push_back(xml.substr(at, xml.find("</note>", at) - at));
  TMusicBook book;
  book.LoadText(score);
  // Pairs elements with events by index, which needs one element per event. The scores keep to
  // this by having four one-beat events in one 4/4 measure, so no note is split by a tie across a
  // bar.
  ASSERT_EQ(notes.size(), book.Melody.size()) << xml;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const TNote& note = book.Melody[i];
    const bool played = tindral::MessagesOfEvent(0, note, 0, 100).noteOn.has_value();
    // int{} makes the key print as a number in the failure text.
    EXPECT_EQ(notes[i].find("<rest/>") == std::string::npos, played)
        << "event " << i << " (key " << int{note.tune} << "): " << notes[i];
  }
}

// In C, 1vvvvv is 60 - 60 = 0, 7^^^^^ is 71 + 60 = 131 and 1vvvvvv is twelve below 0. In G, 7 is
// 78, so 7^^^^# is 78 + 48 + 1 = 127, the last key that can sound, and a second # makes 128.
INSTANTIATE_TEST_SUITE_P(Scores, MusicXmlSoundingTest,
                         ::testing::Values("1=C\n120\n1vvvvv 0# 7^^^^^ 1vvvvvv",
                                           "1=G\n120\n4^^^^ 7^^^^# 7^^^^## 1",
                                           "1=B\n120\n1vvvvvb 0 0bb 7^^^^^^^^^^^^^^^"));

// ---- What the command says about rows it cannot write exactly ------------------------------

struct NoteCase {
  const char* title;
  std::vector<Row> rows;
  // A piece of the message is enough, except that "" demands silence.
  const char* said;  // on standard error; "" for nothing
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.title; }

class MusicXmlNoteTest : public ::testing::TestWithParam<NoteCase> {};

// A score that cannot be written exactly is still written: the status must be 0, and the
// difference is only reported on standard error.
TEST_P(MusicXmlNoteTest, SaysWhatItBent) {
  const NoteCase& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> args = {"-o", dir.File("out.musicxml")};
  const std::vector<std::string> rows = RowArguments(dir, c.rows);
  args.insert(args.end(), rows.begin(), rows.end());
  const CommandResult r = RunCommand(tindral::MusicXmlCommand, args);
  ASSERT_EQ(r.status, 0) << r.err;
  // Needs its own branch, since a search for an empty string succeeds in any text and would hide
  // an unwanted message.
  if (std::string(c.said).empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

// At tempo 120 a beat is 500 ms, and the first case's lengths come to whole milliseconds: 500,
// 250, 125, 750 and 1000. Three halvings give 62.5, which the reader takes as 62. One such note
// shifts the next onset by 0.5 ms, within the 1 ms that goes unreported; eight of them add up to
// the reported 4.0 ms.
INSTANTIATE_TEST_SUITE_P(
    Scores, MusicXmlNoteTest,
    ::testing::Values(
        NoteCase{"exact lengths: nothing to say", {{"a.txt", "1=C\n120\n1 2- 3-- 4. 5+"}}, ""},
        NoteCase{"a 32nd loses half a millisecond, once: within 1 ms",
                 {{"a.txt", "1=C\n120\n1--- 2"}}, ""},
        NoteCase{"eight 32nds lose 4 ms",
                 {{"a.txt", "1=C\n120\n1--- 1--- 1--- 1--- 1--- 1--- 1--- 1--- 2"}},
                 "a.txt): onsets differ by up to 4.0 ms from playback, as the reader "
                 "rounds"},
        NoteCase{"a row of another tempo",
                 {{"a.txt", "1=C\n120\n1"}, {"b.txt", "1=C\n100\n1 2 3 4 5 6"}},
                 "b.txt): onsets differ by up to"},
        NoteCase{"negative tempo: events of no length left out",
                 {{"a.txt", "1=C\n-60\n1 2"}},
                 "a.txt): 2 notes or rests of zero or negative length left out"}));

// ---- Errors ---------------------------------------------------------------------------------

TEST(MusicXmlCommandTest, MissingFileWritesNothing) {
  ScratchDir dir;
  const CommandResult r = RunCommand(tindral::MusicXmlCommand,
                                     {"-o", dir.File("out.musicxml"), dir.File("missing.txt")});
  // Status 1 is for a command that was well formed but failed; UsageErrors expects 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
  // Not even an empty or partial output file may be left behind.
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(MusicXmlCommandTest, UsageErrors) {
  // In turn: a row without an output, an output without rows, and an unknown option.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"a.txt"}, {"-o", "x.musicxml"}, {"--bad"}}) {
    const CommandResult r = RunCommand(tindral::MusicXmlCommand, args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("Usage: tindral-cli musicxml"), std::string::npos) << r.err;
  }
}

// ---- MuseScore's MIDI of our MusicXML against our own MIDI -------------------------------

struct SoundCase {
  const char* title;
  std::vector<Row> rows;
  // Passed to both exports, so the two files are made from the same settings.
  std::vector<std::string> options;
  std::int64_t onsetMs;  // 1 where the reader's lengths are whole milliseconds
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.title; }

class MusicXmlSoundTest : public ::testing::TestWithParam<SoundCase> {};

// Called while the list of cases is built, before the tests run.
std::string HelpExample() { return ReadFile(HELP_EXAMPLE); }

// Exports the same rows twice, to MIDI directly and to MusicXML, has MuseScore turn the MusicXML
// into MIDI, and compares the notes of the two MIDI files. Channel, program and velocity must
// agree as well as the times.
TEST_P(MusicXmlSoundTest, MuseScorePlaysWhatMidiExportPlays) {
  if (std::string(MSCORE).empty()) GTEST_SKIP() << "mscore3 is not installed";
  const SoundCase& c = GetParam();
  ScratchDir dir;
  // The part of the command line that both exports share: options, then rows. The files are
  // written once, and each command puts its own -o in front.
  std::vector<std::string> args = c.options;
  const std::vector<std::string> rows = RowArguments(dir, c.rows);
  args.insert(args.end(), rows.begin(), rows.end());

  std::vector<std::string> midi = {"-o", dir.File("ours.mid")};
  midi.insert(midi.end(), args.begin(), args.end());
  ASSERT_EQ(RunCommand(tindral::MidiCommand, midi).status, 0);
  std::vector<std::string> xml = {"-o", dir.File("out.musicxml")};
  xml.insert(xml.end(), args.begin(), args.end());
  const CommandResult r = RunCommand(tindral::MusicXmlCommand, xml);
  ASSERT_EQ(r.status, 0) << r.err;
  // Has to succeed before mscore.mid can be read.
  ASSERT_TRUE(MuseScoreConvert(MSCORE, dir.File("out.musicxml"), dir.File("mscore.mid")));

  // MuseScore ends every note one tick (1/480 beat) early.
  TMusicBook first;
  // The first row that is not empty sets the length of a beat for the whole tolerance, even where
  // a later row has another tempo.
  for (const Row& row : c.rows)
    if (!row.name.empty()) {
      first.LoadText(row.score);
      break;
    }
  // One tick in milliseconds, rounded up so that the tolerance is never too small: a beat of 500
  // ms gives 979 / 480 = 2, one of 1199 ms gives 3.
  const std::int64_t tickMs = (first.beatMs + 479) / 480;
  // Our own MIDI is the expected side, so "missing" in a failure means that MuseScore did not play
  // the note. An end may be off by as much as an onset, plus the tick MuseScore takes away.
  const NoteComparison cmp = CompareNotes(NotesOf(ReadSmf(dir.File("ours.mid"))),
                                          NotesOf(ReadSmf(dir.File("mscore.mid"))), c.onsetMs,
                                          c.onsetMs + tickMs);
  // Printed for passing cases too, which shows how much of the tolerance is used.
  std::cout << "[ onsets  ] " << c.title << ": largest onset difference " << cmp.largestOnsetMs
            << " ms, largest end difference " << cmp.largestOffMs << " ms\n";
  for (const std::string& f : cmp.failures) ADD_FAILURE() << f;
}

// Two cases need 4 ms instead of 1. With two tempi, 1/64 of a 500 ms beat is about 7.8 ms, so the
// nearest step can be 3.9 ms away. With eight 32nds the reader loses 8 * 0.5 = 4 ms before the
// last note. Row numbers in the options count empty rows, so 3=32 and 3=6 both address bass.txt.
INSTANTIATE_TEST_SUITE_P(
    Scores, MusicXmlSoundTest,
    ::testing::Values(
        SoundCase{"the help example", {{"example.txt", HelpExample()}}, {}, 1},
        SoundCase{"keys with sharps and flats",
                  {{"fsharp.txt", "1=F#\n120\n1 2 3 4 | 5 6 7 1^ | 4# 7b 3b 1#"},
                   {"eflat.txt", "1=Eb\n120\n1 2 3 4 | 5 6 7 1^ | 4# 7b 3b 1#"},
                   {"cflat.txt", "1=Cb\n120\n1 3 5 1^ | 1v 5v 3v 1vv"}},
                  {},
                  1},
        SoundCase{"octave signs", {{"a.txt", "1=D\n120\n1^^ 1^ 1 1v 1vv | 5v^ 3vvv 6^^^ 2"}}, {}, 1},
        SoundCase{"dotted and halved notes",
                  {{"a.txt", "1=C\n120\n1. 2- | 3- 4- 5-- 6-- 7-. 1^-- | 2-.. 3--- 4-- 5"}},
                  {},
                  1},
        SoundCase{"long notes across bars",
                  {{"a.txt", "1=G\n120\n1 2 3+ | 4+++ 5+++++ | 6. 7+ 1"}},
                  {},
                  1},
        SoundCase{"a pickup measure and 3/4",
                  {{"a.txt", "1=F\n120\n5- | 1 2 3 | 4+ 5- 6- | 7. 1^- 2^"}},
                  {},
                  1},
        SoundCase{"rests", {{"a.txt", "1=C\n120\n0 1 0- 2- 0+ | 3 0. 4- 0+++"}}, {}, 1},
        SoundCase{"tempo 50: a beat of 1199 ms",
                  {{"a.txt", "1=C\n50\n1 2 3 4+ | 5. 6- 7"}},
                  {},
                  1},
        SoundCase{"several rows with instruments and volumes",
                  {{"melody.txt", "1=A\n96\n3 5 6 1^ | 7 5 3+"},
                   {},
                   {"bass.txt", "1=A\n96\n1v+ 5vv+ | 4vv+ 5vv+"},
                   {"strings.txt", "1=A\n96\n3+++ | 2+++"}},
                  {"--instrument", "1=73", "--instrument", "3=32", "--instrument", "4=48",
                   "--volume", "3=6"},
                  1},
        SoundCase{"the percussion row",
                  {{"a.txt", "1=C\n120\n1 2 3 4"}, {}, {}, {}, {}, {}, {}, {}, {},
                   {"drums.txt", "1=C\n120\n1vv 3vv 1vv- 1vv- 3vv 4#vv 6#vv 6#vv 6#vv"}},
                  {},
                  1},
        // One score, one tempo: a row of another tempo is written to the nearest 1/64 beat
        // of the first row's, each note placed from where the row's time really is.
        SoundCase{"rows of two tempi",
                  {{"a.txt", "1=C\n120\n1 2 3 4 5 6 7 1^ 1 2 3 4 5 6 7 1^"},
                   {"b.txt", "1=C\n100\n1 2 3 4 5 1 2 3 4 5"}},
                  {},
                  4},
        // Beside a song, a classic row is written from the same model (its tempo, its keys).
        SoundCase{"a classic row beside a song",
                  {{"a.txt", "1=D\n120\n1 2 3 4 | 5 6 7 1^ | 5. 4- 3+"},
                   {"b.jly", "1=D\n4/4\n4=120\n3[ q1 q2 q3 ] 2 \\f 3 4 | 5 - 6 - | 1' - - - |\n"}},
                  {},
                  1},
        // The reader rounds a 32nd at tempo 120 to 62 ms (62.5 written): the difference grows
        // by half a millisecond per 32nd until a longer note lets MuseScore catch up.
        SoundCase{"rounded lengths: 32nds at tempo 120",
                  {{"a.txt", "1=C\n120\n1--- 2--- 3--- 4--- 5--- 6--- 7--- 1^--- 1"}},
                  {},
                  4}));

}  // namespace
