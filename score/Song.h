#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Fraction.h"
#include "ScoreText.h"

// The written model of a song: what a score text says, with no regard to which language wrote
// it. The jianpu-ly reader (JlyReader.h) fills it; the classic reader's WrittenScore maps into it
// as one part of notes with lengths and no marks. Players work on its performance
// (SongPerformance.h), the engraver and the editor on the model and the byte spans it keeps.
//
// Positions and lengths are exact: whole notes as Fraction (a crotchet is 1/4). Every element
// keeps the bytes of the text it was read from (`span`), so the editor and the view can point at
// it. Indices into a part's vectors are 32-bit: a part holds fewer than 2^32 of anything. Byte
// offsets are 32-bit too: a text longer than kMaxSongTextBytes is not read (TextTooLarge).
namespace tindral {

inline constexpr std::size_t kMaxSongTextBytes = UINT32_MAX;

// Bytes [begin, end) of the score text, at most kMaxSongTextBytes.
struct Span {
  constexpr Span() = default;
  constexpr Span(std::size_t b, std::size_t e)
      : begin(static_cast<std::uint32_t>(b)), end(static_cast<std::uint32_t>(e)) {}
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

inline constexpr std::uint32_t kNoEvent = UINT32_MAX;

// One key of a note or a chord, as written and as it sounds.
struct SongPitch {
  std::int8_t degree = 1;      // 1-7 (8 and 9 are read as 1 and 2 an octave up); 0 for a
                               // classic 0 that signs gave a key
  std::int8_t octave = 0;      // octaves above the base: ' minus , with < > and 8/9 included
  std::int8_t accidental = 0;  // # minus b
  std::uint8_t key = 60;       // MIDI key it sounds in the key of that point, 0-127 (clamped);
                               // a Silent event's key is the classic one as it wrapped, 0-255
};

enum class SongEventKind : std::uint8_t {
  Note,      // one key or a chord (pitchCount > 1)
  Rest,      // 0
  Beat,      // a percussion beat, x
  BarsRest,  // R*n: n whole bars of rest (length = n bars of the metre then)
  Silent,    // a written note that takes its time and sounds nothing: a classic note whose key
             // went past 127 or wrapped to 0 (ClassicSong.h); its one pitch keeps that key
};

// Flags of a SongEvent.
enum SongEventFlag : std::uint16_t {
  kTieToNext = 1 << 0,        // ~, or a dash after the next bar line: sounds on into the next
  kContinuation = 1 << 1,     // made by a dash after a bar line: the tied rest of the event before
  kFermata = 1 << 2,          // \fermata
  kSlurred = 1 << 3,          // inside a slur after its first note: takes no syllable
  kSlurStart = 1 << 4,
  kSlurEnd = 1 << 5,
  kCrossesBar = 1 << 6,       // its length runs past the bar's metre
  kArpeggio = 1 << 7,         // rolled (arp, arpUp, arpDown before it)
};

// A note, chord, rest or percussion beat at one written position of a part: its bar's `start`
// plus the lengths of the events before it in the bar (positions run in text order, endings
// after each other). 40 bytes: a long song holds millions.
struct SongEvent {
  Span span;
  Fraction length;  // whole notes: length marks, dots, dashes and tuplets applied
  std::uint32_t firstPitch = 0;  // its keys: Part::pitches[firstPitch, firstPitch + pitchCount)
  std::uint16_t pitchCount = 0;
  std::uint16_t flags = 0;       // SongEventFlag
  std::uint32_t bar = 0;         // index in SongPart::bars
  SongEventKind kind = SongEventKind::Rest;
  std::uint8_t tremolo = 0;      // slashes of a tremolo (1///: 3), played as repeated notes
  std::uint8_t dots = 0;

  bool Has(SongEventFlag f) const { return (flags & f) != 0; }
};

// One grace note (or a chord of them, joined by &) before or after its event.
struct SongGrace {
  Span span;
  std::uint32_t event = kNoEvent;  // the event it belongs to
  std::uint32_t firstPitch = 0;    // in SongPart::pitches
  std::uint16_t pitchCount = 0;
  bool after = false;              // [..]g after the note; g[..] before it
  Fraction length;                 // as written (a semiquaver when not given)
};

enum class SongMarkKind : std::uint8_t {
  Dynamic,       // value: SongDynamic
  Crescendo,     // \< starts at the event
  Decrescendo,   // \>
  HairpinEnd,    // \!
  TextAbove,     // ^"text": text is the bytes between the quotes
  TextBelow,     // _"text"
  Rehearsal,     // letterA: text is the letters after "letter"
  Arpeggio,      // before the event; value 0 arp, 1 up, 2 down
  Articulation,  // a \command Tindral draws (\staccato, \accent ...): text is the word
  Sign,          // erhu and other signs drawn: Fr=0, souyin, harmonic, up, down, bend, glis ...
  BarStyle,      // \bar "||": text is the style, on the bar line after the event
  Breath,        // \breathe
};

enum class SongDynamic : std::uint8_t { ppp, pp, p, mp, mf, f, ff, fff, sf, sfz, fp, sfp };

// A mark on an event (event == the part's event count when nothing followed it).
struct SongMark {
  Span span;
  std::uint32_t event = kNoEvent;
  SongMarkKind kind = SongMarkKind::Dynamic;
  std::uint8_t value = 0;
  Span text;
};

// n[ ... ]: `actual` notes in the time of `normal` (3 in 2, 5 in 4, 6 in 4, 7 in 4 ...).
struct SongTuplet {
  Span span;  // from the opening token to the closing bracket
  std::uint32_t firstEvent = 0, endEvent = 0;  // events [firstEvent, endEvent)
  std::int32_t actual = 3, normal = 2;
};

struct SongSlur {
  Span open, close;
  std::uint32_t firstEvent = 0, lastEvent = 0;
};

// A bar of a part: what lies between two bar lines (or braces that start and end repeats).
struct SongBar {
  Span line;        // the bar line that ends it; empty at the end of a part without one
  Fraction start;   // written position of its first event
  Fraction filled;  // the length of its events
  Fraction metre;   // what it should hold: the time signature's bar, or the pickup
  std::uint32_t firstEvent = 0, endEvent = 0;
  bool pickup = false;
};

enum class SongStructureKind : std::uint8_t {
  RepeatBegin,     // R{ or Rn{: times = n (2 for R{)
  RepeatEnd,       // the } of a repeat
  EndingsBegin,    // A{
  EndingNext,      // | inside A{ }: the next ending starts
  EndingsEnd,      // the } of A{
  Segno,
  ToCoda,
  DalSegno,        // DS
  DaCapo,          // DC
  Fine,
};

// Repeats, endings and jumps, in text order; each stands before event `event`.
struct SongStructure {
  Span span;
  std::uint32_t event = 0;
  SongStructureKind kind = SongStructureKind::RepeatBegin;
  std::int32_t times = 2;
  bool percent = false;  // Rn{ drawn with a percent sign (n > 2)
};

enum class SongChangeKind : std::uint8_t { Key, Time, Tempo };

// A key, time or tempo token; it holds from event `event` on.
struct SongChange {
  Span span;
  std::uint32_t event = 0;
  Fraction position;  // written position
  SongChangeKind kind = SongChangeKind::Key;
  // Key: the MIDI key of degree 1, and whether it was written as a minor key (6=A).
  std::uint8_t tonic = 60;
  bool minor = false;
  // Time: beats / beatUnit per bar, and the pickup bar (0 when none).
  std::int32_t beats = 4, beatUnit = 4;
  Fraction pickup;
  // Tempo: beatsPerMinute of the note `beat` (1/4 a crotchet, 3/8 a dotted crotchet).
  Fraction beat{1, 4};
  double beatsPerMinute = 84;
};

// A syllable of a verse and the event that takes it.
struct SongSyllable {
  Span text;                       // its bytes, punctuation included, hyphen left out
  std::uint32_t event = kNoEvent;  // none when the verse has more syllables than notes
  bool hyphen = false;             // a hyphen follows it to the next syllable
  bool joined = false;             // holds a _ that joins syllables on one note
  bool extender = false;           // __ : held over the notes that follow
};

struct SongVerse {
  Span span;       // the L: or H: line(s)
  std::int32_t number = 0;  // 1. 2. ... written before it; 0 when none
  bool characters = false;  // H: one Chinese character a syllable
  std::vector<SongSyllable> syllables;
};

// chords=c2. g:7 c: a chord symbol over the notes from `start` for `length`.
struct SongChordSymbol {
  Span span;
  Fraction start, length;
};

// One part (voice) of a score.
struct SongPart {
  std::string instrument;    // instrument= as written, UTF-8 (empty when none)
  Span instrumentSpan;
  std::int32_t score = 0;    // which piece of the file (NextScore counts up), from 0
  std::vector<SongEvent> events;
  std::vector<SongPitch> pitches;
  std::vector<SongGrace> graces;
  std::vector<SongMark> marks;
  std::vector<SongTuplet> tuplets;
  std::vector<SongSlur> slurs;
  std::vector<SongBar> bars;
  std::vector<SongStructure> structure;
  std::vector<SongChange> changes;  // the first ones, before any event, are its starting state
  std::vector<SongVerse> verses;
  std::vector<SongChordSymbol> chords;
  std::vector<Span> unknown;        // tokens kept without meaning
};

// title=, composer= ... as written (UTF-8), every one kept, in text order.
struct SongHeader {
  Span span;
  std::string name;
  std::string value;
};

// A block kept as written and neither played nor drawn (LP: ... :LP, LPH:, Harm:, frets=).
struct SongKept {
  Span span;
  std::string_view kind;  // "LP", "LPH", "Harm", "frets"
};

struct Song {
  std::vector<SongHeader> headers;
  std::vector<SongPart> parts;
  std::vector<SongKept> kept;
  std::vector<Span> layout;  // layout words honoured or ignored without changing the music

  // The first header of that name's value, or empty.
  std::string_view Header(std::string_view name) const {
    for (const SongHeader& h : headers) {
      if (h.name == name) return h.value;
    }
    return {};
  }
};

enum class SongFindingKind : std::uint8_t {
  BarTooShort,        // at the bar line
  BarTooLong,         // at the bar line
  NoteCrossesBar,     // at the note
  UnknownToken,       // at the token
  MoreSyllables,      // at the first syllable without a note
  FewerSyllables,     // at the verse
  LilyPondKept,       // at the first block; one finding for all
  NotDrawn,           // frets= and the like: kept, not drawn
  JumpWithoutTarget,  // DS with no Segno
  ExpansionBounded,   // repeats and jumps expanded past the bound: the rest is left out
  UnclosedBracket,    // R{ A{ n[ ( left open, or a closing one with nothing open
  ValueOutOfRange,    // a key beyond MIDI, a tuplet or repeat count too large
  LooksLikeJianpuLy,  // a classic score written with jianpu-ly habits (JianpuLyHints.h)
  TextTooLarge,       // more than kMaxSongTextBytes: nothing is read
};

// What in a song its writer most likely did not mean, in both languages.
struct SongFinding {
  TextPos where;
  Span span;
  SongFindingKind kind = SongFindingKind::UnknownToken;
  std::string english;  // UTF-8
  std::string chinese;  // UTF-8
};

}  // namespace tindral
