#pragma once

#include <string_view>
#include <vector>

#include "Song.h"
#include "WrittenScore.h"

namespace tindral {

// What in a classic score looks written for jianpu-ly, where the classic format means something
// else or nothing, and how to say it in either language. In the melody (from its first note,
// or the line after the tempo when there is none, to the end or a Ctrl-Z) it looks for:
// - a "-" standing alone after a blank (1 - - -): the classic format halves the note before
//   it, jianpu-ly adds a beat;
// - "q" or "s" before a note (q1, s#4), jianpu-ly's quaver and semiquaver: the classic format
//   ignores the letter;
// - "'" right after a digit (1', 5''), "'" or "," before one after a blank or a length letter
//   or sharp (,5 '1 q'1), or two marks after one (1,,): jianpu-ly's octave marks, which the classic format ignores. A lone
//   comma after a digit is taken for punctuation (1, 5, 1, 5,) and does not count.
// At most one finding of each (kind LooksLikeJianpuLy) at its first place, saying how many
// there are, in English and Chinese. `bytes` is the text `score` was read from.
std::vector<SongFinding> JianpuLyHints(const WrittenScore& score, std::string_view bytes);

}  // namespace tindral
