// tindral-cli import judged by MuseScore 3: small scores of what editors write (transposing
// parts, metronome marks, repeats and jumps, ornaments, drums), each imported and played
// through `tindral-cli midi`, note by note against MuseScore's MIDI of the same file; what
// numbered notation cannot hold is told by a finding instead.

#include <gtest/gtest.h>

#include <iostream>

#include "CliTestSupport.h"
#include "ImportTestSupport.h"
#include "MidiNotes.h"
#include "MusicXmlCommands.h"

using namespace clitest;

namespace {

// The most, in milliseconds, that a note's start may differ from MuseScore's. The test hands
// CompareNotes this value and one two larger, so its two limits are 5 and 7.
constexpr std::int64_t kOnsetMs = 5;

// With divisions at 4, a sixteenth is 1 and a whole note 16. A dotted length shares the name of
// its plain one, as 3 shares "eighth" with 2, and Note adds the dot. A length that is not listed
// comes out as "whole", so give it 1, 2, 3, 4, 6, 8, 12 or 16.
const char* TypeOf(int sixteenths) {
  switch (sixteenths) {
    case 1:
      return "16th";
    case 2:
    case 3:
      return "eighth";
    case 4:
    case 6:
      return "quarter";
    case 8:
    case 12:
      return "half";
    default:
      return "whole";
  }
}

// A note of `sixteenths` (divisions 4); `inner` goes after its type, `before` before its pitch.
std::string Note(const char* step, int octave, int sixteenths, const std::string& inner = "",
                 const std::string& before = "", const std::string& alter = "") {
  // The elements stand in MusicXML's order, with `before` first because that is where <chord/>
  // belongs. Multiples of 3 get the dot: Note("D", 5, 12) is a duration of 12, a half note with a
  // dot, three quarters long. Here `alter` is text, not a number, so that quarter tones such as
  // "0.5" can be written; when it is empty there is no <alter> at all.
  return "<note>" + before + "<pitch><step>" + step + "</step>" +
         (alter.empty() ? "" : "<alter>" + alter + "</alter>") + "<octave>" +
         std::to_string(octave) + "</octave></pitch><duration>" + std::to_string(sixteenths) +
         "</duration><type>" + TypeOf(sixteenths) + "</type>" +
         (sixteenths % 3 == 0 ? "<dot/>" : "") + inner + "</note>";
}

// Goes into Note as `inner`, after the type and the dot, where MusicXML expects a note's
// notations.
std::string Ornament(const std::string& inner) {
  return "<notations><ornaments>" + inner + "</ornaments></notations>";
}

// The two sides fall around the notes: `left` takes attributes and a left barline, in that order
// (First() + kForward), and `right` takes the barline that closes the measure.
std::string Measure(int number, const std::string& body, const std::string& left = "",
                    const std::string& right = "") {
  return "<measure number=\"" + std::to_string(number) + "\">" + left + body + right + "</measure>";
}

// Divisions 4, 4/4, C major, treble clef, then `more` inside <attributes>.
std::string First(const std::string& more = "", int fifths = 0) {
  // Divisions of 4 fix the unit that Note counts in, so a 4/4 measure holds 16. `more` follows the
  // clef, the place of <transpose> in the attributes. The scores give this in measure 1 alone, and
  // it stays in force for the measures after it.
  return "<attributes><divisions>4</divisions><key><fifths>" + std::to_string(fifths) +
         "</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time>"
         "<clef><sign>G</sign><line>2</line></clef>" +
         more + "</attributes>";
}

// A metronome mark "unit = perMinute", and `sound` in the same direction.
std::string Metronome(const std::string& unit, const std::string& dot, const std::string& perMinute,
                      const std::string& sound = "") {
  // `dot` has to stand between the beat unit and the number, because it belongs to the unit. A
  // dotted quarter at 40 is 40 x 1.5 = 60 quarters a minute, a half at 60 is 120, and an eighth at
  // 150 is 75, which is the figure a finding quotes when `sound` says something else.
  return "<direction><direction-type><metronome><beat-unit>" + unit + "</beat-unit>" + dot +
         "<per-minute>" + perMinute + "</per-minute></metronome></direction-type>" + sound +
         "</direction>";
}

// Marks where a later backward repeat returns to. In measure 1 it comes after First(), so that the
// attributes still open the measure.
const std::string kForward = "<barline location=\"left\"><repeat direction=\"forward\"/></barline>";

// With no `times` the attribute is left out, and the passage is then played twice, as MusicXML
// reads a plain repeat.
std::string Backward(const std::string& times = "") {
  return "<barline location=\"right\"><repeat direction=\"backward\"" +
         (times.empty() ? "" : " times=\"" + times + "\"") + "/></barline>";
}

// `numbers` is copied as it is given, so one bracket can serve several passes: "1, 2" is played on
// the first and second pass.
std::string EndingStart(const std::string& numbers) {
  return "<barline location=\"left\"><ending number=\"" + numbers + "\" type=\"start\"/></barline>";
}

// The end of an ending: "stop" with a repeat back when `back` (played `times`), else
// "discontinue".
std::string EndingEnd(const std::string& numbers, bool back, const std::string& times = "2") {
  // Both branches close the quote of the type attribute themselves, so a change to one must keep
  // its own ending. `times` counts when `back` is true and is ignored otherwise. The bracket "1,
  // 2" with times 3 sends the player back twice, and the third pass then skips it for ending 3.
  return "<barline location=\"right\"><ending number=\"" + numbers + "\" type=\"" +
         (back ? "stop\"/><repeat direction=\"backward\" times=\"" + times + "\"/>"
               : "discontinue\"/>") +
         "</barline>";
}

// Words with the sound that plays them, e.g. Jump("D.C. al Fine", "dacapo=\"yes\"").
std::string Jump(const std::string& words, const std::string& sound) {
  // `sound` is pasted into the tag as ready-made attributes, quotes included. The words are what a
  // reader sees on the page; the attribute is what tells a program to jump.
  return "<direction><direction-type><words>" + words + "</words></direction-type><sound " + sound +
         "/></direction>";
}

// Fills a whole 4/4 measure. The repeat and jump scores give each measure a different step, so a
// measure played out of turn shows up as a wrong pitch.
std::string Whole(const char* step) { return Note(step, 5, 16); }

// `type` is "single" for a note repeated by itself, or "start" and "stop" for the two notes of a
// pair. The number of strokes sets how fast the note is repeated.
std::string Tremolo(const std::string& type, int strokes) {
  return "<tremolo type=\"" + type + "\">" + std::to_string(strokes) + "</tremolo>";
}

// A half note in the time of a quarter, as each note of a two-note tremolo is written.
std::string TremoloHalf(const char* step, const std::string& type) {
  // Written out here because Note would name a duration of 4 a quarter. The note looks like a
  // half, and the 2:1 time modification cuts its 8 units to the 4 it lasts. A pair therefore takes
  // 8 of the 16 units of a measure, which leaves room for one more half note.
  return std::string("<note><pitch><step>") + step +
         "</step><octave>5</octave></pitch>"
         "<duration>4</duration><type>half</type><time-modification><actual-notes>2"
         "</actual-notes><normal-notes>1</normal-notes></time-modification>" +
         Ornament(Tremolo(type, 2)) + "</note>";
}

// Carries a staff position and no MIDI key or instrument, so the importer has to find the drum
// from the position. The duration of 4 is a quarter at divisions 4.
std::string Drum(const char* step, int octave) {
  return std::string("<note><unpitched><display-step>") + step + "</display-step><display-octave>" +
         std::to_string(octave) +
         "</display-octave></unpitched><duration>4</duration>"
         "<type>quarter</type></note>";
}

// At this tempo a quarter lasts 500 ms and a sixteenth 125 ms.
const std::string kTempo120 = "<direction><sound tempo=\"120\"/></direction>";
// A 32nd lasts 125 ms: whole milliseconds, which the reader's lengths are.
const std::string kTempo60 = "<direction><sound tempo=\"60\"/></direction>";

// A `program` of 0 leaves <midi-program> out, as the drum score does. Programs are numbered from 1
// in MusicXML, and channel 10 is the percussion channel of General MIDI. The ids are built from
// the part's id, so `id` must be that of the <score-part> this goes into.
std::string Instrument(const std::string& id, int program, int channel,
                       const std::string& more = "") {
  return "<score-instrument id=\"" + id +
         "-I1\"><instrument-name>i</instrument-name>"
         "</score-instrument><midi-instrument id=\"" +
         id + "-I1\"><midi-channel>" + std::to_string(channel) + "</midi-channel>" +
         (program > 0 ? "<midi-program>" + std::to_string(program) + "</midi-program>" : "") +
         more + "</midi-instrument>";
}

// A score of one part per entry of `parts`: a part name and its measures.
std::string Score(const std::vector<std::pair<std::string, std::string>>& parts,
                  const std::string& instrument = "") {
  // The part list and the parts grow in the same loop, so that both sides carry the same ids in
  // the same order, P1, P2 and so on.
  std::string list, body;
  // Without `instrument`, part i gets program 1 and channel i + 1, so a score of pitched parts has
  // to stay below ten parts or its tenth would land on the percussion channel. With `instrument`,
  // the same text goes into every part; as it carries one part's id, it suits a score of a single
  // part.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string id = "P" + std::to_string(i + 1);
    list += "<score-part id=\"" + id + "\"><part-name>" + parts[i].first + "</part-name>" +
            (instrument.empty() ? Instrument(id, 1, static_cast<int>(i) + 1) : instrument) +
            "</score-part>";
    body += "<part id=\"" + id + "\">" + parts[i].second + "</part>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">"
         "<part-list>" +
         list + "</part-list>" + body + "</score-partwise>\n";
}

// One score and what is expected of it. Most cases leave `judged` out and get its default of true,
// which means that MuseScore's notes decide the outcome.
struct FidelityCase {
  const char* title;
  std::string xml;
  std::vector<std::string> findings;  // every finding line, by a piece of each, in order
  bool judged = true;  // MuseScore's notes are ours; else the findings say why they are not
};

// GoogleTest finds this by the type of its argument and prints the title in its messages; without
// it a case would be shown as raw bytes.
void PrintTo(const FidelityCase& c, std::ostream* os) { *os << c.title; }

// Holds no state: whatever a case writes goes into a scratch folder made inside the test, so cases
// cannot see each other's files.
class ImportFidelityTest : public ::testing::TestWithParam<FidelityCase> {};

// Works in two stages. The import's findings are checked first and need nothing but our own code;
// then MuseScore and the import each make a MIDI file of the same score, and the two are compared
// note by note.
TEST_P(ImportFidelityTest, PlaysWhatMuseScorePlaysOrSaysWhy) {
  const FidelityCase& c = GetParam();
  ScratchDir dir;
  const std::string score = dir.Write("score.musicxml", c.xml);
  // The classic format is asked for because the rows it writes are what is played further down;
  // the default format writes no such files.
  const CommandResult r = RunCommand(tindral::ImportCommand, {"--format", "classic", "-o", dir.File("rows"), score});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  // A finding begins with the path of the score it speaks of, and this tells it from the other
  // lines the import prints, such as the command that plays the rows.
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);)
    if (line.rfind(score, 0) == 0) lines.push_back(line);
  // The counts must agree before the loop may index both lists, and this also makes an unexpected
  // finding fail the test. Each expected piece is then looked for in the line at the same place,
  // so the order matters too.
  ASSERT_EQ(lines.size(), c.findings.size()) << r.out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_NE(lines[i].find(c.findings[i]), std::string::npos) << lines[i];

  // The findings have been checked by now, so a machine without MuseScore still tests that half.
  if (std::string(MSCORE).empty()) GTEST_SKIP() << "mscore3 is not installed";
  ASSERT_TRUE(MuseScoreConvert(MSCORE, score, dir.File("mscore.mid")));
  // Plays the rows the import itself printed, so the printed command is tested together with the
  // files.
  MidiOf(PrintedRows(r.out), dir.File("import.mid"));
  const std::vector<SoundedNote> theirs =
      MelodicChannelsAsOne(NotesOf(ReadSmf(dir.File("mscore.mid"))));
  // Chords and voices are written to rows of their own and would sit on other channels than in
  // MuseScore's file. Both sides have their melodic channels merged, so that this difference does
  // not count.
  const NoteComparison cmp =
      CompareNotes(theirs, MelodicChannelsAsOne(NotesOf(ReadSmf(dir.File("import.mid")))), kOnsetMs,
                   kOnsetMs + 2, false);
  std::size_t missed = 0;
  // A failure that starts with "extra" is a note of ours that MuseScore does not have, so it takes
  // nothing away from MuseScore's own count. With 8 notes of theirs and three failures, one of
  // them "extra", the line printed says 6 of 8.
  for (const std::string& f : cmp.failures) missed += f.rfind("extra", 0) != 0;
  std::cout << "[ fidelity ] " << c.title << ": " << theirs.size() - missed << " of "
            << theirs.size() << " notes as MuseScore plays them\n";
  // For these scores a difference is expected and the findings above have already explained it, so
  // the differences are printed for the reader and do not fail the test.
  if (!c.judged) {
    for (const std::string& f : cmp.failures) std::cout << "  " << f << "\n";
    return;
  }
  for (const std::string& f : cmp.failures) ADD_FAILURE() << f << "\n" << r.out;
}

// The ranges in the repeat findings can be checked by hand. In the score with endings "1, 2" and
// "3", the ranges 1-2, 1-2, 1, 3-4, 4, 4-5, 4-5 hold 2 + 2 + 1 + 2 + 1 + 2 + 2 = 12 measures. D.C.
// al Fine gives 2 + 1 + 3 + 1 + 2 = 9: the return to the start skips the first ending and stops at
// Fine in measure 4. D.S. al Coda gives 4 + 2 + 2 = 8.
INSTANTIATE_TEST_SUITE_P(
    Scores, ImportFidelityTest,
    ::testing::Values(
        FidelityCase{
            "transposing parts sound where they are meant to",
            Score({{"Trumpet in Bb",
                    Measure(1,
                            kTempo120 + Note("D", 5, 4) + Note("E", 5, 4) +
                                Note("F", 5, 4, "", "", "1") + Note("G", 5, 4),
                            First("<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic>"
                                  "</transpose>",
                                  2))},
                   {"Horn in Eb",
                    Measure(1, Note("C", 5, 8) + Note("G", 4, 8),
                            First("<transpose><diatonic>-5</diatonic><chromatic>-9</chromatic>"
                                  "</transpose>"))},
                   {"Bass Clarinet",
                    Measure(1, Note("D", 5, 8) + Note("E", 5, 8),
                            First("<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic>"
                                  "<octave-change>-1</octave-change></transpose>"))}}),
            {}},
        FidelityCase{
            "a tempo written only as a metronome mark, a dotted one and another beat unit",
            Score({{"a", Measure(1,
                                 Metronome("quarter", "<beat-unit-dot/>", "40") + Note("C", 5, 4) +
                                     Note("D", 5, 4) + Note("E", 5, 8),
                                 First()) +
                             Measure(2, Metronome("half", "", "60") + Note("C", 5, 4) +
                                            Note("D", 5, 12)) +
                             Measure(3, Metronome("eighth", "", "150", "<sound tempo=\"60\"/>") +
                                            Note("E", 5, 16))}}),
            {"measure 2: tempo change to 120.00", "measure 3: tempo change to 60.00",
             "measure 3: the metronome mark says 75.00 quarters a minute, the playback tempo "
             "60.00: the playback tempo is played"}},
        FidelityCase{
            "repeats three times, endings of several numbers, a second repeat to the same start",
            Score({{"a",
                    Measure(1, kTempo120 + Whole("C"), First() + kForward) +
                        Measure(2, Whole("D"), EndingStart("1, 2"), EndingEnd("1, 2", true, "3")) +
                        Measure(3, Whole("E"), EndingStart("3"), EndingEnd("3", false)) +
                        Measure(4, Whole("F"), kForward, Backward("3")) +
                        Measure(5, Whole("G"), "", Backward())}}),
            {"measure 1: repeats and jumps played out: measures 1-2, 1-2, 1, 3-4, 4, 4-5, 4-5 "
             "(12 played)"}},
        FidelityCase{
            "D.C. al Fine after a repeat with first and second endings",
            Score({{"a", Measure(1, kTempo120 + Whole("C"), First() + kForward) +
                             Measure(2, Whole("D"), EndingStart("1"), EndingEnd("1", true)) +
                             Measure(3, Whole("E"), EndingStart("2"), EndingEnd("2", false)) +
                             Measure(4, Whole("F") + Jump("Fine", "fine=\"yes\"")) +
                             Measure(5, Whole("G") + Jump("D.C. al Fine", "dacapo=\"yes\""))}}),
            {"measure 1: repeats and jumps played out: measures 1-2, 1, 3-5, 1, 3-4 (9 played)"}},
        FidelityCase{
            "D.S. al Coda",
            Score({{"a", Measure(1, kTempo120 + Whole("C"), First()) +
                             Measure(2,
                                     "<direction><direction-type><segno/></direction-type>"
                                     "<sound segno=\"s\"/></direction>" +
                                         Whole("D")) +
                             Measure(3, Whole("E") + Jump("To Coda", "tocoda=\"c\"")) +
                             Measure(4, Whole("F") + Jump("D.S. al Coda", "dalsegno=\"s\"")) +
                             Measure(5,
                                     "<direction><direction-type><coda/></direction-type>"
                                     "<sound coda=\"c\"/></direction>" +
                                         Whole("G")) +
                             Measure(6, Whole("A"))}}),
            {"measure 2: repeats and jumps played out: measures 1-4, 2-3, 5-6 (8 played)"}},
        FidelityCase{
            "trills as 32nds with the note above in the key",
            Score({{"a", Measure(1,
                                 kTempo60 + Note("E", 5, 4, Ornament("<trill-mark/>")) +
                                     Note("B", 4, 8, Ornament("<trill-mark/>")) + Note("D", 5, 4),
                                 First("", 2))}}),
            {}},
        FidelityCase{
            "tremolos of one, two and three strokes, and between two notes",
            Score({{"a",
                    Measure(1,
                            kTempo60 + Note("C", 5, 4, Ornament(Tremolo("single", 1))) +
                                Note("E", 5, 4, Ornament(Tremolo("single", 2))) +
                                Note("G", 5, 4, Ornament(Tremolo("single", 3))) + Note("A", 5, 4),
                            First()) +
                        Measure(2, TremoloHalf("C", "start") + TremoloHalf("E", "stop") +
                                       Note("G", 5, 8))}}),
            {}},
        FidelityCase{"turns, inverted turns and a mordent",
                     Score({{"a", Measure(1,
                                          kTempo60 + Note("E", 5, 4, Ornament("<turn/>")) +
                                              Note("G", 5, 4, Ornament("<inverted-turn/>")) +
                                              Note("F", 5, 4, Ornament("<delayed-turn/>")) +
                                              Note("C", 5, 4, Ornament("<mordent/>")),
                                          First(), "")}}),
                     {}},
        FidelityCase{"an inverted mordent",
                     Score({{"a", Measure(1,
                                          kTempo60 + Note("D", 5, 8) +
                                              Note("A", 4, 8, Ornament("<inverted-mordent/>")),
                                          First())}}),
                     {}},
        FidelityCase{
            "glissandos, slides, rolled chords, fermatas and quarter tones are said",
            Score(
                {{"a",
                  Measure(1,
                          kTempo120 +
                              Note("C", 5, 8,
                                   "<notations><glissando type=\"start\"/></notations>") +
                              Note("C", 6, 8, "<notations><glissando type=\"stop\"/></notations>"),
                          First()) +
                      Measure(2, Note("C", 5, 8, "<notations><slide type=\"start\"/></notations>") +
                                     Note("G", 5, 8,
                                          "<notations><slide type=\"stop\"/></notations>")) +
                      Measure(3, Note("C", 5, 8, "<notations><arpeggiate/></notations>") +
                                     Note("E", 5, 8, "<notations><arpeggiate/></notations>",
                                          "<chord/>") +
                                     Note("C", 5, 8, "<notations><fermata/></notations>")) +
                      Measure(4,
                              Note("C", 5, 8, "", "", "0.5") + Note("D", 5, 8, "", "", "-1.5"))}}),
            {"measure 1: glissandos and slides played as their two notes",
             "measure 2: glissandos and slides played as their two notes",
             "measure 3: arpeggios played as plain chords",
             "measure 3: fermatas held no longer than written",
             "measure 3: chords:", "measure 4: microtones played as the semitone"},
            false},
        FidelityCase{
            "drums without MIDI keys: the drum of each staff position, on row 10",
            Score({{"Drums",
                    Measure(1,
                            kTempo120 + Drum("F", 4) + Drum("G", 5) + Drum("C", 5) + Drum("G", 5),
                            "<attributes><divisions>4</divisions><time><beats>4</beats>"
                            "<beat-type>4</beat-type></time><clef><sign>percussion"
                            "</sign></clef></attributes>")}},
                  Instrument("P1", 0, 10)),
            {"measure 1: drums without MIDI keys: each is played as the General MIDI drum of its "
             "staff position"},
            false}));

}  // namespace
