/*
 * Walks the measures of one part in document order and fills an XmlPart with notes, graces, keys,
 * times, dynamics and repeat flow, while tempi go to the score that the parts share. Element hands
 * each child of a measure to its handler, and the handlers work on a common cursor, pos_, kept in
 * quarters from the start of the part. Clef, divisions, key and transposition persist until
 * changed, so elements must be read in order. A note passes through Pitch or Unpitched, then
 * Notations and Neighbours, and Emit stores what Realise or Alternate makes of it.
 */
#include "XmlPartReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>

#include "XmlNodes.h"
#include "XmlOrnaments.h"

namespace tindral::xmlread {

namespace {

constexpr int kStepPitch[] = {0, 2, 4, 5, 7, 9, 11};
// Durations and divisions beyond these are not music any score editor writes.
constexpr double kMaxDivisions = 1e7;
// Bounds both a single note and the start of the next measure; beyond it Fail ends the reading.
constexpr double kMaxQuarters = 1e7;

// The letter C=0 ... B=6 of a step's text, -1 when it is none.
int StepOf(const std::string& text) {
  const char* steps = "CDEFGAB";
  const char* at = text.size() == 1 ? std::strchr(steps, text[0]) : nullptr;
  // strchr also matches the terminating zero, so the character found is tested as well.
  return at && *at ? static_cast<int>(at - steps) : -1;
}

// How a transposing instrument sounds against what is written (<transpose>).
struct Transpose {
  int chromatic = 0;  // semitones, the octave change included
  int diatonic = 0;   // letters, the octave change included

  // The key signature that sounds when `fifths` is written: the tonic moves by the semitones,
  // kept within seven sharps or flats.
  int SoundingFifths(int fifths) const {
    // A semitone up is seven fifths up, folded to the range -6 to 5. With chromatic -2: -14
    // becomes 10, then -2, so two written sharps sound as none.
    int shift = ((7 * chromatic) % 12 + 12) % 12;  // 7 * 7 = 49 = 1 (mod 12)
    if (shift > 5) shift -= 12;
    // The sum can leave the range of seven, and twelve fifths lead to the same tonic spelled
    // otherwise: 6 sharps moved up 2 semitones give 8, which becomes -4, four flats.
    int sounding = fifths + shift;
    if (sounding > 7) sounding -= 12;
    if (sounding < -7) sounding += 12;
    return sounding;
  }
};

// Reads one part and is then done with: the cursor, key and open ending carry over from measure to
// measure and are not reset. It holds references to the part, score, instrument map and name,
// which must outlive it.
class PartReader {
 public:
  PartReader(XmlPart& part, std::size_t partIndex, XmlScore& score,
             const std::map<std::string, int>& unpitched, const std::string& name)
      : part_(part), partIndex_(partIndex), score_(score), unpitched_(unpitched), name_(name) {}

  void Read(const xmlNode* partNode) {
    for (const xmlNode* m = partNode->children; m; m = m->next) {
      if (!Is(m, "measure")) continue;
      // The index is taken before the push, so it names the measure being added. Names, starts and
      // flow grow together and share this index.
      measure_ = part_.measures.size();
      part_.measures.push_back(Attribute(m, "number"));
      part_.measureStarts.push_back(measureStart_);
      part_.flow.emplace_back();
      // A measure inside an open ending inherits its numbers; Barline may still replace them.
      part_.flow.back().ending = openEnding_;
      pos_ = furthest_ = lastStart_ = measureStart_;
      for (const xmlNode* e = m->children; e; e = e->next) Element(e);
      // Must come before the next measure begins: a tremolo that found no second note here is not
      // paired across the barline.
      FlushTremolo();
      // The measure is as long as its content reaches, whatever the time signature says, so a
      // pickup bar stays short. pos_ would not do, because a backup may have left it earlier than
      // another voice's end.
      measureStart_ = furthest_;
      if (measureStart_ > kMaxQuarters) Fail(name_, "a score of impossible length");
    }
    part_.end = measureStart_;
  }

 private:
  void Element(const xmlNode* e) {
    if (Is(e, "attributes")) {
      Attributes(e);
    } else if (Is(e, "sound")) {
      Sound(e);
    } else if (Is(e, "direction")) {
      Direction(e);
    } else if (Is(e, "barline")) {
      Barline(e);
    } else if (Is(e, "backup") || Is(e, "forward")) {
      const double q = Number(Text(Child(e, "duration")), 0) / divisions_;
      // A forward counts towards the measure's length even if no note follows, and a backup is
      // stopped at the start of the measure.
      pos_ += Is(e, "backup") ? -q : q;
      if (pos_ < measureStart_) pos_ = measureStart_;
      furthest_ = std::max(furthest_, pos_);
    } else if (Is(e, "note")) {
      Note(e);
    }
  }

  void Attributes(const xmlNode* e) {
    for (const xmlNode* c = e->children; c; c = c->next) {
      if (!Is(c, "clef")) continue;
      // With several clefs the last one decides how the next pitches are read, while the part's
      // percussion mark stays once set.
      percussionClef_ = Text(Child(c, "sign")) == "percussion";
      part_.percussion = part_.percussion || percussionClef_;
    }
    // Missing, zero, negative or huge divisions keep the former value, so the divisor stays
    // positive. This comes before the notes that follow, whose durations count in the new unit.
    const double d = Number(Text(Child(e, "divisions")), divisions_);
    if (d > 0 && d <= kMaxDivisions) divisions_ = d;
    if (const xmlNode* time = Child(e, "time"); time && Child(time, "beats")) {
      const int beats = WholeNumber(Text(Child(time, "beats")), 4);
      const int type = WholeNumber(Text(Child(time, "beat-type")), 4);
      // The last test accepts powers of two: 8 & 7 is 0, but 6 & 5 is 4, so a beat type of 6 is
      // dropped.
      if (beats >= 1 && beats <= 256 && type >= 1 && type <= 64 && (type & (type - 1)) == 0)
        part_.times.push_back({measure_, beats, type});
    }
    // Transposition is read before the key, so that both in one element give a single entry that
    // already sounds at the new pitch.
    bool keyChanged = false;
    if (const xmlNode* t = Child(e, "transpose")) {
      const int octaves =
          static_cast<int>(std::clamp(Number(Text(Child(t, "octave-change")), 0), -10.0, 10.0));
      // Clamped before the cast, since a double beyond int's range has no defined conversion. A
      // chromatic of -2 with an octave change of -1 gives -14 here and, with diatonic -1, -8
      // letters below.
      transpose_.chromatic =
          static_cast<int>(std::clamp(Number(Text(Child(t, "chromatic")), 0), -127.0, 127.0)) +
          12 * octaves;
      transpose_.diatonic =
          static_cast<int>(std::clamp(Number(Text(Child(t, "diatonic")), 0), -70.0, 70.0)) +
          7 * octaves;
      // A new transposition alone changes the sounding key too, but it can be entered only once a
      // key has been written; the dereference below relies on this.
      keyChanged = writtenFifths_.has_value();
      if (Child(t, "double")) Unplayed(XmlUnplayed::Doubling);
    }
    if (const xmlNode* key = Child(e, "key"); key && Child(key, "fifths")) {
      writtenFifths_ =
          static_cast<int>(std::clamp(Number(Text(Child(key, "fifths")), 0), -7.0, 7.0));
      minor_ = Text(Child(key, "mode")) == "minor";
      keyChanged = true;
    }
    if (keyChanged)
      part_.keys.push_back({transpose_.SoundingFifths(*writtenFifths_), minor_, measure_});
  }

  // A tempo: the sound's, as score editors play it; else the metronome mark's.
  void Direction(const xmlNode* e) {
    double mark = 0;
    for (const xmlNode* type = e->children; type; type = type->next) {
      if (!Is(type, "direction-type")) continue;
      if (mark <= 0) mark = MetronomeBpm(Child(type, "metronome"));
      // The offset counts in divisions: 2 at 4 divisions to the quarter puts a dynamic or hairpin
      // half a quarter later. Tempi are entered at pos_ itself.
      const double at = pos_ + Number(Text(Child(e, "offset")), 0) / divisions_;
      if (const xmlNode* dynamics = Child(type, "dynamics")) {
        for (const xmlNode* d = dynamics->children; d; d = d->next) {
          if (d->type == XML_ELEMENT_NODE)
            part_.dynamics.push_back({at, measure_, reinterpret_cast<const char*>(d->name)});
        }
      }
      if (const xmlNode* wedge = Child(type, "wedge")) {
        const std::string kind = Attribute(wedge, "type");
        // Other wedge types, such as "continue", give an empty word and are not stored.
        const char* word = kind == "crescendo" ? "<" : kind == "diminuendo" ? ">" : kind == "stop" ? "!" : "";
        if (*word) part_.dynamics.push_back({at, measure_, word});
      }
      if (Child(type, "segno") && part_.flow.back().segno.empty())
        part_.flow.back().segno = "segno";
    }
    // Sound is called first in the "or" below, so that each sound's jumps are read even after one
    // has given a tempo.
    bool sounded = false;
    for (const xmlNode* s = e->children; s; s = s->next)
      if (Is(s, "sound")) sounded = Sound(s, mark) || sounded;
    if (!sounded && mark > 0) {
      XmlTempo tempo{pos_, mark, partIndex_, measure_};
      // Lets a later sound of this part at the same position replace this tempo.
      tempo.fromMark = true;
      score_.tempi.push_back(tempo);
    }
  }

  // Quarters per minute of a mark "beat-unit = per-minute"; 0 when it is none.
  static double MetronomeBpm(const xmlNode* metronome) {
    static const std::map<std::string, double> kUnits = {
        {"breve", 8},    {"whole", 4},   {"half", 2},    {"quarter", 1},
        {"eighth", 0.5}, {"16th", 0.25}, {"32nd", 0.125}};
    // Child and Text pass a null metronome through as empty text, which matches no unit and so
    // gives 0.
    const auto unit = kUnits.find(Text(Child(metronome, "beat-unit")));
    if (!metronome || unit == kUnits.end()) return 0;
    // Each dot adds half of what was added before it: a quarter with two dots is 1 + 0.5 + 0.25 =
    // 1.75. A dotted quarter at 60 comes to 90 quarters a minute.
    double quarters = unit->second, dot = unit->second;
    for (const xmlNode* c = metronome->children; c; c = c->next) {
      if (Is(c, "beat-unit-dot")) quarters += dot /= 2;
    }
    // A number only, as MuseScore reads it: "c. 100" or "100-120" are words to the player.
    const double perMinute = Number(Text(Child(metronome, "per-minute")), 0);
    return perMinute > 0 ? perMinute * quarters : 0;
  }

  // Repeat signs and endings.
  void Barline(const xmlNode* e) {
    XmlFlow& flow = part_.flow.back();
    if (const xmlNode* repeat = Child(e, "repeat")) {
      if (Attribute(repeat, "direction") == "forward") {
        flow.forward = true;
      } else {
        // The count of plays, 2 when the attribute is absent or no number.
        flow.backward =
            static_cast<int>(std::clamp(Number(Attribute(repeat, "times"), 2), 1.0, 16.0));
      }
    }
    if (const xmlNode* ending = Child(e, "ending")) {
      const std::string type = Attribute(ending, "type");
      if (type == "start") {
        std::vector<int> numbers;
        const std::string text = Attribute(ending, "number");  // "1", "1, 2", "1 2"
        const char* digits = "0123456789";
        // Takes each run of digits as a number and ignores what lies between: "1, 2" gives 1 and
        // 2.
        for (std::size_t at = 0; (at = text.find_first_of(digits, at)) != std::string::npos;) {
          const std::size_t end = text.find_first_not_of(digits, at);
          // Two digits at most, which keeps stoi from overflowing: "123" is read as 12. At the end
          // of the text, end is npos and the minimum still holds.
          numbers.push_back(std::stoi(text.substr(at, std::min<std::size_t>(end - at, 2))));
          at = end;
        }
        // An ending without a readable number counts as the first.
        if (numbers.empty()) numbers.push_back(1);
        // Kept for the measures that follow, which Read marks with the same numbers until a stop.
        openEnding_ = flow.ending = numbers;
      } else if (type == "stop" || type == "discontinue") {
        // The closing measure still belongs to the ending; clearing the open numbers affects the
        // measures after it.
        flow.endingEnds = true;
        openEnding_.clear();
      }
    }
    // A name already given by a sound element is kept, since dal segno jumps refer to it.
    if (Child(e, "segno") && flow.segno.empty()) flow.segno = "segno";
  }

  // Jumps and the places they go to, by the names the score gives them.
  void Jumps(const xmlNode* sound) {
    XmlFlow& flow = part_.flow.back();
    // An absent attribute leaves the field alone; a present but empty one takes the fallback, so
    // that an unnamed jump and an unnamed target still share a name.
    auto named = [&](const char* attribute, const char* fallback, std::string& into) {
      if (!xmlHasProp(sound, reinterpret_cast<const xmlChar*>(attribute))) return;
      into = Attribute(sound, attribute);
      if (into.empty()) into = fallback;
    };
    named("segno", "segno", flow.segno);
    named("coda", "coda", flow.coda);
    named("tocoda", "coda", flow.toCoda);
    named("dalsegno", "segno", flow.dalSegno);
    if (Attribute(sound, "dacapo") == "yes") flow.daCapo = true;
    if (xmlHasProp(sound, reinterpret_cast<const xmlChar*>("fine"))) flow.fine = true;
  }

  // Whether the sound gives a tempo; a mark of another tempo beside it is kept to be said.
  bool Sound(const xmlNode* sound, double mark = 0) {
    // Comes before the tempo test, as a sound may carry a jump and no tempo.
    Jumps(sound);
    const double bpm = Number(Attribute(sound, "tempo"), 0);
    if (bpm <= 0) return false;
    // A mark on its own at this moment yields to the sound.
    while (!score_.tempi.empty() && score_.tempi.back().fromMark &&
           score_.tempi.back().part == partIndex_ && score_.tempi.back().at == pos_)
      score_.tempi.pop_back();
    XmlTempo tempo{pos_, bpm, partIndex_, measure_};
    // Differences up to 0.5 pass as rounding: 120 beside a mark of 120.4 is not kept, 120 beside
    // 100 is.
    if (mark > 0 && std::abs(mark - bpm) > 0.5) tempo.markBpm = mark;
    score_.tempi.push_back(tempo);
    return true;
  }

  void Note(const xmlNode* e) {
    // Cue notes are skipped whole and do not move the cursor.
    if (Child(e, "cue")) return;
    // Graces are handled apart because they take no time in the measure. The measure is listed
    // once, even when a grace turns out to have no playable pitch.
    if (Child(e, "grace")) {
      if (part_.graceMeasures.empty() || part_.graceMeasures.back() != measure_)
        part_.graceMeasures.push_back(measure_);
      Grace(e);
      return;
    }
    // Accidental marks belong to one note; one left by a note without an ornament must not alter
    // the next trill.
    upperMark_.reset();
    lowerMark_.reset();
    XmlNote note;
    note.chord = Child(e, "chord") != nullptr;
    note.length = Number(Text(Child(e, "duration")), 0) / divisions_;
    if (note.length < 0 || note.length > kMaxQuarters) Fail(name_, "a note of impossible length");
    // pos_ has already moved past the chord's first note, so its other notes start where that one
    // did.
    note.start = note.chord ? lastStart_ : pos_;
    note.voice = Text(Child(e, "voice"));
    // Without a voice the note belongs to voice 1, so that it can match a tremolo partner that
    // names it.
    if (note.voice.empty()) note.voice.assign(1, '1');
    note.measure = measure_;
    note.tuplet = Child(e, "time-modification") != nullptr;
    if (const xmlNode* tm = Child(e, "time-modification")) {
      note.tupletActual = std::clamp(WholeNumber(Text(Child(tm, "actual-notes")), 0), 0, 1000);
      note.tupletNormal = std::clamp(WholeNumber(Text(Child(tm, "normal-notes")), 0), 0, 1000);
    }
    for (const xmlNode* l = e->children; l; l = l->next) {
      if (!Is(l, "lyric")) continue;
      XmlLyric lyric;
      lyric.verse = std::clamp(WholeNumber(Attribute(l, "number"), 1), 1, 64);
      for (const xmlNode* t = l->children; t; t = t->next) {
        // Several text elements in one lyric, as when two syllables share a note, are joined by a
        // space.
        if (Is(t, "text")) lyric.text += (lyric.text.empty() ? "" : " ") + Text(t);
        // With several syllabics the last one decides whether a hyphen follows.
        if (Is(t, "syllabic")) {
          const std::string syllabic = Text(t);
          lyric.hyphen = syllabic == "begin" || syllabic == "middle";
        }
        if (Is(t, "extend")) lyric.extend = true;
      }
      // A lyric without text is dropped, its extend line included.
      if (!lyric.text.empty()) note.lyrics.push_back(std::move(lyric));
    }
    for (const xmlNode* n = e->children; n; n = n->next) {
      if (!Is(n, "notations")) continue;
      for (const xmlNode* c = n->children; c; c = c->next) {
        if (Is(c, "slur") && Attribute(c, "type") == "start") note.slurStart = true;
        if (Is(c, "slur") && Attribute(c, "type") == "stop") note.slurStop = true;
        if (Is(c, "fermata")) note.fermata = true;
      }
    }
    for (const xmlNode* t = e->children; t; t = t->next)
      if (Is(t, "tie") && Attribute(t, "type") == "start") note.tieStart = true;
    const xmlNode* pitch = Child(e, "pitch");
    if (pitch) {
      Pitch(pitch, note);
    } else if (const xmlNode* u = Child(e, "unpitched")) {
      Unpitched(e, u, note);
    }
    Ornament ornament;
    std::string tremolo;  // "start" or "stop" of a two-note tremolo
    // Pitch has to run before this and Neighbours after it: the neighbours are built from the
    // pitch just written and from the accidental marks collected here.
    for (const xmlNode* n = e->children; n; n = n->next)
      if (Is(n, "notations")) Notations(n, ornament, tremolo);
    // Unpitched notes and rests get no neighbours, so Realise leaves them plain whatever ornament
    // they carry.
    if (pitch && ornament.kind != Ornament::Kind::None) Neighbours(ornament);
    // A chord note leaves the cursor alone: two notes of length 1 at position 2 both start at 2,
    // and the next note starts at 3.
    if (!note.chord) {
      lastStart_ = pos_;
      pos_ += note.length;
    }
    furthest_ = std::max(furthest_, note.start + note.length);
    Emit(note, ornament, tremolo);
  }

  void Notations(const xmlNode* notations, Ornament& ornament, std::string& tremolo) {
    using Kind = Ornament::Kind;
    // Delayed turns are played like plain ones, from the start of the note.
    static const std::map<std::string, Kind> kKinds = {
        {"trill-mark", Kind::Trill},
        {"mordent", Kind::Mordent},
        {"inverted-mordent", Kind::InvertedMordent},
        {"turn", Kind::Turn},
        {"delayed-turn", Kind::Turn},
        {"inverted-turn", Kind::InvertedTurn},
        {"delayed-inverted-turn", Kind::InvertedTurn}};
    for (const xmlNode* c = notations->children; c; c = c->next) {
      if ((Is(c, "glissando") || Is(c, "slide")) && Attribute(c, "type") == "start")
        Unplayed(XmlUnplayed::Glissando);
      if (Is(c, "arpeggiate")) Unplayed(XmlUnplayed::Arpeggio);
      if (Is(c, "fermata")) Unplayed(XmlUnplayed::Fermata);
      if (!Is(c, "ornaments")) continue;
      for (const xmlNode* o = c->children; o; o = o->next) {
        if (o->type != XML_ELEMENT_NODE) continue;
        const auto kind = kKinds.find(reinterpret_cast<const char*>(o->name));
        // Of several ornaments on one note, the last known one counts.
        if (kind != kKinds.end()) ornament.kind = kind->second;
        if (Is(o, "accidental-mark")) AccidentalMark(o);
        if (!Is(o, "tremolo")) continue;
        const std::string type = Attribute(o, "type");
        // A tremolo without a readable number has 3 strokes.
        const int strokes = static_cast<int>(std::clamp(Number(Text(o), 3), 1.0, 8.0));
        if (type.empty() || type == "single") ornament.strokes = strokes;
        // The strokes are a member because they are needed when the second note arrives; a stop's
        // own count replaces that of the start.
        if (type == "start" || type == "stop") tremolo = type, tremoloStrokes_ = strokes;
      }
    }
  }

  // An accidental over (or under) an ornament alters its upper (or lower) note.
  void AccidentalMark(const xmlNode* mark) {
    static const std::map<std::string, int> kAlters = {
        {"sharp", 1}, {"natural", 0}, {"flat", -1}, {"double-sharp", 2}, {"flat-flat", -2}};
    const auto alter = kAlters.find(Text(mark));
    if (alter == kAlters.end()) return;
    (Attribute(mark, "placement") == "below" ? lowerMark_ : upperMark_) = alter->second;
  }

  // The notes a step above and below the last written pitch, in the key, as they sound.
  void Neighbours(Ornament& ornament) {
    // Works on written letters with the written key, and transposes last. From B4 upwards, 6 + 1
    // wraps to letter 0 in octave 5, key 72 in C; with one sharp, E4 has the upper neighbour 60 +
    // 5 + 1 = 66.
    auto neighbour = [&](int by, std::optional<int> mark, int& key, int& step) {
      const int letter = ((written_.step + by) % 7 + 7) % 7;
      const int octave = written_.octave + (written_.step + by > 6) - (written_.step + by < 0);
      // An explicit accidental replaces the key signature's alteration and is not added to it.
      const int alter = mark ? *mark : KeySignatureAlter(writtenFifths_.value_or(0), letter);
      const int k = (octave + 1) * 12 + kStepPitch[letter] + alter + transpose_.chromatic;
      // 0 stands for a key outside MIDI's range; Realise then plays the note without its ornament.
      key = k >= 1 && k <= 127 ? k : 0;
      step = ((letter + transpose_.diatonic) % 7 + 7) % 7;
    };
    neighbour(1, upperMark_, ornament.upperKey, ornament.upperStep);
    neighbour(-1, lowerMark_, ornament.lowerKey, ornament.lowerStep);
    upperMark_.reset();
    lowerMark_.reset();
  }

  void Grace(const xmlNode* e) {
    const xmlNode* pitch = Child(e, "pitch");
    if (!pitch) return;
    XmlNote sounding;
    // Uses the same conversion as full notes, with transposition and drum positions included.
    Pitch(pitch, sounding);
    if (sounding.key <= 0) return;
    static const std::map<std::string, double> kTypes = {
        {"quarter", 1}, {"eighth", 0.5}, {"16th", 0.25}, {"32nd", 0.125}, {"64th", 0.0625}};
    const auto type = kTypes.find(Text(Child(e, "type")));
    XmlGrace g;
    // pos_ is not moved, so a run of graces shares the position where the next note starts.
    g.at = pos_;
    g.key = sounding.key;
    // An unknown or missing type counts as a 16th.
    g.length = type == kTypes.end() ? 0.25 : type->second;
    g.chord = Child(e, "chord") != nullptr;
    // The presence of the attribute is enough; its value is not read.
    g.after = xmlHasProp(Child(e, "grace"), BAD_CAST "steal-time-previous") != nullptr;
    g.voice = Text(Child(e, "voice"));
    if (g.voice.empty()) g.voice.assign(1, '1');
    g.measure = measure_;
    part_.graces.push_back(g);
  }

  // The notes that play `note`: a two-note tremolo waits for its second note.
  void Emit(const XmlNote& note, const Ornament& ornament, const std::string& tremolo) {
    // The second note must be in the voice of the waiting one. The pair is consumed together, and
    // the alternating notes cover both lengths.
    if (tremolo == "stop" && tremoloStart_ && tremoloStart_->voice == note.voice) {
      for (const XmlNote& n : Alternate(*tremoloStart_, note, tremoloStrokes_))
        part_.notes.push_back(n);
      tremoloStart_.reset();
      return;
    }
    // Any other note ends the wait, and the held note is stored first, so that it stays ahead of
    // the one that follows it.
    FlushTremolo();
    // Held back unstored until its partner, another note or the end of the measure.
    if (tremolo == "start" && note.key != 0) {
      tremoloStart_ = note;
      return;
    }
    bool first = true;
    for (XmlNote n : Realise(note, ornament)) {
      if (!first) n.lyrics.clear();  // the words go with the first note an ornament plays
      first = false;
      part_.notes.push_back(std::move(n));
    }
  }

  // A tremolo's first note without a second plays as written.
  void FlushTremolo() {
    if (tremoloStart_) part_.notes.push_back(*tremoloStart_);
    tremoloStart_.reset();
  }

  // Said once per measure and kind.
  void Unplayed(XmlUnplayed kind) {
    // Entries are added measure by measure, so those of the current one lie together at the end
    // and the search can stop at the first older entry.
    for (auto at = part_.unplayed.rbegin(); at != part_.unplayed.rend() && at->first == measure_;
         ++at)
      if (at->second == kind) return;
    part_.unplayed.push_back({measure_, kind});
  }

  // The sounding pitch of a written one.
  void Pitch(const xmlNode* pitch, XmlNote& note) {
    const int written = StepOf(Text(Child(pitch, "step")));
    // Ends the whole reading by an exception, unlike an unreadable octave, which falls back to 4.
    if (written < 0) Fail(name_, "a pitch without a step C to B");
    // The letter that sounds: written C with diatonic -1 gives 6, B. The added 7 keeps the
    // remainder from being negative.
    note.step = ((written + transpose_.diatonic) % 7 + 7) % 7;
    double alter = std::clamp(Number(Text(Child(pitch, "alter")), 0), -12.0, 12.0);
    // Truncation goes towards zero: 0.5 becomes 0, and -1.5 becomes -1.
    if (alter != std::trunc(alter)) {
      Unplayed(XmlUnplayed::Microtone);
      alter = std::trunc(alter);  // as MuseScore plays a quarter tone: without it
    }
    const double octave =
        std::trunc(std::clamp(Number(Text(Child(pitch, "octave")), 4), -20.0, 20.0));
    // Stored before transposition, because Neighbours steps from the written letter and transposes
    // by itself.
    written_ = {written, static_cast<int>(octave)};
    // Applies when no instrument keys are known for the part; otherwise pitches under a percussion
    // clef are read as ordinary ones.
    if (percussionClef_ && unpitched_.empty()) {  // drums written as pitches on their positions
      note.key = DrumAt(written, octave);
      note.step = -1;
      if (!drumByPositionSaid_) Unplayed(XmlUnplayed::DrumByStaffPosition);
      drumByPositionSaid_ = true;
      return;
    }
    // C4 is (4 + 1) * 12 = 60 and sounds as 58 with chromatic -2.
    const long key =
        std::lround((octave + 1) * 12 + kStepPitch[written] + alter) + transpose_.chromatic;
    note.key = key >= 1 && key <= 127 ? static_cast<int>(key) : 0;
  }

  // The key of the part's instrument; without one, the drum of the staff position.
  void Unpitched(const xmlNode* e, const xmlNode* u, XmlNote& note) {
    part_.percussion = true;
    const xmlNode* instrument = Child(e, "instrument");
    // A missing instrument, or an id that the map lacks, leads to the staff position below.
    const auto found = instrument ? unpitched_.find(Attribute(instrument, "id")) : unpitched_.end();
    if (found != unpitched_.end()) {
      note.key = found->second;
    } else {
      note.key = DrumAt(StepOf(Text(Child(u, "display-step"))),
                        Number(Text(Child(u, "display-octave")), 4));
      if (!drumByPositionSaid_) Unplayed(XmlUnplayed::DrumByStaffPosition);
      drumByPositionSaid_ = true;
    }
    // Keys from the map may lie outside MIDI's range; they become 0, like unplayable pitches.
    if (note.key < 1 || note.key > 127) note.key = 0;
  }

  // The General MIDI drum that drum notation writes at a staff position (five lines, treble
  // positions): D4 pedal hi-hat ... F4 bass drum, C5 snare, G5 closed hi-hat, A5 crash; below
  // and above, the nearest.
  static int DrumAt(int step, double octave) {
    constexpr int kFirst = 4 * 7 + 1;  // D4
    constexpr int kDrums[] = {44, 35, 36, 41, 43, 45, 38, 47, 48, 51, 42, 49, 57};
    constexpr int kCount = static_cast<int>(std::size(kDrums));
    // No readable step gives no drum, and the caller stores key 0.
    if (step < 0) return 0;
    // Counts staff steps from D4: C5 is 5 * 7 + 0 - 29 = 6, the snare 38. A3 gives -3 and is held
    // to the first entry, 44.
    const double position = std::clamp(octave, -1.0, 10.0) * 7 + step - kFirst;
    return kDrums[static_cast<int>(std::clamp(position, 0.0, kCount - 1.0))];
  }

  XmlPart& part_;
  std::size_t partIndex_;
  XmlScore& score_;
  const std::map<std::string, int>& unpitched_;
  const std::string& name_;

  // Divisions per quarter, 1 until the part states its own.
  double divisions_ = 1;
  double measureStart_ = 0;
  std::size_t measure_ = 0;
  double pos_ = 0;        // quarters: where the next note starts
  double furthest_ = 0;   // the furthest any note of the measure reaches
  double lastStart_ = 0;  // where the last note that was no chord note started
  Transpose transpose_;
  // As written, before transposition; empty until the first key, which Neighbours treats as no
  // sharps or flats.
  std::optional<int> writtenFifths_;
  std::vector<int> openEnding_;  // the numbers of the ending the measures belong to
  struct {
    int step = 0;  // C=0 ... B=6
    int octave = 4;
  } written_;                                 // the last written pitch
  std::optional<int> upperMark_, lowerMark_;  // accidentals of the ornament being read
  std::optional<XmlNote> tremoloStart_;       // the first note of a two-note tremolo
  int tremoloStrokes_ = 3;
  // Set for the rest of the part, so the notice about staff positions comes once and not in each
  // measure.
  bool drumByPositionSaid_ = false;
  bool percussionClef_ = false;
  bool minor_ = false;
};

}  // namespace

void ReadPart(const xmlNode* partNode, XmlPart& part, std::size_t partIndex, XmlScore& score,
              const std::map<std::string, int>& unpitched, const std::string& name) {
  // A reader is built for this one call, so nothing carries over between parts except what is
  // stored in the score.
  PartReader(part, partIndex, score, unpitched, name).Read(partNode);
}

}  // namespace tindral::xmlread
