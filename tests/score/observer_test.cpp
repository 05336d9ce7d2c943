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
  void BarLine(const WrittenBarLine& bar) override {
    log.push_back(At(bar.where) + " bar after " + std::to_string(bar.eventsBefore));
  }
};

struct ObserverCase {
  const char* name;
  std::string text;
  std::vector<std::string> log;
};

void PrintTo(const ObserverCase& c, std::ostream* out) { *out << c.name; }

class ObserverTest : public testing::TestWithParam<ObserverCase> {};

TEST_P(ObserverTest, IsToldWhatTheReaderSaw) {
  const ObserverCase& c = GetParam();
  Recorder recorder;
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
    {"bar_line_first_ends_the_reading", "1=C\n120\n|1", {"UTF-8", "3:1 reading ended at: |"}},
};

INSTANTIATE_TEST_SUITE_P(Reader, ObserverTest, testing::ValuesIn(kObserverCases),
                         [](const auto& info) { return RowName(info.param.name); });

// What the engraver is told: the key letter, each event as written and the bar lines. An event
// shows as its digit, then the counts of its signs that are not zero (o: octaves, a: accidental,
// -: halvings, .: dots, +: added beats), its exact length in beats and its span of bytes.
class WritingRecorder : public ReadObserver {
 public:
  std::vector<std::string> log;

  void KeyNamed(TextPos where, char letter) override {
    log.push_back(At(where) + " key " + letter);
  }
  void EventWritten(std::size_t index, const WrittenEvent& e) override {
    std::string line = At(e.where) + " event " + std::to_string(index) + " " + e.digit;
    const auto count = [&](const char* name, std::int32_t n) {
      if (n == 0) return;
      line += ' ';
      line += name;
      line += std::to_string(n);
    };
    count("o", e.octaves);
    count("a", e.accidental);
    count("-", e.halvings);
    count(".", e.dots);
    count("+", e.addedBeats);
    line += ' ';
    line += std::to_string(e.beatsNum) + "/2^" + std::to_string(e.beatsShift);
    line += " [" + std::to_string(e.begin) + "," + std::to_string(e.end) + ")";
    log.push_back(line);
  }
  void BarLine(const WrittenBarLine& bar) override {
    log.push_back(At(bar.where) + " bar after " + std::to_string(bar.eventsBefore) + " at " +
                  std::to_string(bar.offset));
  }
};

class WritingTest : public testing::TestWithParam<ObserverCase> {};

TEST_P(WritingTest, IsToldHowEachEventWasWritten) {
  const ObserverCase& c = GetParam();
  WritingRecorder recorder;
  TMusicBook observed;
  observed.LoadText(c.text, &recorder);
  EXPECT_EQ(recorder.log, c.log);
  // Listening changes nothing that is read.
  const TMusicBook plain = Read(c.text);
  EXPECT_EQ(EventsOf(observed), EventsOf(plain));
}

// The melody starts at byte 8 in most of them ("1=C\n120\n").
const ObserverCase kWritingCases[] = {
    {"signs_in_order", "1=C\n120\n1^#-+ 0. 5vVbB--",
     {"1:3 key C", "3:1 event 0 1 o1 a1 -1 +1 3/2^1 [8,13)", "3:7 event 1 0 .1 3/2^1 [14,16)",
      "3:10 event 2 5 o-2 a-2 -2 1/2^2 [17,24)"}},
    // An event is told once finished, at the next digit: after a bar line that follows it.
    {"bar_lines_between_events", "1=G\n120\n1 2 | 3 |\n4 || 5",
     {"1:3 key G", "3:1 event 0 1 1/2^0 [8,9)", "3:5 bar after 2 at 12", "3:3 event 1 2 1/2^0 [10,11)",
      "3:9 bar after 3 at 16", "3:7 event 2 3 1/2^0 [14,15)", "4:3 bar after 4 at 20",
      "4:4 bar after 4 at 21", "4:1 event 3 4 1/2^0 [18,19)", "4:6 event 4 5 1/2^0 [23,24)"}},
    // A bar line before the signs of its note: the event is told once all its signs are read,
    // and its span reaches over the bar line to its last sign.
    {"signs_after_a_bar_line", "1=C\n120\n1|-2",
     {"1:3 key C", "3:2 bar after 1 at 9", "3:1 event 0 1 -1 1/2^1 [8,11)", "3:4 event 1 2 1/2^0 [11,12)"}},
    {"lower_case_key_and_key_signs_are_not_events", "1=eb^\n60\n3",
     {"1:3 key E", "3:1 event 0 3 1/2^0 [9,10)"}},
    {"no_key_letter", "1=H\n120\n1", {"3:1 event 0 1 1/2^0 [8,9)"}},
    // The "v" of "love" lowers the 5, so the span of the 5 ends after it.
    {"signs_in_words_count", "1=C\n120\n5 love", {"1:3 key C", "3:1 event 0 5 o-1 1/2^0 [8,13)"}},
    {"ctrl_z_ends_the_melody", "1=C\n120\n1 |\x1a 2 |-",
     {"1:3 key C", "3:3 bar after 1 at 10", "3:1 event 0 1 1/2^0 [8,9)"}},
    // Spans count bytes: the GBK character is two of them (and one column).
    {"gbk_characters_are_one_column", "1=D\n120\n1\xba\x86-2",
     {"1:3 key D", "3:1 event 0 1 -1 1/2^1 [8,12)", "3:4 event 1 2 1/2^0 [12,13)"}},
};

INSTANTIATE_TEST_SUITE_P(Reader, WritingTest, testing::ValuesIn(kWritingCases),
                         [](const auto& info) { return RowName(info.param.name); });

}  // namespace
}  // namespace tindral::test
