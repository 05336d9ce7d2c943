#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Song.h"

namespace tindral {

struct JlyWriteOptions {
  std::size_t barsPerLine = 4;  // bar lines before a line break in the music
};

// Writes the song model as jianpu-ly text that ReadJianpuLy reads back to the same music:
// PerformSong of the reading plays the same notes (key, onset, length, velocity), every verse
// has the same syllables on the same notes, and the marks, structure and headers come back.
// `text` holds the bytes the song's spans point into (syllables, text marks, chord names); a
// span outside it counts as empty.
//
// What the text cannot say is written the nearest way that sounds the same:
// - A length that no single note can write (a crotchet with dashes, dots, q s d h and halvings)
//   becomes notes tied together (rests one after another); a length whose denominator holds an
//   odd factor that no tuplet of the event gives is wrapped in tuplets of its own (3[ 5[ ...),
//   and when no tuplet of up to 63 can give it, it is rounded to 1/2^22 of a whole note, the
//   rounding carried on so that positions do not drift.
// - A pitch is written by its degree, accidental and octave when they make its key in the key
//   written; otherwise (a classic 0 with signs, a clamped key) it is spelled from the key. A
//   Silent event (a classic key that sounds nothing) is written as a rest of its length.
// - A key whose tonic lies outside the reader's octave (1=C ... 1=F# from middle C up, 1=G ...
//   1=B below) is written as that key with the octaves on the notes.
// - Tokens the reading kept without meaning are left out; LilyPond blocks are written at the
//   end, as they were.
std::string WriteJianpuLy(const Song& song, std::string_view text, const JlyWriteOptions& options = {});

}  // namespace tindral
