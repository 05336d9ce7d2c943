// Which language a score is read in: .jly names and text that can only be jianpu-ly are
// jianpu-ly; every classic score, the fuzz corpus and the help example stay classic.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ScoreLanguage.h"

namespace {

namespace fs = std::filesystem;
using tindral::ScoreLanguage;

// Binary mode hands over the bytes as they stand in the file. Text mode on Windows would turn \r\n
// into \n and end at a Ctrl-Z, so the detector would judge other text. A file that can't be opened
// gives an empty string and no error here.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The name becomes the end of the gtest name, so it must be unique in the table and hold only
// letters, digits and underscores. A text built from a literal ends at its first zero byte.
struct LanguageCase {
  const char* name;
  const char* fileName;
  std::string text;
  ScoreLanguage expected;
};

class Language : public testing::TestWithParam<LanguageCase> {};

TEST_P(Language, IsDetected) {
  const LanguageCase& c = GetParam();
  EXPECT_EQ(tindral::DetectScoreLanguage(c.fileName, c.text), c.expected)
      << tindral::ScoreLanguageName(c.expected) << " expected for " << c.text;
}

constexpr auto kClassic = ScoreLanguage::Classic;
constexpr auto kJly = ScoreLanguage::JianpuLy;

// After the key line, 4/4 followed by 4=100 gives jianpu-ly, while 120 followed by 4/4 stays
// classic. The Ctrl-Z row splits its literal because a hex escape takes in every hex digit after
// it: unsplit, \x1a4 would be one character too large for a byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, Language,
    testing::Values(
        LanguageCase{"jly_name", "song.jly", "1=C\n120\n1 2 3", kJly},
        LanguageCase{"jly_name_any_case", "SONG.JLY", "", kJly},
        LanguageCase{"title_header", "a.txt", "title=两节歌词\n1=F\n5 3 5 |", kJly},
        LanguageCase{"time_on_tempo_line", "a.txt", "1=C\n4/4\n4=100\n1 2 3 4 |", kJly},
        LanguageCase{"time_with_pickup", "a.txt", "1=Eb\n3/4,4\n5, | 1 1 1 |", kJly},
        LanguageCase{"tempo_token", "a.txt", "1=C\n4=96\n1 2 3 4 |", kJly},
        LanguageCase{"dotted_tempo_token", "a.txt", "1=C\n4.=60\n1 2 3 |", kJly},
        LanguageCase{"everything_on_the_key_line", "a.txt", "1=C 4/4 4=96\n1 2 3 4 |", kJly},
        LanguageCase{"lyric_line_first", "a.txt", "H: 春天\n1 2", kJly},
        LanguageCase{"next_part", "a.txt", "1=C\nNextPart\n", kJly},
        LanguageCase{"comments_then_header", "a.txt", "% a song\n% by me\ntitle=x\n1 2 3 |", kJly},
        // Classic: the tempo line holds a number, or a melody follows it.
        LanguageCase{"classic_plain", "a.txt", "1=C\n120\n1 2 3 | 4 5 6 |\n", kClassic},
        LanguageCase{"classic_time_after_tempo", "a.txt", "1=C\n120\n4/4\n1 2 3 |", kClassic},
        LanguageCase{"classic_lyrics_after_melody", "a.txt", "1=C\n120\n1 2 3\nL: a b c\n", kClassic},
        LanguageCase{"classic_number_then_words", "a.txt", "1=D\r\n90 bpm\r\n1 2 3\r\n", kClassic},
        LanguageCase{"classic_negative_tempo", "a.txt", "1=C\n-120\n1 2", kClassic},
        LanguageCase{"classic_tiny_tempo", "a.txt", "1=C\n1e-400\n1+ 2.", kClassic},
        LanguageCase{"classic_bad_tempo_then_melody", "a.txt", "1=C\n%x\n4/4 1 2 3\n", kClassic},
        LanguageCase{"classic_gbk", "a.txt", "1=D\r\n90\r\n1 2\xba\x86\xd7V 3. |\r\ntitle=x\r\n", kClassic},
        LanguageCase{"classic_gbk_header_like", "a.txt", "title=\xba\x86\n4/4\n", kClassic},
        LanguageCase{"classic_ctrl_z", "a.txt", "1=C\n\x1a" "4/4\n", kClassic},
        LanguageCase{"classic_empty", "a.txt", "", kClassic},
        LanguageCase{"classic_key_only", "a.txt", "1=C", kClassic},
        LanguageCase{"classic_blank_lines", "a.txt", "1=C\n \t\r\n  ", kClassic},
        LanguageCase{"classic_key_signs", "a.txt", "1=CVVVVVV\n60\n7^^^^^ 1", kClassic},
        LanguageCase{"abc_tune", "peer.txt",
                     "X:1\nT:peer\nM:4/4\nL:1/4\nQ:1/4=120\nK:D\nD E F G | A A/2 B/2 A3/2 G/2 |\n", kClassic}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// Every file of the classic reader's fuzz corpus, and the help example, under its own name.
TEST(Language, ClassicFilesOfTheProjectStayClassic) {
  const fs::path root(TINDRAL_SOURCE_DIR);
  std::vector<fs::path> files{root / "resources/text/example.txt"};
  // The iterator throws when the corpus folder is missing, so the test fails then instead of
  // skipping as the samples test does.
  for (const auto& entry : fs::directory_iterator(root / "tests/score/corpus")) files.push_back(entry.path());
  // The list starts with the help example, so two entries mean the corpus gave at least one.
  ASSERT_GE(files.size(), 2u);
  for (const fs::path& f : files) {
    EXPECT_EQ(tindral::DetectScoreLanguage(f.filename().string(), ReadAll(f)), kClassic) << f;
  }
}

// The shared samples are jianpu-ly by their content alone.
TEST(Language, SamplesAreJianpuLyByContent) {
  const fs::path folder(TINDRAL_JLY_SAMPLES);
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no samples at " << folder;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // The match is exact, so a file ending in .JLY is passed over.
    if (entry.path().extension() != ".jly") continue;
    ++count;
    // The neutral name leaves only the content to decide. Under its own .jly name a sample could
    // pass whatever it held, as the SONG.JLY row with its empty text shows.
    EXPECT_EQ(tindral::DetectScoreLanguage("score.txt", ReadAll(entry.path())), kJly) << entry.path();
  }
  // Fails when the folder is there but holds no .jly file, as the loop would then have checked
  // nothing.
  EXPECT_GT(count, 0);
}

}  // namespace
