// The General MIDI program a part's instrument= name picks: English and Chinese names, the
// voices on choir aahs, LilyPond's midiInstrument names, in any case; unknown names pick none.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "InstrumentNames.h"
#include "PartInstrument.h"

namespace {

constexpr int kNone = -1;

struct NameCase {
  const char* name;
  int program;
};

TEST(PartInstrument, NamesPickTheirPrograms) {
  const NameCase cases[] = {
      {"Flute", 73}, {"长笛", 73}, {"Soprano", 52}, {"女高音", 52}, {"Alto", 52}, {"女低音", 52},
      {"Tenor", 52}, {"男高音", 52}, {"Bass", 52}, {"男低音", 52}, {"Piano", 0}, {"钢琴", 0},
      {"Violin", 40}, {"小提琴", 40}, {"Cello", 42}, {"大提琴", 42}, {"Guitar", 24}, {"吉他", 24},
      {"Erhu", 110}, {"二胡", 110}, {"Organ", 19}, {"风琴", 19}, {"Trumpet", 56}, {"小号", 56},
      {"Clarinet", 71}, {"单簧管", 71}, {"Oboe", 68}, {"双簧管", 68}, {"Saxophone", 65}, {"萨克斯", 65},
      {"Voice", 53}, {"人声", 53}, {"Choir", 52}, {"合唱", 52},
      // Any case, blanks around and between, - and _ as spaces.
      {"FLUTE", 73}, {"  violin\t", 40}, {"Double-Bass", 43}, {"double_bass", 43}, {"grand   piano", 0},
      // LilyPond's names, one per program.
      {"acoustic grand", 0}, {"Honky-Tonk", 3}, {"acoustic guitar (nylon)", 24}, {"synthstrings 2", 51},
      {"choir aahs", 52}, {"French Horn", 60}, {"lead 8 (bass+lead)", 87}, {"fx 8 (sci-fi)", 103},
      {"shanai", 111}, {"gunshot", 127},
      // A part number after a known name.
      {"Violin 2", 40}, {"Flute II", 73}, {"女高音1", 52}, {"electric piano 2", 5}, {"electric piano 3", 4},
      // Unknown.
      {"", kNone}, {"   ", kNone}, {"kazoo", kNone}, {"Violinist", kNone}, {"12", kNone}, {"piano forte", kNone},
      {"大钢琴（声学钢琴）", kNone},
  };
  for (const NameCase& c : cases) {
    const std::optional<std::uint8_t> got = tindral::PartInstrumentProgram(c.name);
    EXPECT_EQ(got ? int{*got} : kNone, c.program) << '"' << c.name << '"';
  }
}

// With the instrument list's names the list's own names are known too; the table goes first.
TEST(PartInstrument, InstrumentListNamesWhenGiven) {
  const NameCase cases[] = {{"大钢琴（声学钢琴）", 0}, {"民族提琴", 110}, {"枪声", 127}, {"Bass", 52}, {"kazoo", kNone}};
  for (const NameCase& c : cases) {
    const std::optional<std::uint8_t> got = tindral::PartInstrumentProgram(c.name, InstrumentNames);
    EXPECT_EQ(got ? int{*got} : kNone, c.program) << '"' << c.name << '"';
  }
}

}  // namespace
