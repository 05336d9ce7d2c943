// `tindral-cli check`: each kind of problem at its place, in both languages, and nothing in the
// help window's example score.

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "CliTestSupport.h"
#include "ExportCommands.h"
#include "ScoreCheck.h"

using namespace clitest;

namespace {

// Checks what the score checker reports, mostly by writing small scores to a ScratchDir, calling
// tindral::CheckScoreFile and comparing the returned lines with the expected places and words. A
// table of CheckCase values feeds one parameterized test, and ExpectFindings does the comparing
// there and for direct transposed checks. Other tests run CheckCommand in process for its exit
// status and printed text, or call the language and character set functions directly. The message
// language comes from the environment, so tests that compare printed text set LC_ALL before the
// command runs and unset it afterwards.
struct Expected {
  int line, column;
  const char* words;  // part of the message
};

// Each list must hold all findings of the score in the order they are reported, because they are
// compared by count and by index. An empty english list would mean that the score has no findings,
// while an empty chinese list skips that language.
struct CheckCase {
  const char* title;
  std::string score;
  std::vector<Expected> english;
  std::vector<Expected> chinese;  // empty: not checked in Chinese
};

// GoogleTest calls this to describe a failing parameter. The titles cannot serve as test names,
// which may not contain spaces or punctuation, so the suite below numbers its cases instead.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.title; }

class CheckFindingTest : public ::testing::TestWithParam<CheckCase> {};

// Matches the start of each line exactly but only a part of its message, so a message can be
// reworded around the quoted words without breaking a case.
void ExpectFindings(const std::vector<std::string>& lines, const std::string& path,
                    const std::vector<Expected>& expected) {
  // The first line is the heading that names the file's character set, hence one line more than
  // there are findings. The count is asserted because the loop indexes by it; a failed assertion
  // leaves only this function, and the caller goes on to the next language.
  ASSERT_EQ(lines.size(), expected.size() + 1) << ::testing::PrintToString(lines);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string prefix = path + ":" + std::to_string(expected[i].line) + ":" +
                               std::to_string(expected[i].column) + ": ";
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // test.
    EXPECT_EQ(lines[i + 1].rfind(prefix, 0), 0u) << lines[i + 1] << "\nexpected " << prefix;
    EXPECT_NE(lines[i + 1].find(expected[i].words), std::string::npos)
        << lines[i + 1] << "\nexpected " << expected[i].words;
  }
}

TEST_P(CheckFindingTest, ReportsEachProblemAtItsPlace) {
  const CheckCase& c = GetParam();
  ScratchDir dir;
  const std::string path = dir.Write("score.txt", c.score);
  ExpectFindings(tindral::CheckScoreFile(path, tindral::CheckLanguage::English), path,
                 c.english);
  if (!c.chinese.empty())
    ExpectFindings(tindral::CheckScoreFile(path, tindral::CheckLanguage::Chinese), path,
                   c.chinese);
}

// Columns count from 1: in "6vb 1 2 3 | bar 5 verse" the b of bar is at 13. A plain 1 in C is key
// 60 and each ^ adds 12, so 7^^^^^ is 71 + 60 = 131; a following "bar" lowers it to 130, the key
// then reported. Six v give 60 - 72 = -12, which wraps to 244 in a byte. A tempo of -120 makes a
// beat of 60000 / -120 = -500 ms. Literals such as "\xFF" "fast" are split because the hex escape
// would otherwise take in the letters f and a.
INSTANTIATE_TEST_SUITE_P(
    Problems, CheckFindingTest,
    ::testing::Values(
        CheckCase{"a bar sign before the first note empties the score",
                  "1=C\n120\n| 1 2 3\n",
                  {{3, 1, "\"|\" before the first note ends the reading"}},
                  {{3, 1, "“|”使读谱在此结束"}}},
        CheckCase{"a blank line before the melody empties the score",
                  "1=C\n120\n\n1 2 3\n",
                  {{3, 1, "a line break before the first note"}},
                  {{3, 1, "换行"}}},
        CheckCase{"b and v inside words change the last note; signs after notes do not count",
                  "1=C\n120\n6vb 1 2 3 | bar 5 verse\n",
                  {{3, 13, "\"b\" inside a word lowers the note before it by a semitone"},
                   {3, 19, "\"v\" inside a word lowers the note before it by an octave"}},
                  {{3, 13, "单词中的“b”把前面的音降低了半音"},
                   {3, 19, "单词中的“v”把前面的音降低了一个八度"}}},
        CheckCase{"jianpu-ly habits, each once, among the reader's findings in file order",
                  "1=C\n120\n1 - 2 verse q1 5'\n",
                  {{3, 3, "a \"-\" standing alone halves the note before it here"},
                   {3, 7, "\"v\" inside a word lowers the note before it by an octave"},
                   {3, 13, "\"q\" and \"s\" before a note are jianpu-ly's quaver"},
                   {3, 17, "jianpu-ly's octave marks"}},
                  {{3, 3, "单独的“-”"}, {3, 7, "单词中的“v”"}, {3, 13, "“q”“s”"}, {3, 17, "八度记号"}}},
        CheckCase{"a key letter that is not one", "1=H\n120\n1\n",
                  {{1, 3, "the key line names no key"}}, {{1, 3, "调号行没有写出调名"}}},
        CheckCase{"a key line with no key", "1=\n120\n1\n", {{1, 3, "names no key"}}, {}},
        CheckCase{"a byte-order mark pushes the key letter out of place",
                  "\xEF\xBB\xBF" "1=D\n120\n1\n", {{1, 3, "names no key"}}, {}},
        CheckCase{"a tempo in words", "1=C\nfast\n1\n",
                  {{2, 1, "the tempo \"fast\" is not a number; 120"}},
                  {{2, 1, "速度“fast”不是数字"}}},
        // 快板 in GBK: the reader decoded it, and so is it quoted.
        CheckCase{"a tempo in GBK words", "1=C\n\xBF\xEC\xB0\xE5\n1\n",
                  {{2, 1, "the tempo \"快板\" is not a number"}}, {{2, 1, "速度“快板”不是数字"}}},
        CheckCase{"a byte that is no GBK character", "1=C\n\xFF" "fast\n1\n",
                  {{2, 1, "the tempo \"\\xFFfast\" is not a number"}}, {}},
        CheckCase{"a GBK character before the first note", "1=C\n120\n\xD2\xF4 1\n",
                  {{3, 1, "\"音\" before the first note"}}, {}},
        CheckCase{"no tempo at all", "1=C\n", {{2, 1, "no tempo"}}, {{2, 1, "没有速度"}}},
        CheckCase{"a note above key 127", "1=C\n120\n1 7^^^^^ 1\n",
                  {{3, 3, "key 131 is above 127: the note is silent"}},
                  {{3, 3, "音高 131 超过 127，这个音不会发声"}}},
        CheckCase{"a note lowered past key 0", "1=C\n120\n1vvvvvv 2\n",
                  {{3, 1, "wrapped around to 244: the note is silent"}},
                  {{3, 1, "绕回到 244，这个音不会发声"}}},
        CheckCase{"a note halved to nothing", "1=C\n120\n1 2---------- 3\n",
                  {{3, 3, "lasts 0 ms"}}, {{3, 3, "时值是 0 毫秒"}}},
        CheckCase{"a negative tempo", "1=C\n-120\n1\n2\n",
                  {{3, 1, "negative length (-500 ms)"}, {4, 1, "negative length (-500 ms)"}},
                  {{3, 1, "时值为负（-500 毫秒）"}, {4, 1, "时值为负"}}},
        CheckCase{"findings come in file order", "1=C\nslow\n7^^^^^ bar\n",
                  {{2, 1, "\"slow\""}, {3, 1, "key 130"}, {3, 8, "\"b\" inside a word"}}, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// --transpose: the notes that moving silences, at their places; a note silent as written is
// said once, as written; a song's percussion row is never moved.
TEST(Check, TransposeFindsTheNotesItSilences) {
  ScratchDir dir;
  // The four notes are keys 60, 119, 12 and 131, at columns 1, 3, 9 and 15. Moving up 12 silences
  // 119 (131), moving down 12 silences 12 (0, below 1), and 131 is silent before any move.
  const std::string path = dir.Write("score.txt", "1=C\n120\n1 7^^^^ 1vvvv 7^^^^^\n");
  struct {
    int transpose;
    std::vector<Expected> english, chinese;
  } cases[] = {
      {0, {{3, 15, "key 131 is above 127"}}, {}},
      {12,
       {{3, 3, "moved +12 semitones, key 119 becomes 131, above 127: the note is silent"},
        {3, 15, "key 131 is above 127"}},
       {{3, 3, "移调 +12 个半音后音高 119 变成 131，超过 127，这个音不会发声"}, {3, 15, "131"}}},
      {-12,
       {{3, 9, "moved -12 semitones, key 12 goes below 1: the note is silent"},
        {3, 15, "key 131 is above 127"}},
       {{3, 9, "移调 -12 个半音后音高 12 低于 1"}, {3, 15, "131"}}},
  };
  for (const auto& c : cases) {
    // Adds the transposition to any failure message, since all rounds share the same lines of
    // code.
    SCOPED_TRACE(c.transpose);
    ExpectFindings(tindral::CheckScoreFile(path, tindral::CheckLanguage::English, c.transpose),
                   path, c.english);
    if (!c.chinese.empty())
      ExpectFindings(tindral::CheckScoreFile(path, tindral::CheckLanguage::Chinese, c.transpose),
                     path, c.chinese);
  }

  // The same note stands in an ordinary row and in row 10, the percussion row, so a difference
  // between their findings can come only from the row.
  const std::string tune = dir.Write("tune.txt", "1=C\n120\n7^^^^\n");
  const std::string drums = dir.Write("drums.txt", "1=C\n120\n7^^^^\n");
  const std::string song = dir.Write(
      "song.tindral", "format = 1\n[[row]]\nrow = 1\nfile = \"tune.txt\"\n"
                      "[[row]]\nrow = 10\nfile = \"drums.txt\"\n");
  // CheckCommand takes its language from the environment of this process, so the locale must be
  // fixed before it runs for the English text below to match.
  setenv("LC_ALL", "C", 1);
  const CommandResult r = RunCommand(tindral::CheckCommand, {"--transpose", "12", song});
  // 13 lies just outside the accepted range of -12 to 12, so this is a usage error with status 2,
  // not a finding with status 1.
  const CommandResult bad = RunCommand(tindral::CheckCommand, {"--transpose", "13", tune});
  unsetenv("LC_ALL");
  EXPECT_EQ(r.status, 1) << r.err;
  // The whole output is compared: 119 + 12 = 131 is reported for the tune, while the drums get
  // their heading and nothing more.
  EXPECT_EQ(r.out, tune + ": read as UTF-8\n" + tune +
                       ":3:1: moved +12 semitones, key 119 becomes 131, above 127: the note is "
                       "silent\n" +
                       drums + ": read as UTF-8\n");
  EXPECT_EQ(bad.status, 2);
}

// The example that the help window shows, as a user would save it.
std::string HelpExample() {
  std::ifstream in(HELP_EXAMPLE, std::ios::binary);
  // ASSERT macros need a function that returns void, so a missing file is only noted here and the
  // result is then empty; the caller's search for "1=Eb" stops the test.
  EXPECT_TRUE(in) << HELP_EXAMPLE;
  return {std::istreambuf_iterator<char>(in), {}};
}

// Converts with iconv, independently of the code under test.
std::string ToGbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  // GBK needs at most two bytes for a character and UTF-8 at least one, so twice the input length
  // is always enough.
  std::string out(utf8.size() * 2, '\0');
  // iconv wants a pointer to non-const input but only moves the pointer and leaves the bytes
  // alone.
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  char* o = out.data();
  const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  EXPECT_NE(r, static_cast<std::size_t>(-1));
  // iconv has counted outLeft down to the unused bytes. For 快板, 6 bytes of UTF-8 give a buffer of
  // 12, of which 4 are written and 8 cut off.
  out.resize(out.size() - outLeft);
  return out;
}

TEST(Check, FindsNothingInTheHelpExampleInEitherCharacterSet) {
  ScratchDir dir;
  const std::string example = HelpExample();
  // Makes sure that the real example was read; an empty or different file could make the test
  // meaningless.
  ASSERT_NE(example.find("1=Eb"), std::string::npos);
  const std::string utf8 = dir.Write("example-utf8.txt", example);
  const std::string gbk = dir.Write("example-gbk.txt", ToGbk(example));
  // A UTF-8 locale that is not Chinese, so the headings are in English.
  setenv("LC_ALL", "C.UTF-8", 1);
  const CommandResult r = RunCommand(tindral::CheckCommand, {utf8, gbk});
  unsetenv("LC_ALL");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, utf8 + ": read as UTF-8\n" + gbk + ": read as GBK\n");
  EXPECT_EQ(r.err, "");
}

TEST(Check, ExitsWith1WhenSomethingIsFoundOrAFileIsMissing) {
  ScratchDir dir;
  const std::string clean = dir.Write("clean.txt", "1=C\n120\n1 2 3\n");
  const std::string faulty = dir.Write("faulty.txt", "1=C\n120\n 1 2 3\n");
  // File() only builds the path, and nothing creates the file.
  const std::string missing = dir.File("missing.txt");
  setenv("LC_ALL", "C", 1);
  const CommandResult found = RunCommand(tindral::CheckCommand, {clean, faulty});
  // The missing file comes first, so the heading of the second shows that checking went on past
  // the error.
  const CommandResult absent = RunCommand(tindral::CheckCommand, {missing, clean});
  unsetenv("LC_ALL");
  EXPECT_EQ(found.status, 1);
  EXPECT_NE(found.out.find(faulty + ":3:1: a space before the first note"), std::string::npos)
      << found.out;
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.err, "tindral-cli check: " + missing + ": No such file or directory\n");
  EXPECT_EQ(absent.out, clean + ": read as UTF-8\n") << "the other files are still checked";
}

TEST(Check, LanguageFollowsTheLocale) {
  // The first variable that is set and not empty decides, in the order LC_ALL, LC_MESSAGES, LANG.
  // So "C" in LC_ALL hides two Chinese settings, while an empty LC_ALL is passed over and LANG
  // decides. A nullptr stands for a variable that is not set.
  struct { const char* lcAll; const char* lcMessages; const char* lang; bool chinese; } cases[] = {
      {nullptr, nullptr, "zh_CN.UTF-8", true},
      {nullptr, nullptr, "zh_TW.Big5", true},
      {nullptr, nullptr, "en_US.UTF-8", false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", true},
      {"C", "zh_CN.UTF-8", "zh_CN.UTF-8", false},
      {"", nullptr, "zh_CN.GBK", true},
  };
  for (const auto& c : cases) {
    // All three variables are set or removed in each round, so neither the caller's environment
    // nor an earlier round can decide the result.
    auto set = [](const char* name, const char* value) {
      if (value) setenv(name, value, 1); else unsetenv(name);
    };
    set("LC_ALL", c.lcAll);
    set("LC_MESSAGES", c.lcMessages);
    set("LANG", c.lang);
    EXPECT_EQ(tindral::CheckLanguageFromEnvironment() == tindral::CheckLanguage::Chinese,
              c.chinese)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
}

// Messages reach a terminal in its own character set; what it cannot show becomes "?".
TEST(Check, SpeaksTheTerminalsCharacterSet) {
  const std::string line = "a.txt:2:1: 速度“快板”不是数字";
  EXPECT_EQ(tindral::ToTerminalEncoding(line, "UTF-8"), line);
  // This is the name glibc gives to plain ASCII. The Chinese text must pass through unchanged here
  // rather than turn into question marks.
  EXPECT_EQ(tindral::ToTerminalEncoding(line, "ANSI_X3.4-1968"), line);  // the C locale
  EXPECT_EQ(tindral::ToTerminalEncoding(line, "GBK"), ToGbk(line));
  // One character becomes one "?", although it takes three bytes in UTF-8.
  EXPECT_EQ(tindral::ToTerminalEncoding("tempo \"快\"", "ISO-8859-1"), "tempo \"?\"");
}

}  // namespace
