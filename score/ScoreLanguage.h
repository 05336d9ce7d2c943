#pragma once

#include <string_view>

namespace tindral {

// The two score languages Tindral reads.
enum class ScoreLanguage {
  Classic,    // Tindral's own: key line, tempo line, melody (TMusicBook)
  JianpuLy,   // jianpu-ly text (JlyReader)
};

// "classic" or "jianpu-ly", as commands print it.
const char* ScoreLanguageName(ScoreLanguage language);

// Which language a score file is written in. A name ending in ".jly" (any case) is jianpu-ly.
// Otherwise the content decides, and only text that the classic reader could not give a meaning
// is taken for jianpu-ly: it must be valid UTF-8 without a Ctrl-Z, and have a line that only
// jianpu-ly writes (a header such as title=, an L: or H: lyric line, NextPart or NextScore, a
// time signature such as 3/4 or 6/8,4, a tempo such as 4=96 or 4.=60) on the key line or on the
// line the classic reader takes its tempo from, when that line holds no number. When neither
// holds one and no melody follows, the classic score is empty, and such a line further down
// decides too. Every other text is classic and reads exactly as before.
ScoreLanguage DetectScoreLanguage(std::string_view fileName, std::string_view bytes);

}  // namespace tindral
