// jianpu-ly -> MusicXML (tindral-cli musicxml) -> jianpu-ly (the jianpu-ly import): the same
// notes, words and marks come back, over small scores that show each thing the export writes
// and over the shared jianpu-ly samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "ExportCommands.h"
#include "MidiNotes.h"
#include "JlyReader.h"
#include "MusicXmlCommands.h"
#include "MusicXmlExport.h"
#include "ScoreFile.h"
#include "SongImport.h"
#include "SongPerformance.h"
#include "XmlScore.h"

using namespace clitest;

namespace {

using namespace tindral;

struct RoundTrip {
  std::string exported;  // the MusicXML
  std::string original, back;  // jianpu-ly before and after
};

// The export runs as the command itself, writing a real file in a scratch directory, while the
// import is called directly as ParseMusicXml followed by ImportJianpuLy on the text read back.
// Later checks need only the three strings, so nothing depends on the directory once this returns.
RoundTrip Trip(const std::string& jly) {
  ScratchDir dir;
  RoundTrip trip;
  trip.original = jly;
  const CommandResult r =
      RunCommand(MusicXmlCommand, {"-o", dir.File("out.musicxml"), dir.Write("song.jly", jly)});
  // EXPECT and not ASSERT, because ASSERT leaves by a plain return, which a function with a result
  // cannot do. After a failed export the steps below therefore still run on whatever the file
  // holds.
  EXPECT_EQ(r.status, 0) << r.err;
  trip.exported = ReadFile(dir.File("out.musicxml"));
  const XmlScore xml = ParseMusicXml(trip.exported, "out.musicxml");
  trip.back = ImportJianpuLy(xml, "out.musicxml", CheckLanguage::English).text;
  return trip;
}

// Every verse's syllables of a song, "text-" with a hyphen, per part.
std::vector<std::string> Words(const SongReading& r) {
  // One flat list in the order part, verse, syllable. A syllable is only a begin and end offset
  // into r.text, so the text has to come from the same reading as the song. For example, "Hap"
  // with its hyphen set gives "Hap-", and "day" with its extender set gives "day__".
  std::vector<std::string> words;
  for (const SongPart& part : r.song.parts)
    for (const SongVerse& v : part.verses)
      for (const SongSyllable& s : v.syllables)
        words.push_back(std::string(r.text.substr(s.text.begin, s.text.end - s.text.begin)) + (s.hyphen ? "-" : "") +
                        (s.extender ? "__" : ""));
  return words;
}

// The dynamic marks and hairpins of every part, by kind and value, in order.
std::vector<int> Marks(const Song& song) {
  // Kind and value are packed into one integer, so kind 2 with value 5 becomes 205, and a single
  // vector comparison then checks kind, value and order together. Marks of other kinds are left
  // out, and where a mark stands in the score is not part of the number.
  std::vector<int> marks;
  for (const SongPart& part : song.parts)
    for (const SongMark& m : part.marks)
      if (m.kind == SongMarkKind::Dynamic || m.kind == SongMarkKind::Crescendo ||
          m.kind == SongMarkKind::Decrescendo)
        marks.push_back(static_cast<int>(m.kind) * 100 + m.value);
  return marks;
}

// Two songs match when same equals notes. For each part of the first song, notes grows by the
// longer of the two note lists, so a lost note and an added one both keep the two figures apart.
// Only the first difference is described, to keep a failure message short.
struct Comparison {
  std::size_t notes = 0, same = 0;
  std::string firstDifference;
};

// The notes of a part by onset, the keys of a chord from low to high.
void SortChords(SongPerformance& perf) {
  for (PartPerformance& part : perf.parts)
    std::stable_sort(part.notes.begin(), part.notes.end(), [](const PerformedNote& x, const PerformedNote& y) {
      // Onsets are rounded to whole milliseconds before they are compared. Notes of one chord at
      // 499.9999 and 500.0001 ms both become 500 and are then ordered by key; on the raw values
      // the tiny difference would decide, and the two songs could list the same chord differently.
      // Rounding also keeps the ordering transitive, which a "within 1 ms" test would not, and
      // std::stable_sort needs that.
      const long long ox = std::llround(x.onsetMs), oy = std::llround(y.onsetMs);
      return ox != oy ? ox < oy : x.key < y.key;
    });
}

// Note for note: key, onset and length within 1 ms, velocity.
Comparison CompareSongs(const Song& a, const Song& b) {
  // Notes are paired by their index within a part, so both performances have to be sorted the same
  // way before the loop.
  SongPerformance pa = PerformSong(a), pb = PerformSong(b);
  SortChords(pa);
  SortChords(pb);
  Comparison c;
  for (std::size_t p = 0; p < pa.parts.size(); ++p) {
    const auto& na = pa.parts[p].notes;
    const std::vector<PerformedNote> none;
    // A part that did not come back is treated as an empty list, so every one of its notes counts
    // as missing. Both choices are existing vectors, and the reference copies neither.
    const auto& nb = p < pb.parts.size() ? pb.parts[p].notes : none;
    for (std::size_t i = 0; i < na.size(); ++i) {
      ++c.notes;
      // The size test comes first because it guards each nb[i] after it. Key and velocity must be
      // equal exactly; only the times have a tolerance.
      const bool same = i < nb.size() && na[i].key == nb[i].key && std::abs(na[i].onsetMs - nb[i].onsetMs) <= 1 &&
                        std::abs(na[i].lengthMs - nb[i].lengthMs) <= 1 && na[i].velocity == nb[i].velocity;
      if (same) {
        ++c.same;
      } else if (c.firstDifference.empty()) {
        c.firstDifference = "part " + std::to_string(p) + " note " + std::to_string(i) + ": key " +
                            std::to_string(na[i].key) + " at " + std::to_string(na[i].onsetMs) + " ms for " +
                            std::to_string(na[i].lengthMs) + " v" + std::to_string(na[i].velocity) +
                            (i < nb.size() ? ", back as key " + std::to_string(nb[i].key) + " at " +
                                                 std::to_string(nb[i].onsetMs) + " ms for " +
                                                 std::to_string(nb[i].lengthMs) + " v" +
                                                 std::to_string(nb[i].velocity)
                                           : ", missing");
      }
    }
    if (p < pb.parts.size() && nb.size() > na.size() && c.firstDifference.empty())
      c.firstDifference = "part " + std::to_string(p) + ": " + std::to_string(nb.size() - na.size()) + " notes more";
    // Surplus notes raise the total without raising same. With 4 notes before and 6 after, notes
    // is 6 and same at most 4, so the comparison fails even if the first four agree.
    if (p < pb.parts.size()) c.notes += nb.size() > na.size() ? nb.size() - na.size() : 0;
  }
  // The loop runs over the parts of the first song only, so notes in additional parts of the
  // second are not counted. This line merely describes such a difference; ExpectSameSong tests the
  // number of parts on its own.
  if (pb.parts.size() != pa.parts.size() && c.firstDifference.empty())
    c.firstDifference = std::to_string(pa.parts.size()) + " parts, back " + std::to_string(pb.parts.size());
  return c;
}

// Both texts go through the same reader and are compared by what they play and hold, not as text,
// so a different but equivalent spelling passes. The trace adds the returned jianpu-ly to every
// failure reported from here.
void ExpectSameSong(const RoundTrip& trip) {
  SCOPED_TRACE("back as:\n" + trip.back);
  const SongReading a = ReadJianpuLy(trip.original), b = ReadJianpuLy(trip.back);
  const Comparison c = CompareSongs(a.song, b.song);
  EXPECT_EQ(c.same, c.notes) << c.firstDifference;
  EXPECT_EQ(b.song.parts.size(), a.song.parts.size());
  EXPECT_EQ(Words(b), Words(a));
  EXPECT_EQ(Marks(b.song), Marks(a.song));
  for (const char* header : {"title", "composer", "poet"})
    EXPECT_EQ(b.song.Header(header), a.song.Header(header)) << header;
}

struct Snippet {
  // Identifies the score in test output, and with ".jly" added it becomes the file name in the
  // MuseScore test.
  const char* name;
  std::string jly;
  std::vector<std::string> says;  // pieces of the MusicXML, each must appear
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a parameter, which gives
// the short name instead of a dump of the struct's bytes.
void PrintTo(const Snippet& s, std::ostream* os) { *os << s.name; }

class SongXmlRoundTrip : public testing::TestWithParam<Snippet> {};

TEST_P(SongXmlRoundTrip, WritesWhatTheModelHoldsAndReadsBackTheSame) {
  const Snippet& s = GetParam();
  const RoundTrip trip = Trip(s.jly);
  SCOPED_TRACE(trip.exported);
  // Each piece is searched for as an exact substring, so spacing and attribute order matter, but
  // neither its position nor the number of times it occurs does.
  for (const std::string& piece : s.says) EXPECT_NE(trip.exported.find(piece), std::string::npos) << piece;
  ExpectSameSong(trip);
}

// The table feeds both the round trip and the MuseScore test, so a new entry has to pass in both.
// The expected pieces follow from the score: 1=D has two sharps and gives fifths 2, 1=Eb has three
// flats and gives -3. In the R3 score, three passes share two endings, so passes 1 and 2 take the
// first one, written as number "1, 2", and the repeat carries times 3.
const std::vector<Snippet> kSnippets = {
        Snippet{"headers_and_instruments",
                "title=歌 & 曲\ncomposer=C\npoet=P\n1=D\n4/4\n4=90\ninstrument=Flute\n1 2 3 4 |\nNextPart\n"
                "instrument=Cello\n1,, 5,,, 1,, 5,,, |\n",
                {"<work-title>歌 &amp; 曲</work-title>", "<creator type=\"composer\">C</creator>",
                 "<creator type=\"lyricist\">P</creator>", "<part-name>Flute</part-name>",
                 "<part-name>Cello</part-name>", "<sign>F</sign>", "<fifths>2</fifths>"}},
        Snippet{"words_of_two_verses",
                "1=C\n3/4\n4=100\n1 2 3 | 5 - - |\nL: 1. Hap -- py day __\nL: 2. O my love\n",
                {"<lyric number=\"1\">", "<syllabic>begin</syllabic>", "<syllabic>end</syllabic>",
                 "<lyric number=\"2\">", "<extend/>"}},
        Snippet{"chords_ties_slurs",
                "1=C\n4/4\n4=120\n135 - ~ 135 ( 4 5 ) |\n",
                {"<chord/>", "<tied type=\"start\"/>", "<slur type=\"start\" number=\"1\"/>"}},
        Snippet{"tuplets", "1=C\n4/4\n4=120\n3[ q1 q2 q3 ] 5[ s1 s2 s3 s4 s5 ] 6 - |\n",
                {"<actual-notes>3</actual-notes>", "<normal-notes>2</normal-notes>",
                 "<actual-notes>5</actual-notes>", "<tuplet type=\"start\""}},
        Snippet{"graces", "1=C\n4/4\n4=100\ng[5] 1 g[d4d5] 2 3 ['1]g 4 |\n",
                {"<grace slash=\"yes\"/>", "<grace steal-time-previous=\"25\"/>"}},
        Snippet{"dynamics_and_hairpins", "1=C\n4/4\n4=100\n\\p 1 \\< 2 3 \\f 4 | \\> 5 4 3 \\pp 2 |\n",
                {"<p/>", "<wedge type=\"crescendo\"/>", "<f/>", "<wedge type=\"diminuendo\"/>"}},
        Snippet{"repeats_and_endings",
                "1=G\n4/4\n4=120\nR{ 1 2 3 4 } A{ 5 5 5 5 | 6 6 6 6 } 1 - - - |\n",
                {"<repeat direction=\"forward\"/>", "<ending number=\"1\" type=\"start\">",
                 "<repeat direction=\"backward\"/>", "<ending number=\"2\" type=\"discontinue\"/>"}},
        Snippet{"three_passes_two_endings",
                "1=C\n4/4\n4=120\nR3{ 1 2 3 4 } A{ 5 5 5 5 | 6 6 6 6 } 1 - - - |\n",
                {"<ending number=\"1, 2\" type=\"start\">", "<repeat direction=\"backward\" times=\"3\"/>"}},
        Snippet{"key_and_tempo_changes",
                "1=C\n4/4\n4=120\n1 2 3 4 | 1=Eb 4=60 1 2 3 4 | 2/4 5 6 |\n",
                {"<fifths>-3</fifths>", "<sound tempo=\"60\"/>", "<beats>2</beats>"}},
        Snippet{"a_pickup", "1=F\n3/4,4\n4=96\n5 | 1 - 2 | 3 - - |\n", {"implicit=\"yes\""}},
        Snippet{"bars_of_rest_and_a_double_bar",
                "1=C\n4/4\n4=120\nR*2 | 1 2 3 4 \\bar \"||\" | 4=60 R*2 | 5 6 7 1 |\n",
                {"<rest measure=\"yes\"/>", "<measure number=\"4\">", "<bar-style>light-light</bar-style>"}},
        Snippet{"beats_and_a_low_part",
                "1=C\n4/4\n4=100\nx x x x |\nNextPart\n1,, 5,, 1,, 5,, |\n",
                {"<sign>G</sign>", "<sign>F</sign>"}}};

// No name generator is given, so instances are numbered by their place in the table, and inserting
// a snippet in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Scores, SongXmlRoundTrip, testing::ValuesIn(kSnippets));

// The window's export at a practice speed: every tempo of the score scaled by it, the keys moved.
TEST(SongXmlPractice, TemposFollowTheSpeedAndKeysTheTransposition) {
  ScratchDir dir;
  ExportOptions options;
  options.files = {dir.Write("a.jly", "1=C\n4/4\n4=120\n1 2 3 4 | 4=60 5 6 7 1' |\n")};
  // Practice{150, -2} means 150 percent speed and two semitones down: 120 becomes 180, 60 becomes
  // 90, and C major becomes B flat major with its two flats, fifths -2.
  const MusicXmlDocument doc = EngraveMusicXml(LoadRows(options), Practice{150, -2});
  for (const char* piece : {"<sound tempo=\"180\"/>", "<sound tempo=\"90\"/>", "<fifths>-2</fifths>"})
    EXPECT_NE(doc.text.find(piece), std::string::npos) << piece << "\n" << doc.text;
}

// The shared samples, each through MusicXML and back; the figures are printed for the report.
TEST(SongXmlRoundTripSamples, EverySamplePlaysTheSameNotes) {
  const std::filesystem::path dir = TINDRAL_JLY_SAMPLES;
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no samples at " << dir;
  std::size_t notes = 0, same = 0, samples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".jly") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++samples;
    const RoundTrip trip = Trip(ReadFile(entry.path().string()));
    // This comparison only supplies the figures to print and add up. ExpectSameSong below compares
    // again and makes the assertions, so the line for a sample is printed before its failures.
    const Comparison c = CompareSongs(ReadJianpuLy(trip.original).song, ReadJianpuLy(trip.back).song);
    notes += c.notes;
    same += c.same;
    std::cout << "[ round trip ] " << entry.path().filename().string() << ": " << c.same << " of " << c.notes
              << " notes the same\n";
    ExpectSameSong(trip);
  }
  std::cout << "[ round trip ] " << samples << " samples: " << same << " of " << notes << " notes the same\n";
}

// MuseScore 3 as the judge: it opens our MusicXML of every sample and snippet, keeps its words
// and plays what our MIDI export plays, note for note (onset within 2 ms, end within 3: MuseScore ends a note a
// tick early; velocity). Graces are the exception, said and not counted as faults: MuseScore
// plays them on the beat, taking time from their note, where ours lean into it.
TEST(SongXmlMuseScore, PlaysWhatOurMidiExportPlays) {
  if (std::string(MSCORE).empty()) GTEST_SKIP() << "mscore3 is not installed";
  struct Score {
    std::string name, jly;
    // Arguments placed before the file name in both export commands. A score that has them also
    // skips the comparison of words.
    std::vector<std::string> options;
  };
  std::vector<Score> scores;
  for (const Snippet& s : kSnippets) scores.push_back({std::string(s.name) + ".jly", s.jly, {}});
  // A second part alone plays at the tempo of the first, which it follows.
  scores.push_back({"second_part_alone.jly", "1=C\n4/4\n4=120\n1 2 3 4 | 4=60 5 6 7 1 |\nNextPart\n1 1 1 1 | 1 1 1 1 |\n",
                    {"--part", "2"}});
  const std::filesystem::path samples = TINDRAL_JLY_SAMPLES;
  if (std::filesystem::is_directory(samples))
    for (const auto& entry : std::filesystem::directory_iterator(samples))
      if (entry.path().extension() == ".jly")
        scores.push_back({entry.path().filename().string(), ReadFile(entry.path().string()), {}});
  std::size_t notes = 0, same = 0;
  for (const auto& [name, text, options] : scores) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    // Both exports receive the same options and file, so the MIDI and the MusicXML cover the same
    // selection of parts.
    std::vector<std::string> rows = options;
    rows.push_back(dir.Write(name, text));
    std::vector<std::string> midi = {"-o", dir.File("ours.mid")}, xml = {"-o", dir.File("out.musicxml")};
    midi.insert(midi.end(), rows.begin(), rows.end());
    xml.insert(xml.end(), rows.begin(), rows.end());
    // An ASSERT here ends the whole test and not just this score, so later scores are not tried
    // and the final totals are not printed.
    ASSERT_EQ(RunCommand(MidiCommand, midi).status, 0);
    const CommandResult exported = RunCommand(MusicXmlCommand, xml);
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");  // exact: nothing to say
    ASSERT_TRUE(MuseScoreConvert(MSCORE, dir.File("out.musicxml"), dir.File("mscore.mid")));
    const auto ours = NotesOf(ReadSmf(dir.File("ours.mid")));
    const NoteComparison cmp = CompareNotes(ours, NotesOf(ReadSmf(dir.File("mscore.mid"))), 2, 3);
    notes += ours.size();
    // There can be more failures than notes of ours, and the sizes are unsigned. Taking the
    // smaller one makes 12 failures against 10 notes count as 0 the same instead of wrapping round
    // to a huge number.
    same += ours.size() - std::min(ours.size(), cmp.failures.size());
    std::cout << "[ mscore3    ] " << name << ": " << ours.size() << " notes, " << cmp.failures.size()
              << " differ; largest onset difference " << cmp.largestOnsetMs << " ms\n";
    // MuseScore keeps the words: its own MusicXML of our score reads back with them.
    ASSERT_TRUE(MuseScoreConvert(MSCORE, dir.File("out.musicxml"), dir.File("mscore.musicxml")));
    const std::string again =
        ImportJianpuLy(ReadMusicXml(dir.File("mscore.musicxml")), "mscore.musicxml", CheckLanguage::English).text;
    const SongReading original = ReadJianpuLy(text);
    // With --part 2 the MusicXML covers one part while the original reading has both, so words are
    // compared only for scores exported whole.
    if (options.empty()) EXPECT_EQ(Words(ReadJianpuLy(again)), Words(original)) << again;
    bool graces = false;
    // One grace in any part exempts the whole score from the note failures below. Its differences
    // are still in the printed line and the totals, and the checks above have already been applied
    // to it.
    for (const SongPart& part : original.song.parts) graces |= !part.graces.empty();
    if (graces) continue;
    for (const std::string& f : cmp.failures) ADD_FAILURE() << f;
  }
  std::cout << "[ mscore3    ] " << scores.size() << " scores: " << same << " of " << notes
            << " notes the same\n";
}

}  // namespace
