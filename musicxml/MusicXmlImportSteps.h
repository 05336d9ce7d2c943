#pragma once

// The steps of the MusicXML import (MusicXmlImport.h), each in a file of its own: the lengths
// the signs can write, the score's tempo map, the findings it reports, the voices, chords and
// rows the parts become, and the text of one row. Used by the import only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ScoreCheck.h"
#include "TMusicBook.h"
#include "XmlScore.h"

namespace tindral::xmlimport {

inline constexpr double kEpsilon = 1e-9;  // quarters: positions that are one and the same
inline constexpr double kDefaultTempo = 120;
// Tempi are held to this range, in quarters a minute: beyond it no music is written, and the
// lengths of a tempo change could not be written in signs of sane size.
inline constexpr double kMinTempo = 5;
inline constexpr double kMaxTempo = 1000;

// `value` with `decimals` digits after the point.
std::string Format(double value, int decimals);

// ---- Lengths (ImportLengths.cpp) ---------------------------------------------------------

// Which signs give which milliseconds, as the reader itself works them out.
class LengthSigns {
 public:
  // Reads every string of up to kDepth signs - . + after a digit through the reader.
  explicit LengthSigns(const std::string& tempoLine);

  std::int32_t beatMs() const { return beatMs_; }

  // The signs whose length comes nearest `ms`: a short string, then beats added by "+".
  // Lengths within `closeMs` of it are all as good, and the plainest signs win among them.
  std::pair<std::string, std::int64_t> Nearest(double ms, double closeMs) const;

  // The signs for an event from `startMs` to `endMs` of the score when the row so far lasts
  // `rowMs`: the event's own length as the reader rounds it (so that a score written by
  // tindral-cli musicxml comes back with its own signs) while the row keeps within kDriftMs
  // of the score; else the length that brings the row's end nearest the score's.
  std::pair<std::string, std::int64_t> For(double startMs, double endMs, double rowMs) const;

 private:
  static constexpr std::size_t kDepth = 5;
  static constexpr std::int64_t kMaxAddedBeats = 4096;  // "+" signs of one event at most
  static constexpr std::size_t kIrregularCost = 100;
  static constexpr double kRoundingMs = 1.5;  // the reader rounds each length by less
  static constexpr double kDriftMs = 5.0;
  std::int32_t beatMs_ = 500;
  std::vector<std::pair<std::string, std::int32_t>> bases_;
};

// The shortest tempo line whose beat (as the reader works it out) is the score's quarter
// rounded to whole milliseconds: "50" for 60000/1199 per minute, since the reader's beat at
// tempo 50 lasts 1199 ms.
std::string TempoLine(double bpm);

// ---- Tempo map (ImportTempoMap.cpp) ------------------------------------------------------

class TempoMap {
 public:
  // At one position the first tempo in document order counts; before any, 120.
  explicit TempoMap(const std::vector<XmlTempo>& tempi);

  double first() const { return points_.front().bpm; }

  // Milliseconds from the start to `at` quarters.
  double Ms(double at) const;

 private:
  struct Point {
    double at;   // quarters
    double bpm;
    double ms;   // when it starts
  };
  std::vector<Point> points_;
};

// The score's tempi in time order; at one position, in document order.
std::vector<XmlTempo> TempiInTimeOrder(const std::vector<XmlTempo>& tempi);

// ---- Findings (ImportFindings.cpp) -------------------------------------------------------

// What the import reports, in English or Chinese, as lines in part and measure order.
class Findings {
 public:
  Findings(const XmlScore& score, std::string source, CheckLanguage language);

  void Add(std::size_t part, std::size_t measure, const std::string& en, const std::string& zh);

  std::vector<std::string> Lines();

 private:
  struct Finding {
    std::size_t part;
    std::size_t measure;
    std::size_t order;
    std::string message;
  };

  const XmlScore& score_;
  std::string source_;
  bool zh_;
  std::vector<Finding> list_;
};

// (ImportTempoMap.cpp) Every tempo held to kMinTempo ... kMaxTempo, each one held said.
void HoldTempi(std::vector<XmlTempo>& tempi, Findings& findings);

// ---- Repeats and jumps (ImportRepeats.cpp) ----------------------------------------------

// The measures in the order they are played (indexes), when that is not straight through.
struct PlayOrder {
  std::vector<std::size_t> measures;  // empty: straight through
  bool cut = false;                   // stopped at the most measures played
  std::size_t firstMark = 0;          // where the first repeat sign or jump is played
};

// Repeat signs (times), endings, D.C., D.S., Fine and coda, as score editors play them:
// repeats are not taken again after a jump, and the last ending is played then.
PlayOrder PlayOrderOf(const XmlScore& score);

// The score with its measures, notes, keys, tempi and marks where `order` plays them.
XmlScore PlayedOut(const XmlScore& score, const PlayOrder& order);

// Once per part, on the played score's findings.
void ReportPlayOrder(const XmlScore& written, const PlayOrder& order, Findings& findings);

// ---- Voices, chords and rows (ImportVoices.cpp) ------------------------------------------

struct Group {  // notes of one voice that start together
  double start;
  double length;  // of its first note: where the voice goes on
  std::vector<XmlNote> notes;  // highest first; empty for a rest
  std::size_t measure;
};

struct Voice {
  std::size_t part;
  std::string name;
  std::vector<Group> groups;
  std::size_t depth = 0;  // most notes in one group; 0 a voice of rests only
};

struct RowEvent {
  double start;
  double end;
  int key;    // 0 a rest
  int step;   // written letter, -1 none
  bool tieStart;
  std::size_t measure;
  bool tuplet;
};

// A voice's notes at one chord level (0 the top) on one row.
struct Plan {
  std::size_t voice;
  std::size_t level;
  int row;
};

// Every voice of every part, in part order, the notes of each group highest first.
std::vector<Voice> VoicesOf(const XmlScore& score, Findings& findings);

// The row of the `level`-th highest notes of a voice (0 the top), rests where it has none.
std::vector<RowEvent> RowOf(const Voice& voice, std::size_t level);

// Whether `voices[v]` is the first voice of its part.
bool FirstVoiceOfPart(const std::vector<Voice>& voices, std::size_t v);

// Rows: row 10 for the first percussion voice, wherever its part is; the others in order,
// first every voice's top notes, then the lower notes of chords while rows are free. Voices
// of rests only have none. In row order.
std::vector<Plan> AssignRows(const XmlScore& score, const std::vector<Voice>& voices,
                             Findings& findings);

// Parts with no note at all: they have no row, and are said.
void ReportPartsOfRests(const XmlScore& score, const std::vector<Voice>& voices,
                        Findings& findings);

// ---- One row's text (ImportRowText.cpp) --------------------------------------------------

// The key line of a part: its first key signature as a major tonic (a minor key from its
// relative major, as numbered notation writes it).
struct KeyLine {
  std::string name;  // "C", "Eb", "F#" ...
  int midTune;       // MIDI key of degree 1, as the reader works it out
  int tonicStep;     // letter of degree 1, C=0 ... B=6
};
KeyLine KeyLineOf(const XmlPart& part);

// The digit and signs that make `key` in a score whose degree 1 is `midTune`, on the degree of
// the written letter when there is one.
std::string Spell(int key, int step, int tonicStep, int midTune);

// How far the row's notes end up from the score's in one measure.
struct MeasureError {
  double worstMs = 0;
  bool tuplet = false;  // a tuplet ends there
};

struct RowText {
  std::string text;                            // the score file
  std::vector<TNote> intended;                 // the events it must read back as; none: a
                                               // voice of rests only, which plays nothing
  std::map<std::size_t, MeasureError> errors;  // by measure index
};

// The score file of one row's events: key and tempo lines, then the events with a bar line
// before the first event of each measure, kBarsPerLine bars to a line.
RowText WriteRow(const std::vector<RowEvent>& events, const XmlPart& part,
                 const std::string& tempoLine, const TempoMap& tempo, const LengthSigns& signs);

// Whether `text` reads back as exactly `intended`, as the player will read it.
bool ReadsBackAs(const std::string& text, const std::vector<TNote>& intended);

}  // namespace tindral::xmlimport
