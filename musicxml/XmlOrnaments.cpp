/*
 * Splits a written note, or a pair of them, into the run of short notes that sounds for it.
 * Realise picks the keys and speed for one note and Alternate does so for two; both pass them to
 * Notes, which lays the keys end to end and gives the last note the remainder, so the total length
 * stays as written. What cannot be split comes back unchanged, so a caller gets at least one note.
 */
#include "XmlOrnaments.h"

#include <algorithm>
#include <cmath>

namespace tindral::xmlread {

namespace {

constexpr double kEpsilon = 1e-9;
constexpr std::size_t kMaxNotes = 4096;  // of one realised note: no editor writes more

// Notes of `each` quarters with `keys` in turn from `note.start` over its length; the last
// takes what is left. `steps` are the letters beside the keys.
std::vector<XmlNote> Notes(const XmlNote& note, const std::vector<std::pair<int, int>>& keys,
                           double each, std::size_t count) {
  std::vector<XmlNote> notes;
  for (std::size_t i = 0; i < count; ++i) {
    XmlNote n = note;
    n.start = note.start + static_cast<double>(i) * each;
    n.length = i + 1 == count ? note.start + note.length - n.start : each;
    n.key = keys[i % keys.size()].first;
    n.step = keys[i % keys.size()].second;
    // The tie survives if the run ends on the written key: a trill of 8 notes ends on the upper
    // key and loses it.
    n.tieStart = i + 1 == count && note.tieStart && n.key == note.key;
    if (i > 0) n.chord = false;
    notes.push_back(n);
  }
  return notes;
}

// A figure of `figure` notes, then the main note for the rest of the length.
std::vector<XmlNote> Figure(const XmlNote& note, std::vector<std::pair<int, int>> figure) {
  // Short notes squeeze the figure: a mordent on 0.25 quarters gets 0.25 / 3 for each note instead
  // of 0.125.
  const double each = std::min(kOrnamentNote, note.length / static_cast<double>(figure.size() + 1));
  figure.push_back({note.key, note.step});
  std::vector<XmlNote> notes = Notes(note, figure, each, figure.size());
  return notes;
}

}  // namespace

int KeySignatureAlter(int fifths, int letter) {
  constexpr int kSharps[] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
  // Sharps are taken from the front of the list and flats from its end: -2 reads 6 and 2, so B and
  // E are flat.
  for (int i = 0; i < std::min(std::abs(fifths), 7); ++i)
    if (kSharps[fifths > 0 ? i : 6 - i] == letter) return fifths > 0 ? 1 : -1;
  return 0;
}

std::vector<XmlNote> Realise(const XmlNote& note, const Ornament& o) {
  using Kind = Ornament::Kind;
  if (note.key == 0 || note.length <= kEpsilon) return {note};
  const std::pair<int, int> main{note.key, note.step}, upper{o.upperKey, o.upperStep},
      lower{o.lowerKey, o.lowerStep};
  if (o.strokes > 0) {
    const double each = std::ldexp(1.0, -o.strokes);
    const auto count = static_cast<std::size_t>(std::llround(note.length / each));
    if (count < 2 || count > kMaxNotes) return {note};
    return Notes(note, {main}, each, count);
  }
  // A neighbour key of 0 means none within MIDI range, and the note then plays plain.
  const bool neighbours = o.upperKey > 0 && o.lowerKey > 0;
  switch (neighbours ? o.kind : Kind::None) {
    case Kind::Trill: {
      // Rounded down, so the last note is the longer one: 0.3 quarters give 2 notes, of 0.125 and
      // 0.175.
      const auto count = static_cast<std::size_t>(note.length / kOrnamentNote + kEpsilon);
      if (count < 2 || count > kMaxNotes) return {note};
      return Notes(note, {main, upper}, kOrnamentNote, count);
    }
    case Kind::Mordent:
      return Figure(note, {main, lower});
    case Kind::InvertedMordent:
      return Figure(note, {main, upper});
    case Kind::Turn:
      return Figure(note, {upper, main, lower});
    case Kind::InvertedTurn:
      return Figure(note, {lower, main, upper});
    case Kind::None:
      break;
  }
  return {note};
}

std::vector<XmlNote> Alternate(const XmlNote& first, const XmlNote& second, int strokes) {
  XmlNote both = first;
  both.length = second.start + second.length - first.start;
  both.tieStart = false;
  const double each = std::ldexp(1.0, -std::clamp(strokes, 1, 8));
  const auto count = static_cast<std::size_t>(std::llround(both.length / each));
  if (first.key == 0 || second.key == 0 || count < 2 || count > kMaxNotes) return {first, second};
  return Notes(both, {{first.key, first.step}, {second.key, second.step}}, each, count);
}

}  // namespace tindral::xmlread
