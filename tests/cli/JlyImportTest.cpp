// The jianpu-ly import (SongImport.h): a MusicXML score becomes one jianpu-ly song whose
// reading plays the score's notes at its times and carries its words, for small scores that
// show each thing the classic import could not hold.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "JlyReader.h"
#include "SongImport.h"
#include "SongPerformance.h"
#include "XmlScore.h"

namespace {

using namespace tindral;

// Builds a whole score document around the given pieces. The part list is the second argument but
// comes first in the document, and each part id in `parts` needs a score-part of the same id in
// `list`. Title T, composer C and lyricist P are fixed because the test looks for these three in
// the headers of the song.
std::string Score(const std::string& parts, const std::string& list) {
  return "<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><work><work-title>T</work-title></work>"
         "<identification><creator type=\"composer\">C</creator><creator type=\"lyricist\">P</creator></identification>"
         "<part-list>" + list + "</part-list>" + parts + "</score-partwise>";
}

// A pitched note of voice 1. `duration` counts the divisions set by Attributes: with 3 to the
// quarter, 1 is a third of a quarter and 9 is three quarters. `more` lands after the voice, where
// MusicXML allows a time-modification or a lyric. A chord note cannot be made this way, since its
// chord element has to stand before the pitch.
std::string Note(const char* step, int octave, int duration, const std::string& more = "") {
  return std::string("<note><pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
         "</octave></pitch><duration>" + std::to_string(duration) + "</duration><voice>1</voice>" + more + "</note>";
}

// The key is C major and the time 4/4, so a full measure holds 4 * divisions: 12 in the triplet
// case (1 + 1 + 1 + 9).
std::string Attributes(int divisions) {
  return "<attributes><divisions>" + std::to_string(divisions) +
         "</divisions><key><fifths>0</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time></attributes>";
}

struct Expected {
  double onsetMs;
  int key;
};

struct ImportCase {
  const char* name;
  std::string xml;
  // Order counts even among notes of one onset: the chord lists 67 before 64.
  std::vector<std::vector<Expected>> notes;  // per part of the song
  // Runs through parts, then verses, then syllables. An empty list demands a song without words.
  std::vector<std::string> words;            // every verse's syllables, "text-" with a hyphen
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class JlyImport : public testing::TestWithParam<ImportCase> {};

// Judges the import by reading its text back and performing it, so the layout of the text may
// change as long as its notes and words do not. Note ends are not compared.
TEST_P(JlyImport, PlaysTheScoreAndKeepsItsWords) {
  const ImportCase& c = GetParam();
  const XmlScore xml = ParseMusicXml(c.xml, c.name);
  // The type needs its namespace here, since plain JlyImport names the test fixture.
  const tindral::JlyImport song = ImportJianpuLy(xml, c.name, CheckLanguage::English);
  SCOPED_TRACE(song.text);
  const SongReading back = ReadJianpuLy(song.text);
  EXPECT_EQ(back.song.Header("title"), "T");
  EXPECT_EQ(back.song.Header("composer"), "C");
  EXPECT_EQ(back.song.Header("poet"), "P");
  const SongPerformance perf = PerformSong(back.song);
  // Has to stop the test on a mismatch, because the loop indexes perf.parts by the expected parts.
  ASSERT_EQ(perf.parts.size(), c.notes.size());
  for (std::size_t p = 0; p < c.notes.size(); ++p) {
    std::vector<Expected> got;
    for (const PerformedNote& n : perf.parts[p].notes) got.push_back({n.onsetMs, n.key});
    ASSERT_EQ(got.size(), c.notes[p].size()) << "part " << p;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].key, c.notes[p][k].key) << "part " << p << " note " << k;
      // Tight enough that an onset rounded to whole milliseconds fails: 167 for 1000/6 is off by a
      // third of a millisecond.
      EXPECT_NEAR(got[k].onsetMs, c.notes[p][k].onsetMs, 1e-3) << "part " << p << " note " << k;
    }
  }
  std::vector<std::string> words;
  for (const SongPart& part : back.song.parts) {
    for (const SongVerse& v : part.verses) {
      for (const SongSyllable& s : v.syllables) {
        // A syllable holds begin and end offsets, so its letters are cut from the same text that
        // was read.
        words.push_back(std::string(song.text.substr(s.text.begin, s.text.end - s.text.begin)) + (s.hyphen ? "-" : ""));
      }
    }
  }
  EXPECT_EQ(words, c.words);
}

const std::string kPart1 = "<score-part id=\"P1\"><part-name>Voice</part-name></score-part>";
const std::string kPart2 = "<score-part id=\"P2\"><part-name>Bass</part-name></score-part>";

// Two quarters at 100 last 2 * 600 = 1200 ms, where 120 would give 1000. The words case sets no
// tempo and expects 500 ms a quarter. In the padded case the second part's first measure holds
// three quarters, 1500 ms, yet its next note is due at 2000 ms, with the first part's.
INSTANTIATE_TEST_SUITE_P(
    Scores, JlyImport,
    testing::Values(
        // Triplet quavers at 120: 1000/6 ms each, exactly.
        ImportCase{"triplets",
                   Score("<part id=\"P1\"><measure number=\"1\">" + Attributes(3) +
                             "<direction><sound tempo=\"120\"/></direction>" +
                             Note("C", 4, 1, "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>") +
                             Note("D", 4, 1, "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>") +
                             Note("E", 4, 1, "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>") +
                             Note("F", 4, 9) + "</measure></part>",
                         kPart1),
                   {{{0, 60}, {1000.0 / 6, 62}, {2000.0 / 6, 64}, {500, 65}}},
                   {}},
        // Two tempi at one instant: the last counts (100, not 120); a change mid-piece.
        ImportCase{"last_tempo_at_an_instant",
                   Score("<part id=\"P1\"><measure number=\"1\">" + Attributes(1) +
                             "<direction><sound tempo=\"120\"/></direction><direction><sound tempo=\"100\"/></direction>" +
                             Note("C", 4, 2) + "<direction><sound tempo=\"60\"/></direction>" + Note("G", 4, 2) +
                             "</measure></part>",
                         kPart1),
                   {{{0, 60}, {1200, 67}}},
                   {}},
        // Words of two verses with hyphens, and a chord.
        ImportCase{"words_and_chords",
                   Score("<part id=\"P1\"><measure number=\"1\">" + Attributes(1) +
                             Note("C", 4, 1, "<lyric number=\"1\"><syllabic>begin</syllabic><text>Hap</text></lyric><lyric number=\"2\"><text>O</text></lyric>") +
                             Note("D", 4, 1, "<lyric number=\"1\"><syllabic>end</syllabic><text>py</text></lyric><lyric number=\"2\"><text>say</text></lyric>") +
                             Note("E", 4, 2) + "<note><chord/><pitch><step>G</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice></note>" +
                             "</measure></part>",
                         kPart1),
                   {{{0, 60}, {500, 62}, {1000, 67}, {1000, 64}}},
                   {"Hap-", "py", "O", "say"}},
        // A measure shorter in one part is padded: the next measure starts together.
        ImportCase{"short_measure_padded",
                   Score("<part id=\"P1\"><measure number=\"1\">" + Attributes(1) + Note("C", 5, 4) +
                             "</measure><measure number=\"2\">" + Note("D", 5, 4) + "</measure></part>" +
                             "<part id=\"P2\"><measure number=\"1\">" + Attributes(1) + Note("C", 3, 3) +
                             "</measure><measure number=\"2\">" + Note("G", 2, 4) + "</measure></part>",
                         kPart1 + kPart2),
                   {{{0, 72}, {2000, 74}}, {{0, 48}, {2000, 43}}},
                   {}}));

}  // namespace
