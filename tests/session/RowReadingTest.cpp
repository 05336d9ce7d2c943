// What a row makes of a text in either language: which language, its parts, the lines its
// players play, the velocities and the written notation the view shows, and the findings.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "MidiMessage.h"
#include "PlaySchedule.h"
#include "Row.h"
#include "RowReading.h"

namespace {

using tindral::ReadAs;
using tindral::RowReading;
using tindral::ScoreLanguage;

struct ReadingCase {
  const char* title;
  const char* fileName;
  std::string text;
  std::size_t part;
  ScoreLanguage language;
  std::size_t parts, lines;
  const char* partName;
  int program;  // -1 for none
};

void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.title; }

class Reading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(Reading, TellsLanguagePartsAndLines) {
  const ReadingCase& c = GetParam();
  const RowReading reading(c.text, nullptr, ReadAs{c.fileName, c.part});
  EXPECT_EQ(reading.Language(), c.language);
  EXPECT_EQ(reading.PartCount(), c.parts);
  EXPECT_EQ(reading.Lines().size(), c.lines);
  EXPECT_EQ(reading.PartName(), c.partName);
  EXPECT_EQ(reading.PartProgram() ? int{*reading.PartProgram()} : -1, c.program);
  // Every line lasts as long as the row: they end together.
  for (const auto& line : reading.Lines()) EXPECT_EQ(tindral::PlayLengthMs(line.book), reading.LengthMs());
}

const std::string kTwoParts = "1=C\n4/4\n4=120\ninstrument=Flute\n3 4 5 5 |\nNextPart\ninstrument=女低音\n135 - 1 - |\n";

INSTANTIATE_TEST_SUITE_P(
    Texts, Reading,
    ::testing::Values(
        ReadingCase{"a classic score", "a.txt", "1=C\n120\n1 2 3 |\n", 0, ScoreLanguage::Classic, 1, 1, "", -1},
        ReadingCase{"a name ending in .jly decides, whatever the text", "a.jly", "1=C\n120\n1 2 3 |\n", 0,
                    ScoreLanguage::JianpuLy, 1, 1, "", -1},
        ReadingCase{"a song's first part: a melody is one line", "hymn.jly", kTwoParts, 0, ScoreLanguage::JianpuLy, 2,
                    1, "Flute", 73},
        ReadingCase{"its second part: a chord of three keys is three lines", "hymn.jly", kTwoParts, 1,
                    ScoreLanguage::JianpuLy, 2, 3, "女低音", 52},
        ReadingCase{"a part past the last plays the last", "hymn.jly", kTwoParts, 7, ScoreLanguage::JianpuLy, 2, 3,
                    "女低音", 52},
        ReadingCase{"a song by its content alone", "", "title=x\n1=D\n3/4\n1 2 3 |\n", 0, ScoreLanguage::JianpuLy, 1,
                    1, "", -1},
        ReadingCase{"an empty song", "e.jly", "", 0, ScoreLanguage::JianpuLy, 1, 1, "", -1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The view's written notation of a part has one event per written event, and the event the
// row sounds at a moment is one of them: the first line's, through the chord.
TEST(Reading, ShowsThePartAndTheEventHeard) {
  const RowReading reading("1=C\n4=120\n135 - 2 \\f 3 |\n", nullptr, ReadAs{"s.jly", 0});
  const tindral::WrittenScore& written = reading.Written();
  ASSERT_EQ(written.events.size(), 3u);
  EXPECT_EQ(written.events[0].digit, '1');
  EXPECT_EQ(written.barLines.size(), 1u);
  EXPECT_EQ(reading.EventAt(0), 0u);
  EXPECT_EQ(reading.EventAt(999), 0u);  // a minim at 120: 1000 ms
  EXPECT_EQ(reading.EventAt(1000), 1u);
  EXPECT_EQ(reading.EventAt(1600), 2u);
  EXPECT_FALSE(reading.EventAt(2000));
  // \f from the second note on: the row's volume scales the marks' velocities.
  const auto schedule = tindral::RowLinesSchedule(reading.Lines(), 0, 0, 127);
  std::vector<int> velocities;
  for (const auto& m : schedule)
    if ((tindral::midi::Status(m.message) & tindral::midi::kStatusMask) == tindral::midi::kNoteOnStatus)
      velocities.push_back(tindral::midi::Data2(m.message));
  EXPECT_EQ(velocities, (std::vector<int>{90, 90, 90, 95, 95}));
  const auto quieter = tindral::RowLinesSchedule(reading.Lines(), 0, 0, tindral::VelocityForVolume(5));
  const auto on = std::find_if(quieter.begin(), quieter.end(), [](const auto& m) {
    return (tindral::midi::Status(m.message) & tindral::midi::kStatusMask) == tindral::midi::kNoteOnStatus;
  });
  ASSERT_NE(on, quieter.end());
  EXPECT_EQ(tindral::midi::Data2(on->message), 63 * 90 / 127);
}

// Findings in either language land where the view and the editor show them: the jianpu-ly
// reader's of a song, and, of a classic score written with jianpu-ly's habits, the hint.
TEST(Reading, FindingsOfBothLanguages) {
  const RowReading song("1=C\n4/4\n1 2 3 4 |\n1 2 3 4 5 |\n", nullptr, ReadAs{"s.jly", 0});
  ASSERT_FALSE(song.Written().findings.empty());  // a bar too long
  EXPECT_EQ(song.Written().findings.front().kind, tindral::FindingKind::Song);
  EXPECT_EQ(song.Written().findings.front().where.line, 4);

  const RowReading classic("1=C\n120\n1 - - - | q5 q6 5 |\n", nullptr, ReadAs{"c.txt", 0});
  const auto& findings = classic.Written().findings;
  EXPECT_GE(std::count_if(findings.begin(), findings.end(),
                          [](const auto& f) { return f.kind == tindral::FindingKind::Song; }),
            2);
}

// A reading made for an export (at a speed, moved) outlives the row's own: the song it shares
// still points into a text that lives, its own.
TEST(Reading, APractisedReadingKeepsItsSongsText) {
  std::shared_ptr<const RowReading> practised;
  {
    const RowReading reading(kTwoParts, nullptr, ReadAs{"h.jly", 0});
    practised = reading.Practised(0, {50, 2});
  }
  ASSERT_TRUE(practised->JianpuLy());
  EXPECT_EQ(practised->JianpuLy()->text.data(), practised->Text().data());
  EXPECT_EQ(practised->JianpuLy()->text, kTwoParts);
}

// A row reads its file as its name and part say, and a new part reads anew.
TEST(Reading, RowReadsItsPart) {
  tindral::Row row(3);
  row.SetFileName("choir.jly");
  row.SetText(kTwoParts);
  EXPECT_EQ(row.Reading()->Part(), 0u);
  row.SetEditorText(kTwoParts);
  row.SetPart(1);
  ASSERT_TRUE(row.Reading());
  EXPECT_EQ(row.Reading()->Part(), 1u);
  EXPECT_EQ(row.Reading()->Lines().size(), 3u);
}

// Where a play from a note on a pass starts, and the place heard at a moment, in a repeat that
// holds a rest and a tie (500 ms a crotchet): 1 0 2~2 | 1 0 2~2 | 3.
TEST(Reading, PlacesOfARepeatOnEachPass) {
  const RowReading reading("4=120\nR{ 1 0 2 ~ 2 } 3 |\n", nullptr, ReadAs{"r.jly", 0});
  using Place = RowReading::Place;
  const struct {
    Place place;
    std::optional<std::int64_t> startMs;
  } starts[] = {
      {{0, 1}, 0},    {{1, 1}, 500},   // the rest: its gap
      {{3, 1}, 1500},                  // the tie's second note: as written after its first
      {{0, 2}, 2000}, {{1, 2}, 2500}, {{3, 2}, 3500},
      {{4, 1}, 4000}, {{4, 2}, std::nullopt},  // after the repeat: once
  };
  for (const auto& s : starts)
    EXPECT_EQ(reading.PlaceStartMs(s.place), s.startMs) << s.place.event << " pass " << s.place.pass;
  const struct {
    std::int64_t ms;
    std::optional<Place> place;
  } heard[] = {{100, Place{0, 1}}, {600, std::nullopt}, {1900, Place{2, 1}}, {2100, Place{0, 2}},
               {3999, Place{2, 2}}, {4000, Place{4, 1}}, {4500, std::nullopt}};
  for (const auto& h : heard) EXPECT_EQ(reading.PlaceAt(h.ms), h.place) << h.ms << " ms";
}

}  // namespace
