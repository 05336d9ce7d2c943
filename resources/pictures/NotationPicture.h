#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringView>
#include <vector>

namespace tindral {

// One mark of a printed line of numbered notation: a note or rest, or a bar line.
struct PrintedItem {
  bool bar = false;    // a bar line; the other fields are unused then
  int degree = 0;      // 1-7, or 0 for a rest
  int octave = 0;      // dots above (> 0) or below (< 0) the digit
  int accidental = 0;  // sharps (> 0) or flats (< 0) written before the digit
  int underlines = 0;  // one per halving
  int dots = 0;        // augmentation dots after the digit
  int dashes = 0;      // one per added beat, drawn as "-" after the note
  double beats = 0;    // length in beats, the signs applied in the order written
};

// A score text laid out for printing: the key as printed ("♭E"), the beats in a bar (the
// commonest bar length, in whole beats) and one list of items per text line that holds notes.
struct PrintedScore {
  QString key;
  int beatsPerBar = 0;
  std::vector<std::vector<PrintedItem>> lines;
};

// Reads score text the way a person reads it off the page: the key line, the tempo line, then
// every later line holding a note or rest; characters with no meaning to the notation are skipped.
PrintedScore ReadPrintedScore(QStringView text);

// The score printed black on white in numbered notation: "1=key" and the time signature at the
// top, then the lines, each justified to the full width and closed by its bar line.
QImage NotationPicture(const PrintedScore& score, QSize size);

}  // namespace tindral
