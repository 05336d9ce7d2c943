/*
 * Writes one row of events as notation text and checks such text by loading it again. WriteRow
 * takes the key from KeyLineOf, the pitch signs from Spell and the length signs from LengthSigns,
 * while BarLines sets the spaces and bars. It adds up the milliseconds the written lengths really
 * take, so that each new length can make up for earlier rounding. The notes it means to write go
 * into `intended`, which ReadsBackAs can compare with what TMusicBook reads.
 */
#include <algorithm>
#include <cmath>
#include <string_view>

#include "MusicXmlImportSteps.h"

namespace tindral::xmlimport {

namespace {

constexpr int kBarsPerLine = 4;

// By fifths from -7 to 7, at index fifths + 7: no sharps or flats is index 7, "C".
const char* const kKeyNames[] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                 "G",  "D",  "A",  "E",  "B",  "F#", "C#"};

int StepOf(char letter) { return static_cast<int>(std::string_view("CDEFGAB").find(letter)); }

// Adds the text of bar lines to a row, kBarsPerLine bars to a line.
class BarLines {
 public:
  explicit BarLines(std::string& text) : text_(text) {}

  // Separates the next event from what comes before it.
  void Space() {
    if (!lineStart_) text_ += " ";
    lineStart_ = false;
  }

  void Bar() {
    text_ += lineStart_ ? "|" : " |";
    // True after every kBarsPerLine-th bar, so the next event starts a line without a space.
    lineStart_ = ++bars_ % kBarsPerLine == 0;
    if (lineStart_) text_ += "\n";
  }

 private:
  std::string& text_;
  std::size_t bars_ = 0;
  bool lineStart_ = true;
};

}  // namespace

KeyLine KeyLineOf(const XmlPart& part) {
  // The clamp keeps the index within kKeyNames; percussion and parts without a key are written in
  // C.
  const int fifths =
      part.percussion || part.keys.empty() ? 0 : std::clamp(part.keys.front().fifths, -7, 7);
  const std::string name = kKeyNames[fifths + 7];
  TMusicBook keyBook;
  keyBook.LoadText("1=" + name + "\n");
  return {name, keyBook.midTune, StepOf(name[0])};
}

std::string Spell(int key, int step, int tonicStep, int midTune) {
  int degree = 0;
  if (step >= 0) {
    // The written letter decides the degree: E (2) with tonic G (4) gives (2 - 4 + 7) % 7 = 5,
    // written "6".
    degree = (step - tonicStep + 7) % 7;
  } else {
    // Without a letter, the nearest degree in any octave wins. One semitone above a degree costs
    // 2, one below costs 3, so a note between two degrees is written as a sharp.
    int bestDistance = 99;
    for (int d = 0; d < 7; ++d) {
      int diff = ((key - midTune - DegreeOffsets[d]) % 12 + 12) % 12;
      if (diff > 6) diff -= 12;
      const int distance = std::abs(diff) * 2 + (diff < 0 ? 1 : 0);  // a sharp before a flat
      if (distance < bestDistance) bestDistance = distance, degree = d;
    }
  }
  const int diff = key - (midTune + DegreeOffsets[degree]);
  // Leaves -6 to 5 semitones for the signs: a diff of 13 gives one octave and one '#', a diff of
  // -1 no octave and one 'b'.
  const int octaves = static_cast<int>(std::floor((diff + 6) / 12.0));
  const int semitones = diff - 12 * octaves;
  std::string text(1, static_cast<char>('1' + degree));
  text.append(static_cast<std::size_t>(std::abs(octaves)), octaves > 0 ? '^' : 'v');
  text.append(static_cast<std::size_t>(std::abs(semitones)), semitones > 0 ? '#' : 'b');
  return text;
}

RowText WriteRow(const std::vector<RowEvent>& events, const XmlPart& part,
                 const std::string& tempoLine, const TempoMap& tempo, const LengthSigns& signs) {
  const KeyLine key = KeyLineOf(part);
  RowText row;
  row.text = "1=" + key.name + "\n" + tempoLine + "\n";
  BarLines bars(row.text);
  double readerMs = 0;
  std::size_t nextMeasure = 1;
  for (const RowEvent& e : events) {
    // A bar line before the first event at or after each measure's start.
    bool barred = false;
    // Several measures may start before one event, as under a long note; they give a single bar
    // line.
    while (nextMeasure < part.measureStarts.size() &&
           part.measureStarts[nextMeasure] <= e.start + kEpsilon) {
      ++nextMeasure;
      barred = true;
    }
    if (barred && !row.intended.empty()) bars.Bar();
    const double targetEnd = tempo.Ms(e.end);
    // The row's real position goes in, not the event's start, so that drift is seen and corrected.
    const auto [lengthSigns, ms] = signs.For(tempo.Ms(e.start), targetEnd, readerMs);
    bars.Space();
    row.text += (e.key == 0 ? "0" : Spell(e.key, e.step, key.tonicStep, key.midTune)) + lengthSigns;
    row.intended.push_back({static_cast<std::uint8_t>(e.key), static_cast<std::int32_t>(ms)});
    readerMs += static_cast<double>(ms);
    MeasureError& worst = row.errors[e.measure];
    // Measured at the event's end against the score's time, so it is the drift so far and not this
    // note's rounding alone.
    worst.worstMs = std::max(worst.worstMs, std::abs(readerMs - targetEnd));
    worst.tuplet = worst.tuplet || e.tuplet;
  }
  row.text += "\n";
  return row;
}

bool ReadsBackAs(const std::string& text, const std::vector<TNote>& intended) {
  TMusicBook check;
  check.LoadText(text);
  bool same = check.Melody.size() == intended.size();
  for (std::size_t i = 0; same && i < intended.size(); ++i)
    same = check.Melody[i].tune == intended[i].tune && check.Melody[i].dur == intended[i].dur;
  return same;
}

}  // namespace tindral::xmlimport
