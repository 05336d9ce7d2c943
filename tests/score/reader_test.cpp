// How score text becomes events: the melody signs, the edge cases of the format, the key line
// and the tempo line, read from small inline texts.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TMusicBook.h"
#include "Tempo.h"
#include "TestScores.h"

namespace tindral::test {
namespace {

constexpr std::int32_t kMax = INT32_MAX;

struct EventsCase {
  const char* name;
  std::string text;
  int midTune;
  std::int32_t beatMs;
  std::vector<Event> events;
};

void PrintTo(const EventsCase& c, std::ostream* out) { *out << c.name; }

class EventsTest : public testing::TestWithParam<EventsCase> {};

// Does nothing: reading with an observer must give exactly what reading without one gives.
class SilentObserver : public ReadObserver {};

TEST_P(EventsTest, ReadsTheEvents) {
  const EventsCase& c = GetParam();
  for (const bool observed : {false, true}) {
    SCOPED_TRACE(observed ? "with an observer" : "without an observer");
    SilentObserver observer;
    TMusicBook book;
    book.LoadText(c.text, observed ? &observer : nullptr);
    EXPECT_EQ(book.midTune, c.midTune);
    EXPECT_EQ(book.beatMs, c.beatMs);
    EXPECT_EQ(EventsOf(book), c.events);
    EXPECT_EQ(book.ptr, static_cast<std::int32_t>(book.Melody.size()));
  }
}

const EventsCase kEventsCases[] = {
    {"empty_file", "", 60, 500, {}},
    {"key_line_only", "1=D", 62, 500, {}},
    {"three_notes", "1=C\n120\n1 2 3", 60, 500, {{60, 500}, {62, 500}, {64, 500}}},
    {"leading_space_ends_reading", "1=C\n120\n 1 2 3", 60, 500, {}},
    {"blank_line_before_tempo", "1=C\n\n120\n1 2", 60, 500, {{60, 500}, {62, 500}}},
    {"blank_line_before_melody_ends_reading", "1=C\n120\n\n1 2 3", 60, 500, {}},
    {"bar_sign_first_ends_reading", "1=C\n120\n|1 2", 60, 500, {}},
    {"eight_first_ends_reading", "1=C\n120\n81", 60, 500, {}},
    {"chinese_first_ends_reading", "1=C\n120\n\xe7\xac\xac" "1", 60, 500, {}},
    {"tempo_100", "1=C\n100\n1", 60, 599, {{60, 599}}},
    {"all_degrees_and_rest", "1=C\n120\n12345670", 60, 500,
     {{60, 500}, {62, 500}, {64, 500}, {65, 500}, {67, 500}, {69, 500}, {71, 500}, {0, 500}}},
    {"eight_and_nine_ignored_after_first", "1=C\n120\n1 8 9 2", 60, 500, {{60, 500}, {62, 500}}},
    {"plus", "1=C\n120\n1+", 60, 500, {{60, 1000}}},
    {"plus_plus", "1=C\n120\n1++", 60, 500, {{60, 1500}}},
    {"minus", "1=C\n120\n1-", 60, 500, {{60, 250}}},
    {"three_minus_truncate", "1=C\n120\n1---", 60, 500, {{60, 62}}},
    {"dot", "1=C\n120\n1.", 60, 500, {{60, 750}}},
    {"minus_dot", "1=C\n120\n1-.", 60, 500, {{60, 375}}},
    {"minus_plus", "1=C\n120\n1-+", 60, 500, {{60, 750}}},
    {"dot_minus", "1=C\n120\n2.-", 60, 500, {{62, 375}}},
    {"octave_down_up", "1=C\n120\n5v^", 60, 500, {{67, 500}}},
    {"sharp_flat", "1=C\n120\n1#2b3B", 60, 500, {{61, 500}, {61, 500}, {63, 500}}},
    {"signs_on_rest", "1=C\n120\n0-0#", 60, 500, {{0, 250}, {1, 500}}},
    {"down_to_rest", "1=C\n120\n1vvvvv", 60, 500, {{0, 500}}},
    {"down_wraps", "1=C\n120\n1vvvvvv", 60, 500, {{244, 500}}},
    {"up_past_127", "1=C\n120\n7^^^^^", 60, 500, {{131, 500}}},
    {"up_wraps_past_255", "1=C\n120\n7" + std::string(16, '^'), 60, 500, {{7, 500}}},
    {"ignored_text_after_first", "1=C\n120\n1 | ok: x,y;z [2]", 60, 500, {{60, 500}, {62, 500}}},
    {"comment_word_with_v_moves_note", "1=C\n120\n1 love", 60, 500, {{48, 500}}},
    {"comment_word_with_b_moves_note", "1=C\n120\n1 bob", 60, 500, {{58, 500}}},
    {"help_example_line", "1=Eb\n120\n6v-7v-1-2-|  4-3-  3 | 3-6-6-3-|\n", 63, 500,
     {{60, 250}, {62, 250}, {63, 250}, {65, 250}, {68, 250}, {67, 250}, {67, 500},
      {67, 250}, {72, 250}, {72, 250}, {67, 250}}},
    {"utf8_bom_is_a_character_of_the_key_line", "\xef\xbb\xbf" "1=D\n120\n1", 60, 500,
     {{60, 500}}},
    {"crlf_lines", "1=D\r\n120\r\n1\r\n2", 62, 500, {{62, 500}, {64, 500}}},
    {"cr_only_is_one_key_line", "1=D\r120\r1", 62, 500, {}},
    {"tempo_then_text_on_its_line", "1=C\n90 bpm\n1", 60, 666, {{60, 666}}},
    {"tempo_not_a_number", "1=C\nfast\n1", 60, 500, {{60, 500}}},
    {"tempo_token_64_bytes", "1=C\n" + std::string(63, '0') + "5\n1", 60, 12000, {{60, 12000}}},
    {"tempo_token_cut_after_64_bytes", "1=C\n" + std::string(64, '0') + "5\n1", 60, 500,
     {{60, 500}}},
    {"ctrl_z_ends_key_line", "1=D\x1a" "120\n1", 62, 500, {{62, 500}}},
    // Ctrl-Z where the tempo is sought: tempo 0 (500 ms a beat); the rest of its line ("30")
    // is skipped like the rest of a tempo line.
    {"ctrl_z_as_missing_tempo", "1=C\n\n\x1a" "30\n1", 60, 500, {{60, 500}}},
    {"ctrl_z_after_tempo_token", "1=C\n30\x1a 60\n1", 60, 2000, {{60, 2000}}},
    {"ctrl_z_ends_melody", "1=C\n120\n1 2\x1a" "3", 60, 500, {{60, 500}, {62, 500}}},
    {"ctrl_z_first_in_melody", "1=C\n120\n\x1a" "1", 60, 500, {}},
    {"nul_bytes_are_characters", std::string("1=C\n120\n1\0" "2", 11), 60, 500,
     {{60, 500}, {62, 500}}},
    // Dots round half to even: 1000 ms halved 9 times is 1 (1.5 -> 2), 7 times is 7 (10.5 -> 10).
    {"dot_rounds_half_up_to_even", "1=C\n60\n1" + std::string(9, '-') + ".", 60, 1000, {{60, 2}}},
    {"dot_rounds_half_down_to_even", "1=C\n60\n1" + std::string(7, '-') + ".", 60, 1000,
     {{60, 10}}},
    // A negative tempo is kept: negative durations, with the same arithmetic.
    {"negative_tempo",
     "1=C\n-60\n1 1. 1- 1+ 1" + std::string(9, '-') + ". 1" + std::string(7, '-') + ".", 60, -1000,
     {{60, -1000}, {60, -1500}, {60, -500}, {60, -2000}, {60, -2}, {60, -10}}},
    // Durations saturate at the 32-bit limits instead of wrapping.
    // 2^-14 beats a minute: 983040 s a beat, exactly.
    {"pluses_saturate", "1=C\n0.00006103515625\n1+ 1++ 1++-", 60, 983040000,
     {{60, 1966080000}, {60, kMax}, {60, kMax / 2}}},
    {"dots_saturate", "1=C\n120\n1" + std::string(60, '.'), 60, 500, {{60, kMax}}},
    {"negative_dots_saturate", "1=C\n-120\n1" + std::string(60, '.'), 60, -500, {{60, -kMax}}},
    {"tempo_near_zero_saturates", "1=C\n1e-400\n1 1+ 1-", 60, kMax,
     {{60, kMax}, {60, kMax}, {60, kMax / 2}}},
    {"negative_tempo_near_zero_saturates", "1=C\n-1e-400\n1 1+", 60, -kMax,
     {{60, -kMax}, {60, -kMax}}},
};

INSTANTIATE_TEST_SUITE_P(Melody, EventsTest, testing::ValuesIn(kEventsCases),
                         [](const auto& info) { return RowName(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  std::string keyLine;
  int midTune;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, SetsMidTune) {
  const KeyCase& c = GetParam();
  // Key C in the melody line shows that the melody reads from the key the line gave.
  const TMusicBook book = Read(c.keyLine + "\n120\n1");
  EXPECT_EQ(book.midTune, c.midTune);
  ASSERT_EQ(book.Melody.size(), 1u);
  EXPECT_EQ(book.Melody[0].tune, c.midTune);
}

const KeyCase kKeyCases[] = {
    {"C", "1=C", 60},
    {"D", "1=D", 62},
    {"E", "1=E", 64},
    {"F", "1=F", 65},
    {"G", "1=G", 67},
    {"A", "1=A", 69},
    {"B", "1=B", 71},
    {"E_sharp", "1=E#", 65},
    {"E_flat", "1=Eb", 63},
    {"lower_case_b_then_flat", "1=bb", 70},
    {"octave_up", "1=G^", 79},
    {"octave_down", "1=Av", 57},
    {"not_a_key_letter", "1=H", 60},
    {"nothing_after_the_two", "1=", 60},
    {"shorter_than_two", "1", 60},
    {"lower_case", "1=d", 62},
    {"signs_stack", "1=F#^", 78},
    {"signs_after_unknown_letter_still_count", "1=H#", 61},
    {"wraps_below_zero", "1=CVVVVVV", 244},
    {"other_characters_ignored", "1=D major, #", 63},
    {"first_two_whatever_they_are", "K:D", 62},
    {"carriage_returns_dropped", "\r1\r=\rD\r#\r", 63},
    {"space_as_third_character", "1= D", 60},
    // A Chinese character is one character: "簡" and "=" are the two dropped, "D" is the key.
    {"utf8_character_counts_once", "\xe7\xb0\xa1=D", 62},
    {"gbk_character_counts_once", "\xba\x86=D", 62},
    // GBK "譜" is D7 56: its second byte is 'V' but must not lower the key.
    {"gbk_second_byte_is_no_sign", "1=C\xd7\x56", 60},
    {"gbk_character_as_key", "1=\xd7\x56", 60},
};

INSTANTIATE_TEST_SUITE_P(KeyLine, KeyTest, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return RowName(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct TempoCase {
  const char* name;
  std::string tempoLine;
  std::int32_t beatMs;
  std::int32_t beat;
};

void PrintTo(const TempoCase& c, std::ostream* out) { *out << c.name; }

class TempoTest : public testing::TestWithParam<TempoCase> {};

TEST_P(TempoTest, SetsBeatMsAndBeat) {
  const TempoCase& c = GetParam();
  const TMusicBook book = Read("1=C\n" + c.tempoLine + "\n1");
  EXPECT_EQ(book.beatMs, c.beatMs);
  EXPECT_EQ(book.beat, c.beat);
  ASSERT_EQ(book.Melody.size(), 1u);
  EXPECT_EQ(book.Melody[0].dur, c.beatMs);
}

const TempoCase kTempoCases[] = {
    // The product with a 64-bit mantissa, truncated: one millisecond short where 60/tempo
    // is just below its decimal value.
    {"t50", "50", 1199, 50},
    {"t60", "60", 1000, 60},
    {"t90", "90", 666, 90},
    {"t100", "100", 599, 100},
    {"t120", "120", 500, 120},
    {"t144", "144", 416, 144},
    {"t200", "200", 299, 200},
    {"zero", "0", 500, 120},
    {"negative_zero", "-0", 500, 120},
    {"not_a_number", "fast", 500, 120},
    {"decimal_comma", "120,5", 500, 120},
    {"hexadecimal", "0x78", 500, 120},
    {"unit_glued_on", "120bpm", 500, 120},
    {"sign_alone", "+", 500, 120},
    {"exponent_without_digits", "1e", 500, 120},
    {"infinity_word", "inf", 500, 120},
    {"plus_sign", "+120", 500, 120},
    {"trailing_point", "120.", 500, 120},
    {"lone_point_is_zero", ".", 500, 120},
    {"exponent", "1.2e2", 500, 120},
    {"exponent_capital_signed", "12E+1", 500, 120},
    {"negative_exponent", "12000e-2", 500, 120},
    // beat: the tempo rounded half to even, kept when it is at least 1 and fits 32 bits.
    {"fraction_rounds_half_to_even_down", "2.5", 24000, 2},
    {"fraction_rounds_half_to_even_up", "3.5", 17142, 4},
    {"fraction_rounds_to_nearest", "100.6", 596, 101},
    {"half_rounds_to_zero_so_beat_stays", ".5", 120000, 120},
    {"negative_tempo_leaves_beat", "-60", -1000, 120},
    {"largest_beat", "2147483647", 0, kMax},
    {"beat_beyond_32_bits_stays", "2147483647.5", 0, 120},
    // Beyond the double range: not a number. Below it: one beat saturates.
    {"beyond_double_range", "1e400", 500, 120},
    {"below_double_range", "1e-400", kMax, 120},
    {"subnormal", "1e-310", kMax, 120},
    {"beat_overflows_32_bits", "0.00001", kMax, 120},
    {"just_fits_32_bits", "0.028", 2142857, 120},
};

INSTANTIATE_TEST_SUITE_P(TempoLine, TempoTest, testing::ValuesIn(kTempoCases),
                         [](const auto& info) { return RowName(info.param.name); });

TEST(TempoLine, MissingTempoIsZero) {
  for (const char* text : {"1=C", "1=C\n", "1=C\n \t\r\n  "}) {
    SCOPED_TRACE(testing::PrintToString(text));
    const TMusicBook book = Read(text);
    EXPECT_EQ(book.beatMs, 500);
    EXPECT_EQ(book.beat, 120);
    EXPECT_TRUE(book.Melody.empty());
  }
}

// A GBK character takes the byte after its lead byte whatever it is, a line feed too: the
// tempo line then goes on to the next line feed, and the melody starts one line later.
TEST(TempoLine, GbkCharacterHoldsTheLineFeed) {
  const TMusicBook book = Read("1=C\n120 \x81\n1\n2");
  EXPECT_EQ(EventsOf(book), (std::vector<Event>{{62, 500}}));
}

// A long reading tells its progress as it goes (at the same events with and without an
// observer), reads the same as without, and ends where the progress throws.
TEST(ReadProgress, ToldAsItGoesAndEndsWhereItThrows) {
  struct Told : ReadProgress {
    void FileRead(std::size_t) override {}
    void TextRead(std::size_t bytes) override {
      offsets.push_back(bytes);
      if (offsets.size() == stopAt) throw std::runtime_error("enough");
    }
    std::vector<std::size_t> offsets;
    std::size_t stopAt = 0;  // 0: never
  };
  std::string text = "1=C\n120\n";
  const std::size_t events = 3 * (std::size_t{1} << 18) + 5;
  for (std::size_t i = 0; i < events; ++i) text += i % 2 ? "5- " : "1 ";
  TMusicBook plain;
  plain.LoadText(text);
  for (const bool observed : {false, true}) {
    SCOPED_TRACE(observed ? "observed" : "plain");
    ReadObserver observer;
    Told told;
    TMusicBook book;
    book.LoadText(text, observed ? &observer : nullptr, &told);
    EXPECT_EQ(EventsOf(book), EventsOf(plain));
    ASSERT_EQ(told.offsets.size(), 3u);
    for (std::size_t k = 1; k < told.offsets.size(); ++k) EXPECT_GT(told.offsets[k], told.offsets[k - 1]);
    EXPECT_LT(told.offsets.back(), text.size());

    Told ending;
    ending.stopAt = 2;
    TMusicBook ended;
    EXPECT_THROW(ended.LoadText(text, observed ? &observer : nullptr, &ending), std::runtime_error);
    EXPECT_EQ(ended.Melody.size(), std::size_t{2} << 18) << "read no further than the second report";
  }
}

}  // namespace
}  // namespace tindral::test
