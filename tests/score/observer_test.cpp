// What the reader tells an observer, and where: the points a tool needs to explain a score.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TMusicBook.h"
#include "TestScores.h"

namespace tindral::test {
namespace {

std::string At(TextPos pos) { return std::to_string(pos.line) + ":" + std::to_string(pos.column); }

// Writes every call down as one line of text.
class Recorder : public ReadObserver {
 public:
  std::vector<std::string> log;
  bool signs = false;  // the key letter and the signs: logged only in the cases about them

  void CharsetChosen(Charset charset) override { log.push_back(CharsetName(charset)); }
  void NoKey(TextPos where) override { log.push_back(At(where) + " no key"); }
  void TempoMissing(TextPos where) override { log.push_back(At(where) + " tempo missing"); }
  void TempoNotNumber(TextPos where, std::string_view token) override {
    log.push_back(At(where) + " tempo not a number: " + std::string(token));
  }
  void ReadingEnded(TextPos where, std::string_view character) override {
    log.push_back(At(where) + " reading ended at: " + std::string(character));
  }
  void SignInWord(TextPos where, char letter) override {
    log.push_back(At(where) + " sign in word: " + letter);
  }
  void KeyOutOfRange(TextPos note, std::uint8_t tune, bool wrapped) override {
    log.push_back(At(note) + " key " + std::to_string(tune) + (wrapped ? " wrapped" : ""));
  }
  void DurationNotPositive(TextPos note, std::int32_t dur) override {
    log.push_back(At(note) + " duration " + std::to_string(dur));
  }
  void KeyNamed(TextPos where, char letter) override {
    if (signs) log.push_back(At(where) + " key named " + letter);
  }
  void Sign(TextPos where, char sign, std::size_t event) override {
    if (signs) log.push_back(At(where) + " sign " + sign + " of " + std::to_string(event));
  }
  void BarLine(TextPos where, std::size_t events) override {
    log.push_back(At(where) + " bar after " + std::to_string(events));
  }
};

struct ObserverCase {
  const char* name;
  std::string text;
  std::vector<std::string> log;
  bool signs = false;
};

void PrintTo(const ObserverCase& c, std::ostream* out) { *out << c.name; }

class ObserverTest : public testing::TestWithParam<ObserverCase> {};

TEST_P(ObserverTest, IsToldWhatTheReaderSaw) {
  const ObserverCase& c = GetParam();
  Recorder recorder;
  recorder.signs = c.signs;
  TMusicBook book;
  book.LoadText(c.text, &recorder);
  EXPECT_EQ(recorder.log, c.log);
}

const ObserverCase kObserverCases[] = {
    {"clean_score", "1=C\n120\n1 2 3\n", {"UTF-8"}},
    {"gbk_chosen", "1=C\n120\n1 \xba\x86\xd7\x56\n", {"GBK"}},
    {"empty_file", "", {"UTF-8", "1:1 no key", "1:1 tempo missing"}},
    {"key_not_a_letter", "1=H\n120\n1", {"UTF-8", "1:3 no key"}},
    {"key_line_too_short", "1=\n120\n1", {"UTF-8", "1:3 no key"}},
    // Columns count characters: the GBK character is one column.
    {"key_after_gbk_character", "\xba\x86=X\n120\n1", {"GBK", "1:3 no key"}},
    {"tempo_missing_at_ctrl_z", "1=C\n\n  \x1a" "120\n1", {"UTF-8", "3:3 tempo missing"}},
    {"tempo_not_a_number", "1=C\n\n fast\n1", {"UTF-8", "3:2 tempo not a number: fast"}},
    {"tempo_beyond_double_range", "1=C\n1e400\n1",
     {"UTF-8", "2:1 tempo not a number: 1e400"}},
    {"space_before_first_note", "1=C\n120\n 1", {"UTF-8", "3:1 reading ended at:  "}},
    {"blank_line_before_melody", "1=C\n120\n\n1", {"UTF-8", "3:1 reading ended at: \n"}},
    {"chinese_before_first_note", "1=C\n120\n\xe7\xac\xac" "1",
     {"UTF-8", "3:1 reading ended at: \xe7\xac\xac"}},
    {"ctrl_z_first_is_no_text", "1=C\n120\n\x1a" "1", {"UTF-8"}},
    {"end_of_file_first_is_no_text", "1=C\n120\n", {"UTF-8"}},
    {"sign_letters_in_a_word", "1=C\n120\n1 love\n2 bv\n3 Bob",
     {"UTF-8", "3:5 sign in word: v", "5:3 sign in word: B", "5:5 sign in word: b"}},
    {"sign_letters_not_in_a_word", "1=C\n120\n1v 2 b 3vb 5V\xe7\xac\xac", {"UTF-8"}},
    {"key_above_127", "1=C\n120\n1 7^^^^^ 2", {"UTF-8", "3:3 key 131"}},
    {"key_wrapped_below_zero", "1=C\n120\n2\n 1vvvvvv", {"UTF-8", "4:2 key 244 wrapped"}},
    {"key_wrapped_and_back", "1=C\n120\n1vvvvvv^^^^^^", {"UTF-8", "3:1 key 60 wrapped"}},
    {"rest_is_no_key_problem", "1=C\n120\n0 1vvvvv", {"UTF-8"}},
    {"durations_not_positive", "1=C\n-60\n1 2",
     {"UTF-8", "3:1 duration -1000", "3:3 duration -1000"}},
    {"duration_halved_to_zero", "1=C\n120\n1" + std::string(9, '-') + " 2\xba\x86 3" +
         std::string(10, '-'),
     {"GBK", "3:1 duration 0", "3:15 duration 0"}},
    // Bar lines count the events before them, wherever they stand: between notes, after the
    // signs of a note, twice in a row, in text after the notes, at the end of a line.
    {"bar_lines", "1=C\n120\n1 2-|3+ || 4\n5 |\nend|",
     {"UTF-8", "3:5 bar after 2", "3:9 bar after 3", "3:10 bar after 3", "4:3 bar after 5",
      "5:4 bar after 5"}},
    {"signs_of_each_event", "1=C\n120\n1#^+ 2-.b|3Vv\n4 bv",
     {"UTF-8", "1:3 key named C", "3:2 sign # of 0", "3:3 sign ^ of 0", "3:4 sign + of 0",
      "3:7 sign - of 1", "3:8 sign . of 1", "3:9 sign b of 1", "3:10 bar after 2",
      "3:12 sign V of 2", "3:13 sign v of 2", "4:3 sign b of 3", "4:4 sign v of 3"},
     true},
    {"bar_line_first_ends_the_reading", "1=C\n120\n|1", {"UTF-8", "3:1 reading ended at: |"}},
};

INSTANTIATE_TEST_SUITE_P(Reader, ObserverTest, testing::ValuesIn(kObserverCases),
                         [](const auto& info) { return RowName(info.param.name); });

}  // namespace
}  // namespace tindral::test
