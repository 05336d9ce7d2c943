/*
 * Cuts score bytes into characters and turns them into UTF-8 text or a line and column. Without a
 * given charset, one malformed UTF-8 sequence anywhere makes the whole text GBK. ToUtf8's GBK path
 * and Locate both step by CharLength, so they agree on where characters begin.
 */
#include "ScoreText.h"

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tindral {

const char* CharsetName(Charset charset) { return charset == Charset::Utf8 ? "UTF-8" : "GBK"; }

std::string ToUtf8(std::string_view characters, Charset charset) {
  if (charset == Charset::Utf8) return std::string(characters);
  // glibc's GBK is code page 936 less its one-byte euro sign at 0x80, as the reader has it.
  const iconv_t gbk = iconv_open("UTF-8", "GBK");
  std::string utf8;
  const ScoreText text(characters, charset);
  for (std::size_t i = 0; i < characters.size();) {
    const std::size_t length = text.CharLength(i);
    if (length == 1 && static_cast<unsigned char>(characters[i]) < 0x80) {
      utf8 += characters[i++];
      continue;
    }
    char in[2];
    std::memcpy(in, characters.data() + i, length);
    char out[8];
    char* inAt = in;
    char* outAt = out;
    std::size_t inLeft = length, outLeft = sizeof out;
    // A failed iconv_open is tolerated: ASCII still passes, and every other character is escaped
    // below.
    if (gbk != reinterpret_cast<iconv_t>(-1) &&
        iconv(gbk, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
        inLeft == 0) {
      utf8.append(out, static_cast<std::size_t>(outAt - out));
    } else {
      // Both bytes of a rejected pair are escaped, even an ASCII second one: 0x81 0x20 becomes
      // "\x81\x20".
      for (std::size_t k = 0; k < length; ++k) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X",
                      static_cast<unsigned char>(characters[i + k]));
        utf8 += escaped;
      }
    }
    // Back to the initial state, so a failed conversion cannot affect the next character.
    if (gbk != reinterpret_cast<iconv_t>(-1)) iconv(gbk, nullptr, nullptr, nullptr, nullptr);
    i += length;
  }
  if (gbk != reinterpret_cast<iconv_t>(-1)) iconv_close(gbk);
  return utf8;
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Most score text is ASCII: step over it eight bytes at a time.
    if (n - i >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, p + i, 8);
      // The mask holds the top bit of each byte, so zero means eight ASCII characters, whatever
      // the byte order; memcpy allows for an unaligned address.
      if ((chunk & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const std::size_t length = Utf8SequenceAt(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// The bytes are viewed, not copied: they must outlive this object.
ScoreText::ScoreText(std::string_view bytes)
    : bytes_(bytes), charset_(IsValidUtf8(bytes) ? Charset::Utf8 : Charset::Gbk) {}

TextPos ScoreText::Locate(std::size_t offset) const {
  TextPos pos;
  for (std::size_t i = 0; i < offset && i < bytes_.size();) {
    const std::size_t len = CharLength(i);
    // In GBK a line feed after a lead byte is that character's second half (0x81 0x0A) and ends no
    // line.
    if (len == 1 && bytes_[i] == '\n') {
      ++pos.line;
      pos.column = 1;
    } else {
      ++pos.column;
    }
    // An offset inside a character is stepped over, giving the place of the character after it.
    i += len;
  }
  return pos;
}

}  // namespace tindral
