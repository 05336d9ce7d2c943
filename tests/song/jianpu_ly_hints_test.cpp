// The finding that a classic score was written with jianpu-ly habits: lone dashes, q/s length
// letters and ' , octave marks in the melody, one finding of each at its first place with the
// count; never in the project's classic scores (the fuzz corpus, the help example, the bass
// line of the song tests).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "JianpuLyHints.h"
#include "WrittenScore.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Classic scores go through ReadWrittenScore and then JianpuLyHints, and the findings are compared
// with a table, or must be absent for the project's own scores. Files are read in binary so that
// GBK bytes, carriage returns and Ctrl-Z arrive unchanged. A file that cannot be opened gives an
// empty string, which the callers have to rule out.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The hints need both the parsed score and the text it was read from, so both arguments must come
// from the same string.
std::vector<tindral::SongFinding> Hints(const std::string& text) {
  return tindral::JianpuLyHints(tindral::ReadWrittenScore(text), text);
}

struct Hint {
  const char* english;  // a part of its English text
  std::size_t line, column;
};

// An empty list of hints means that the text must give no finding at all.
struct HintCase {
  const char* name;
  std::string text;
  std::vector<Hint> hints;
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

class JianpuLyHint : public testing::TestWithParam<HintCase> {};

// Findings are matched by index, so their order counts as well as their number. One finding stands
// for all places of its sort: "1 - - - | 2 -|" has 3 + 1 = 4 lone dashes and gives one finding at
// column 3. A run of marks on one note is one place, so the octave case counts 5.
TEST_P(JianpuLyHint, FiresWhereJianpuLyWasMeant) {
  const HintCase& c = GetParam();
  const std::vector<tindral::SongFinding> got = Hints(c.text);
  ASSERT_EQ(got.size(), c.hints.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(got[i].english);
    EXPECT_EQ(got[i].kind, tindral::SongFindingKind::LooksLikeJianpuLy);
    EXPECT_NE(got[i].english.find(c.hints[i].english), std::string::npos);
    EXPECT_EQ(got[i].where.line, c.hints[i].line);
    EXPECT_EQ(got[i].where.column, c.hints[i].column);
    // Both ways to say it, in both languages.
    EXPECT_NE(got[i].english.find(".jly"), std::string::npos);
    EXPECT_NE(got[i].chinese.find(".jly"), std::string::npos);
    EXPECT_NE(got[i].chinese.find("本格式中"), std::string::npos);
  }
}

// These are pieces of the English messages, found by substring search. Rewording a message means
// changing them here too.
constexpr const char* kDash = "adds a beat";
constexpr const char* kLetter = "quaver and semiquaver";
constexpr const char* kOctave = "octave marks";

INSTANTIATE_TEST_SUITE_P(
    Cases, JianpuLyHint,
    testing::Values(
        HintCase{"lone_dashes", "1=C\n120\n1 - - - | 2 -|\n", {{"- - -", 3, 3}}},
        HintCase{"dash_count", "1=C\n120\n1 - - - | 2 -|\n", {{"(4 places, this is the first)", 3, 3}}},
        HintCase{"attached_dashes_are_classic", "1=C\n120\n1- 2-- 3 -4 5 --\n", {}},
        HintCase{"length_letters", "1=C\n120\n1 q1 q2 s3 s#4 |q'5\n", {{kLetter, 3, 3}, {kOctave, 3, 18}}},
        HintCase{"letters_in_words_are_classic", "1=C\n120\n1 2 bars 3 qs 4 s 5 sq\n", {}},
        HintCase{"octave_marks", "1=C\n120\n1' 2'' ,3 '4 5,, 6\n", {{"(5 places", 3, 2}}},
        HintCase{"commas_as_punctuation_are_classic", "1=F\n96\n1, 5, 1, 5,\n", {}},
        HintCase{"all_three_in_text_order", "1=C\n120\n1 2 3 |\n5 - q6 7'\n",
                 {{kDash, 4, 3}, {kLetter, 4, 5}, {kOctave, 4, 9}}},
        HintCase{"key_and_tempo_lines_are_not_melody", "1=C'\n120 - q1\n1 2\n", {}},
        HintCase{"after_ctrl_z_nothing_is_read", "1=C\n120\n1 2\x1a q1 - 3'\n"s, {}},
        HintCase{"empty_melody_still_looked_at", "1=C\n120\nq1 q2\n", {{kLetter, 3, 1}}},
        HintCase{"columns_count_gbk_characters", "1=C\n120\n1 \xb0\xa1 q2\n"s, {{kLetter, 3, 5}}}),
    [](const testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

TEST(JianpuLyHint, NeverInTheProjectsClassicScores) {
  const fs::path root(TINDRAL_SOURCE_DIR);
  std::vector<fs::path> files{root / "resources/text/example.txt"};
  for (const auto& entry : fs::directory_iterator(root / "tests/score/corpus")) files.push_back(entry.path());
  for (const fs::path& file : files) {
    const std::string text = ReadAll(file);
    // Without this a missing or empty file would give no hints and pass unnoticed.
    ASSERT_FALSE(text.empty()) << file;
    EXPECT_TRUE(Hints(text).empty()) << file;
  }
}

}  // namespace
