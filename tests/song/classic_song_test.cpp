// A classic score in the song model: it keeps the classic keys, lengths and bar lines, and its
// performance plays exactly what the classic player plays (ClassicDifferential.h), for tricky
// texts, the fuzz corpus of the classic reader and the help example.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ClassicDifferential.h"
#include "ClassicSong.h"
#include "WrittenScore.h"

namespace {

namespace fs = std::filesystem;
using tindral::Fraction;
using tindral::SongEventKind;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Expected {
  SongEventKind kind;
  int key;  // -1 for a rest
  Fraction length;
};

struct MappingCase {
  const char* name;
  std::string text;
  double beatsPerMinute;
  std::vector<Expected> events;
  std::vector<std::size_t> barEnds;  // endEvent of every bar
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class ClassicMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(ClassicMapping, KeepsKeysLengthsAndBars) {
  const MappingCase& c = GetParam();
  const tindral::WrittenScore written = tindral::ReadWrittenScore(c.text);
  const tindral::Song song = tindral::ClassicSong(written, c.text);
  ASSERT_EQ(song.parts.size(), 1u);
  const tindral::SongPart& part = song.parts[0];
  ASSERT_EQ(part.changes.size(), 3u);
  EXPECT_DOUBLE_EQ(part.changes[2].beatsPerMinute, c.beatsPerMinute);
  EXPECT_EQ(part.changes[2].beat, Fraction(1, 4));
  EXPECT_EQ(part.changes[0].tonic, written.book.midTune);
  ASSERT_EQ(part.events.size(), c.events.size());
  Fraction position;
  for (std::size_t i = 0; i < c.events.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    const tindral::SongEvent& ev = part.events[i];
    EXPECT_EQ(ev.kind, c.events[i].kind);
    EXPECT_EQ(ev.length, c.events[i].length) << ev.length.num << "/" << ev.length.den;
    // Where the event stands: its bar's start and the lengths before it in that bar.
    ASSERT_LT(ev.bar, part.bars.size());
    Fraction inBar = part.bars[ev.bar].start;
    for (std::size_t k = part.bars[ev.bar].firstEvent; k < i; ++k) inBar += part.events[k].length;
    EXPECT_EQ(inBar, position);
    position += ev.length;
    EXPECT_EQ(ev.span.begin, written.events[i].begin);
    EXPECT_EQ(ev.span.end, written.events[i].end);
    if (c.events[i].key < 0) {
      EXPECT_EQ(ev.pitchCount, 0u);
    } else {
      ASSERT_EQ(ev.pitchCount, 1u);
      EXPECT_EQ(part.pitches[ev.firstPitch].key, c.events[i].key);
      EXPECT_EQ(part.pitches[ev.firstPitch].degree, written.events[i].digit - '0');
    }
  }
  std::vector<std::size_t> ends;
  for (const tindral::SongBar& bar : part.bars) {
    ends.push_back(bar.endEvent);
    EXPECT_EQ(bar.filled, bar.metre);
  }
  EXPECT_EQ(ends, c.barEnds);
  for (std::size_t i = 0; i < part.events.size(); ++i) {
    ASSERT_LT(part.events[i].bar, part.bars.size());
    const tindral::SongBar& bar = part.bars[part.events[i].bar];
    EXPECT_TRUE(bar.firstEvent <= i && i < bar.endEvent) << "event " << i;
  }
  EXPECT_EQ(tindral::test::CompareClassicWithSong(c.text), "");
}

constexpr auto kNote = SongEventKind::Note;
constexpr auto kRest = SongEventKind::Rest;
constexpr auto kSilent = SongEventKind::Silent;

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassicMapping,
    testing::Values(
        // Exact signs give the written length; "1---" is cut to 62 ms, 62/500 of a beat.
        MappingCase{"signs_as_lengths", "1=C\n120\n1- 2+ 3. 0 |4---",
                    120,
                    {{kNote, 60, {1, 8}}, {kNote, 62, {1, 2}}, {kNote, 64, {3, 8}}, {kRest, -1, {1, 4}},
                     {kNote, 65, {31, 1000}}},
                    {4, 5}},
        // 60 / 100 s is 599 ms to the player: the model's beat is 599 ms too, and 1- is 299 ms.
        MappingCase{"tempo_of_the_player", "1=C\n100\n1 1-", 60000.0 / 599, {{kNote, 60, {1, 4}}, {kNote, 60, {299, 2396}}}, {2}},
        MappingCase{"negative_tempo_lasts_nothing", "1=C\n-60\n1+ 2", 120, {{kNote, 60, {}}, {kNote, 62, {}}}, {2}},
        MappingCase{"missing_tempo_is_120", "1=D\n\n", 120, {}, {}},
        // Keys that wrapped to 0 or past 127 are kept and do not sound.
        MappingCase{"wrapped_keys_silent", "1=C\n120\n1vvvvv 7^^^^^ 1vvvvvv",
                    120,
                    {{kSilent, 0, {1, 4}}, {kSilent, 131, {1, 4}}, {kSilent, 244, {1, 4}}},
                    {3}},
        // A 0 that signs moved is a key to the player: 0# sounds key 1, 0b is key 255.
        MappingCase{"moved_rests_keep_their_keys", "1=C\n120\n0# 0^ 0b 0#b",
                    120,
                    {{kNote, 1, {1, 4}}, {kNote, 12, {1, 4}}, {kSilent, 255, {1, 4}}, {kRest, -1, {1, 4}}},
                    {4}},
        // Every bar line closes a bar, an empty one too.
        MappingCase{"empty_bars", "1=C\n120\n1 | | 2 ||", 120, {{kNote, 60, {1, 4}}, {kNote, 62, {1, 4}}}, {1, 1, 2, 2}},
        MappingCase{"zero_length_note", "1=C\n120\n1" + std::string(12, '-') + " 2", 120,
                    {{kNote, 60, {}}, {kNote, 62, {1, 4}}}, {2}}),
    [](const testing::TestParamInfo<MappingCase>& info) { return std::string(info.param.name); });

// Texts that test the classic rules at their edges, played both ways.
TEST(ClassicDifferential, TrickyTextsPlayAlike) {
  using namespace std::string_literals;
  const std::vector<std::string> texts = {
      "1=C\n120\n1 2 3 4 | 5- 6- 7+ 0 | 1--- 2---- 3-----.",
      "1=C\n33\n1. 1.. 1... 1.-. 2-.+",       // dots rounding half to even on odd lengths
      "1=Eb\n120.5\n1 2 3 | 4+ 5. 6-",        // the beat rounds, beatMs truncates
      "1=C\n1e-400\n1+ 2. 7^^^^^ 1vvvvvv",    // saturated lengths
      "1=C\n1e9\n1 2 3",                      // a beat of 0 ms
      "1=C\n-120\n1 2+ 3- 4.",
      "1=C\n0\n1 2",
      "1=G^^^^^^\n120\n1 2 3",                // the tonic itself past 127
      "1=C\r\n90\r\n1 2\r\n3 | 4\r\n",
      "1=C\n120\n1 2\x1a 3 4",                  // Ctrl-Z ends the melody
      "1=D\n90\n1 2\xba\x86\xd7V 3. | 5v- 0+"s,  // GBK: the V is a second byte
      "1=C\n120\n1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
      "1=C\nfast\n1 2",
      "",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(tindral::test::CompareClassicWithSong(text), "") << text;
  }
}

TEST(ClassicDifferential, CorpusAndHelpExamplePlayAlike) {
  const fs::path root(TINDRAL_SOURCE_DIR);
  std::vector<fs::path> files{root / "resources/text/example.txt"};
  for (const auto& entry : fs::directory_iterator(root / "tests/score/corpus")) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 6u);
  for (const fs::path& file : files) {
    const std::string text = ReadAll(file);
    ASSERT_FALSE(text.empty()) << file;
    EXPECT_EQ(tindral::test::CompareClassicWithSong(text), "") << file;
  }
}

}  // namespace
