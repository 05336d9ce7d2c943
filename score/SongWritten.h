#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "Song.h"
#include "WrittenScore.h"

namespace tindral {

// A part of a song as the classic written notation (WrittenScore) that the score view, the
// engraver, check and the MusicXML export read today, until they read the model itself:
// - One WrittenEvent per SongEvent in text order (the same index as SongPart::events): `where`,
//   begin and end its span (where: the line:column of its first byte), digit the first pitch's
//   degree ('1'-'7'; a Silent one's too), '0' for a rest, for R*n (one rest of those bars) and
//   for a percussion beat x (the classic notation has no x); octaves and accidental the first
//   pitch's.
// - A beat is a crotchet, as the classic beat is. halvings, dots and addedBeats are the signs
//   that draw the written value (before a tuplet's ratio): underlines, the event's dots and the
//   dashes of a note longer than a crotchet (1 - - - is 3 added beats). beatsNum / 2^beatsShift
//   is the length that sounds, exact where it is a whole number of beats divided by a power of
//   two; otherwise (triplets) `exact` is false, beatsNum / 2^beatsShift is 1 and floatBeats is
//   the length in a double. floatBeats is the length in every case. A double dot is drawn as two
//   dots and lasts 1.75 times the note, as jianpu-ly means it (the classic ".." would be 2.25).
// - barLines: one at each bar line of the part (SongBar::line, braces of repeats included),
//   standing before the bar's end event.
// - keyLetter: the letter that names degree 1 in the part's first key token (1=Bb: 'B'; 6=F#:
//   'A'), 0 when the part has none; tempoBegin/End: the first tempo token's bytes (equal when
//   none).
// - book: one TNote per event, the first pitch's key (tune 0 for a rest, a beat or R*n), lasting
//   its length at the part's first tempo (lengths are differences of moments rounded to whole ms,
//   so nothing drifts); beat, beatMs and midTune as PartLines gives a part's lines.
// - findings: `findings` (the reader's, the hints', the performance's: any SongFinding of this
//   text) as Finding of kind FindingKind::Song, their line:column and both texts kept, in file
//   order. charset Utf8.
// `text` is the score text the song was read from.
WrittenScore SongPartWritten(const Song& song, std::size_t part, std::string_view text,
                             const std::vector<SongFinding>& findings);

}  // namespace tindral
