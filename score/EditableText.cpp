/*
 * Turns a score file's bytes into UTF-8 text with LF line ends for an editor, and turns edited
 * text back into file bytes. TextForEditing records charset, byte order mark and line ending, and
 * BytesForSaving puts them back, one character at a time. Loading runs the saving path once as
 * well, to learn whether an unedited text would give the same file.
 */
#include "EditableText.h"

#include <iconv.h>

#include <algorithm>
#include <optional>

namespace tindral {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view LineEndBytes(LineEnding ending) {
  switch (ending) {
    case LineEnding::CrLf: return "\r\n";
    case LineEnding::Cr: return "\r";
    case LineEnding::Lf: break;
  }
  return "\n";
}

struct LineEndCounts {
  std::size_t lf = 0, crLf = 0, cr = 0;
};

// Makes each line end a single LF and counts the kinds met: "a\r\nb\rc" becomes "a\nb\nc" with one
// CRLF and one CR. A CR followed by LF is one line end, not two.
std::string WithLfLineEnds(std::string_view text, LineEndCounts& counts) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        ++counts.crLf;
        ++i;
      } else {
        ++counts.cr;
      }
      out += '\n';
    } else {
      if (c == '\n') ++counts.lf;
      out += c;
    }
  }
  return out;
}

// LF wins a tie with either other kind and is the answer for a text without line ends; CRLF wins a
// tie with CR.
LineEnding MostFrequent(const LineEndCounts& n) {
  if (n.crLf > n.lf && n.crLf >= n.cr) return LineEnding::CrLf;
  if (n.cr > n.lf && n.cr > n.crLf) return LineEnding::Cr;
  return LineEnding::Lf;
}

// glibc's GBK, both ways, one character at a time.
class GbkEncoder {
 public:
  GbkEncoder() : to_(iconv_open("GBK", "UTF-8")), from_(iconv_open("UTF-8", "GBK")) {}
  ~GbkEncoder() {
    if (to_ != kNone) iconv_close(to_);
    if (from_ != kNone) iconv_close(from_);
  }
  GbkEncoder(const GbkEncoder&) = delete;
  GbkEncoder& operator=(const GbkEncoder&) = delete;

  // Appends the GBK bytes of one non-ASCII character. False, appending nothing, unless the
  // reader cuts those bytes as one character and reads it back as this one: glibc writes a few
  // characters (the tag characters U+E0000-U+E007F) as nothing at all.
  bool Append(std::string_view character, std::string& out) {
    char gbk[8];
    const std::size_t written = Convert(to_, character, gbk, sizeof gbk);
    // GBK characters outside ASCII take two bytes, so a longer result is refused; 0 means failed
    // or written as nothing.
    if (written == 0 || written > 2) return false;
    const std::string_view bytes(gbk, written);
    if (ScoreText(bytes, Charset::Gbk).CharLength(0) != written) return false;
    char back[8];
    const std::size_t read = Convert(from_, bytes, back, sizeof back);
    if (std::string_view(back, read) != character) return false;
    out += bytes;
    return true;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

  // Bytes written to `out`, or 0 when the whole of `in` does not convert.
  static std::size_t Convert(iconv_t cd, std::string_view in, char* out, std::size_t room) {
    // If iconv_open failed, each conversion gives 0, so Append refuses the character and it is
    // reported as unwritable. Four bytes is the longest UTF-8 character, and bounds the copy
    // below, needed because iconv takes a non-const input pointer.
    if (cd == kNone || in.size() > 4) return 0;
    char buffer[4];
    std::copy(in.begin(), in.end(), buffer);
    char* inAt = buffer;
    char* outAt = out;
    std::size_t inLeft = in.size(), outLeft = room;
    const bool done = iconv(cd, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1);
    // Puts the descriptor back in its initial state, so a character that failed cannot affect the
    // next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return done && inLeft == 0 ? static_cast<std::size_t>(outAt - out) : 0;
  }

  iconv_t to_;
  iconv_t from_;
};

bool AllAscii(std::string_view bytes) {
  return std::none_of(bytes.begin(), bytes.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

EditableText TextForEditing(std::string_view fileBytes) {
  EditableText text;
  text.charset = ScoreText(fileBytes).charset();
  std::string_view body = fileBytes;
  if (text.charset == Charset::Utf8 && body.starts_with(kBom)) {
    text.bom = true;
    body.remove_prefix(kBom.size());
  }
  LineEndCounts counts;
  text.utf8 = WithLfLineEnds(ToUtf8(body, text.charset), counts);
  text.lineEnding = MostFrequent(counts);
  // Whatever the file holds that the text cannot say shows as a difference here.
  const SavedBytes back = BytesForSaving(text.utf8, text);
  text.lossless = back.ok() && back.bytes == fileBytes;
  return text;
}

SavedBytes BytesForSaving(std::string_view utf8, const EditableText& original) {
  return BytesForSaving(utf8, original, original.charset);
}

SavedBytes BytesForSaving(std::string_view utf8, const EditableText& original, Charset charset) {
  SavedBytes saved;
  std::string& out = saved.bytes;
  out.reserve(utf8.size() + utf8.size() / 16);
  // The mark is written for UTF-8 alone, so saving such a file as GBK drops it.
  if (charset == Charset::Utf8 && original.bom) out += kBom;
  std::optional<GbkEncoder> gbk;
  if (charset == Charset::Gbk) gbk.emplace();
  const std::string_view lineEnd = LineEndBytes(original.lineEnding);
  const ScoreText cut(utf8, Charset::Utf8);
  TextPos pos;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = std::min(cut.CharLength(i), utf8.size() - i);
    const std::string_view character = utf8.substr(i, length);
    i += length;
    if (character == "\n") {
      out += lineEnd;
      ++pos.line;
      pos.column = 1;
      continue;
    }
    // ASCII bytes are the same in GBK and UTF-8, so only longer characters need the converter, and
    // UTF-8 output needs none.
    if (length == 1 || !gbk) {
      out += character;
    } else if (!gbk->Append(character, out)) {
      // The list stops growing at the limit while the count goes on, so the full number is still
      // known. The loop continues past a failure to find the others.
      if (saved.unwritable.size() < kUnwritableReported) {
        saved.unwritable.push_back({pos, std::string(character)});
      }
      ++saved.unwritableCount;
    }
    ++pos.column;
  }
  // Some GBK text is also valid UTF-8, such as the bytes C4 A3, and could be read back as other
  // characters. Pure ASCII reads the same either way and is left out.
  saved.readsAsUtf8 = gbk && !AllAscii(out) && IsValidUtf8(out);
  // A failed save hands back no bytes, so a text with characters missing cannot be mistaken for
  // the file.
  if (!saved.ok()) out.clear();
  return saved;
}

}  // namespace tindral
