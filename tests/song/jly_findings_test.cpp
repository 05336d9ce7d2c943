// What the jianpu-ly reader reports, where (line:column), in both languages.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>
#include <string_view>
#include <vector>

#include "JlyReader.h"

namespace {

using tindral::SongFindingKind;

// Each text is read by the jianpu-ly reader, and its findings must agree with the table in number,
// order, kind and position. Message wording is left free in the table cases, but neither language
// may be empty. A separate test gives the reader a text too long for its offsets, where the whole
// result must be a single refusal.
struct Expected {
  SongFindingKind kind;
  std::size_t line, column;
};

// An empty list says that the text must read without findings, which guards against false alarms
// just as the other cases guard against silence.
struct FindingCase {
  const char* name;
  const char* text;
  std::vector<Expected> findings;
};

class JlyFindings : public testing::TestWithParam<FindingCase> {};

TEST_P(JlyFindings, AreReportedWhereTheyStand) {
  const FindingCase& c = GetParam();
  const tindral::SongReading reading = tindral::ReadJianpuLy(c.text);
  // The lambda runs only when the assertion fails. It lists the messages, because two differing
  // counts alone do not show which finding is extra or absent.
  ASSERT_EQ(reading.findings.size(), c.findings.size()) << [&] {
    std::string all;
    for (const auto& f : reading.findings) all += f.english + "\n";
    return all;
  }();
  for (std::size_t i = 0; i < c.findings.size(); ++i) {
    // Indexing is covered by the size assertion above; findings are expected in the order of the
    // table.
    const tindral::SongFinding& f = reading.findings[i];
    EXPECT_EQ(f.kind, c.findings[i].kind) << f.english;
    EXPECT_EQ(f.where.line, c.findings[i].line) << f.english;
    EXPECT_EQ(f.where.column, c.findings[i].column) << f.english;
    EXPECT_FALSE(f.english.empty());
    EXPECT_FALSE(f.chinese.empty());
  }
}

// Positions depend on the kind. A bar of wrong length is reported at the bar line that closes it:
// "1 2 3 |" in 4/4 gives column 7. A note that crosses the bar is reported at the note: in "1 2 3
// - |" in 3/4 the 3 lasts two beats with one left, giving column 5. Surplus syllables are reported
// at the first one too many, a shortage at the start of the lyric line.
INSTANTIATE_TEST_SUITE_P(
    Cases, JlyFindings,
    testing::Values(
        FindingCase{"clean", "1=C\n4/4\n4=100\n1 2 3 4 | 5 - - - |\n", {}},
        FindingCase{"bar_too_short", "4/4\n1 2 3 | 1 2 3 4 |\n", {{SongFindingKind::BarTooShort, 2, 7}}},
        FindingCase{"bar_too_long", "4/4\n1 2 3 4 5 | 1 2 3 4 |\n", {{SongFindingKind::BarTooLong, 2, 11}}},
        FindingCase{"note_crosses_bar", "3/4\n1 2 3 - | 1 2 3 |\n", {{SongFindingKind::NoteCrossesBar, 2, 5}}},
        FindingCase{"note_after_full_bar", "3/4\n1 2 3 4 | 1 2 3 |\n", {{SongFindingKind::BarTooLong, 2, 9}}},
        FindingCase{"pickup_and_short_last_bar", "3/4,4\n5 | 1 2 3 | 1 2 |\n", {}},
        FindingCase{"pickup_too_long", "3/4,4\n5 5 | 1 2 3 |\n", {{SongFindingKind::BarTooLong, 2, 5}}},
        FindingCase{"dash_after_bar_line_is_a_tie", "1 2 3 4 | - 2 3 4 |\n", {}},
        FindingCase{"repeat_braces_are_bar_lines", "R{ 1 2 3 4 } A{ 5 5 5 5 | 6 6 6 6 } 1 - - - |\n", {}},
        FindingCase{"unknown_token", "1 2 3 4 | 5 zz 6 7 |\n", {{SongFindingKind::UnknownToken, 1, 13}}},
        FindingCase{"unknown_command", "1 \\wobble 2 3 4 |\n", {{SongFindingKind::UnknownToken, 1, 3}}},
        FindingCase{"more_syllables", "1 2 3 4 |\nL: a b c d e\n", {{SongFindingKind::MoreSyllables, 2, 12}}},
        FindingCase{"fewer_syllables", "1 2 3 4 |\nL: a b\n", {{SongFindingKind::FewerSyllables, 2, 1}}},
        FindingCase{"syllables_skip_ties_slurs_rests",
                    "q1 ~ q1 q2 ( q3 q4 ) q0 2 | 5 - - - |\nH: 春天里来\n", {}},
        FindingCase{"words_under_each_line_go_on", "1 2 3 4 |\nH: 1. 春天里来\nH: 2. 夏天里来\n5 6 7 1 |\nH: 百花香好\nH: 荷花开好\n", {}},
        FindingCase{"chinese_punctuation_takes_no_note", "1 2 3 4 |\nH: 春天，里来。\n", {}},
        FindingCase{"lilypond_kept", "1 2 3 4 |\nLP: \\set x = 1 :LP\nLP: y :LP\n",
                    {{SongFindingKind::LilyPondKept, 2, 1}}},
        FindingCase{"ds_without_segno", "1 2 3 4 | 5 6 7 1 DS |\n", {{SongFindingKind::JumpWithoutTarget, 1, 19}}},
        FindingCase{"unclosed_repeat", "R{ 1 2 3 4 |\n", {{SongFindingKind::UnclosedBracket, 1, 1}}},
        FindingCase{"stray_brace", "1 2 3 4 } |\n", {{SongFindingKind::UnclosedBracket, 1, 9}}},
        FindingCase{"key_beyond_midi", "1'''''''' 2 3 4 |\n", {{SongFindingKind::ValueOutOfRange, 1, 1}}},
        FindingCase{"column_counts_characters", "title=歌\n1 2 3 | 1 2 3 4 |\n",
                    {{SongFindingKind::BarTooShort, 2, 7}}},
        FindingCase{"frets_not_drawn", "frets=c g\n1 2 3 4 |\n", {{SongFindingKind::NotDrawn, 1, 1}}}),
    [](const testing::TestParamInfo<FindingCase>& info) { return std::string(info.param.name); });

// Spans hold 32-bit offsets: a longer text is refused before a byte of it is read (the pages of
// this mapping are never touched).
TEST(JlyText, LongerThan4GiBIsRefusedUnread) {
  const std::size_t size = tindral::kMaxSongTextBytes + 2;
  // An anonymous, unreserved mapping takes address space but no memory until a page is touched, so
  // the test can offer more than 4 GiB cheaply.
  void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // A system may refuse so large a mapping; that says nothing about the reader, so the test is
  // skipped.
  if (bytes == MAP_FAILED) GTEST_SKIP() << "no room for a mapping of " << size << " bytes";
  const tindral::SongReading reading = tindral::ReadJianpuLy(std::string_view(static_cast<const char*>(bytes), size));
  // The text is gone from here on. The checks below use only counts, kinds and messages, and must
  // not follow a span back into it.
  munmap(bytes, size);
  EXPECT_TRUE(reading.song.parts.empty());
  ASSERT_EQ(reading.findings.size(), 1u);
  EXPECT_EQ(reading.findings[0].kind, SongFindingKind::TextTooLarge);
  // The message has to name the actual size in bytes, so that the user sees how far over the limit
  // the text is.
  EXPECT_NE(reading.findings[0].english.find(std::to_string(size)), std::string::npos) << reading.findings[0].english;
  EXPECT_NE(reading.findings[0].chinese.find("4 GiB"), std::string::npos);
}

}  // namespace
