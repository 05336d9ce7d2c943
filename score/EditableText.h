#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ScoreText.h"

namespace tindral {

enum class LineEnding { Lf, CrLf, Cr };

// A score file's text as the editor works on it, and what it takes to write it back in the
// file's own form.
struct EditableText {
  std::string utf8;  // the text, every line end "\n", without the byte-order mark
  Charset charset = Charset::Utf8;  // as the reader chose it (see ScoreText.h)
  LineEnding lineEnding = LineEnding::Lf;  // the file's most frequent; Lf when it has none
  bool bom = false;       // the file began with a UTF-8 byte-order mark
  bool lossless = true;   // saving `utf8` unchanged gives the file's bytes back
};

// Carriage return + line feed counts as one line end, a lone carriage return as one. When line
// ends are mixed, the most frequent wins; a tie goes to Lf, then to CrLf. A GBK byte that GBK
// gives no character shows as the text "\xNN" (ToUtf8), which saving cannot turn back into it.
EditableText TextForEditing(std::string_view fileBytes);

// A character of the edited text that the charset saved in cannot write (or not so that the
// reader reads it back as the same character).
struct UnwritableChar {
  TextPos where;     // in the edited text: line, and column counted in characters
  std::string utf8;  // the character
};

inline constexpr std::size_t kUnwritableReported = 5;

struct SavedBytes {
  std::string bytes;  // the file's bytes; empty unless ok()
  std::vector<UnwritableChar> unwritable;  // the first kUnwritableReported, in text order
  std::size_t unwritableCount = 0;         // all of them
  // The GBK bytes would be valid UTF-8 too (GBK 一 is D2 BB, UTF-8 "һ"): the reader would take
  // the file as UTF-8 and show other characters than were written.
  bool readsAsUtf8 = false;

  bool ok() const { return unwritableCount == 0 && !readsAsUtf8; }
};

// The edited text (valid UTF-8, "\n" line ends) as the bytes of `original`'s file: its
// charset, line ending and byte-order mark. When GBK cannot hold the text, no bytes: say why
// and offer to save as UTF-8 with the overload below.
SavedBytes BytesForSaving(std::string_view utf8, const EditableText& original);

// The same in `charset` instead of the file's own (a byte-order mark only in UTF-8, and only
// when the file had one).
SavedBytes BytesForSaving(std::string_view utf8, const EditableText& original, Charset charset);

}  // namespace tindral
