#pragma once

#include <string>
#include <vector>

#include "ScoreCheck.h"
#include "XmlScore.h"

namespace tindral {

// A MusicXML score as one jianpu-ly song: its parts, and the row each plays on.
struct JlyImport {
  std::string text;                // the .jly, UTF-8
  std::vector<int> rows;           // per part of the song (NextPart order): its row 0-15 (9 percussion)
  std::vector<int> programs;       // per part: General MIDI program 0-127
  std::vector<std::string> names;  // per part: its instrument= name
  std::vector<std::string> findings;
};

// Turns a MusicXML score into jianpu-ly text through the song model (Song.h): every voice of
// every part a part of its own (the notes of a voice that start together a chord), all
// percussion parts merged into one part on row 10, parts beyond the rows folded into the part
// nearest in pitch (as chords) with one message. Every measure of every part starts together: a
// measure shorter in one part is padded with rest and said. Lengths and positions are exact
// (tuplets as n[ ], a note across a tempo change or a bar line tied), repeats and jumps played
// out as score editors play them, the last tempo at an instant, key and time changes,
// dynamics and hairpins, words of every verse, slurs (not where they would take words from
// notes), graces, fermatas, title, composer and poet. `source` names the file in the findings.
JlyImport ImportJianpuLy(const XmlScore& score, const std::string& source, CheckLanguage language);

}  // namespace tindral
