#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tindral {

// How the bytes of a score file are cut into characters. Only ASCII characters mean anything
// to the reader; the charset decides which bytes belong to a longer character and so mean
// nothing (in GBK the second byte of "譜" is 'V', of "過" is '^').
enum class Charset {
  Utf8,  // the whole file is valid UTF-8
  Gbk,   // anything else: code page 936, a byte 0x81-0xFE takes the next byte with it
};

const char* CharsetName(Charset charset);  // "UTF-8" or "GBK"

// Characters of a score's text as UTF-8, decoded as the reader cut them: UTF-8 stays as it
// is; each GBK character becomes its Unicode character, and a byte that GBK gives no character
// (0x80, 0xFF, a lead byte without its second) becomes "\xNN".
std::string ToUtf8(std::string_view characters, Charset charset);

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The length of the well-formed UTF-8 sequence at `text[at]` (at < size; strict, as
// IsValidUtf8 has it); 0 when none starts there. The one rule of what UTF-8 is.
inline std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  return length;
}

// The bytes that the character `c` (a Unicode scalar value) takes in UTF-8: 1 to 4.
constexpr int Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// A place in a score file. Both 1-based; the column counts characters, not bytes. Lines end
// only at a line feed that is a character of its own.
struct TextPos {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const TextPos&, const TextPos&) = default;
};

// The bytes of a score file (not owned) with the charset they are read in.
class ScoreText {
 public:
  explicit ScoreText(std::string_view bytes);
  ScoreText(std::string_view bytes, Charset charset) : bytes_(bytes), charset_(charset) {}

  std::string_view bytes() const { return bytes_; }
  Charset charset() const { return charset_; }

  // Bytes in the character that starts at `offset` (< size): 1 to 4 in UTF-8, 1 or 2 in GBK.
  // A GBK lead byte at the very end of the file is a character of one byte.
  std::size_t CharLength(std::size_t offset) const {
    const auto lead = static_cast<unsigned char>(bytes_[offset]);
    if (lead < 0x80) return 1;
    if (charset_ == Charset::Gbk) {
      return lead >= 0x81 && lead <= 0xFE && offset + 1 < bytes_.size() ? 2 : 1;
    }
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  }

  // Line and column of the character that starts at `offset` (or of the end, at size()).
  // Walks from the start of the file: O(offset).
  TextPos Locate(std::size_t offset) const;

 private:
  std::string_view bytes_;
  Charset charset_;
};

}  // namespace tindral
