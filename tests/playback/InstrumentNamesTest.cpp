// The instrument names' pinyin initials, written by hand beside the names: one lower-case
// letter for every Chinese character of the name, none for anything else.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "InstrumentNames.h"

namespace {

// The Chinese characters (CJK Unified Ideographs) of a UTF-8 name: each is three bytes there.
int ChineseCharacters(const std::string& name) {
  int count = 0;
  for (std::size_t at = 0; at < name.size();) {
    const auto lead = static_cast<unsigned char>(name[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 3) {
      const unsigned code = (lead & 0x0Fu) << 12 | (static_cast<unsigned char>(name[at + 1]) & 0x3Fu) << 6 |
                            (static_cast<unsigned char>(name[at + 2]) & 0x3Fu);
      if (code >= 0x4E00 && code <= 0x9FFF) ++count;
    }
    at += length;
  }
  return count;
}

TEST(InstrumentInitials, OneLetterForEveryChineseCharacter) {
  for (std::size_t program = 0; program < InstrumentNames.size(); ++program) {
    const std::string name = InstrumentNames[program], initials = InstrumentInitials[program];
    EXPECT_EQ(static_cast<int>(initials.size()), ChineseCharacters(name)) << program << " " << name << " " << initials;
    for (const char c : initials) EXPECT_TRUE(c >= 'a' && c <= 'z') << program << " " << initials;
  }
  // The pinyin itself, where a mistake is easy to see.
  EXPECT_STREQ(InstrumentInitials[42], "dtq");     // 大提琴
  EXPECT_STREQ(InstrumentInitials[65], "czysksf");  // 次中音萨克斯风
  EXPECT_STREQ(InstrumentInitials[113], "");        // Agogo
}

}  // namespace
