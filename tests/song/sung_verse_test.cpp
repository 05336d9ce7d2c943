// Which verse is sung as a song plays: a repeat's second pass sings verse 2, a note after the
// repeat verse 1 again, a verse sung again when the words run out, a tremolo one pass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JlyReader.h"
#include "SongLines.h"
#include "SongPerformance.h"
#include "SungVerse.h"

namespace {

using tindral::kNoEvent;

struct SungCase {
  const char* name;
  const char* text;
  const char* sung;  // per sounding event of the melody line: its syllable, "-" for none
};

void PrintTo(const SungCase& c, std::ostream* os) { *os << c.name; }

class SungVerseTable : public testing::TestWithParam<SungCase> {};

TEST_P(SungVerseTable, SingsTheVerseOfEachPass) {
  const SungCase& c = GetParam();
  const tindral::SongReading reading = tindral::ReadJianpuLy(c.text);
  ASSERT_FALSE(reading.song.parts.empty());
  const tindral::SongPart& part = reading.song.parts[0];
  const auto lines = tindral::PartLines(reading.song, tindral::PerformSong(reading.song), 0, 38);
  const auto& events = lines.front().events;
  // One pass number for each played event, at the same index; the first sounding of a written
  // event is pass 1.
  const std::vector<std::uint8_t> passes = tindral::EventPasses(events);
  ASSERT_EQ(passes.size(), events.size());
  std::string sung;
  for (std::size_t i = 0; i < events.size(); ++i) {
    // An entry with no written event behind it has pass 0 and adds nothing to the words.
    if (events[i] == kNoEvent) {
      EXPECT_EQ(passes[i], 0);
      continue;
    }
    // An index into part.verses, or empty, as in the case with no words, which leaves the dash.
    const auto verse = tindral::SungVerse(part, events[i], passes[i]);
    std::string word = "-";
    if (verse) {
      // A syllable holds its event and its byte range, so the word is cut out of c.text itself.
      for (const tindral::SongSyllable& s : part.verses[*verse].syllables)
        if (s.event == events[i]) word = std::string(c.text + s.text.begin, s.text.end - s.text.begin);
    }
    sung += (sung.empty() ? "" : " ") + word;
  }
  EXPECT_EQ(sung, c.sung);
}

// Where verse 2 is shorter than the repeat, pass 2 sings A B and falls back to c d of verse 1.
// Notes after a repeat sound for the first time and so sing verse 1. The tremolo 1/// sounds eight
// times in a pass, each stroke with the same syllable.
const SungCase kSung[] = {
    {"two verses over a repeat", "R{ 1 2 } 3 4 |\nL: 1. a b c d\nL: 2. A B\n", "a b A B c d"},
    {"one verse on both passes", "R{ 1 2 3 4 }\nL: x y z w\n", "x y z w x y z w"},
    {"a third pass sings the last verse", "R3{ 1 2 3 4 }\nL: 1. a b c d\nL: 2. A B C D\n",
     "a b c d A B C D A B C D"},
    {"a verse shorter than the repeat", "R{ 1 2 3 4 }\nL: 1. a b c d\nL: 2. A B\n", "a b c d A B c d"},
    {"after D.C. the second verse", "1 2 3 4 | Fine 5 6 7 1' | DC\nL: 1. a b c d e f g h\nL: 2. A B C D\n",
     "a b c d e f g h A B C D"},
    {"rests and ties take no syllable", "1 0 2 ~ 2 | 3 - 4 4 |\nL: a b c d e\n", "a b c d e"},
    {"a tremolo is one pass", "R{ 1/// 2 3 4 }\nL: 1. a b c d\nL: 2. A B C D\n", "a a a a a a a a b c d A A A A A A A A B C D"},
    {"no words", "R{ 1 2 3 4 }\n", "- - - - - - - -"},
};

INSTANTIATE_TEST_SUITE_P(Songs, SungVerseTable, testing::ValuesIn(kSung));

TEST(EventPasses, CountsEachSoundingOfAWrittenEvent) {
  // Event 1 twice in a row is one pass, as in a tremolo; coming back after other events it is pass
  // 2.
  const std::vector<std::uint32_t> events{0, 1, 1, kNoEvent, 0, 1, 2, 0};
  EXPECT_EQ(tindral::EventPasses(events), (std::vector<std::uint8_t>{1, 1, 1, 0, 2, 2, 1, 3}));
  const std::vector<std::uint32_t> often(300 * 2, 0);  // 0 0 0 ... as one run: one pass
  std::vector<std::uint32_t> apart;
  for (int i = 0; i < 300; ++i) apart.insert(apart.end(), {0, 1});
  EXPECT_EQ(tindral::EventPasses(often).back(), 1);
  // Each event sounds 300 separate times; a count that wrapped in eight bits would give 300 - 256
  // = 44.
  EXPECT_EQ(tindral::EventPasses(apart).back(), 255);  // saturates
}

}  // namespace
