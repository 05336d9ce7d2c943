#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ExportOptions.h"
#include "Row.h"

namespace tindral {

// What the export had to bend, per row, for the user to see.
struct MusicXmlRowNote {
  int row = 0;                 // index 0-15
  double largestDriftMs = 0;   // largest |MusicXML onset - reader onset| over its events
  std::size_t leftOut = 0;     // events of zero or negative length (they take no time)
  bool otherTempo = false;     // its beat is not the first row's
};

struct MusicXmlDocument {
  std::string text;  // the partwise document: MusicXML 3.1 of classic rows, 4.0 when a row plays a song
  std::vector<MusicXmlRowNote> notes;
};

// Engraves the rows that have a reading as MusicXML, a part each with the row's instrument and
// volume. When any row plays a part of a jianpu-ly song, the whole document is written from the
// songs' model (EngraveSongMusicXml, SongXmlExport.h); otherwise, for classic rows alone, as
// follows. The quarter note is one beat of the first row; its sound
// tempo gives exactly that row's beatMs. Every row's events keep their lengths in beats as
// their signs write them, so onsets differ from the reader's only by its rounding of lengths
// to whole milliseconds (and, for a row of another tempo, by the nearest 1/64 beat).
// `practice` moves every row but the percussion row into the key it then sounds in (the
// degrees stay: numbered notation is movable-do) and scales the tempo by its speed; the rows'
// readings are as written (not practised).
MusicXmlDocument EngraveMusicXml(const RowSet& rows, const Practice& practice = {});

// tindral-cli musicxml: reads the rows (at options.practice), writes options.output in full or not at all. Throws
// ExportError. Returns the notes about rows that drift or lose events.
std::vector<MusicXmlRowNote> ExportMusicXml(const ExportOptions& options);

}  // namespace tindral
