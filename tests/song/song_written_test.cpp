// A part of a jianpu-ly song as the classic written notation that the view, the engraver, check
// and the MusicXML export read: its events' signs and lengths, bar lines, key and findings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JlyReader.h"
#include "SongWritten.h"

namespace {

// Reads the text and writes out one part, counted from 0. Both calls get the same text, because
// the begin, end and offset fields of the result are byte positions in it.
tindral::WrittenScore Written(const std::string& text, std::size_t part = 0) {
  const tindral::SongReading reading = tindral::ReadJianpuLy(text);
  return tindral::SongPartWritten(reading.song, part, text, reading.findings);
}

struct EventCase {
  const char* name;
  const char* text;  // 1=C 4=60 before it; the last event is the one checked
  const char* span;  // its bytes
  char digit;
  int octaves, accidental, halvings, dots, addedBeats;
  double beats;
  bool exact;
  // With beatsShift, the length as beatsNum / 2^beatsShift beats: 1.75 is 7 and 2. A third of a
  // beat has no such form, so the triplet expects exact to be false, with 1 and 0 here.
  std::int64_t beatsNum;
  int beatsShift;
  int tune;
  int durMs;
};

// GoogleTest calls this to print a parameter; without it a failure would show the raw bytes of the
// struct.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class WrittenEvents : public testing::TestWithParam<EventCase> {};

TEST_P(WrittenEvents, SignsAndLengthOfTheEvent) {
  const EventCase& c = GetParam();
  // The span checked at the end counts from the start of this joined text, not of c.text.
  const std::string text = std::string("1=C\n4=60\n") + c.text;
  const tindral::WrittenScore s = Written(text);
  ASSERT_FALSE(s.events.empty());
  // Melody and events run side by side, so back() of both is the same event.
  ASSERT_EQ(s.book.Melody.size(), s.events.size());
  const tindral::WrittenEvent& e = s.events.back();
  EXPECT_EQ(e.digit, c.digit);
  EXPECT_EQ(e.octaves, c.octaves);
  EXPECT_EQ(e.accidental, c.accidental);
  EXPECT_EQ(e.halvings, c.halvings);
  EXPECT_EQ(e.dots, c.dots);
  EXPECT_EQ(e.addedBeats, c.addedBeats);
  EXPECT_DOUBLE_EQ(e.floatBeats, c.beats);
  EXPECT_EQ(e.exact, c.exact);
  EXPECT_EQ(e.beatsNum, c.beatsNum);
  EXPECT_EQ(e.beatsShift, c.beatsShift);
  EXPECT_EQ(s.book.Melody.back().tune, c.tune);
  EXPECT_EQ(s.book.Melody.back().dur, c.durMs);
  EXPECT_EQ(text.substr(e.begin, e.end - e.begin), c.span);
}

// Tunes are MIDI keys: q#4' is 65 for the 4, plus 1 for the sharp and 12 for the octave, 78; s7,b
// is 71 - 12 - 1 = 58. A dotted quaver lasts 0.5 * 1.5 = 0.75 beats, which is 3 / 2^2, hence 3 and
// 2. R*2 is one event of two bars of four beats: one beat and 7 added.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenEvents,
    testing::Values(
        EventCase{"crotchet", "1", "1", '1', 0, 0, 0, 0, 0, 1, true, 1, 0, 60, 1000},
        EventCase{"quaver_sharp_up", "q#4'", "q#4'", '4', 1, 1, 1, 0, 0, 0.5, true, 1, 1, 78, 500},
        EventCase{"semiquaver_flat_down", "s7,b", "s7,b", '7', -1, -1, 2, 0, 0, 0.25, true, 1, 2, 58, 250},
        EventCase{"dotted_crotchet", "5.", "5.", '5', 0, 0, 0, 1, 0, 1.5, true, 3, 1, 67, 1500},
        EventCase{"dotted_quaver", "q5.", "q5.", '5', 0, 0, 1, 1, 0, 0.75, true, 3, 2, 67, 750},
        EventCase{"double_dotted", "5..", "5..", '5', 0, 0, 0, 2, 0, 1.75, true, 7, 2, 67, 1750},
        EventCase{"semibreve", "2 - - -", "2 - - -", '2', 0, 0, 0, 0, 3, 4, true, 4, 0, 62, 4000},
        EventCase{"rest", "q0", "q0", '0', 0, 0, 1, 0, 0, 0.5, true, 1, 1, 0, 500},
        EventCase{"beat", "x", "x", '0', 0, 0, 0, 0, 0, 1, true, 1, 0, 0, 1000},
        EventCase{"chord_first_pitch", "135", "135", '1', 0, 0, 0, 0, 0, 1, true, 1, 0, 60, 1000},
        // The third of a triplet: 1000 - 667 ms.
        EventCase{"triplet_quaver", "3[ q1 q2 q3 ]", "q3", '3', 0, 0, 1, 0, 0, 1.0 / 3, false, 1, 0, 64, 333},
        EventCase{"bars_rest", "R*2", "R*2", '0', 0, 0, 0, 0, 7, 8, true, 8, 0, 0, 8000}));

TEST(SongPartWritten, BarLinesKeyAndTempo) {
  const std::string text = "1=Bb\n2/4\n4=72\n1 2 | 3 4 |\n5 - |";
  const tindral::WrittenScore s = Written(text);
  ASSERT_EQ(s.events.size(), 5u);
  ASSERT_EQ(s.barLines.size(), 3u);
  // Counted from the start of the part. "5 -" is one event, so the last bar line has 5 before it,
  // not 6.
  const std::size_t before[] = {2, 4, 5};
  const tindral::TextPos where[] = {{4, 5}, {4, 11}, {5, 5}};
  for (std::size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(s.barLines[b].eventsBefore, before[b]);
    EXPECT_EQ(s.barLines[b].where, where[b]);
    EXPECT_EQ(text[s.barLines[b].offset], '|');
  }
  EXPECT_EQ(s.events[4].where, (tindral::TextPos{5, 1}));
  // The letter alone; the flat shows in midTune, 58, two semitones below middle C.
  EXPECT_EQ(s.keyLetter, 'B');
  EXPECT_EQ(s.book.midTune, 58);
  EXPECT_EQ(text.substr(s.tempoBegin, s.tempoEnd - s.tempoBegin), "4=72");
  EXPECT_EQ(s.book.beat, 72);
  // 60000 / 72 = 833.33, rounded. The lengths below come from the unrounded value: three notes of
  // 833 would add up to 2499.
  EXPECT_EQ(s.book.beatMs, 833);
  EXPECT_EQ(s.book.ptr, 5);
  // 833.33 ms a crotchet: the moments are rounded, not the lengths.
  EXPECT_EQ(s.book.Melody[0].dur + s.book.Melody[1].dur + s.book.Melody[2].dur, 2500);
  EXPECT_EQ(s.book.Melody[4].dur, 1667);  // 5000 - 3333.33
  EXPECT_EQ(s.charset, tindral::Charset::Utf8);
  EXPECT_EQ(s.events[4].addedBeats, 1);
  EXPECT_TRUE(s.findings.empty());
}

TEST(SongPartWritten, KeyLetterOfEveryPart) {
  // 6=F# names the 6 of the scale; its 1 is then A, and that is the letter kept.
  EXPECT_EQ(Written("6=F#\n1 2").keyLetter, 'A');
  EXPECT_EQ(Written("1=G\n1 2").keyLetter, 'G');
  EXPECT_EQ(Written("1 2").keyLetter, 0);
  EXPECT_EQ(Written("1 2 1=D 3").keyLetter, 0);  // the first key is C, written nowhere
  // The second part writes no key and takes over the one of the first.
  const tindral::WrittenScore second = Written("1=D\n1 2\nNextPart\n3 4", 1);
  EXPECT_EQ(second.keyLetter, 'D');
  EXPECT_EQ(second.book.midTune, 62);
  EXPECT_EQ(second.events[0].where, (tindral::TextPos{4, 1}));
}

TEST(SongPartWritten, FindingsKeepPlaceAndWords) {
  const std::string text = "1=C\n4/4\n1 2 3 4 |\n1 2 3 4 5 | 6 zz";
  const tindral::SongReading reading = tindral::ReadJianpuLy(text);
  // At least two, so that the loop below also checks their order.
  ASSERT_GE(reading.findings.size(), 2u);
  const tindral::WrittenScore s = tindral::SongPartWritten(reading.song, 0, text, reading.findings);
  ASSERT_EQ(s.findings.size(), reading.findings.size());
  for (std::size_t i = 0; i < s.findings.size(); ++i) {
    EXPECT_EQ(s.findings[i].kind, tindral::FindingKind::Song);
    EXPECT_EQ(s.findings[i].where, reading.findings[i].where);
    EXPECT_EQ(s.findings[i].english, reading.findings[i].english);
    EXPECT_EQ(s.findings[i].chinese, reading.findings[i].chinese);
  }
  EXPECT_EQ(s.findings.back().where, (tindral::TextPos{4, 15}));  // zz
}

}  // namespace
