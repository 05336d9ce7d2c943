/*
 * Turns a song's words, chords, slurs, repeats and other marks into extra room in a row of tokens,
 * then into glyphs on a staff. FitSongMarks works on the whole row once its tokens have widths: it
 * changes bar lines, widens gaps and gives the notes a digest of their marks. For a staff's tokens
 * [a, b), SongStaffBands measures the height of the bands of marks, and LaySongMarks draws into
 * those bands, so the two must agree on when a mark is present. Sideways room comes from
 * FitSongMarks and, at the left edge, SongLeftRoom. A row without a song part gets no marks.
 */
#include "SongMarks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <cstdint>
#include <string>

// A song's marks laid out with its notes (SongMarks.h).

namespace tindral {

namespace {

// Null when the row has no song or its part index is out of range; the functions that take a row
// test this first and leave early.
const SongPart* PartOf(const EngravingRow& row) {
  if (!row.song || row.songPart >= row.song->parts.size()) return nullptr;
  return &row.song->parts[row.songPart];
}

// An empty, reversed or overlong span gives an empty view, so callers need no check of their own.
// The result points into `text` and lives no longer than it does.
std::string_view Bytes(std::string_view text, Span s) {
  if (s.begin >= s.end || s.end > text.size()) return {};
  return text.substr(s.begin, s.end - s.begin);
}

// The next code point of `s` from `p` (a lone byte when it is not UTF-8), and its length.
std::uint32_t NextCodePoint(std::string_view s, std::size_t p, std::size_t& len) {
  // `p` must be inside `s`. On a bad or cut-off sequence `len` stays 1, so a caller's loop moves
  // on by one byte and cannot stall.
  const auto c = static_cast<unsigned char>(s[p]);
  len = 1;
  if (c < 0xC0) return c;
  const std::size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  if (p + want > s.size()) return c;
  // Keeps the lead byte's payload bits; the loop adds six bits per following byte. For 拍 (E6 8B
  // 8D): 6, then 0x18B, then 0x62CD.
  std::uint32_t cp = c & (want == 2 ? 0x1F : want == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < want; ++k) {
    const auto b = static_cast<unsigned char>(s[p + k]);
    if ((b & 0xC0) != 0x80) return c;
    cp = (cp << 6) | (b & 0x3F);
  }
  len = want;
  return cp;
}

// Code points counted as a full character wide. The gap from 0x2000 to 0x2DFF and on to 0x2E7F
// holds signs such as … and ♯, which take the narrow width.
bool Wide(std::uint32_t cp) { return cp >= 0x1100 && !(cp >= 0x2000 && cp < 0x2E80); }

// Characters that hang to the right of a syllable instead of shifting its centre. The full-width
// digits 0xFF10 to 0xFF19 lie between the two ranges and are not among them.
bool Punctuation(std::uint32_t cp) {
  if (cp < 0x80) return cp == ',' || cp == '.' || cp == ';' || cp == ':' || cp == '!' || cp == '?' || cp == '\'' || cp == '"' || cp == ')';
  return (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF00 && cp <= 0xFF0F) || (cp >= 0xFF1A && cp <= 0xFF20) ||
         cp == 0x2019 || cp == 0x201D || cp == 0x2026;
}

// A syllable as drawn: its bytes with the _ that join syllables on one note shown as spaces.
QString SyllableText(std::string_view bytes) {
  QString s = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  s.replace(QLatin1Char('_'), QLatin1Char(' '));
  return s;
}

// FNV-1a, for the digest of an event's marks.
struct Digest {
  std::uint32_t h = 2166136261u;
  // Feeds the value byte by byte, lowest first, so the result does not depend on the machine's
  // byte order.
  void Add(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
      h ^= (v >> (8 * k)) & 0xFF;
      h *= 16777619u;
    }
  }
  void Add(std::string_view s) {
    for (char c : s) {
      h ^= static_cast<unsigned char>(c);
      h *= 16777619u;
    }
    // Ends the string with a value whose first byte, 0xFF, cannot occur in UTF-8, so adding "ab"
    // then "c" differs from adding "a" then "bc".
    Add(0xFFu);
  }
};

// Per event, its note's token (every event has one).
std::vector<std::uint32_t> NoteTokens(const RowLayout& row, std::size_t events) {
  // The indices hold only as long as no token is inserted or removed; FitSongMarks therefore
  // inserts its opening bar as its last step.
  std::vector<std::uint32_t> out(events, Token::kNone);
  for (std::size_t k = 0; k < row.tokens.size(); ++k) {
    const Token& t = row.tokens[k];
    if (t.kind == TokenKind::Note && t.event < events) out[t.event] = static_cast<std::uint32_t>(k);
  }
  return out;
}

double RepeatBarWidth(GlyphKind kind, const Measures& m) {
  // A heavy stroke of 2.5 lines, a gap, a thin line, a gap and the dots' diameter. With u = 20,
  // line = 1 and dotRadius = 1.5 this is 2.5 + 3 + 1 + 3 + 3 = 12.5. A two-sided repeat shares the
  // heavy stroke, so it takes 25 - 2.5 = 22.5.
  const double one = 2.5 * m.line + 0.15 * m.u + m.line + 0.15 * m.u + 2 * m.dotRadius;
  if (kind == GlyphKind::RepeatBoth) return 2 * one - 2.5 * m.line;
  return one;
}

// A grace without pitches still takes one column of 0.4 units. FitSongMarks and SongLeftRoom
// reserve this width and LaySongMarks steps by it, so they must use the same function.
double GraceWidth(const SongGrace& g, const Measures& m) { return std::max<int>(1, g.pitchCount) * 0.4 * m.u; }
inline double GraceSize(const Measures& m) { return 0.55 * m.u; }

// Underlines of a grace note: 1 for a quaver, 2 for a semiquaver ...
int GraceUnderlines(const SongGrace& g) {
  int k = 0;
  Fraction v(1, 4);
  // Halves a quarter until it is no longer than the grace, at most four times. A length of 1/16
  // goes 1/4, 1/8, 1/16 and gives 2; a dotted 3/16 stops at 1/8 and gives 1. The test for a
  // positive length gives 0 lines to a zero length.
  while (v > g.length && k < 4 && g.length > Fraction{}) {
    v = v * Fraction(1, 2);
    ++k;
  }
  return k;
}

// Where the endings of each A{ } stand: [first, end) events and the ending's number.
struct Ending {
  std::uint32_t first = 0, end = 0;
  int number = 1;
  bool last = false;
};

// Walks the structure in order. Begin at event 8, next at 12 and end at 16 gives [8, 12) as number
// 1 and [12, 16) as number 2, the last. Numbers start at 1 again in the next group.
std::vector<Ending> Endings(const SongPart& p) {
  std::vector<Ending> out;
  std::size_t groupStart = 0;
  for (const SongStructure& s : p.structure) {
    if (s.kind == SongStructureKind::EndingsBegin) {
      // `groupStart` marks where the open group begins in `out`. While no group is open it equals
      // out.size(), which makes a stray EndingNext or EndingsEnd do nothing.
      groupStart = out.size();
      out.push_back({s.event, s.event, 1, false});
    } else if (s.kind == SongStructureKind::EndingNext && out.size() > groupStart) {
      out.back().end = s.event;
      out.push_back({s.event, s.event, out.back().number + 1, false});
    } else if (s.kind == SongStructureKind::EndingsEnd && out.size() > groupStart) {
      out.back().end = s.event;
      out.back().last = true;
      groupStart = out.size();
    }
  }
  if (!out.empty() && out.back().end == out.back().first) {  // left open: on to the part's end
    out.back().end = static_cast<std::uint32_t>(p.events.size());
    out.back().last = true;
  }
  // An ending with no events has nothing to stand over. Dropping it also lets callers use `end -
  // 1` as the last event without going below `first`.
  std::erase_if(out, [](const Ending& e) { return e.end <= e.first; });
  return out;
}

// Looks through the whole part, not just the staff at hand, so a single ToCoda or Fine changes the
// words of the part's jumps wherever they stand.
bool HasStructure(const SongPart& p, SongStructureKind kind) {
  return std::any_of(p.structure.begin(), p.structure.end(), [&](const SongStructure& s) { return s.kind == kind; });
}

// The words of a jump: D.C., D.S., with al Fine or al Coda as the part goes on.
QString JumpText(const SongPart& p, SongStructureKind kind) {
  if (kind == SongStructureKind::Fine) return QStringLiteral("Fine");
  QString t = kind == SongStructureKind::DaCapo ? QStringLiteral("D.C.") : QStringLiteral("D.S.");
  // The coda is tested first: a part that has both a ToCoda and a Fine reads "al Coda".
  if (HasStructure(p, SongStructureKind::ToCoda)) return t + QStringLiteral(" al Coda");
  if (HasStructure(p, SongStructureKind::Fine)) return t + QStringLiteral(" al Fine");
  return t;
}

QString DynamicText(std::uint8_t value) {
  // A mark's value is an index into this table, so the order of the names matters. A value past
  // the end gives an empty text.
  static const char* const kNames[] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff", "sf", "sfz", "fp", "sfp"};
  return value < std::size(kNames) ? QString::fromLatin1(kNames[value]) : QString();
}

// The height of a chord's stacked notes above its first one's digit and octave dots (from the
// baseline up, positive); 0 for a single note.
double StackHeight(const SongPart& p, const SongEvent& ev, const Measures& m) {
  // Adds up from the baseline the same steps that LaySongMarks takes when it stacks the digits; a
  // change to one needs the same change in the other. With u = 20 and digitHeight = 14, two notes
  // without octave dots take 14 + 4.4 + 14 = 32.4.
  if (ev.pitchCount < 2 || ev.firstPitch + ev.pitchCount > p.pitches.size()) return 0;
  // The first note's dots below its digit do not add to the height above, hence the lower limit of
  // 0. Higher notes do count theirs, since those dots push the digit up.
  const int up0 = std::clamp<int>(p.pitches[ev.firstPitch].octave, 0, kMostMarks);
  double top = m.digitHeight + (up0 > 0 ? 0.16 * m.u + up0 * m.dotStep : 0);
  for (std::size_t k = 1; k < ev.pitchCount; ++k) {
    const int oct = std::clamp<int>(p.pitches[ev.firstPitch + k].octave, -kMostMarks, kMostMarks);
    top += 0.22 * m.u + (oct < 0 ? 0.1 * m.u - oct * m.dotStep : 0) + m.digitHeight +
           (oct > 0 ? 0.16 * m.u + oct * m.dotStep : 0);
  }
  return top;
}

// The first index of a list in event order whose event is at least `event`.
template <typename List, typename Key>
std::size_t FirstFrom(const List& list, std::size_t event, Key key) {
  // A binary search: the list must be in ascending order of `key`. When no entry qualifies the
  // result is the list's size, which ends the callers' loops at once.
  return static_cast<std::size_t>(
      std::partition_point(list.begin(), list.end(), [&](const auto& x) { return key(x) < event; }) - list.begin());
}

// The staff's events: [first, last] of its note tokens.
void StaffEvents(const RowLayout& row, std::size_t a, std::size_t b, SongBands& bands) {
  // First greater than last means a staff without notes, for instance one that holds only dashes
  // of a note begun earlier. SongStaffBands and LaySongMarks test for this before using either
  // number.
  bands.firstEvent = 1;
  bands.lastEvent = 0;
  bool any = false;
  for (std::size_t k = a; k < b; ++k) {
    const Token& t = row.tokens[k];
    if (t.kind != TokenKind::Note) continue;
    if (!any) bands.firstEvent = t.event;
    bands.lastEvent = t.event;
    any = true;
  }
}

// Whether a slur or tuplet list (in text order) has one over events [e0, e1]; `to` gives its
// last event. Nested ones open before reach back a few.
template <typename List, typename First, typename Last, typename Fn>
void EachOver(const List& list, std::size_t e0, std::size_t e1, First first, Last last, Fn fn) {
  // Entries from here on begin after the staff and cannot touch it. The step back of 16 entries
  // below reaches those that began on an earlier staff, and the test on `last` drops the ones that
  // ended before e0.
  const std::size_t end = FirstFrom(list, e1 + 1, first);
  std::size_t from = FirstFrom(list, e0, first);
  from = from > 16 ? from - 16 : 0;
  for (std::size_t i = from; i < end; ++i)
    if (last(list[i]) >= e0) fn(list[i]);
}

}  // namespace

// An estimate without font metrics: 1.0 of the size for a wide character, 0.62 for others. `core`
// is the width up to the last character that is not punctuation. "ab," at size 10 is 18.6 wide
// with a core of 12.4, so the comma hangs to the right. `core` may be null.
double SongTextWidth(std::string_view utf8, double size, double* core) {
  double w = 0, coreW = 0;
  for (std::size_t p = 0; p < utf8.size();) {
    std::size_t len = 1;
    const std::uint32_t cp = NextCodePoint(utf8, p, len);
    w += (Wide(cp) ? 1.0 : 0.62) * size;
    // The test for 0 counts a leading punctuation mark too, so a text made only of punctuation
    // still has a core to be centred by.
    if (!Punctuation(cp) || coreW == 0) coreW = w;
    p += len;
  }
  if (core) *core = coreW;
  return w;
}

// Reads a note name, then a length that is skipped, then a quality after ':' and a bass after '/'.
// "bes:m7" becomes "B♭m7"; "fis2:dim/a" becomes "F♯°/A".
QString ChordSymbolText(std::string_view written, bool roman, int tonic) {
  std::size_t p = 0;
  if (written.empty()) return {};
  // Clearing this bit turns a lower-case ASCII letter into upper case. Text that does not start
  // with A to G is shown as it was written.
  const char letter = static_cast<char>(written[0] & ~0x20);
  if (letter < 'A' || letter > 'G') return QString::fromUtf8(written.data(), static_cast<qsizetype>(written.size()));
  ++p;
  int alter = 0;
  // Loops because the endings can repeat: "eses" is read as "s" and then "es", which gives -2. The
  // short form with a bare "s" counts only directly after A or E.
  for (;;) {
    const std::string_view rest = written.substr(p);
    if (rest.starts_with("is")) {
      alter += 1, p += 2;
    } else if (rest.starts_with("es")) {
      alter -= 1, p += 2;
    } else if (p == 1 && (letter == 'A' || letter == 'E') && rest.starts_with("s")) {
      alter -= 1, p += 1;  // as, es
    } else {
      break;
    }
  }
  while (p < written.size() && (std::isdigit(static_cast<unsigned char>(written[p])) || written[p] == '.')) ++p;
  std::string quality;
  std::string bass;
  if (p < written.size() && written[p] == ':') {
    ++p;
    while (p < written.size() && written[p] != '/') quality += written[p++];
  }
  if (p < written.size() && written[p] == '/') bass = std::string(written.substr(p + 1));
  // LilyPond's modifiers as a songbook writes them.
  if (quality == "m" || quality == "min") quality = "m";
  else if (quality == "maj" || quality == "maj7") quality = "maj7";
  else if (quality == "m7" || quality == "min7") quality = "m7";
  QString q = QString::fromStdString(quality);
  q.replace(QStringLiteral("dim"), QStringLiteral("°"));
  static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (roman) {
    static const char* const kRoman[] = {"I", "♭II", "II", "♭III", "III", "IV", "♯IV", "V", "♭VI", "VI", "♭VII", "VII"};
    // Semitones above the tonic. C++ keeps the sign of a remainder, so 24 is added to bring a
    // negative one back into 0 to 11. "bes" in a key with tonic 5 gives 11 - 1 - 5 = 5, which is
    // IV.
    const int degree = ((kSemitones[letter - 'A'] + alter - tonic) % 12 + 24) % 12;
    QString r = QString::fromUtf8(kRoman[degree]);
    // Lower case already says minor, so the "m" is taken off: "d:m7" with tonic 0 becomes "ii7".
    // "maj" also starts with m and has to be kept out.
    if (quality.starts_with('m') && !quality.starts_with("maj")) {
      r = r.toLower();
      q.remove(0, 1);
    }
    // The Roman form ends here, before the bass is looked at.
    return r + q;
  }
  QString name(QChar::fromLatin1(letter));
  if (alter > 0) name += QString(alter, u'♯');
  if (alter < 0) name += QString(-alter, u'♭');
  name += q;
  if (!bass.empty()) {
    QString b = QString::fromStdString(bass);
    if (!b.isEmpty()) b[0] = b[0].toUpper();
    b.replace(QStringLiteral("is"), QStringLiteral("♯"));
    b.replace(QStringLiteral("es"), QStringLiteral("♭"));
    name += QLatin1Char('/') + b;
  }
  return name;
}

// Needs tokens that already have their widths and gaps. It adds to those gaps and may insert a
// token, so it must run once on a freshly sized row; a second run would add the grace room again.
void FitSongMarks(RowLayout& row, const EngravingRow& part, const Measures& m) {
  const SongPart* sp = PartOf(part);
  if (!sp || row.tokens.empty()) return;
  const SongPart& p = *sp;
  const std::string_view text = part.songText;
  const std::size_t n = p.events.size();
  std::vector<std::uint32_t> tokenOf = NoteTokens(row, n);
  const auto noteToken = [&](std::size_t e) -> Token* {
    return e < n && tokenOf[e] != Token::kNone ? &row.tokens[tokenOf[e]] : nullptr;
  };

  // Repeat bar lines: the bar line a repeat's } is becomes :‖ (unless its endings follow, whose
  // first ones end with it instead), the one before R{ becomes ‖:.
  const auto barBefore = [&](std::size_t e) -> Token* {
    // An event at or past the end stands for the place after the last token, so a repeat that
    // closes the part finds the closing bar line.
    const std::size_t k = e < n ? tokenOf[e] : row.tokens.size();
    if (k == Token::kNone || k == 0 || row.tokens[k - 1].kind != TokenKind::Bar) return nullptr;
    return &row.tokens[k - 1];
  };
  const auto setBar = [&](Token* bar, GlyphKind kind) {
    if (!bar) return;
    // One bar line can close a repeat and open the next. Whichever sign comes second sees the
    // first in barKind and the two merge into RepeatBoth. The width then follows the final kind,
    // replacing that of the plain bar.
    const bool begin = bar->barKind == GlyphKind::RepeatBegin || kind == GlyphKind::RepeatBegin;
    const bool end = bar->barKind == GlyphKind::RepeatEnd || kind == GlyphKind::RepeatEnd;
    bar->barKind = begin && end ? GlyphKind::RepeatBoth : kind;
    bar->width = static_cast<float>(RepeatBarWidth(bar->barKind, m));
  };
  bool openingRepeat = false;
  for (std::size_t i = 0; i < p.structure.size(); ++i) {
    const SongStructure& s = p.structure[i];
    // Entries flagged as percent change no bar line.
    if (s.percent) continue;
    if (s.kind == SongStructureKind::RepeatEnd) {
      const bool endings = i + 1 < p.structure.size() && p.structure[i + 1].kind == SongStructureKind::EndingsBegin &&
                           p.structure[i + 1].event == s.event;
      // With a repeat up to event 8 and endings [8, 12) and [12, 16), the sign is left off the bar
      // before 8. The EndingNext at 12 puts it on the bar before 12 instead.
      if (!endings) setBar(barBefore(s.event), GlyphKind::RepeatEnd);
    } else if (s.kind == SongStructureKind::EndingNext) {
      setBar(barBefore(s.event), GlyphKind::RepeatEnd);
    } else if (s.kind == SongStructureKind::RepeatBegin) {
      if (Token* bar = barBefore(s.event)) {
        setBar(bar, GlyphKind::RepeatBegin);
      } else if (s.event == 0) {
        // The part's first note has no token before it to change, so a bar line is added at the
        // end of this function.
        openingRepeat = true;
      }
    }
  }

  // Grace notes: room before their note (after the token before it), or after it.
  for (const SongGrace& g : p.graces) {
    // A token's own width is left alone and the room goes into a gap. Graces before the first note
    // have no earlier gap to widen; SongLeftRoom makes room for them.
    Token* t = noteToken(g.event);
    if (!t) continue;
    const double w = GraceWidth(g, m);
    if (g.after) {
      t->gapAfter += static_cast<float>(w);
    } else if (tokenOf[g.event] > 0) {
      row.tokens[tokenOf[g.event] - 1].gapAfter += static_cast<float>(w);
    }
  }

  // Words: consecutive syllables of a verse stand at least their half widths apart, and a
  // hyphen's room more.
  const double size = LyricSize(m);
  for (const SongVerse& v : p.verses) {
    for (std::size_t s = 0; s + 1 < v.syllables.size(); ++s) {
      const SongSyllable &x = v.syllables[s], &y = v.syllables[s + 1];
      // Syllables out of range or not in rising order are passed over. This also makes sure that
      // there is at least one token between x and y whose gap can grow.
      if (x.event >= n || y.event >= n || y.event <= x.event) continue;
      double cx = 0, cy = 0;
      const double wx = SongTextWidth(Bytes(text, x.text), size, &cx);
      SongTextWidth(Bytes(text, y.text), size, &cy);
      // From x's digit's centre: its core's right half, its punctuation, then y's left half.
      const double need = (wx - cx / 2) + cy / 2 + (x.hyphen ? 0.9 * m.u : 0.3 * m.u);
      // Example with u = 20 and a hyphen: wx = 40, cx = 30 and cy = 20 need (40 - 15) + 10 + 18 =
      // 53. If the tokens give 45, the missing 8 is added below.
      const std::size_t kx = tokenOf[x.event], ky = tokenOf[y.event];
      double have = row.tokens[ky].lead;
      for (std::size_t k = kx; k < ky; ++k) have += row.tokens[k].width + row.tokens[k].gapAfter - row.tokens[k].lead;
      // The shortfall goes into the gap just before y's note, so the tokens between keep their
      // spacing. The widened gap counts as given when the next verse is measured, so verses do not
      // add their needs together.
      if (have + kLayoutEps < need) row.tokens[ky - 1].gapAfter += static_cast<float>(need - have);
    }
  }

  // The digest of each event's marks.
  std::vector<Digest> digest(n);
  // Marks may name an event past the part's end; those are left out of the digest.
  const auto add = [&](std::size_t e, std::uint32_t v) {
    if (e < n) digest[e].Add(v);
  };
  for (std::size_t e = 0; e < n; ++e) {
    const SongEvent& ev = p.events[e];
    digest[e].Add(ev.flags);
    digest[e].Add(static_cast<std::uint32_t>(ev.kind));
    // Starts at 1 because the first pitch is drawn as the note's own digit; the rest are the
    // stacked ones LaySongMarks adds.
    for (std::size_t k = 1; k < ev.pitchCount && ev.firstPitch + k < p.pitches.size(); ++k) {
      const SongPitch& q = p.pitches[ev.firstPitch + k];
      // One byte per field. The masks keep a negative octave or accidental from spilling into its
      // neighbours: degree 3, octave -1, accidental 1 packs to 0x1FF03.
      digest[e].Add(static_cast<std::uint32_t>(q.degree) | static_cast<std::uint32_t>(q.octave & 0xFF) << 8 |
                    static_cast<std::uint32_t>(q.accidental & 0xFF) << 16);
    }
  }
  // A syllable's hyphen and extender reach to the next one, which may stand on a later system.
  for (const SongVerse& v : p.verses) {
    for (std::size_t s = 0; s < v.syllables.size(); ++s) {
      const SongSyllable& x = v.syllables[s];
      if (x.event >= n) continue;
      digest[x.event].Add(Bytes(text, x.text));
      // The bit for s == 0 is there because the verse number is drawn beside the first syllable.
      // Verse 2's first syllable with a hyphen packs to 0x205.
      digest[x.event].Add(static_cast<std::uint32_t>(v.number) << 8 | x.hyphen | x.extender << 1 | (s == 0) << 2);
      if (s + 1 < v.syllables.size()) {
        // The distance, not the event's index, so events added earlier in the part do not change
        // this value.
        digest[x.event].Add(v.syllables[s + 1].event - x.event);
        digest[x.event].Add(Bytes(text, v.syllables[s + 1].text));
      }
    }
  }
  // The base numbers differ between kinds of mark, so an ending and a slur at one event add
  // different values. An ending over [8, 12) adds 0x4504 to event 8 and its closing value to event
  // 11.
  for (const Ending& en : Endings(p)) add(en.first, 0x4500u + (en.end - en.first)), add(en.end - 1, 0x4600u + en.last);
  for (const SongGrace& g : p.graces) add(g.event, 0x6700u + g.after + (g.pitchCount << 1));
  for (const SongMark& k : p.marks) {
    if (k.event >= n) continue;
    digest[k.event].Add(static_cast<std::uint32_t>(k.kind) << 8 | k.value);
    digest[k.event].Add(Bytes(text, k.text));
  }
  for (const SongTuplet& t : p.tuplets) {
    add(t.firstEvent, 0x7400u + static_cast<std::uint32_t>(t.actual));
    if (t.endEvent > 0) add(t.endEvent - 1, 0x7500u);
  }
  for (const SongSlur& s : p.slurs) add(s.firstEvent, 0x5300u), add(s.lastEvent, 0x5400u);
  for (const SongStructure& s : p.structure) {
    add(s.event, 0x4100u + static_cast<std::uint32_t>(s.kind));
    // A jump's words are drawn at the end of the note before the entry's event, so that note's
    // digest has to change with it as well.
    if (s.event > 0) add(s.event - 1, 0x4200u + static_cast<std::uint32_t>(s.kind));
  }
  if (!p.chords.empty()) {
    std::size_t e = 0;
    for (const SongChordSymbol& c : p.chords) {
      // Starts are in whole notes and token times in quarter beats: a start of 3/8 is 1.5 beats.
      // `e` only moves forward through the loop, so the chords must be in time order.
      const double at = (c.start * Fraction(4)).ToDouble();
      while (e + 1 < n && tokenOf[e + 1] != Token::kNone && row.tokens[tokenOf[e + 1]].time <= at + kLayoutEps) ++e;
      if (e < n) digest[e].Add(Bytes(text, c.span));
    }
  }
  // What every event's drawing may depend on: the words of a jump, Roman chord symbols and the
  // key they are read in.
  Digest whole;
  whole.Add(HasStructure(p, SongStructureKind::ToCoda) | HasStructure(p, SongStructureKind::Fine) << 1);
  if (!p.chords.empty() && part.song) {
    for (Span s : part.song->layout) whole.Add(Bytes(text, s));
    for (const SongChange& c : p.changes)
      if (c.kind == SongChangeKind::Key) {
        whole.Add(c.tonic);
        break;
      }
  }
  for (std::size_t e = 0; e < n; ++e) {
    // Mixed into the events' digests last, so that a change of the part-wide facts alters them
    // all. The low bit is then forced on, which keeps the stored value from being 0.
    digest[e].Add(whole.h);
    if (Token* t = noteToken(e)) t->songMarks = digest[e].h | 1u;
  }

  // Inserting at the front moves the other tokens up by one, after which tokenOf no longer fits
  // the row. Nothing that looks up a token by event may come after this.
  if (openingRepeat) {
    Token bar;
    bar.kind = TokenKind::Bar;
    bar.barKind = GlyphKind::RepeatBegin;
    bar.event = Token::kNone;
    bar.width = static_cast<float>(RepeatBarWidth(GlyphKind::RepeatBegin, m));
    bar.gapAfter = static_cast<float>(m.barGap);
    row.tokens.insert(row.tokens.begin(), bar);
  }
}

// The room still missing at the left once `have` is counted, plus that of the graces before the
// first note, which is added on top whatever `have` is.
double SongLeftRoom(const EngravingRow& part, const Measures& m, double have) {
  const SongPart* sp = PartOf(part);
  if (!sp) return 0;
  // The first column stands far enough in for the verse numbers, and for any word wider than
  // its note to be centred under it at the start of a system (up to a few characters' room).
  const double size = LyricSize(m);
  double need = 0;
  for (const SongVerse& v : sp->verses) {
    for (const SongSyllable& s : v.syllables) {
      double core = 0;
      SongTextWidth(Bytes(part.songText, s.text), size, &core);
      // Looks at every syllable, since a system may start at any of them. With u = 20, cell = 12
      // and core = 40 the word reaches 20 - 6 = 14 past the digit and needs 20 with the gap. The
      // cap is 40, the same two units LaySongMarks uses as its limit.
      need = std::max(need, std::min(2 * m.u, core / 2 - m.cell / 2 + 0.3 * m.u));
    }
    if (v.number == 0 || v.syllables.empty()) continue;
    double core = 0;
    SongTextWidth(Bytes(part.songText, v.syllables.front().text), size, &core);
    const double number = SongTextWidth(std::to_string(v.number) + ".", size);
    // The number stands to the left of the first syllable, so its width and the word's overhang
    // add up. A verse numbered 0 shows no number and was skipped above.
    need = std::max(need, number + 0.55 * m.u + std::max(0.0, core / 2 - m.cell / 2));
  }
  double graces = 0;
  for (const SongGrace& g : sp->graces)
    if (g.event == 0 && !g.after) graces += GraceWidth(g, m);
  return std::max(0.0, need - have) + graces;
}

// Heights are left at their defaults for kinds of mark that do not occur on the staff.
// LaySongMarks skips the groups whose band is 0, so a new mark needs its case here as well as
// there.
SongBands SongStaffBands(const EngravingRow& part, const RowLayout& row, std::size_t a, std::size_t b,
                         const Measures& m) {
  SongBands bands;
  bands.lyricLine = LyricLine(m);
  StaffEvents(row, a, b, bands);
  const SongPart* sp = PartOf(part);
  if (!sp || bands.lastEvent < bands.firstEvent) return bands;
  const SongPart& p = *sp;
  const std::size_t e0 = bands.firstEvent, e1 = bands.lastEvent, n = p.events.size();

  bool arcs = false, texts = false, signs = false;
  for (std::size_t e = e0; e <= e1 && e < n; ++e) {
    const SongEvent& ev = p.events[e];
    bands.stack = std::max(bands.stack, StackHeight(p, ev, m));
    arcs = arcs || ev.Has(kTieToNext);
    texts = texts || ev.Has(kFermata) || ev.kind == SongEventKind::BarsRest;
  }
  // A tie from the last note of the staff before ends here, and its second half is drawn from the
  // left edge.
  if (e0 > 0 && e0 - 1 < n && p.events[e0 - 1].Has(kTieToNext)) arcs = true;
  const auto slurFirst = [](const SongSlur& s) { return s.firstEvent; };
  const auto slurLast = [](const SongSlur& s) { return s.lastEvent; };
  EachOver(p.slurs, e0, e1, slurFirst, slurLast, [&](const SongSlur&) { arcs = true; });
  if (arcs) bands.arcs = 0.5 * m.u;
  if (bands.stack > 0) {
    const int up = std::max(0, int{row.tokens[a].shape.octave});
    (void)up;
    // The height a plain note already has above the baseline, raised by the highest octave dots on
    // the staff.
    double base = m.digitHeight + 0.3 * m.u;
    for (std::size_t k = a; k < b; ++k)
      if (row.tokens[k].kind == TokenKind::Note && row.tokens[k].shape.octave > 0)
        base = std::max(base, m.digitHeight + 0.16 * m.u + row.tokens[k].shape.octave * m.dotStep + 0.1 * m.u);
    // Keeps just what the stack needs beyond that height. With u = 20 and digitHeight = 14, a
    // stack of 32.4 gives 32.4 + 2 - 20 = 14.4.
    bands.stack = std::max(0.0, bands.stack + 0.1 * m.u - base);
  }
  bool tuplets = false;
  EachOver(p.tuplets, e0, e1, [](const SongTuplet& t) { return t.firstEvent; },
           [](const SongTuplet& t) { return t.endEvent > 0 ? t.endEvent - 1 : 0; }, [&](const SongTuplet&) { tuplets = true; });
  if (tuplets) bands.tuplets = 0.75 * m.u;

  bool dynamics = false;
  for (std::size_t i = FirstFrom(p.marks, e0, [](const SongMark& k) { return k.event; });
       i < p.marks.size() && p.marks[i].event <= e1; ++i) {
    switch (p.marks[i].kind) {
      case SongMarkKind::Dynamic:
      case SongMarkKind::Crescendo:
      case SongMarkKind::Decrescendo:
      case SongMarkKind::HairpinEnd:
      case SongMarkKind::TextBelow: dynamics = true; break;
      case SongMarkKind::TextAbove:
      case SongMarkKind::Rehearsal:
      case SongMarkKind::Breath:
      case SongMarkKind::Articulation:
      case SongMarkKind::Sign: texts = true; break;
      default: break;
    }
  }
  // A hairpin that began on an earlier staff goes on under this one.
  {
    const std::size_t i = FirstFrom(p.marks, e0, [](const SongMark& k) { return k.event; });
    // Goes back over at most eight marks. An end or a dynamic closes a hairpin, so nothing before
    // it can still be open. LaySongMarks searches with the same bounds; if they differed, a
    // hairpin could be drawn without its band.
    for (std::size_t j = i; j > 0 && j + 8 > i; --j) {
      const SongMarkKind k = p.marks[j - 1].kind;
      if (k == SongMarkKind::HairpinEnd || k == SongMarkKind::Dynamic) break;
      if (k == SongMarkKind::Crescendo || k == SongMarkKind::Decrescendo) dynamics = true;
    }
  }
  // Goes one event past the staff, because the words of a jump before event e1 + 1 are drawn at
  // the end of this staff's last note.
  for (std::size_t i = FirstFrom(p.structure, e0, [](const SongStructure& s) { return s.event; });
       i < p.structure.size() && p.structure[i].event <= e1 + 1; ++i) {
    switch (p.structure[i].kind) {
      case SongStructureKind::Segno:
      case SongStructureKind::ToCoda: signs = true; break;
      case SongStructureKind::DalSegno:
      case SongStructureKind::DaCapo:
        texts = true;
        // After a jump in a part with a ToCoda a second Coda sign is drawn, and that needs the
        // signs' band.
        signs = signs || HasStructure(p, SongStructureKind::ToCoda);
        break;
      case SongStructureKind::Fine: texts = true; break;
      default: break;
    }
  }
  if (texts) bands.texts = 1.0 * m.u;
  if (signs) bands.signs = 1.0 * m.u;
  if (dynamics) bands.dynamics = 1.1 * m.u;
  for (const Ending& en : Endings(p))
    if (en.first <= e1 && en.end > e0) bands.endings = 1.1 * m.u;
  if (!p.chords.empty()) {
    const double from = row.tokens[a].time, to = row.tokens[b - 1].time;
    for (const SongChordSymbol& c : p.chords) {
      const double at = (c.start * Fraction(4)).ToDouble();
      // LaySongMarks picks its chords by the same window of times, with the same tolerance.
      if (at + kLayoutEps >= from && at < to + kLayoutEps) {
        bands.symbols = 1.0 * m.u;
        break;
      }
    }
  }
  for (std::size_t v = 0; v < p.verses.size(); ++v) {
    const auto& syl = p.verses[v].syllables;
    const std::size_t i = FirstFrom(syl, e0, [](const SongSyllable& s) { return s.event; });
    // The last verse with words here sets the count, and silent verses before it keep their line:
    // if only the third verse sings on this staff, the count is 3.
    if (i < syl.size() && syl[i].event <= e1) bands.verses = static_cast<int>(v) + 1;
  }
  return bands;
}

// `bands` must come from SongStaffBands for the same row and the same [a, b). lefts[k - a] is the
// x of token k, and `notes` must be in event order, as they are searched by halving.
void LaySongMarks(const EngravingRow& part, int partIndex, const RowLayout& row, std::size_t a,
                  std::size_t b, const std::vector<double>& lefts, double baseline, const StaffHeights& base,
                  const SongBands& bands, std::span<const EngravedNote> notes, const Measures& m,
                  std::vector<Glyph>& out) {
  const SongPart* sp = PartOf(part);
  if (!sp || notes.empty() || bands.lastEvent < bands.firstEvent) return;
  const SongPart& p = *sp;
  const std::string_view text = part.songText;
  const std::size_t e0 = bands.firstEvent, e1 = bands.lastEvent, n = p.events.size();
  const auto note = [&](std::size_t e) -> const EngravedNote* {
    // Null means the event is not on this staff. The arcs, brackets and lines below rely on that
    // to run to the staff's edge.
    const auto it = std::partition_point(notes.begin(), notes.end(), [&](const EngravedNote& x) { return x.event < e; });
    return it != notes.end() && it->event == e ? &*it : nullptr;
  };
  const auto glyph = [&](GlyphKind kind, QRectF box, QString t = {}, double size = 0, bool centred = false,
                         std::optional<std::size_t> event = {}) {
    out.push_back({kind, box, std::move(t), size, centred, partIndex, event});
  };
  const double staffLeft = lefts.front() - row.tokens[a].lead - 0.3 * m.u;
  const double staffRight = lefts.back() + row.tokens[b - 1].width + 0.1 * m.u;
  const double r = m.dotRadius;

  // The bands from the notes up, and down.
  const double notesTop = baseline - base.above;
  // y grows downward, so going up means subtracting. Arcs dip 0.15 units into the notes' own space
  // to sit close to the digits.
  const double arcsBottom = notesTop - bands.stack + 0.15 * m.u;
  // Bands are piled in a fixed order: stack, arcs, tuplets, texts, signs, endings, symbols. A band
  // of height 0 makes its bottom and the next one's equal, so what lies above it moves down to the
  // notes.
  const double tupletsBottom = notesTop - bands.stack - bands.arcs;
  const double textsBottom = tupletsBottom - bands.tuplets;
  const double signsBottom = textsBottom - bands.texts;
  const double endingsBottom = signsBottom - bands.signs;
  const double symbolsBottom = endingsBottom - bands.endings;
  const double dynamicsTop = baseline + base.below;
  const double lyricsTop = dynamicsTop + bands.dynamics;

  // Stacked notes of a chord, above its first.
  for (const EngravedNote& nt : notes) {
    // The event indexes the part directly, so the notes must have been engraved from this same
    // part.
    const SongEvent& ev = p.events[nt.event];
    if (ev.pitchCount < 2 || ev.firstPitch + ev.pitchCount > p.pitches.size()) continue;
    // `top` is the highest y reached so far: the digit's upper edge or, with dots, the edge of the
    // highest one.
    double top = nt.digit.top();
    if (nt.octave > 0) top = m.OctaveDotAboveY(baseline, nt.octave - 1) - r;
    const double cx = nt.digit.center().x();
    for (std::size_t k = 1; k < ev.pitchCount; ++k) {
      const SongPitch& q = p.pitches[ev.firstPitch + k];
      const int oct = std::clamp<int>(q.octave, -kMostMarks, kMostMarks);
      // The baseline of the next digit up. Its dots below need room too: for octave -2 it rises by
      // a further 0.1 units and two dot steps.
      const double digitBase = top - 0.22 * m.u - (oct < 0 ? 0.1 * m.u - oct * m.dotStep : 0);
      const QRectF digit(nt.digit.left(), digitBase - m.digitHeight, m.cell, m.digitHeight);
      static const QString kDigits[] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                        QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                        QStringLiteral("6"), QStringLiteral("7")};
      glyph(GlyphKind::Digit, digit, kDigits[std::clamp<int>(q.degree, 0, 7)], 0, false, nt.event);
      const int acc = std::clamp<int>(q.accidental, -kMostMarks, kMostMarks);
      double ax = digit.left();
      for (int j = 0; j < std::abs(acc); ++j) {
        const double w = acc > 0 ? m.sharpWidth : m.flatWidth;
        // Accidentals are placed from the digit outward to the left, so several stand side by
        // side.
        ax -= w;
        glyph(acc > 0 ? GlyphKind::Sharp : GlyphKind::Flat,
              QRectF(ax, digitBase - m.digitHeight - 0.05 * m.u, w * 0.9, 0.55 * m.u), {}, 0, false, nt.event);
      }
      for (int j = 0; j < -oct; ++j)
        glyph(GlyphKind::OctaveDotBelow, QRectF(cx - r, digitBase + 0.1 * m.u + j * m.dotStep, 2 * r, 2 * r), {}, 0,
              false, nt.event);
      // The next note starts above this digit, or above its highest dot when it has any.
      top = digitBase - m.digitHeight;
      for (int j = 0; j < oct; ++j)
        glyph(GlyphKind::OctaveDotAbove,
              QRectF(cx - r, m.OctaveDotAboveY(digitBase, j) - r, 2 * r, 2 * r), {}, 0, false, nt.event);
      if (oct > 0) top = m.OctaveDotAboveY(digitBase, oct - 1) - r;
    }
  }

  // Ties and slurs: arcs from one digit's centre to the other's, or to the staff's edge when the
  // other note is on another staff. A tie across a bar line repeats the digit: it is a note.
  const auto arc = [&](std::size_t from, std::size_t to, double height) {
    const EngravedNote* x = note(from);
    const EngravedNote* y = note(to);
    if (!x && !y) return;
    const double l = x ? x->digit.center().x() + 0.05 * m.u : staffLeft;
    double rr = y ? y->digit.center().x() - 0.05 * m.u : staffRight;
    // Keeps an arc at least 0.4 units wide when the two digits stand close together or the edge is
    // near.
    if (rr < l + 0.4 * m.u) rr = l + 0.4 * m.u;
    // Short arcs are flatter. With u = 20 a tie 40 wide gets 2.4 + 2.4 = 4.8; its limit of 7 is
    // reached at a width of about 77.
    const double h = std::min(height, 0.12 * m.u + 0.06 * (rr - l));
    // The glyph belongs to the first note when that is on this staff, otherwise to the second.
    glyph(GlyphKind::Arc, QRectF(l, arcsBottom - h, rr - l, h), {}, 0, false, x ? from : to);
  };
  if (bands.arcs > 0) {
    // Starts one event early for the tie that comes in from the staff before.
    for (std::size_t e = e0 > 0 ? e0 - 1 : 0; e <= e1 && e + 1 < n; ++e)
      if (p.events[e].Has(kTieToNext)) arc(e, e + 1, 0.35 * m.u);
    EachOver(p.slurs, e0, e1, [](const SongSlur& s) { return s.firstEvent; },
             [](const SongSlur& s) { return s.lastEvent; },
             [&](const SongSlur& s) { arc(s.firstEvent, s.lastEvent, 0.45 * m.u); });
  }

  // Tuplets: an arc over the group and its number over the arc.
  if (bands.tuplets > 0) {
    EachOver(p.tuplets, e0, e1, [](const SongTuplet& t) { return t.firstEvent; },
             [](const SongTuplet& t) { return t.endEvent > 0 ? t.endEvent - 1 : 0; }, [&](const SongTuplet& t) {
               if (t.endEvent <= t.firstEvent) return;
               const EngravedNote* x = note(t.firstEvent);
               const EngravedNote* y = note(t.endEvent - 1);
               // A group cut by a system break runs to the staff's edge on the side where its note
               // is missing.
               const double l = x ? x->digit.left() : staffLeft;
               const double rr = y ? y->digit.right() : staffRight;
               const double h = 0.25 * m.u;
               glyph(GlyphKind::Arc, QRectF(l, tupletsBottom - 0.05 * m.u - h, rr - l, h), {}, 0, false, t.firstEvent);
               // The number fills the top 0.45 units of the band; with the arc's 0.25 and the 0.05
               // under it this makes the 0.75 that SongStaffBands sets.
               glyph(GlyphKind::ItalicText, QRectF((l + rr) / 2 - 0.5 * m.u, textsBottom, m.u, 0.45 * m.u),
                     QString::number(t.actual), 0.5 * m.u, true, t.firstEvent);
             });
  }

  // Grace notes: small digits before (or after) their note, raised, underlined by their value.
  for (std::size_t i = FirstFrom(p.graces, e0, [](const SongGrace& g) { return g.event; });
       i < p.graces.size() && p.graces[i].event <= e1;) {
    const std::size_t e = p.graces[i].event;
    // [i, j) are the graces of one event; the two passes below lay those before the note and those
    // after it.
    std::size_t j = i;
    while (j < p.graces.size() && p.graces[j].event == e) ++j;
    const EngravedNote* nt = note(e);
    if (nt) {
      for (int side = 0; side < 2; ++side) {
        double width = 0;
        for (std::size_t k = i; k < j; ++k)
          if (p.graces[k].after == (side == 1)) width += GraceWidth(p.graces[k], m);
        if (width == 0) continue;
        // Graces before the note end just left of its box, in the gap that FitSongMarks widened,
        // or in SongLeftRoom's room for the first note.
        double x = side == 0 ? nt->box.left() - width - 0.05 * m.u : nt->digit.right() + 0.1 * m.u;
        const double gs = GraceSize(m);
        const double gBase = baseline - 0.4 * m.u;
        for (std::size_t k = i; k < j; ++k) {
          const SongGrace& g = p.graces[k];
          if (g.after != (side == 1)) continue;
          const double w = GraceWidth(g, m);
          QString digits;
          int octave = 0;
          for (std::size_t q = 0; q < g.pitchCount && g.firstPitch + q < p.pitches.size(); ++q) {
            digits += QChar(u'0' + std::clamp<int>(p.pitches[g.firstPitch + q].degree, 0, 7));
            // A grace chord shows its pitches as digits side by side, with the octave dots of its
            // first pitch alone.
            if (q == 0) octave = p.pitches[g.firstPitch].octave;
          }
          glyph(GlyphKind::Text, QRectF(x, gBase - 0.75 * gs, w, 0.75 * gs), digits, gs, true, e);
          const double gr = 0.7 * r;
          for (int d = 0; d < std::clamp(octave, 0, 3); ++d)
            glyph(GlyphKind::OctaveDotAbove, QRectF(x + w / 2 - gr, gBase - 0.75 * gs - 0.1 * m.u - (d + 1) * 2.5 * gr, 2 * gr, 2 * gr),
                  {}, 0, false, e);
          const int lines = GraceUnderlines(g);
          for (int d = 0; d < lines; ++d)
            glyph(GlyphKind::Rule, QRectF(x + 0.05 * m.u, gBase + 0.08 * m.u + d * 0.12 * m.u, w - 0.1 * m.u, std::max(1.0, 0.05 * m.u)),
                  {}, 0, false, e);
          // Dots below start under the underlines, so their place depends on the number of lines.
          for (int d = 0; d < std::clamp(-octave, 0, 3); ++d)
            glyph(GlyphKind::OctaveDotBelow,
                  QRectF(x + w / 2 - gr, gBase + 0.12 * m.u + lines * 0.12 * m.u + d * 2.5 * gr, 2 * gr, 2 * gr), {}, 0, false, e);
          x += w;
        }
      }
    }
    // Outside the test for the note, so the loop goes on even when the event has no note on this
    // staff.
    i = j;
  }

  // Texts and signs over the notes.
  const double textH = bands.texts;
  const QRectF textBand(0, textsBottom - textH, 0, textH);
  const auto above = [&](GlyphKind kind, double x, double w, QString t, double size, bool centred, std::size_t e) {
    glyph(kind, QRectF(x, textBand.top(), w, textH), std::move(t), size, centred, e);
  };
  if (bands.texts > 0 || bands.signs > 0) {
    for (const EngravedNote& nt : notes) {
      const SongEvent& ev = p.events[nt.event];
      const double cx = nt.digit.center().x();
      if (ev.Has(kFermata))
        glyph(GlyphKind::Fermata, QRectF(cx - 0.4 * m.u, textsBottom - 0.5 * m.u, 0.8 * m.u, 0.4 * m.u), {}, 0, false,
              nt.event);
      if (ev.kind == SongEventKind::BarsRest && ev.bar < p.bars.size() && p.bars[ev.bar].metre > Fraction{}) {
        // The number of bars the rest lasts: a length of 3 in a metre of 3/4 gives 4. The test
        // above for a positive metre prevents a division by zero.
        const Fraction bars = ev.length / p.bars[ev.bar].metre;
        above(GlyphKind::Text, nt.box.left(), nt.box.width(), QString::number(bars.num / std::max<std::int64_t>(1, bars.den)),
              0.7 * m.u, true, nt.event);
      }
    }
    for (std::size_t i = FirstFrom(p.marks, e0, [](const SongMark& k) { return k.event; });
         i < p.marks.size() && p.marks[i].event <= e1; ++i) {
      const SongMark& k = p.marks[i];
      const EngravedNote* nt = note(k.event);
      if (!nt) continue;
      const QString t = QString::fromUtf8(Bytes(text, k.text).data(), static_cast<qsizetype>(Bytes(text, k.text).size()));
      const double size = 0.65 * m.u;
      switch (k.kind) {
        case SongMarkKind::TextAbove:
          above(GlyphKind::ItalicText, nt->box.left(), SongTextWidth(Bytes(text, k.text), size) + 0.2 * m.u, t, size, false, k.event);
          break;
        case SongMarkKind::Rehearsal: {
          // The label goes over the note after the event it is stored with. When that note is not
          // on this staff, it stays over its own.
          const EngravedNote* at = note(k.event + 1) ? note(k.event + 1) : nt;
          above(GlyphKind::Text, at->box.left() - 0.2 * m.u, SongTextWidth(Bytes(text, k.text), 0.8 * m.u) + 0.3 * m.u,
                QStringLiteral("[") + t + QStringLiteral("]"), 0.8 * m.u, false, k.event);
          break;
        }
        case SongMarkKind::Breath:
          above(GlyphKind::Text, nt->box.right(), 0.5 * m.u, QStringLiteral("V"), 0.55 * m.u, true, k.event);
          break;
        case SongMarkKind::Articulation:
        case SongMarkKind::Sign: {
          // Four names are swapped for their signs; other text is shown as it was written.
          QString shown = t;
          if (t == QLatin1String("staccato")) shown = QStringLiteral("▾");
          else if (t == QLatin1String("accent")) shown = QStringLiteral(">");
          else if (t == QLatin1String("tenuto")) shown = QStringLiteral("–");
          else if (t == QLatin1String("marcato")) shown = QStringLiteral("^");
          // At least the digit's width, so that a narrow sign still has a box centred on the
          // digit.
          const double w = std::max(nt->digit.width(), SongTextWidth(shown.toStdString(), 0.55 * m.u));
          above(GlyphKind::Text, nt->digit.center().x() - w / 2, w, shown, 0.55 * m.u, true, k.event);
          break;
        }
        default: break;
      }
    }
    // Segno and the Coda over the note they stand before; the words of a jump at the end of the
    // note before it.
    const bool coda = HasStructure(p, SongStructureKind::ToCoda);
    for (std::size_t i = FirstFrom(p.structure, e0, [](const SongStructure& s) { return s.event; });
         i < p.structure.size() && p.structure[i].event <= e1 + 1; ++i) {
      const SongStructure& s = p.structure[i];
      const double sign = 0.8 * m.u;
      // For an entry at e1 + 1 `at` is null and `before` is the staff's last note: jump words end
      // this staff, while a Segno is drawn on the next one.
      const EngravedNote* at = s.event <= e1 ? note(s.event) : nullptr;
      const EngravedNote* before = s.event > 0 ? note(s.event - 1) : nullptr;
      switch (s.kind) {
        case SongStructureKind::Segno:
        case SongStructureKind::ToCoda:
          if (at)
            glyph(s.kind == SongStructureKind::Segno ? GlyphKind::Segno : GlyphKind::Coda,
                  QRectF(at->box.left() - 0.1 * m.u - sign / 2, signsBottom - sign - 0.1 * m.u, sign * 0.8, sign), {}, 0, false, s.event);
          break;
        // In a part with a ToCoda, D.C. and D.S. also put a Coda sign over the note that follows
        // them.
        case SongStructureKind::DalSegno:
        case SongStructureKind::DaCapo:
        case SongStructureKind::Fine:
          if (before) {
            const QString t = JumpText(p, s.kind);
            const double w = SongTextWidth(t.toStdString(), 0.65 * m.u) + 0.2 * m.u;
            // Set from the right: the box ends 0.3 units past the note's and grows to the left
            // with the text.
            above(GlyphKind::ItalicText, before->box.right() - w + 0.3 * m.u, w, t, 0.65 * m.u, false, s.event - 1);
          }
          if (at && coda && s.kind != SongStructureKind::Fine)
            glyph(GlyphKind::Coda, QRectF(at->box.left() - 0.1 * m.u - sign / 2, signsBottom - sign - 0.1 * m.u, sign * 0.8, sign), {}, 0,
                  false, s.event);
          break;
        default: break;
      }
    }
  }

  // Endings: a bracket over their bars, numbered where they begin, closed at the right but for
  // the last.
  if (bands.endings > 0) {
    for (const Ending& en : Endings(p)) {
      if (!(en.first <= e1 && en.end > e0)) continue;
      const EngravedNote* x = note(en.first);
      const EngravedNote* y = note(en.end - 1);
      const double l = x ? x->box.left() - 0.25 * m.u : staffLeft;
      const double rr = y ? y->box.right() + 0.25 * m.u : staffRight;
      const QRectF box(l, endingsBottom - 0.8 * m.u, rr - l - 0.1 * m.u, 0.7 * m.u);
      // The right side is closed when the ending finishes on this staff and is not the last. One
      // that goes on to the next staff stays open here.
      glyph(!en.last && y ? GlyphKind::VoltaClosed : GlyphKind::Volta, box, {}, 0, false, en.first);
      if (x)
        glyph(GlyphKind::Text, QRectF(l + 0.15 * m.u, box.top() + 0.05 * m.u, 1.2 * m.u, 0.6 * m.u),
              QString::number(en.number) + QLatin1Char('.'), 0.55 * m.u, false, en.first);
    }
  }

  // Chord symbols over the note they fall on.
  if (bands.symbols > 0) {
    // Roman numerals are read against the part's first key change, or against tonic 0 when there
    // is none; later changes do not alter them.
    int tonic = 0;
    for (const SongChange& c : p.changes)
      if (c.kind == SongChangeKind::Key) {
        tonic = c.tonic % 12;
        break;
      }
    bool roman = false;
    if (part.song)
      for (Span s : part.song->layout)
        if (Bytes(text, s) == "ChordsRoman") roman = true;
    const double from = row.tokens[a].time, to = row.tokens[b - 1].time;
    std::size_t k = a;
    for (const SongChordSymbol& c : p.chords) {
      const double at = (c.start * Fraction(4)).ToDouble();
      if (at + kLayoutEps < from || at >= to + kLayoutEps) continue;
      while (k + 1 < b && (row.tokens[k].kind != TokenKind::Note || row.tokens[k].time + kLayoutEps < at)) ++k;
      // `k` is kept from chord to chord and moves only forward, which again needs them in time
      // order. If it stops at a token that is not a note, the symbol is set slightly to the right
      // and belongs to no event.
      const double x = row.tokens[k].kind == TokenKind::Note ? lefts[k - a] : lefts[k - a] + 0.2 * m.u;
      const QString t = ChordSymbolText(Bytes(text, c.span), roman, tonic);
      const double size = 0.7 * m.u;
      glyph(GlyphKind::Text, QRectF(x, symbolsBottom - bands.symbols, SongTextWidth(t.toStdString(), size) + 0.2 * m.u, bands.symbols),
            t, size, false, row.tokens[k].kind == TokenKind::Note ? std::optional<std::size_t>(row.tokens[k].event) : std::nullopt);
    }
  }

  // Dynamics and hairpins under the notes.
  if (bands.dynamics > 0) {
    const double h = bands.dynamics;
    const double mid = dynamicsTop + h / 2;
    const std::size_t first = FirstFrom(p.marks, e0, [](const SongMark& k) { return k.event; });
    // A hairpin from an earlier staff: from the staff's left.
    double hairpinFrom = -1;
    GlyphKind hairpin = GlyphKind::Crescendo;
    // A hairpin carried over began at an event that is not on this staff, so its glyph is tied to
    // the staff's first event.
    std::size_t hairpinEvent = e0;
    for (std::size_t j = first; j > 0 && j + 8 > first; --j) {
      const SongMarkKind k = p.marks[j - 1].kind;
      if (k == SongMarkKind::HairpinEnd || k == SongMarkKind::Dynamic) break;
      if (k == SongMarkKind::Crescendo || k == SongMarkKind::Decrescendo) {
        hairpinFrom = staffLeft;
        hairpin = k == SongMarkKind::Crescendo ? GlyphKind::Crescendo : GlyphKind::Decrescendo;
        break;
      }
    }
    // Ends the open hairpin at `x`, if there is one. One no longer than half a unit is not drawn,
    // but it is still closed.
    const auto closeHairpin = [&](double x) {
      if (hairpinFrom < 0) return;
      if (x > hairpinFrom + 0.5 * m.u)
        glyph(hairpin, QRectF(hairpinFrom, mid - 0.25 * m.u, x - hairpinFrom, 0.5 * m.u), {}, 0, false, hairpinEvent);
      hairpinFrom = -1;
    };
    for (std::size_t i = first; i < p.marks.size() && p.marks[i].event <= e1; ++i) {
      const SongMark& k = p.marks[i];
      const EngravedNote* nt = note(k.event);
      if (!nt) continue;
      const double size = 0.75 * m.u;
      switch (k.kind) {
        case SongMarkKind::Dynamic: {
          const QString t = DynamicText(k.value);
          const double w = SongTextWidth(t.toStdString(), size) + 0.1 * m.u;
          // Must come before the dynamic is laid: the hairpin stops 0.1 units short of the
          // letters.
          closeHairpin(nt->digit.center().x() - w / 2 - 0.1 * m.u);
          glyph(GlyphKind::ItalicText, QRectF(nt->digit.center().x() - w / 2, dynamicsTop, w, h), t, size, true, k.event);
          break;
        }
        case SongMarkKind::Crescendo:
        case SongMarkKind::Decrescendo:
          // A new hairpin ends one that is still open, so two never overlap.
          closeHairpin(nt->digit.left());
          hairpinFrom = nt->digit.left();
          hairpin = k.kind == SongMarkKind::Crescendo ? GlyphKind::Crescendo : GlyphKind::Decrescendo;
          hairpinEvent = k.event;
          break;
        case SongMarkKind::HairpinEnd: closeHairpin(nt->box.right()); break;
        case SongMarkKind::TextBelow: {
          const std::string_view t = Bytes(text, k.text);
          glyph(GlyphKind::ItalicText, QRectF(nt->box.left(), dynamicsTop, SongTextWidth(t, 0.65 * m.u) + 0.2 * m.u, h),
                QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())), 0.65 * m.u, false, k.event);
          break;
        }
        default: break;
      }
    }
    // A hairpin still open runs to the staff's right edge; the next staff finds it by looking back
    // over the marks.
    closeHairpin(staffRight);
  }

  // The words, a line a verse: each syllable centred under its note by its character (the
  // punctuation after it hangs to the right), the verse number before the verse's first,
  // hyphens between the syllables of a word, an extender line under a melisma.
  const double size = LyricSize(m);
  const double line = bands.lyricLine;
  const double rule = std::max(1.0, 0.06 * m.u);
  for (std::size_t v = 0; v < p.verses.size() && static_cast<int>(v) < bands.verses; ++v) {
    const SongVerse& verse = p.verses[v];
    const auto& syl = verse.syllables;
    // Lines go by the verse's place in the part, so a verse keeps its line even where the one
    // above is silent.
    const double top = lyricsTop + static_cast<double>(v) * line;
    const double textBase = top + 0.8 * line;  // about where the characters' baseline falls
    std::size_t i = FirstFrom(syl, e0, [](const SongSyllable& s) { return s.event; });
    // An extender from a syllable on an earlier staff goes on from the staff's left (a hyphen
    // is not drawn again there).
    double pendingFrom = -1;
    if (i > 0 && syl[i - 1].event < e0) {
      const SongSyllable& prev = syl[i - 1];
      if (prev.extender) pendingFrom = staffLeft;
    }
    // No syllable of this verse stands here, so the held one's line crosses the whole staff.
    if (pendingFrom >= 0 && !(i < syl.size() && syl[i].event <= e1))
      glyph(GlyphKind::Rule, QRectF(pendingFrom, textBase, staffRight - pendingFrom, rule), {}, 0, false, e0);
    for (; i < syl.size() && syl[i].event <= e1; ++i) {
      const SongSyllable& s = syl[i];
      const EngravedNote* nt = note(s.event);
      if (!nt) continue;
      const std::string_view bytes = Bytes(text, s.text);
      double core = 0;
      const double width = SongTextWidth(bytes, size, &core);
      // SongLeftRoom made room for a word centred under a system's first note, up to a limit.
      const double left = std::max(staffLeft - 2 * m.u, nt->digit.center().x() - core / 2);
      if (pendingFrom >= 0) {
        // The line stops 0.2 units before the new syllable and is left out when 0.3 units or less
        // would remain.
        if (left - 0.2 * m.u > pendingFrom + 0.3 * m.u)
          glyph(GlyphKind::Rule, QRectF(pendingFrom, textBase, left - 0.2 * m.u - pendingFrom, rule), {}, 0, false, s.event);
        pendingFrom = -1;
      }
      if (!bytes.empty()) {
        glyph(GlyphKind::Text, QRectF(left, top, width + 0.2 * m.u, line), SyllableText(bytes), size, false, s.event);
        // Marks the glyph as a word of this verse, by index and not by the printed number. It must
        // directly follow the call that added the glyph.
        out.back().verse = static_cast<int>(v);
      }
      // `i` counts from the start of the verse, so the number shows once and not again on later
      // systems.
      if (i == 0 && verse.number != 0) {
        const QString number = QString::number(verse.number) + QLatin1Char('.');
        const double w = SongTextWidth(number.toStdString(), size);
        glyph(GlyphKind::Text, QRectF(left - 0.25 * m.u - w, top, w + 0.1 * m.u, line), number, size, false, s.event);
      }
      const double right = left + width;
      const SongSyllable* next = i + 1 < syl.size() ? &syl[i + 1] : nullptr;
      // Null both for the verse's last syllable and for one on a later staff; the hyphen tells the
      // two apart through `next`.
      const EngravedNote* nextNote = next && next->event <= e1 ? note(next->event) : nullptr;
      if (s.hyphen) {
        double nextLeft = staffRight;
        if (nextNote) {
          double nextCore = 0;
          SongTextWidth(Bytes(text, next->text), size, &nextCore);
          nextLeft = nextNote->digit.center().x() - nextCore / 2;
        }
        // The hyphen is between 0.15 and 0.35 units wide. With u = 20, right = 100 and nextLeft =
        // 112 the space allows 8, the limit makes it 7, and it starts at 102.5, midway. Before a
        // system break it stands close to its syllable instead, kept inside the staff.
        const double w = std::min(0.35 * m.u, std::max(0.15 * m.u, nextLeft - right - 0.2 * m.u));
        const double x = next && !nextNote ? std::min(right + 0.2 * m.u, staffRight - w) : (right + nextLeft - w) / 2;
        glyph(GlyphKind::Rule, QRectF(x, textBase - 0.3 * size, w, rule), {}, 0, false, s.event);
      }
      if (s.extender) {
        // To the end of the last note before the next syllable's, or on to the staff's end.
        const std::size_t until = next && next->event < n ? next->event : n;
        double to = staffRight;
        // The next syllable is on this staff or begins the next, so the line ends here at the last
        // held note's box. With syllables at events 4 and 7, notes 4 to 6 are looked at. Otherwise
        // it runs to the edge and goes on through `pendingFrom` on the next staff.
        if (until <= e1 + 1) {
          to = right;
          for (std::size_t e = s.event; e < until && e <= e1; ++e)
            if (const EngravedNote* x = note(e)) to = std::max(to, x->box.right());
        }
        // A word about as wide as the notes it is held on needs no line; this also leaves out
        // stubs of half a unit or less.
        if (to > right + 0.5 * m.u)
          glyph(GlyphKind::Rule, QRectF(right + 0.15 * m.u, textBase, to - right - 0.15 * m.u, rule), {}, 0, false, s.event);
      }
    }
  }
}

}  // namespace tindral
