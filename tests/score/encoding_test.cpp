// Character sets: which one a file is read in, how its characters are cut, and that Chinese
// text reads the same in UTF-8 and in GBK.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScoreText.h"
#include "TMusicBook.h"
#include "TestScores.h"

namespace tindral::test {
namespace {

struct CharsetCase {
  const char* name;
  std::string bytes;
  Charset charset;
};

TEST(ScoreText, ChoosesUtf8OnlyForValidUtf8) {
  const CharsetCase cases[] = {
      {"empty", "", Charset::Utf8},
      {"ascii", "1=C\n120\n1 2 3\n", Charset::Utf8},
      {"chinese", "1=C\n120\n1 \xe7\xb0\xa1\xe8\xad\x9c", Charset::Utf8},
      {"byte_order_mark", "\xef\xbb\xbf" "1=D", Charset::Utf8},
      {"four_bytes", "\xf0\x9f\x8e\xb5", Charset::Utf8},
      {"largest_code_point", "\xf4\x8f\xbf\xbf", Charset::Utf8},
      {"gbk_chinese", "1=C\n120\n1 \xba\x86\xd7\x56", Charset::Gbk},
      {"overlong_two_bytes", "\xc0\x80", Charset::Gbk},
      {"overlong_three_bytes", "\xe0\x80\xaf", Charset::Gbk},
      {"overlong_four_bytes", "\xf0\x8f\xbf\xbf", Charset::Gbk},
      {"surrogate", "\xed\xa0\x80", Charset::Gbk},
      {"above_u10ffff", "\xf4\x90\x80\x80", Charset::Gbk},
      {"lone_continuation", "a\x80", Charset::Gbk},
      {"cut_short_at_end", "1=C\xe7\xb0", Charset::Gbk},
      {"invalid_after_long_ascii", std::string(100, 'a') + "\xff", Charset::Gbk},
  };
  for (const CharsetCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScoreText(c.bytes).charset(), c.charset);
  }
}

TEST(ScoreText, CutsCharacters) {
  // UTF-8: 1, 2, 3 and 4 bytes.
  const ScoreText utf8("a\xc3\xa9\xe7\xb0\xa1\xf0\x9f\x8e\xb5");
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < utf8.bytes().size(); i += utf8.CharLength(i)) {
    lengths.push_back(utf8.CharLength(i));
  }
  EXPECT_EQ(lengths, (std::vector<std::size_t>{1, 2, 3, 4}));

  // GBK: a lead byte 0x81-0xFE takes the next byte whatever it is; 0x80 and 0xFF stand alone,
  // and so does a lead byte at the very end.
  const ScoreText gbk("\x81\n\x80\xff\xfe" "5\xd7");
  ASSERT_EQ(gbk.charset(), Charset::Gbk);
  lengths.clear();
  for (std::size_t i = 0; i < gbk.bytes().size(); i += gbk.CharLength(i)) {
    lengths.push_back(gbk.CharLength(i));
  }
  EXPECT_EQ(lengths, (std::vector<std::size_t>{2, 1, 1, 2, 1}));
}

TEST(ScoreText, LocatesByCharacters) {
  // "ab\n簡c\n" in both charsets: "c" is line 2, column 2.
  const ScoreText utf8("ab\n\xe7\xb0\xa1" "c\n");
  EXPECT_EQ(utf8.Locate(6), (TextPos{2, 2}));
  EXPECT_EQ(utf8.Locate(8), (TextPos{3, 1}));  // the end
  const ScoreText gbk("ab\n\xba\x86" "c\n\xff");
  ASSERT_EQ(gbk.charset(), Charset::Gbk);
  EXPECT_EQ(gbk.Locate(5), (TextPos{2, 2}));
  // A line feed inside a GBK character ends no line.
  const ScoreText held("\x81\n" "x\ny");
  EXPECT_EQ(held.Locate(2), (TextPos{1, 2}));
  EXPECT_EQ(held.Locate(4), (TextPos{2, 1}));
}

// ---------------------------------------------------------------------------------------------

struct TwinCase {
  const char* name;
  std::string utf8;
  std::string gbk;
  int midTune;
  std::vector<Event> events;
};

void PrintTo(const TwinCase& c, std::ostream* out) { *out << c.name; }

class SameInBothCharsets : public testing::TestWithParam<TwinCase> {};

TEST_P(SameInBothCharsets, GivesTheSameEvents) {
  const TwinCase& c = GetParam();
  const TMusicBook fromUtf8 = Read(c.utf8);
  const TMusicBook fromGbk = Read(c.gbk);
  ASSERT_EQ(ScoreText(c.utf8).charset(), Charset::Utf8);
  ASSERT_EQ(ScoreText(c.gbk).charset(), Charset::Gbk);
  EXPECT_EQ(fromUtf8.midTune, c.midTune);
  EXPECT_EQ(fromGbk.midTune, c.midTune);
  EXPECT_EQ(EventsOf(fromUtf8), c.events);
  EXPECT_EQ(EventsOf(fromGbk), c.events);
}

// 簡譜 = GBK BA 86 D7 56 ('V'); 過門 = DF 5E ('^') E9 54; 副歌 = B8 B1 B8 E8; 愛 = 90 DB.
const TwinCase kTwinCases[] = {
    {"jianpu_after_a_note_never_moves_it",
     "1=C\n120\n1\xe7\xb0\xa1\xe8\xad\x9c 2 \xe7\xb0\xa1\xe8\xad\x9c",
     "1=C\n120\n1\xba\x86\xd7\x56 2 \xba\x86\xd7\x56", 60, {{60, 500}, {62, 500}}},
    {"guo_after_a_note_never_raises_it",
     "1=C\n120\n3\xe9\x81\x8e\xe9\x96\x80",
     "1=C\n120\n3\xdf\x5e\xe9\x54", 60, {{64, 500}}},
    {"chinese_comment_lines",
     "1=D\n120\n1 2 | 3- \xe5\x89\xaf\xe6\xad\x8c\n5. \xe6\x84\x9b 6v\n",
     "1=D\n120\n1 2 | 3- \xb8\xb1\xb8\xe8\n5. \x90\xdb 6v\n", 62,
     {{62, 500}, {64, 500}, {66, 250}, {69, 750}, {59, 500}}},
    {"chinese_after_the_tempo",
     "1=G\n90 \xe5\x89\xaf\xe6\xad\x8c 1\n1",
     "1=G\n90 \xb8\xb1\xb8\xe8 1\n1", 67, {{67, 666}}},
};

INSTANTIATE_TEST_SUITE_P(Charsets, SameInBothCharsets, testing::ValuesIn(kTwinCases),
                         [](const auto& info) { return RowName(info.param.name); });

}  // namespace
}  // namespace tindral::test
