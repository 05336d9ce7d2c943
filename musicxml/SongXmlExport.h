#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "MusicXmlExport.h"

namespace tindral {

// The MusicXML of rows that play parts of songs (jianpu-ly), written from the songs' model with
// libxml2's writer: per row a part with its measures as the song's bars, its chords, ties,
// slurs, tuplets (<time-modification> and tuplet brackets), graces, words (<lyric> with
// syllabic and verse numbers), dynamics and hairpins, articulations, fermatas, repeats and
// endings, segno, coda and the jumps, key, time and tempo changes; the title, composer and poet
// of the first song; part names from instrument= (else the row's instrument); a bass clef for a
// part whose median key lies below G3 and a percussion staff with unpitched notes for row 10.
// A classic row among them is written from its song model (ClassicSong). Every note carries
// the velocity the row plays it at (dynamics="..." in percent of 90, as MuseScore reads it).
// Tempo is one for the score, as score editors play it: that of the first row's part, or, when
// it sets none after its start, of the first part of its score, which it follows in playback.
// A grace after its note (jianpu-ly [..]g) steals its time from it (steal-time-previous); a
// bar of R*n is n whole-measure rests; jumps say where they stop (D.C. al Fine, D.S. al Coda).
// Fermatas are marked, not held (score editors play them as written). `practice` moves every row but the percussion row (spelled in the key it then sounds in) and
// scales every tempo by its speed.
MusicXmlDocument EngraveSongMusicXml(const RowSet& rows, const Practice& practice);

// `bytes` as well-formed UTF-8 text for XML: valid UTF-8 as it is, anything else read as GBK
// (as the reader reads such scores and file names), then control characters that XML 1.0
// cannot hold left out.
std::string XmlText(std::string_view bytes);

}  // namespace tindral
