#pragma once

#include <string>
#include <string_view>

#include "Song.h"
#include "WrittenScore.h"

namespace tindral {

// A classic score in the song model: one part whose performance (PerformSong) plays exactly
// what the classic player plays from score.book, note for note, onset and length in ms.
//
// How the classic reading maps into the model:
// - Lengths are what the classic rules make of the signs, as a share of the beat: an event of
//   `dur` ms, where a beat takes beatMs, is dur / beatMs crotchets (a beat is 1/4 of a whole
//   note). Where those rules are exact this is the written length (1- is 1/8, 1+. 3/8 ...);
//   where they cut to whole milliseconds it is the length that sounds (1--- at 120 beats a
//   minute lasts 62 ms, so 31/1000 rather than 1/32; what was written stays in score.events).
//   A negative duration (a negative tempo) counts as none, as the player waits 0 for it.
// - The tempo is the one the player keeps, 60000 / beatMs crotchets a minute (a tempo of 100
//   is 60000 / 599: the classic beat is 599 ms); a missing or zero tempo is 120, as the
//   reader has it. When beatMs is 0 or less every length is 0, and the tempo is book.beat.
// - Keys are the classic ones exactly. A digit 0 is a Rest; an event whose key is 1-127 is a
//   Note of that one key, a 0 that signs moved among them ("0#" is key 1 to the player, degree
//   0 in the model); an event whose key went past 127 or wrapped to 0 (which the player does
//   not sound) is Silent, keeping that key. Degree, octave (^ minus v) and accidental (# minus
//   b) are as written, the counts clamped to -128..127.
// - The key line is the Key change (tonic = midTune, which may have wrapped past 127), the
//   tempo token the Tempo change, and the time 4/4 with no span: the classic format has no
//   metre. Every "|" closes a bar (an empty one too); a bar's metre is what it holds, so no
//   bar is ever too long or too short; what follows the last "|" is a bar with no line.
// - No ties, slurs, tuplets, graces, marks, lyrics or structure: the format has none.
// `bytes` is the text `score` was read from; every span points into it. A classic score may
// hold more events than PerformanceOptions::maxEvents: raise it to the event count to play all.
Song ClassicSong(const WrittenScore& score, std::string_view bytes);

}  // namespace tindral

namespace tindral {

// A classic score as jianpu-ly text that plays exactly the same notes: WriteJianpuLy of its
// ClassicSong. What the window's 转换为 jianpu-ly 文本 and `tindral-cli convert` write.
std::string ClassicAsJianpuLy(const WrittenScore& score, std::string_view bytes);

}  // namespace tindral
