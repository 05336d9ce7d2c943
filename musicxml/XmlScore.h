#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tindral {

// What the import takes from a MusicXML score (partwise), in quarter notes from its start.
// Read with libxml2 with the network, DTD loading and entity substitution off.
// One syllable of a note's words (<lyric>).
struct XmlLyric {
  int verse = 1;        // the lyric's number, 1 when none
  std::string text;     // UTF-8, elided syllables joined by a space
  bool hyphen = false;  // syllabic begin or middle: a hyphen follows to the next
  bool extend = false;  // <extend/>: held over the notes that follow
};

struct XmlNote {
  double start = 0;   // quarters
  double length = 0;  // quarters
  int key = 0;        // MIDI key; 0 a rest
  int step = -1;      // written letter C=0 ... B=6; -1 unpitched or a rest
  bool tieStart = false;
  bool chord = false;    // sounds with the note before it
  bool tuplet = false;   // under a time modification
  std::string voice;
  std::size_t measure = 0;  // index into XmlPart::measures
  // What the jianpu-ly import writes besides the sound (the classic import takes none of it).
  int tupletActual = 0, tupletNormal = 0;  // <time-modification>: actual notes in the time of normal
  bool slurStart = false, slurStop = false;
  bool fermata = false;
  std::vector<XmlLyric> lyrics;
};

// A grace note, before the next note of its voice.
struct XmlGrace {
  double at = 0;       // quarters: where the note it leans on starts (after: where it ends)
  int key = 0;         // MIDI key
  double length = 0.25;  // quarters as written (its type): a semiquaver when none
  bool chord = false;  // sounds with the grace before it
  bool after = false;  // steal-time-previous: it ends the note before it rather than leading into the next
  std::string voice;
  std::size_t measure = 0;
};

// A dynamic mark or a hairpin of a part, at a position.
struct XmlDynamic {
  double at = 0;  // quarters
  std::size_t measure = 0;
  std::string word;  // "p", "mf", "sfz" ...; "<" a crescendo, ">" a diminuendo, "!" a hairpin's end
};

struct XmlTime {
  std::size_t measure = 0;
  int beats = 4, beatType = 4;
};

struct XmlTempo {
  double at = 0;  // quarters
  double bpm = 120;
  std::size_t part = 0;
  std::size_t measure = 0;
  double markBpm = 0;  // the metronome mark beside a <sound tempo> that says otherwise; 0 none
  bool fromMark = false;  // only a metronome mark gives it
};

struct XmlKey {
  int fifths = 0;
  bool minor = false;
  std::size_t measure = 0;
};

// What a measure says about the order it is played in: repeat signs, endings and jumps.
struct XmlFlow {
  bool forward = false;           // |: at its start
  int backward = 0;               // :| at its end: how many times the section is played; 0 none
  std::vector<int> ending;        // the numbers of the ending it belongs to; empty none
  bool endingEnds = false;        // its ending stops after it
  std::string segno, coda;        // a segno or coda sign at its start, by name
  std::string toCoda, dalSegno;   // jumps at its end after a D.C. or D.S., by name
  bool daCapo = false;            // D.C. at its end
  bool fine = false;              // the end after a jump

  bool Any() const {
    return forward || backward > 0 || !ending.empty() || !segno.empty() || !coda.empty() ||
           !toCoda.empty() || !dalSegno.empty() || daCapo || fine;
  }
};

// What a part writes that its rows do not play as written, by kind; reported per measure.
enum class XmlUnplayed {
  Glissando,  // and slides
  Arpeggio,
  Fermata,
  Microtone,
  Doubling,   // <double/>: an octave doubling
  DrumByStaffPosition,
};

struct XmlPart {
  std::string id;
  std::string name;
  int program = 0;  // General MIDI 0-127
  int channel = -1;  // MIDI channel 0-15 of its first instrument, -1 when none is given
  bool percussion = false;
  std::vector<XmlNote> notes;              // in document order
  std::vector<std::string> measures;       // the measures' numbers
  std::vector<double> measureStarts;       // quarters
  std::vector<XmlKey> keys;                // every key signature, in order
  std::vector<std::size_t> graceMeasures;  // measures with grace notes (left out)
  std::vector<XmlFlow> flow;               // by measure
  std::vector<std::pair<std::size_t, XmlUnplayed>> unplayed;  // by measure, in order
  double end = 0;                          // quarters: where its last measure ends
  std::vector<XmlGrace> graces;            // in document order
  std::vector<XmlDynamic> dynamics;        // in document order
  std::vector<XmlTime> times;              // every time signature, in order
};

struct XmlScore {
  std::string title;  // the work's title, else the movement's; "" when it has neither
  std::string composer, poet;  // <creator type="composer">, type "lyricist" or "poet"; "" none
  std::vector<XmlPart> parts;
  std::vector<XmlTempo> tempi;  // every tempo (sound, else metronome mark), in document order
};

// Largest file read, and largest document inside a compressed (.mxl) file.
inline constexpr std::size_t kMaxMusicXmlBytes = std::size_t{64} << 20;

// Reads a .musicxml / .xml file, or a compressed .mxl (a zip, found by its content). Throws
// ExportError naming the file and what is wrong: unreadable, too large, not XML, declares
// entities, not a partwise MusicXML score.
XmlScore ReadMusicXml(const std::string& path);

// The same for bytes already in memory; `name` is for messages.
XmlScore ParseMusicXml(const std::string& bytes, const std::string& name);

}  // namespace tindral
