// An event as written: what each sign means on paper, in the order written, and that the
// reader's TNote (what sounds) and the WrittenEvent (what is written) tell the same story.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "TestScores.h"
#include "WrittenEvent.h"
#include "WrittenScore.h"

namespace tindral::test {
namespace {

struct DecodeCase {
  const char* name;
  std::string written;  // a digit and its signs
  std::int32_t octaves, accidental, halvings, dots, addedBeats;
  std::int64_t beatsNum;
  int beatsShift;
  bool exact;
  double beats;  // LengthInBeats()
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

WrittenEvent Decode(const std::string& written) {
  WrittenEvent e = StartWrittenEvent(written[0], 0, {});
  for (std::size_t i = 1; i < written.size(); ++i) ApplySign(e, written[i], i);
  return e;
}

TEST_P(DecodeTest, SignsMeanWhatTheyMeanInTheOrderWritten) {
  const DecodeCase& c = GetParam();
  const WrittenEvent e = Decode(c.written);
  EXPECT_EQ(e.digit, c.written[0]);
  EXPECT_EQ(e.octaves, c.octaves);
  EXPECT_EQ(e.accidental, c.accidental);
  EXPECT_EQ(e.halvings, c.halvings);
  EXPECT_EQ(e.dots, c.dots);
  EXPECT_EQ(e.addedBeats, c.addedBeats);
  EXPECT_EQ(e.exact, c.exact);
  EXPECT_EQ(e.beatsNum, c.beatsNum);
  EXPECT_EQ(e.beatsShift, c.beatsShift);
  EXPECT_EQ(e.LengthInBeats(), c.beats);
  if (e.exact) {
    EXPECT_EQ(e.LengthInBeats(), std::ldexp(static_cast<double>(e.beatsNum), -e.beatsShift));
  }
}

const DecodeCase kDecodeCases[] = {
    //                                          o   a   -  .  +  num shift exact beats
    {"plain", "5", 0, 0, 0, 0, 0, 1, 0, true, 1},
    {"rest", "0", 0, 0, 0, 0, 0, 1, 0, true, 1},
    {"octave_up", "1^", 1, 0, 0, 0, 0, 1, 0, true, 1},
    {"octave_down_both_letters", "1vV", -2, 0, 0, 0, 0, 1, 0, true, 1},
    {"up_and_down_cancel", "1^v^", 1, 0, 0, 0, 0, 1, 0, true, 1},
    {"sharp", "4#", 0, 1, 0, 0, 0, 1, 0, true, 1},
    {"flats_both_letters", "7bB", 0, -2, 0, 0, 0, 1, 0, true, 1},
    {"octave_and_accidental_leave_the_length", "3^#b#", 1, 1, 0, 0, 0, 1, 0, true, 1},
    {"halved", "1-", 0, 0, 1, 0, 0, 1, 1, true, 0.5},
    {"added_beat", "1+", 0, 0, 0, 0, 1, 2, 0, true, 2},
    {"dotted", "1.", 0, 0, 0, 1, 0, 3, 1, true, 1.5},
    // The order matters: a beat added after a halving is a whole beat.
    {"halved_then_beat_added", "1-+", 0, 0, 1, 0, 1, 3, 1, true, 1.5},
    {"beat_added_then_halved", "1+-", 0, 0, 1, 0, 1, 1, 0, true, 1},
    {"sixteenth_dotted", "1--.", 0, 0, 2, 1, 0, 3, 3, true, 0.375},
    {"dotted_then_halved", "1.-", 0, 0, 1, 1, 0, 3, 2, true, 0.75},
    {"dotted_twice", "1..", 0, 0, 0, 2, 0, 9, 2, true, 2.25},
    {"dotted_then_beat", "1.+", 0, 0, 0, 1, 1, 5, 1, true, 2.5},
    {"kept_in_lowest_terms", "1--++", 0, 0, 2, 0, 2, 9, 2, true, 2.25},
    {"every_sign", "6^#-+.", 1, 1, 1, 1, 1, 9, 2, true, 2.25},
    // 2^-40 is the finest exact length; one more halving gives the exact length up for good,
    // and the length goes on in floating point.
    {"forty_halvings_exact", "1" + std::string(40, '-'), 0, 0, 40, 0, 0, 1, 40, true,
     std::ldexp(1.0, -40)},
    {"forty_one_halvings_beyond", "1" + std::string(41, '-'), 0, 0, 41, 0, 0, 1, 0, false,
     std::ldexp(1.0, -41)},
    {"beyond_stays_beyond", "1" + std::string(41, '-') + "+", 0, 0, 41, 0, 1, 2, 0, false,
     1 + std::ldexp(1.0, -41)},
    // 3^25 < 2^40 < 3^26: the 26th dot leaves what is exact.
    {"twenty_five_dots_exact", "1" + std::string(25, '.'), 0, 0, 0, 25, 0, 847288609443, 25, true,
     std::pow(1.5, 25)},
    {"twenty_six_dots_beyond", "1" + std::string(26, '.'), 0, 0, 0, 26, 0, 1, 0, false,
     std::pow(1.5, 26)},
};

INSTANTIATE_TEST_SUITE_P(WrittenEvent, DecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return RowName(info.param.name); });

TEST(WrittenEventTest, OnlySignsChangeItAndTheSpanEndsAtTheLastSign) {
  WrittenEvent e = StartWrittenEvent('2', 10, {3, 4});
  EXPECT_EQ(e.begin, 10u);
  EXPECT_EQ(e.end, 11u);
  for (const char other : std::string("01234567 |xyz\n\x1a")) EXPECT_FALSE(ApplySign(e, other, 20));
  EXPECT_EQ(e.end, 11u);
  EXPECT_TRUE(ApplySign(e, '-', 14));
  EXPECT_FALSE(ApplySign(e, 'e', 15));
  EXPECT_EQ(e.end, 15u);
  EXPECT_EQ(e.where, (TextPos{3, 4}));
}

// What sounds is the TNote: the key of the digit moved by the written octaves and accidentals
// (modulo 256, as the reader wraps), and about the written length times the beat (the reader
// rounds to whole milliseconds at every sign).
struct AgreeCase {
  const char* name;
  std::string text;
};

void PrintTo(const AgreeCase& c, std::ostream* out) { *out << c.name; }

class AgreeTest : public testing::TestWithParam<AgreeCase> {};

TEST_P(AgreeTest, ReaderAndWrittenEventsAgree) {
  const WrittenScore score = ReadWrittenScore(GetParam().text);
  const TMusicBook plain = Read(GetParam().text);
  EXPECT_EQ(EventsOf(score.book), EventsOf(plain));
  ASSERT_EQ(score.events.size(), plain.Melody.size());
  ASSERT_FALSE(score.events.empty());
  for (std::size_t i = 0; i < score.events.size(); ++i) {
    const WrittenEvent& e = score.events[i];
    const TNote& note = plain.Melody[i];
    const int base = e.digit == '0' ? 0 : score.book.midTune + DegreeOffsets[e.digit - '1'];
    const int key = ((base + e.accidental + 12 * e.octaves) % 256 + 256) % 256;
    EXPECT_EQ(note.tune, key) << "event " << i;
    EXPECT_NEAR(note.dur, score.book.beatMs * e.LengthInBeats(), 2.0) << "event " << i;
    EXPECT_EQ(GetParam().text[e.begin], e.digit) << "event " << i;
  }
}

const AgreeCase kAgreeCases[] = {
    {"scale", "1=C\n60\n1 2 3 4 5 6 7 1^ 0"},
    {"every_sign", "1=Eb\n90\n1^#-+ 0. 5vVbB-- 3--. 6.-+ 2+-"},
    {"key_signs_move_the_tonic", "1=F#^\n120\n1 5v 7b"},
    {"wraps_below_zero", "1=C\n60\n1vvvvvv 2vvvvv"},
    {"wraps_above_255", "1=B\n60\n7^^^^^^^^^^^^^^^ 1"},
    {"rest_with_signs_is_a_key", "1=C\n60\n0# 0^"},
    {"bar_lines_and_words", "1=G\n100\n1 2 | 3 love |\n4- || 5"},
    {"gbk_text", "1=D\n80\n1\xba\x86-2 \xb8\xb1\xb8\xe8 3#"},
    {"negative_tempo", "1=C\n-60\n1 2- 3+"},
};

INSTANTIATE_TEST_SUITE_P(Reader, AgreeTest, testing::ValuesIn(kAgreeCases),
                         [](const auto& info) { return RowName(info.param.name); });

TEST(WrittenScoreTest, KeepsKeyBarLinesCharsetAndFindingsInFileOrder) {
  const WrittenScore score = ReadWrittenScore("1=A\n120\n1 7^^^^^ |\xba\x86 2");
  EXPECT_EQ(score.keyLetter, 'A');
  EXPECT_EQ(score.charset, Charset::Gbk);
  ASSERT_EQ(score.barLines.size(), 1u);
  EXPECT_EQ(score.barLines[0].offset, 17u);
  EXPECT_EQ(score.barLines[0].eventsBefore, 2u);
  ASSERT_EQ(score.findings.size(), 1u);
  EXPECT_EQ(score.findings[0].kind, FindingKind::KeyOutOfRange);
  EXPECT_EQ(score.findings[0].where, (TextPos{3, 3}));
}

// Where the tempo token stands, as the reader took it: after any blank lines, converting or
// not; none where the text ends first.
TEST(WrittenScoreTest, KeepsWhereTheTempoIsWritten) {
  const struct {
    const char* text;
    std::size_t begin, end;
  } cases[] = {
      {"1=C\n120\n1", 4, 7},
      {"1=C\n\n  allegro now\n1", 7, 14},
      {"1=C\r\n96.5\r\n1", 5, 9},
      {"1=C\n", 0, 0},
  };
  for (const auto& c : cases) {
    const WrittenScore score = ReadWrittenScore(c.text);
    EXPECT_EQ(score.tempoBegin, c.begin) << c.text;
    EXPECT_EQ(score.tempoEnd, c.end) << c.text;
  }
}

}  // namespace
}  // namespace tindral::test
