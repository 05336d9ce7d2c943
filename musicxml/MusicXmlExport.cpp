/*
 * Turns the rows that have a reading into one MusicXML text held in memory, with a part for each
 * row. EngraveMusicXml first settles what the parts share: the milliseconds of a quarter note and
 * the divisions it is cut into. LayRow then places each row's events on that time line as Items,
 * ChooseMeasures derives one measure grid from the laid rows, and WritePartList and WritePart
 * print the result. The order matters, because Items are counted in the final divisions and the
 * grid needs the finished lines. Rows, keys and lines are parallel vectors with the same index. If
 * a row's reading has a JianpuLy, EngraveSongMusicXml writes the whole document instead.
 */
#include "MusicXmlExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "KeyName.h"
#include "MusicXmlSpelling.h"
#include "SongXmlExport.h"
#include "OutputFile.h"
#include "ScoreFile.h"
#include "PlayRules.h"
#include "PlaySchedule.h"

namespace tindral {

namespace {

using namespace musicxml_spelling;

// Tied to the limit of 6 on beatsShift in DivisionsFor and LayRow, since 1 << 6 is 64, and to the
// nine types in NoteValues. These have to change together.
constexpr std::int64_t kMaxDivisions = 64;      // a 256th note is one division at most
constexpr std::int64_t kDefaultMeasureBeats = 4;  // 4/4 when the bar lines say nothing
// A row whose commonest bar distance is longer than this does not set the grid; ChooseMeasures
// goes on to the next row.
constexpr std::int64_t kMaxMeasureBeats = 16;
struct Key {
  int tonicStep = 0;  // the key line's letter
  // Place on the circle of fifths, as MusicXML counts it: positive for sharps, negative for flats.
  int fifths = 0;
};

// The key the row is written in, or with `transpose`, the one it then sounds in by its usual
// name.
Key KeyOf(const WrittenScore& score, int transpose) {
  Key key;
  if (transpose != 0) {
    const KeyName name = UsualKeyName(score.book.midTune + transpose);
    key.tonicStep = StepIndex(name.letter);
    // An accidental on the tonic moves the key seven fifths. B flat is 5 - 7 = -2, two flats.
    key.fifths = kStepFifths[key.tonicStep] + 7 * name.accidental;
    return key;
  }
  if (score.keyLetter == 0) return key;  // the reader's middle C
  key.tonicStep = StepIndex(score.keyLetter);
  // How far the sounding tonic lies from the plain letter, whatever the octave. With midTune 70
  // and the letter B at pitch 11 the difference is 59, one short of five octaves, so alter is -1.
  const int alter = NearestSemitones(score.book.midTune - kStepPitch[key.tonicStep]);
  key.fifths = kStepFifths[key.tonicStep] + 7 * alter;
  // A signature holds at most seven signs, so a key beyond that takes its fifths from the pitch
  // class. tonicStep keeps the written letter, and the notes are still spelled from it.
  if (key.fifths < -7 || key.fifths > 7) key.fifths = kPitchClassFifths[score.book.midTune % 12];
  return key;
}

// The event's key, moved `transpose` semitones, spelled as its digit names it in `key`, with its
// # and b signs: numbered notation is movable-do, so a moved score keeps its degrees.
Spelling SpellEvent(const WrittenScore& score, const Key& key, std::size_t i, int transpose) {
  const int writtenTune = score.book.Melody[i].tune;
  const int tune = writtenTune + transpose;
  const WrittenEvent& written = score.events[i];
  // Taking off the octave marks and the accidental leaves the plain degree's distance from the
  // tonic. With midTune 60, tune 78 written one octave up with a sharp gives 78 - 12 - 1 - 60 = 5,
  // the fourth degree. The written tune is used here because the digit does not change when the
  // score is moved.
  const std::int64_t offset = writtenTune - 12 * std::int64_t{written.octaves} -
                              written.accidental - score.book.midTune;
  const auto* degree = std::find(DegreeOffsets.begin(), DegreeOffsets.end(), offset);
  if (degree != DegreeOffsets.end()) {
    Spelling s;
    s.step = (key.tonicStep + static_cast<int>(degree - DegreeOffsets.begin())) % 7;
    // The letter is fixed by the degree, so the moved pitch can only be met by altering it. For
    // tune 78 on the letter F this gives 1, F sharp.
    s.alter = NearestSemitones(tune - kStepPitch[s.step]);
    if (s.alter >= -2 && s.alter <= 2) {
      // The sign is taken off before dividing, so the octave is that of the letter. C flat with
      // tune 59 gives 60 / 12 - 1 = 4, where 59 / 12 - 1 would give 3.
      s.octave = (tune - s.alter) / 12 - 1;
      return s;
    }
  }
  // Reached when the event fits no degree or would need more than a double sharp or flat. The
  // pitch alone is spelled then, and the key only says whether it has flats.
  return PlainSpelling(tune, key.fifths < 0);
}

// One note or rest of a row on the engraved time line, in divisions.
struct Item {
  std::int64_t start = 0;
  std::int64_t length = 0;
  int key = 0;  // MIDI key 1-127; 0 a rest
  // Set for sounding items only. WriteNote does not read it for a rest or for a percussion note.
  Spelling spelling;
};

// The grid common to all parts. Partwise MusicXML lines measures up by their position in each
// part, so every part is cut at the same places.
struct Layout {
  std::int64_t divisions = 1;
  std::int64_t pickup = 0;   // length of a shorter first measure, 0 for none
  std::int64_t measure = 4;  // length of every other measure
  // Counts the pickup too.
  std::int64_t measures = 1;
};

// Divisions per quarter for the row's written lengths.
std::int64_t DivisionsFor(const WrittenScore& score, std::int32_t quarterMs) {
  // Another tempo's lengths need not fall on binary fractions of this quarter, so such a row gets
  // the finest grid and LayRow rounds to it.
  if (score.book.beatMs != quarterMs) return kMaxDivisions;
  std::int64_t divisions = 1;
  for (const WrittenEvent& s : score.events) {
    if (!s.exact || s.beatsShift > 6) return kMaxDivisions;
    // Each candidate is a power of two, so the largest is a multiple of the others. Shifts 1 and 3
    // ask for 2 and 8 divisions, and 8 serves both.
    divisions = std::max(divisions, std::int64_t{1} << s.beatsShift);
  }
  return divisions;
}

struct RowLine {
  std::vector<Item> items;
  std::vector<std::int64_t> bars;  // positions of the text's bar lines, in divisions
  // Sum of the lengths laid so far, which is also where the next item starts.
  std::int64_t end = 0;
};

// Lays the events end to end and keeps two clocks, readerMs for the reader's time and idealMs for
// the time the engraved lengths take. Their gap at each onset and at the end is the drift put in
// `note`. It needs score.events to match book.Melody index by index, and barLines to be in order
// of eventsBefore.
RowLine LayRow(const WrittenScore& score, const Key& key, int row, int transpose,
               std::int64_t divisions, std::int32_t quarterMs, MusicXmlRowNote& note) {
  RowLine line;
  const TMusicBook& book = score.book;
  double idealMs = 0;
  double readerMs = 0;
  std::size_t bar = 0;
  for (std::size_t i = 0; i < book.Melody.size(); ++i) {
    // Runs before the zero-length test, so a bar line in front of an event that is left out still
    // gets its position.
    for (; bar < score.barLines.size() && score.barLines[bar].eventsBefore <= i; ++bar)
      line.bars.push_back(line.end);
    const TNote& event = book.Melody[i];
    const std::int64_t lengthMs = EventLengthMs(event);
    if (lengthMs == 0) {
      ++note.leftOut;
      continue;
    }
    note.largestDriftMs = std::max(note.largestDriftMs, std::abs(idealMs - readerMs));
    const WrittenEvent& shape = score.events[i];
    std::int64_t length;
    if (book.beatMs == quarterMs && shape.exact && shape.beatsShift <= 6 &&
        divisions % (std::int64_t{1} << shape.beatsShift) == 0) {
      // Three halves of a beat (beatsNum 3, beatsShift 1) at 64 divisions give 3 * 32 = 96, with
      // no rounding.
      length = shape.beatsNum * (divisions >> shape.beatsShift);
    } else {
      // The nearest division to where the event ends, so that the differences never add up.
      length = std::llround((readerMs + lengthMs) * divisions / quarterMs) - line.end;
    }
    // Rounding can leave nothing for a very short event, and NoteValues would then write no note
    // for it. The division added here is taken back from later rounded events, since their lengths
    // are measured from line.end.
    length = std::max<std::int64_t>(length, 1);
    Item item;
    item.start = line.end;
    item.length = length;
    // A key moved past 127 or below 1 is silent, as it is in playback.
    const TNote sounding = Transposed(event, row, transpose);
    // An event that does not sound keeps key 0 and becomes a rest of the same length, so what
    // follows stays in place.
    if (EventSounds(sounding)) {
      item.key = sounding.tune;
      item.spelling = SpellEvent(score, key, i, transpose);
    }
    line.items.push_back(item);
    line.end += length;
    idealMs += static_cast<double>(length) * quarterMs / divisions;
    readerMs += lengthMs;
  }
  note.largestDriftMs = std::max(note.largestDriftMs, std::abs(idealMs - readerMs));
  for (; bar < score.barLines.size(); ++bar) line.bars.push_back(line.end);
  return line;
}

// Measures from the first row whose bar lines keep one measure length: the most common
// distance between them; a first bar line closer than that makes a pickup. Bar lines off that
// grid are not followed. Without bar lines, 4/4.
void ChooseMeasures(const std::vector<RowLine>& lines, Layout& layout) {
  layout.measure = kDefaultMeasureBeats * layout.divisions;
  layout.pickup = 0;
  for (const RowLine& line : lines) {
    std::vector<std::int64_t> bars;
    // Bar lines at the very start or end and repeated ones are dropped, as they bound no measure
    // and would add false distances.
    for (std::int64_t b : line.bars)
      if (b > 0 && b < line.end && (bars.empty() || bars.back() != b)) bars.push_back(b);
    if (bars.empty()) continue;
    std::map<std::int64_t, int> counts;
    for (std::size_t i = 1; i < bars.size(); ++i) ++counts[bars[i] - bars[i - 1]];
    // Used as it is when there is a single inner bar line and so no distance to count. The pickup
    // then comes out as 0.
    std::int64_t measure = bars.front();
    int best = 0;
    // The map runs from short to long and only a higher count replaces the best, so on a tie the
    // shorter measure wins.
    for (auto [length, count] : counts)
      if (count > best) best = count, measure = length;
    if (measure > kMaxMeasureBeats * layout.divisions) continue;
    layout.measure = measure;
    // With measures of 8, a first bar line at 2 or at 10 gives a pickup of 2, and one at 8 gives
    // none.
    layout.pickup = bars.front() % measure;
    break;
  }
  std::int64_t end = 1;
  for (const RowLine& line : lines) end = std::max(end, line.end);
  const std::int64_t rest = std::max<std::int64_t>(end - layout.pickup, 0);
  // Rounds up so that the last measure covers the longest row. With a pickup of 2, measures of 8
  // and an end at 20, the remaining 18 take 3 measures, 4 in all.
  layout.measures = (layout.pickup > 0 ? 1 : 0) + (rest + layout.measure - 1) / layout.measure;
  layout.measures = std::max<std::int64_t>(layout.measures, 1);
}

// Works byte by byte. Bytes of 0x80 and above pass unchanged, so UTF-8 text survives; the unsigned
// cast is needed because a signed char would make them negative and drop them as control
// characters.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters cannot stand in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

struct NoteValue {
  const char* type;
  int dots;
  // In divisions, with the dots counted in.
  std::int64_t length;
};

// Splits a length into written values, longest first (tied when more than one).
std::vector<NoteValue> NoteValues(std::int64_t length, std::int64_t divisions) {
  static constexpr const char* kTypes[] = {"whole", "half", "quarter", "eighth", "16th",
                                           "32nd", "64th", "128th", "256th"};
  std::vector<NoteValue> values;
  // Takes the longest value that fits until nothing is left. At 4 divisions a length of 13 becomes
  // a dotted half (12) and a 16th (1). The loop ends because divisions is a power of two up to 64,
  // which makes one division a writable value; above 64, a remainder shorter than a 256th would
  // find no value and never shrink.
  while (length > 0) {
    NoteValue best{nullptr, 0, 0};
    for (int t = 0; t < 9; ++t) {
      const std::int64_t num = divisions * 4;
      if (num % (std::int64_t{1} << t) != 0) break;
      const std::int64_t base = num >> t;
      for (int dots = 0; dots <= 2; ++dots) {
        // A dot is possible only if the half it adds is a whole number of divisions.
        if (dots > 0 && base % (std::int64_t{1} << dots) != 0) break;
        // One dot gives 3/2 of the base and two dots 7/4, so a base of 4 yields 6 and 7.
        const std::int64_t v = base * ((std::int64_t{2} << dots) - 1) >> dots;
        if (v <= length && v > best.length) best = {kTypes[t], dots, v};
      }
    }
    values.push_back(best);
    length -= best.length;
  }
  return values;
}

// "P1" ... "P16" after the row.
std::string PartId(int row) {
  std::string id(1, 'P');
  id += std::to_string(row + 1);
  return id;
}

// Seventeen significant digits are enough for a double to read back as the same value.
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Writes one value of an item; a longer item takes several calls joined by ties. The MusicXML
// schema fixes the order of the child elements, so new ones have to go in at their proper place.
// `tie` is the sound and `tied` the drawn curve, which is why both are written.
void WriteNote(std::string& xml, const Item& item, const NoteValue& value, bool percussion,
               const std::string& partId, bool tieStop, bool tieStart, double dynamics) {
  xml += "      <note";
  if (item.key != 0) xml += " dynamics=\"" + Number(dynamics) + "\"";
  xml += ">\n";
  if (item.key == 0) {
    xml += "        <rest/>\n";
  } else if (percussion) {
    const Spelling s = PlainSpelling(item.key, false);
    xml += std::string("        <unpitched><display-step>") + kSteps[s.step] +
           "</display-step><display-octave>" + std::to_string(s.octave) +
           "</display-octave></unpitched>\n";
  } else {
    const Spelling& s = item.spelling;
    xml += std::string("        <pitch><step>") + kSteps[s.step] + "</step>";
    if (s.alter != 0) xml += "<alter>" + std::to_string(s.alter) + "</alter>";
    xml += "<octave>" + std::to_string(s.octave) + "</octave></pitch>\n";
  }
  xml += "        <duration>" + std::to_string(value.length) + "</duration>\n";
  if (tieStop) xml += "        <tie type=\"stop\"/>\n";
  if (tieStart) xml += "        <tie type=\"start\"/>\n";
  if (percussion && item.key != 0)
    xml += "        <instrument id=\"" + partId + "-K" + std::to_string(item.key) + "\"/>\n";
  xml += "        <voice>1</voice>\n";
  xml += std::string("        <type>") + value.type + "</type>\n";
  for (int d = 0; d < value.dots; ++d) xml += "        <dot/>\n";
  if (tieStop || tieStart) {
    xml += "        <notations>";
    if (tieStop) xml += "<tied type=\"stop\"/>";
    if (tieStart) xml += "<tied type=\"start\"/>";
    xml += "</notations>\n";
  }
  xml += "      </note>\n";
}

// The part list: a part per row, with its instrument (one per key used on the percussion row).
void WritePartList(std::string& xml, const std::vector<const Row*>& rows,
                   const std::vector<RowLine>& lines) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = *rows[r];
    const std::string id = PartId(row.Index());
    const bool percussion = row.Index() == kPercussionRow;
    const std::string channel = std::to_string(row.Index() + 1);
    const std::string name = Escape(XmlText(RowFileAndPart(row)));
    xml += "    <score-part id=\"" + id + "\">\n      <part-name>" + name + "</part-name>\n";
    if (percussion) {
      std::set<int> used;
      // The set gives each drum key once and in ascending order. WriteNote refers to the same "-K"
      // ids, so a key missing here would leave a note pointing at no instrument.
      for (const Item& item : lines[r].items)
        if (item.key != 0) used.insert(item.key);
      for (int key : used) {
        const std::string kid = id + "-K" + std::to_string(key);
        xml += "      <score-instrument id=\"" + kid + "\"><instrument-name>Key " +
               std::to_string(key) + "</instrument-name></score-instrument>\n";
      }
      // A second loop, because the schema wants all score-instrument elements of a part before its
      // first midi-instrument.
      for (int key : used) {
        const std::string kid = id + "-K" + std::to_string(key);
        xml += "      <midi-instrument id=\"" + kid + "\"><midi-channel>" + channel +
               "</midi-channel><midi-program>1</midi-program><midi-unpitched>" +
               std::to_string(key + 1) + "</midi-unpitched></midi-instrument>\n";
      }
    } else {
      xml += "      <score-instrument id=\"" + id + "-I1\"><instrument-name>" + name +
             "</instrument-name></score-instrument>\n";
      // MusicXML numbers channels, programs and unpitched keys from 1, hence the + 1 on each.
      xml += "      <midi-instrument id=\"" + id + "-I1\"><midi-channel>" + channel +
             "</midi-channel><midi-program>" +
             std::to_string(ProgramForRow(row.Index(), row.Instrument()) + 1) +
             "</midi-program></midi-instrument>\n";
    }
    xml += "    </score-part>\n";
  }
}

// One row's part: its items measure by measure, the first measure with the attributes (and,
// in the first part, the tempo).
void WritePart(std::string& xml, const Row& row, const RowLine& line, const Key& key,
               const Layout& layout, std::int64_t beats, std::int64_t beatType,
               std::int32_t quarterMs, int speedPercent, bool first) {
  const std::string id = PartId(row.Index());
  const bool percussion = row.Index() == kPercussionRow;
  // MusicXML states dynamics as a percentage of velocity 90, so a velocity of 45 is written as 50.
  const double dynamics = VelocityForVolume(row.Volume()) * 100.0 / 90.0;
  xml += "  <part id=\"" + id + "\">\n";
  std::vector<Item> items = line.items;
  std::int64_t filled = line.end;
  // End of the last measure. A row that stops earlier is filled with one rest up to here, so that
  // its final measures are complete like those of the longest row.
  const std::int64_t total =
      layout.pickup + (layout.measures - (layout.pickup > 0 ? 1 : 0)) * layout.measure;
  if (filled < total) items.push_back({filled, total - filled, 0, {}});
  std::size_t next = 0;
  std::int64_t measureStart = 0;
  for (std::int64_t m = 0; m < layout.measures; ++m) {
    const std::int64_t length = m == 0 && layout.pickup > 0 ? layout.pickup : layout.measure;
    const std::int64_t measureEnd = measureStart + length;
    // A pickup is measure 0 and marked implicit, so the first full measure is number 1 either way.
    xml += "    <measure number=\"" + std::to_string(layout.pickup > 0 ? m : m + 1) + "\"" +
           (m == 0 && layout.pickup > 0 ? " implicit=\"yes\"" : "") + ">\n";
    if (m == 0) {
      xml += "      <attributes>\n        <divisions>" + std::to_string(layout.divisions) +
             "</divisions>\n        <key><fifths>" +
             std::to_string(percussion ? 0 : key.fifths) +
             "</fifths><mode>major</mode></key>\n        <time><beats>" +
             std::to_string(beats) + "</beats><beat-type>" + std::to_string(beatType) +
             "</beat-type></time>\n" +
             (percussion ? "        <clef><sign>percussion</sign></clef>\n"
                         : "        <clef><sign>G</sign><line>2</line></clef>\n") +
             "      </attributes>\n";
      if (first) {
        // The mark shows the tempo as the row's book has it, while the sound tempo is worked out
        // from quarterMs. A quarter of 461 ms gives about 130.15, so playback keeps the row's
        // whole milliseconds.
        xml += "      <direction placement=\"above\">\n        <direction-type><metronome>"
               "<beat-unit>quarter</beat-unit><per-minute>" +
               Number(row.Reading()->Book().beat * (speedPercent / 100.0)) +
               "</per-minute></metronome></direction-type>\n        <sound tempo=\"" +
               Number(60000.0 / quarterMs * (speedPercent / 100.0)) + "\"/>\n      </direction>\n";
      }
    }
    while (next < items.size() && items[next].start < measureEnd) {
      const Item& item = items[next];
      // An item that crosses a bar line is clipped to each measure. One from 6 to 10 with a bar at
      // 8 is written as 6 to 8, then 8 to 10.
      const std::int64_t from = std::max(item.start, measureStart);
      const std::int64_t to = std::min(item.start + item.length, measureEnd);
      const std::vector<NoteValue> values = NoteValues(to - from, layout.divisions);
      for (std::size_t v = 0; v < values.size(); ++v) {
        const bool tied = item.key != 0;
        // Here `first` and `last` are about the pieces of this item and hide the parameter
        // `first`. Every piece but the first stops a tie and every piece but the last starts one;
        // rests are never tied.
        const bool first = from == item.start && v == 0;
        const bool last = to == item.start + item.length && v + 1 == values.size();
        WriteNote(xml, item, values[v], percussion, id, tied && !first, tied && !last,
                  dynamics);
      }
      // The item goes on in the next measure, so `next` stays on it.
      if (item.start + item.length > measureEnd) break;
      ++next;
    }
    xml += "    </measure>\n";
    measureStart = measureEnd;
  }
  xml += "  </part>\n";
}

}  // namespace

MusicXmlDocument EngraveMusicXml(const RowSet& rowSet, const Practice& practice) {
  for (const Row& row : rowSet)
    if (row.Reading() && row.Reading()->JianpuLy()) return EngraveSongMusicXml(rowSet, practice);
  MusicXmlDocument doc;
  std::vector<const Row*> rows;  // the parts: the rows that have a reading
  for (const Row& row : rowSet)
    if (row.Reading()) rows.push_back(&row);
  // The quarter note lasts the first row's beat; a negative or zero beat (negative tempo:
  // every event takes no time) leaves 500 ms.
  const std::int32_t firstBeatMs = rows.empty() ? 0 : rows.front()->Reading()->Book().beatMs;
  const std::int32_t quarterMs = firstBeatMs > 0 ? firstBeatMs : 500;
  Layout layout;
  // The final value has to be known before any row is laid, because item positions are counted in
  // it. The largest power of two fits every row.
  for (const Row* row : rows)
    layout.divisions = std::max(layout.divisions, DivisionsFor(row->Reading()->Written(), quarterMs));

  std::vector<Key> keys;
  std::vector<RowLine> lines;
  for (const Row* row : rows) {
    const WrittenScore& score = row->Reading()->Written();
    // On the percussion row a key selects a drum, so moving it would change the instrument.
    const int transpose = row->Index() == kPercussionRow ? 0 : practice.transpose;
    keys.push_back(KeyOf(score, transpose));
    MusicXmlRowNote note;
    note.row = row->Index();
    note.otherTempo = score.book.beatMs != quarterMs;
    lines.push_back(
        LayRow(score, keys.back(), row->Index(), transpose, layout.divisions, quarterMs, note));
    doc.notes.push_back(note);
  }
  ChooseMeasures(lines, layout);

  // Finds the smallest beat type, from quarters on, that divides the measure evenly. At 2
  // divisions a measure of 3 is not a whole number of quarters but is three eighths, so it becomes
  // 3/8. The loop ends because divisions is a power of two.
  std::int64_t beatType = 4;
  while ((layout.measure * beatType) % (4 * layout.divisions) != 0) beatType *= 2;
  const std::int64_t beats = layout.measure * beatType / (4 * layout.divisions);

  std::string& xml = doc.text;
  xml +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
      "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
      "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
      "<score-partwise version=\"3.1\">\n"
      "  <identification><encoding><software>Tindral</software></encoding></identification>\n"
      "  <part-list>\n";
  WritePartList(xml, rows, lines);
  xml += "  </part-list>\n";

  for (std::size_t r = 0; r < rows.size(); ++r)
    WritePart(xml, *rows[r], lines[r], keys[r], layout, beats, beatType, quarterMs,
              practice.speedPercent, r == 0);
  xml += "</score-partwise>\n";
  return doc;
}

std::vector<MusicXmlRowNote> ExportMusicXml(const ExportOptions& options) {
  ExportOptions asWritten = options;  // the practice is drawn from what is written
  asWritten.practice = {};
  // Engraving is finished before the output file is opened, so an error in reading the rows leaves
  // the output untouched. The loaded rows live only until the end of this statement, and the
  // document holds no pointer to them.
  const MusicXmlDocument doc = EngraveMusicXml(LoadRows(asWritten), options.practice);
  OutputFile out(options.output, options.accepts);
  out.Write(doc.text);
  out.Commit();
  return doc.notes;
}

}  // namespace tindral
