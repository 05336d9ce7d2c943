// A score file's text for the editor, and the edited text back as the file's own bytes.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "EditableText.h"
#include "ScoreFindings.h"
#include "TMusicBook.h"
#include "TestScores.h"

// Characters in both charsets (adjacent literals, so that no escape runs into the next text).
#define JIANPU_UTF8 "\xe7\xb0\xa1\xe8\xad\x9c"   // 簡譜
// Four bytes for two characters, against six in UTF-8, so byte offsets differ between the charsets
// while character columns agree.
#define JIANPU_GBK "\xba\x86\xd7\x56"            // its last byte is 'V'
#define FUGE_UTF8 "\xe5\x89\xaf\xe6\xad\x8c"     // 副歌
#define FUGE_GBK "\xb8\xb1\xb8\xe8"
#define E_ACUTE_UTF8 "\xc3\xa9"                  // é: GBK has it among the pinyin letters
#define E_ACUTE_GBK "\xa8\xa6"
#define EURO_UTF8 "\xe2\x82\xac"                 // €: glibc's GBK has it as the one byte 0x80
#define EURO_GBK "\x80"
// D2 is a valid UTF-8 lead byte for two bytes and BB a valid continuation byte. A GBK file with no
// other Chinese than this would be opened as UTF-8 and show the wrong letter.
#define YI_UTF8 "\xe4\xb8\x80"                   // 一: GBK D2 BB, which is UTF-8 "һ" as well
// Not in GBK:
#define CLEF_UTF8 "\xf0\x9d\x84\x9e"             // 𝄞
// A conversion that reports no error can still lose this character, so the GBK failure test
// expects it to be reported by position like any other.
#define TAG_A_UTF8 "\xf3\xa0\x81\x81"            // U+E0041: glibc would write nothing for it
#define EIGHTH_UTF8 "\xe2\x99\xaa"               // ♪

namespace tindral::test {
namespace {

// Names let EXPECT_STREQ print a readable ending when a row fails, where the bare enum would print
// as a number or bytes.
const char* EndingName(LineEnding e) {
  return e == LineEnding::Lf ? "Lf" : e == LineEnding::CrLf ? "CrLf" : "Cr";
}

struct FileCase {
  const char* name;
  std::string bytes;
  // Line ends are all "\n" here and the byte order mark is left out. A byte that has no character
  // appears as visible text, such as the four characters \xFF.
  std::string utf8;  // as the editor shows it
  Charset charset;
  LineEnding lineEnding;
  bool bom;
};

// The round trip works because charset, line ending and mark travel beside the text. For
// "1=C\r120\r1 2\r" the editor gets "\n" three times, and the recorded Cr turns each back into
// "\r". A file with no line end counts as Lf, and a lone byte order mark gives empty text with bom
// set, so its three bytes still come back.
TEST(EditableText, ReadsFilesAndWritesThemBackUnchanged) {
  const FileCase cases[] = {
      {"empty", "", "", Charset::Utf8, LineEnding::Lf, false},
      {"utf8_lf_final_line_end_kept", "1=C\n120\n1 2 3 " JIANPU_UTF8 "\n",
       "1=C\n120\n1 2 3 " JIANPU_UTF8 "\n", Charset::Utf8, LineEnding::Lf, false},
      {"no_line_end_at_all", "1=C", "1=C", Charset::Utf8, LineEnding::Lf, false},
      {"utf8_crlf_blank_last_line", "1=D\r\n120\r\n1 2\r\n\r\n", "1=D\n120\n1 2\n\n",
       Charset::Utf8, LineEnding::CrLf, false},
      {"utf8_crlf_no_line_end_at_end", "1=D\r\n120\r\n1", "1=D\n120\n1", Charset::Utf8,
       LineEnding::CrLf, false},
      {"utf8_byte_order_mark", "\xef\xbb\xbf" "1=C\n120\n1", "1=C\n120\n1", Charset::Utf8,
       LineEnding::Lf, true},
      {"byte_order_mark_alone", "\xef\xbb\xbf", "", Charset::Utf8, LineEnding::Lf, true},
      {"gbk_crlf",
       "1=C\r\n120\r\n1 " JIANPU_GBK " 2 " FUGE_GBK "\r\n5 " E_ACUTE_GBK EURO_GBK "\r\n",
       "1=C\n120\n1 " JIANPU_UTF8 " 2 " FUGE_UTF8 "\n5 " E_ACUTE_UTF8 EURO_UTF8 "\n", Charset::Gbk,
       LineEnding::CrLf, false},
      {"gbk_no_line_end_at_end", "1=G\n90\n1 " FUGE_GBK, "1=G\n90\n1 " FUGE_UTF8, Charset::Gbk,
       LineEnding::Lf, false},
      {"carriage_returns_only", "1=C\r120\r1 2\r", "1=C\n120\n1 2\n", Charset::Utf8,
       LineEnding::Cr, false},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EditableText text = TextForEditing(c.bytes);
    EXPECT_EQ(text.utf8, c.utf8);
    EXPECT_EQ(text.charset, c.charset);
    EXPECT_STREQ(EndingName(text.lineEnding), EndingName(c.lineEnding));
    EXPECT_EQ(text.bom, c.bom);
    EXPECT_TRUE(text.lossless);
    // The second argument describes the form to write. With no charset given, the text is saved in
    // the one the file was read in.
    const SavedBytes saved = BytesForSaving(text.utf8, text);
    EXPECT_TRUE(saved.ok());
    EXPECT_EQ(saved.bytes, c.bytes);
  }
}

struct EditCase {
  const char* name;
  std::string file;
  std::string edited;
  std::string saved;
};

// Here the text changes but the file's form must not: edited lines get the original's line ending,
// new Chinese is written in the original's charset, and a byte order mark is put back in front. A
// missing or added final line end is taken from the edited text.
TEST(EditableText, SavesEditsInTheFilesOwnForm) {
  const EditCase cases[] = {
      {"gbk_crlf_lines_added", "1=C\r\n120\r\n1 " JIANPU_GBK "\r\n",
       "1=C\n120\n1 " JIANPU_UTF8 " " FUGE_UTF8 "\n5 " E_ACUTE_UTF8 "\n\n6",
       "1=C\r\n120\r\n1 " JIANPU_GBK " " FUGE_GBK "\r\n5 " E_ACUTE_GBK "\r\n\r\n6"},
      {"gbk_lf_text_replaced", "1=C\n120\n" FUGE_GBK "\n", "1=D\n90\n" JIANPU_UTF8 "\n",
       "1=D\n90\n" JIANPU_GBK "\n"},
      {"gbk_chinese_deleted", "1=C\r\n120\r\n1 " FUGE_GBK "\r\n", "1=C\n120\n1\n",
       "1=C\r\n120\r\n1\r\n"},
      {"utf8_bom_crlf", "\xef\xbb\xbf" "1=C\r\n120\r\n", "1=C\n120\n" CLEF_UTF8 " 1\n",
       "\xef\xbb\xbf" "1=C\r\n120\r\n" CLEF_UTF8 " 1\r\n"},
      {"carriage_returns_only", "1=C\r120\r1", "1=C\n100\n1 2\n", "1=C\r100\r1 2\r"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EditableText original = TextForEditing(c.file);
    ASSERT_TRUE(original.lossless);
    const SavedBytes saved = BytesForSaving(c.edited, original);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.bytes, c.saved);
    // Only the text is compared, not the charset. After "gbk_chinese_deleted" the saved bytes are
    // plain ASCII, which is read as UTF-8 from then on.
    EXPECT_EQ(TextForEditing(saved.bytes).utf8, c.edited);  // opened again: what was written
  }
}

// A flat copy of what the tests check in an UnwritableChar, with the equality and printing that
// GoogleTest needs to compare whole vectors. Line and column start at 1, and columns count
// characters: the tag after the two characters of 簡譜 is at column 3.
struct Unwritable {
  std::size_t line;
  std::size_t column;
  std::string utf8;
  friend bool operator==(const Unwritable&, const Unwritable&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Unwritable& u) {
    return out << u.line << ":" << u.column << " " << u.utf8;
  }
};

struct GbkFailureCase {
  const char* name;
  std::string edited;
  std::vector<Unwritable> reported;
  // Counts every character that cannot be written, while the list stops at five. In
  // "first_few_of_many" é fits GBK, then seven ♪ follow: columns 2 to 6 are listed and the count
  // is 7.
  std::size_t count;
  // True when each character has GBK bytes but the result would be opened as UTF-8. Saving is then
  // refused although nothing is listed and the count is 0.
  bool readsAsUtf8;
  std::string savedAsUtf8;  // forced, keeping the file's CRLF
};

// GBK saving is refused for two reasons: a character has no GBK bytes, or the GBK bytes would read
// back as something else. Either way the same edit must be saved in full once UTF-8 is asked for.
TEST(EditableText, GbkSaysWhatItCannotWriteAndUtf8SavesIt) {
  const std::string file = "1=C\r\n120\r\n1 " JIANPU_GBK "\r\n";
  const GbkFailureCase cases[] = {
      {"not_in_gbk", "1=C\n120\n1 " CLEF_UTF8 " 2\n" JIANPU_UTF8 TAG_A_UTF8 "\n",
       {{3, 3, CLEF_UTF8}, {4, 3, TAG_A_UTF8}}, 2, false,
       "1=C\r\n120\r\n1 " CLEF_UTF8 " 2\r\n" JIANPU_UTF8 TAG_A_UTF8 "\r\n"},
      {"first_few_of_many", E_ACUTE_UTF8 EIGHTH_UTF8 EIGHTH_UTF8 EIGHTH_UTF8 EIGHTH_UTF8
       EIGHTH_UTF8 EIGHTH_UTF8 EIGHTH_UTF8,
       {{1, 2, EIGHTH_UTF8}, {1, 3, EIGHTH_UTF8}, {1, 4, EIGHTH_UTF8}, {1, 5, EIGHTH_UTF8},
        {1, 6, EIGHTH_UTF8}}, 7, false,
       E_ACUTE_UTF8 EIGHTH_UTF8 EIGHTH_UTF8 EIGHTH_UTF8 EIGHTH_UTF8 EIGHTH_UTF8 EIGHTH_UTF8
       EIGHTH_UTF8},
      {"gbk_bytes_read_back_as_utf8", "1=C\n120\n1 " YI_UTF8 "\n", {}, 0, true,
       "1=C\r\n120\r\n1 " YI_UTF8 "\r\n"},
  };
  const EditableText original = TextForEditing(file);
  // The refusals below depend on this. Had the file been taken as UTF-8, each edit would simply be
  // saved.
  ASSERT_EQ(original.charset, Charset::Gbk);
  for (const GbkFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SavedBytes saved = BytesForSaving(c.edited, original);
    EXPECT_FALSE(saved.ok());
    // A refused save hands back no partial bytes that a caller could write over the file.
    EXPECT_EQ(saved.bytes, "");
    std::vector<Unwritable> reported;
    for (const UnwritableChar& u : saved.unwritable) {
      reported.push_back({u.where.line, u.where.column, u.utf8});
    }
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(saved.unwritableCount, c.count);
    EXPECT_EQ(saved.readsAsUtf8, c.readsAsUtf8);

    // The third argument replaces only the charset. The line ending still comes from the original,
    // so "\n" is saved as "\r\n".
    const SavedBytes forced = BytesForSaving(c.edited, original, Charset::Utf8);
    ASSERT_TRUE(forced.ok());
    EXPECT_EQ(forced.bytes, c.savedAsUtf8);
    EXPECT_EQ(TextForEditing(forced.bytes).utf8, c.edited);
  }
}

// Two kinds of loss clear the lossless flag. A byte shown as \xFF would be saved as four
// characters, and mixed line ends all look like "\n", so they would be saved alike. The more
// frequent ending is recorded: two CRLF against one LF gives CrLf, and one of each gives Lf. In
// GBK, 0x81 takes the line feed after it as its second byte, so that file has no line end at all.
TEST(EditableText, FlagsFilesItsTextCannotGiveBack) {
  const FileCase cases[] = {
      {"gbk_byte_with_no_character", "1=C\n120\n1 " FUGE_GBK " \xff\n",
       "1=C\n120\n1 " FUGE_UTF8 " \\xFF\n", Charset::Gbk, LineEnding::Lf, false},
      {"gbk_lead_byte_at_the_end", "1 " JIANPU_GBK "\xd7", "1 " JIANPU_UTF8 "\\xD7",
       Charset::Gbk, LineEnding::Lf, false},
      {"gbk_lead_byte_takes_the_line_feed", "1 " FUGE_GBK "\x81\n2",
       "1 " FUGE_UTF8 "\\x81\\x0A2", Charset::Gbk, LineEnding::Lf, false},
      {"mixed_mostly_crlf", "1\r\n2\r\n3\n", "1\n2\n3\n", Charset::Utf8, LineEnding::CrLf, false},
      {"mixed_mostly_lf", "1\n2\n3\r\n", "1\n2\n3\n", Charset::Utf8, LineEnding::Lf, false},
      {"mixed_tie_goes_to_lf", "1\r\n2\n", "1\n2\n", Charset::Utf8, LineEnding::Lf, false},
      {"lone_carriage_return_in_crlf", "1=C\r\n120\r\n1\r2\r\n", "1=C\n120\n1\n2\n",
       Charset::Utf8, LineEnding::CrLf, false},
      {"gbk_lone_carriage_return_in_crlf", "1=C\r\n120\r\n" FUGE_GBK "\r2\r\n",
       "1=C\n120\n" FUGE_UTF8 "\n2\n", Charset::Gbk, LineEnding::CrLf, false},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EditableText text = TextForEditing(c.bytes);
    EXPECT_FALSE(text.lossless);
    EXPECT_EQ(text.utf8, c.utf8);
    EXPECT_EQ(text.charset, c.charset);
    EXPECT_STREQ(EndingName(text.lineEnding), EndingName(c.lineEnding));
  }
}

// ---------------------------------------------------------------------------------------------

struct Place {
  // Position and kind are enough to compare findings across charsets: columns count characters, so
  // 簡譜 moves the next sign by two columns in GBK and in UTF-8 alike.
  std::size_t line;
  std::size_t column;
  FindingKind kind;
  friend bool operator==(const Place&, const Place&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << p.line << ":" << p.column << " kind " << static_cast<int>(p.kind);
  }
};

struct Reading {
  TMusicBook book;
  std::vector<Place> findings;
};

Reading ReadWithFindings(std::string_view text) {
  Reading reading;
  FindingCollector collector;
  reading.book.LoadText(text, &collector);
  // Sorting first gives both readings the same order, since the vectors are later compared element
  // by element.
  SortFindings(collector.findings);
  for (const Finding& f : collector.findings) {
    reading.findings.push_back({f.where.line, f.where.column, f.kind});
  }
  return reading;
}

// The editor shows findings on its own text, so reading that text must give the positions and
// kinds that reading the file's bytes gives, along with the same notes. The two inputs always
// differ in line ends, and in charset where the row holds Chinese.
TEST(EditableText, ReaderReadsTheEditorsTextAsTheGbkCrlfFile) {
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"signs_words_and_keys",
       "1=C\r\n120\r\n1 " JIANPU_GBK " 2b 3ab 4\r\n" FUGE_GBK " 5. 6v 7^^^^^^ 1---------\r\n"},
      {"tempo_not_a_number", "1=G\r\n" FUGE_GBK "\r\n1 " JIANPU_GBK "\r\n2 3\r\n"},
      {"chinese_ends_the_reading", "1=D\r\n90\r\n" JIANPU_GBK " 1\r\n"},
      {"no_tempo", "1=C\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EditableText text = TextForEditing(c.file);
    ASSERT_TRUE(text.lossless);
    ASSERT_STREQ(EndingName(text.lineEnding), "CrLf");
    const Reading fromFile = ReadWithFindings(c.file);
    const Reading fromEditor = ReadWithFindings(text.utf8);
    // Each row must produce a finding, or the comparison below could pass on two empty lists.
    ASSERT_FALSE(fromFile.findings.empty());
    EXPECT_EQ(fromEditor.findings, fromFile.findings);
    EXPECT_EQ(EventsOf(fromEditor.book), EventsOf(fromFile.book));
    EXPECT_EQ(fromEditor.book.midTune, fromFile.book.midTune);
    EXPECT_EQ(fromEditor.book.beatMs, fromFile.book.beatMs);
  }
}

}  // namespace
}  // namespace tindral::test
