// tindral-cli convert: a classic score written as jianpu-ly text plays exactly the same notes
// (key, onset and length in ms, compared note by note), and what it refuses.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "CliTestSupport.h"
#include "ConvertCommand.h"
#include "RowReading.h"
#include "TNote.h"
#include "ScoreLanguage.h"
#include "Subcommand.h"

using namespace clitest;

namespace {

namespace fs = std::filesystem;

CommandResult Convert(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = tindral::RunSubcommand(*tindral::MakeConvertCommand(), args, out, err);
  return {status, out.str(), err.str()};
}

// Every sounding note of a row's lines: key, onset and length in ms.
using Note = std::tuple<int, std::int64_t, std::int64_t>;
std::vector<Note> NotesOf(const tindral::RowReading& reading) {
  std::vector<Note> notes;
  for (const tindral::PlayLine& line : reading.Lines()) {
    std::int64_t at = 0;
    for (const TNote& n : line.book.Melody) {
      // Keys past 127 (or wrapped to 0) the player does not sound.
      if (n.tune != 0 && n.tune <= 127 && n.dur > 0) notes.emplace_back(int{n.tune}, at, n.dur);
      at += n.dur;
    }
  }
  std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
    return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
  });
  return notes;
}

class ConvertTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tindral-convert-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path dir_;
};

// Lengths the signs make exactly and those cut to whole ms, octaves, accidentals, rests, an
// empty bar, a tempo of 100 (a beat of 599 ms), a key past the treble, a note that wraps silent.
const char* const kClassics[] = {
    "1=C\n120\n1 2 | 3 4 |\n",
    "1=D\n100\n1 2 3- 4+ | 5. 6-- 7 0 | 1^ 7v 6# 5b |\n",
    "1=G\n90\n1--- 2+. 0- 3^^ | | 5vv 4+++ 1\n",
    "1=bB\n63\n1 1# 2b 7^^^^^ 1vvvvvv 0+ 3\n",
};

TEST_P(ConvertTest, PlaysTheSameNotesAsTheClassicScore) {
  const std::string classic = Write("score.txt", GetParam());
  const std::string jly = (dir_ / "score.jly").string();
  const CommandResult r = Convert({"-o", jly, classic});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = ReadFile(jly);
  const tindral::RowReading from(GetParam(), nullptr, tindral::ReadAs{"score.txt"});
  const tindral::RowReading to(text, nullptr, tindral::ReadAs{"score.jly"});
  ASSERT_EQ(to.Language(), tindral::ScoreLanguage::JianpuLy);
  // The text alone (a row in the editor, a file named .txt) is read as jianpu-ly too.
  EXPECT_EQ(tindral::DetectScoreLanguage("", text), tindral::ScoreLanguage::JianpuLy) << text;
  const std::vector<Note> want = NotesOf(from), got = NotesOf(to);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got, want) << text;
  EXPECT_EQ(to.LengthMs(), from.LengthMs()) << text;
  // Standard output holds the same text.
  const CommandResult shown = Convert({"-o", "-", classic});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, text);
}

INSTANTIATE_TEST_SUITE_P(Classics, ConvertTest, ::testing::ValuesIn(kClassics));

TEST_F(ConvertTest, RefusesWhatItCannotConvert) {
  const std::string classic = Write("a.txt", "1=C\n120\n1 2 3\n");
  const std::string song = Write("b.jly", "1=C\n4/4\n1 2 3 4 |\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"-o", (dir_ / "x.txt").string(), classic}, 2, ".jly"},
      {{"-o", (dir_ / "x.jly").string(), (dir_ / "none.txt").string()}, 1, "none.txt"},
      {{"-o", (dir_ / "x.jly").string(), song}, 1, "jianpu-ly text already"},
      {{classic}, 2, "-o"},
  };
  for (const Case& c : cases) {
    const CommandResult r = Convert(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "x.jly"));
  }
}

}  // namespace
