/*
 * Finds a General MIDI program for a freely written instrument name by comparing normalized text.
 * The name is brought to one spelling and looked up whole, first among the aliases and then among
 * LilyPond's names; only if that fails is it looked up again without a trailing part number. The
 * overload that takes a list of names does all this first and turns to the caller's list last.
 * Nothing is cached: a call normalizes its name afresh and searches the tables in order.
 */
#include "PartInstrument.h"

#include <array>
#include <string>

namespace tindral {
namespace {

// LilyPond's midiInstrument names, indexed by program.
constexpr std::array<const char*, 128> kLilyPondNames = {
    "acoustic grand", "bright acoustic", "electric grand", "honky-tonk", "electric piano 1",
    "electric piano 2", "harpsichord", "clav", "celesta", "glockenspiel", "music box", "vibraphone",
    "marimba", "xylophone", "tubular bells", "dulcimer", "drawbar organ", "percussive organ",
    "rock organ", "church organ", "reed organ", "accordion", "harmonica", "concertina",
    "acoustic guitar (nylon)", "acoustic guitar (steel)", "electric guitar (jazz)",
    "electric guitar (clean)", "electric guitar (muted)", "overdriven guitar", "distorted guitar",
    "guitar harmonics", "acoustic bass", "electric bass (finger)", "electric bass (pick)",
    "fretless bass", "slap bass 1", "slap bass 2", "synth bass 1", "synth bass 2", "violin", "viola",
    "cello", "contrabass", "tremolo strings", "pizzicato strings", "orchestral harp", "timpani",
    "string ensemble 1", "string ensemble 2", "synthstrings 1", "synthstrings 2", "choir aahs",
    "voice oohs", "synth voice", "orchestra hit", "trumpet", "trombone", "tuba", "muted trumpet",
    "french horn", "brass section", "synthbrass 1", "synthbrass 2", "soprano sax", "alto sax",
    "tenor sax", "baritone sax", "oboe", "english horn", "bassoon", "clarinet", "piccolo", "flute",
    "recorder", "pan flute", "blown bottle", "shakuhachi", "whistle", "ocarina", "lead 1 (square)",
    "lead 2 (sawtooth)", "lead 3 (calliope)", "lead 4 (chiff)", "lead 5 (charang)", "lead 6 (voice)",
    "lead 7 (fifths)", "lead 8 (bass+lead)", "pad 1 (new age)", "pad 2 (warm)", "pad 3 (polysynth)",
    "pad 4 (choir)", "pad 5 (bowed)", "pad 6 (metallic)", "pad 7 (halo)", "pad 8 (sweep)",
    "fx 1 (rain)", "fx 2 (soundtrack)", "fx 3 (crystal)", "fx 4 (atmosphere)", "fx 5 (brightness)",
    "fx 6 (goblins)", "fx 7 (echoes)", "fx 8 (sci-fi)", "sitar", "banjo", "shamisen", "koto",
    "kalimba", "bagpipe", "fiddle", "shanai", "tinkle bell", "agogo", "steel drums", "woodblock",
    "taiko drum", "melodic tom", "synth drum", "reverse cymbal", "guitar fret noise", "breath noise",
    "seashore", "bird tweet", "telephone ring", "helicopter", "applause", "gunshot"};

// Lookup() compares `name` as it stands, so an entry with a capital, a hyphen or a double space
// could never match.
struct Alias {
  const char* name;  // as Normalized() leaves it
  std::uint8_t program;
};

// Programs count from 0, as the index into kLilyPondNames does: entry 52 there is "choir aahs", 53
// "voice oohs" and 110 "fiddle".
constexpr std::uint8_t kChoirAahs = 52;
constexpr std::uint8_t kVoiceOohs = 53;
constexpr std::uint8_t kFiddle = 110;

// The usual names of instruments and voices, English and Chinese.
constexpr Alias kAliases[] = {
    {"piano", 0}, {"grand piano", 0}, {"钢琴", 0}, {"electric piano", 4}, {"电钢琴", 4},
    {"harpsichord", 6}, {"羽管键琴", 6}, {"celesta", 8}, {"钢片琴", 8}, {"glockenspiel", 9}, {"钟琴", 9},
    {"music box", 10}, {"八音盒", 10}, {"vibraphone", 11}, {"颤音琴", 11}, {"marimba", 12}, {"马林巴", 12},
    {"xylophone", 13}, {"木琴", 13}, {"tubular bells", 14}, {"管钟", 14}, {"dulcimer", 15},
    {"yangqin", 15}, {"扬琴", 15},
    {"organ", 19}, {"pipe organ", 19}, {"风琴", 19}, {"管风琴", 19}, {"reed organ", 20}, {"簧风琴", 20},
    {"accordion", 21}, {"手风琴", 21}, {"harmonica", 22}, {"口琴", 22},
    {"guitar", 24}, {"classical guitar", 24}, {"吉他", 24}, {"古典吉他", 24}, {"木吉他", 25},
    {"electric guitar", 27}, {"电吉他", 27},
    {"bass guitar", 33}, {"electric bass", 33}, {"贝斯", 33}, {"贝司", 33}, {"电贝斯", 33},
    {"violin", 40}, {"小提琴", 40}, {"viola", 41}, {"中提琴", 41}, {"cello", 42}, {"violoncello", 42},
    {"大提琴", 42}, {"double bass", 43}, {"contrabass", 43}, {"string bass", 43}, {"低音提琴", 43},
    {"harp", 46}, {"竖琴", 46}, {"timpani", 47}, {"定音鼓", 47}, {"strings", 48}, {"string ensemble", 48},
    {"弦乐", 48}, {"弦乐合奏", 48},
    {"soprano", kChoirAahs}, {"mezzo soprano", kChoirAahs}, {"mezzo", kChoirAahs}, {"alto", kChoirAahs},
    {"contralto", kChoirAahs}, {"tenor", kChoirAahs}, {"baritone", kChoirAahs}, {"bass", kChoirAahs},
    {"choir", kChoirAahs}, {"chorus", kChoirAahs}, {"女高音", kChoirAahs}, {"女中音", kChoirAahs},
    {"女低音", kChoirAahs}, {"男高音", kChoirAahs}, {"男中音", kChoirAahs}, {"男低音", kChoirAahs},
    {"合唱", kChoirAahs}, {"合唱团", kChoirAahs},
    {"voice", kVoiceOohs}, {"vocal", kVoiceOohs}, {"vocals", kVoiceOohs}, {"人声", kVoiceOohs},
    {"独唱", kVoiceOohs}, {"领唱", kVoiceOohs},
    {"trumpet", 56}, {"小号", 56}, {"trombone", 57}, {"长号", 57}, {"tuba", 58}, {"大号", 58},
    {"horn", 60}, {"圆号", 60}, {"法国号", 60}, {"brass", 61}, {"铜管", 61},
    {"saxophone", 65}, {"sax", 65}, {"萨克斯", 65}, {"萨克斯管", 65}, {"萨克斯风", 65},
    {"oboe", 68}, {"双簧管", 68}, {"cor anglais", 69}, {"英国管", 69}, {"bassoon", 70}, {"大管", 70},
    {"巴松", 70}, {"clarinet", 71}, {"单簧管", 71}, {"黑管", 71},
    {"piccolo", 72}, {"短笛", 72}, {"flute", 73}, {"长笛", 73}, {"dizi", 73}, {"笛子", 73}, {"竹笛", 73},
    {"recorder", 74}, {"竖笛", 74}, {"pan pipes", 75}, {"排箫", 75}, {"ocarina", 79}, {"陶笛", 79},
    {"sitar", 104}, {"banjo", 105}, {"班卓琴", 105}, {"koto", 107}, {"guzheng", 107}, {"古筝", 107},
    {"bagpipes", 109}, {"风笛", 109},
    {"erhu", kFiddle}, {"二胡", kFiddle}, {"gaohu", kFiddle}, {"高胡", kFiddle}, {"zhonghu", kFiddle},
    {"中胡", kFiddle}, {"banhu", kFiddle}, {"板胡", kFiddle}, {"jinghu", kFiddle}, {"京胡", kFiddle},
    {"suona", 111}, {"唢呐", 111},
};

// Hyphens and underscores count as blanks, so "mezzo-soprano" finds the alias "mezzo soprano".
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '-' || c == '_'; }

// Lower-case ASCII letters, "-" "_" and runs of blanks as one space, none at either end. Bytes
// beyond ASCII (Chinese names) stay as they are.
std::string Normalized(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  bool space = false;
  for (const char c : name) {
    if (IsSpace(c) || c == '\r' || c == '\n') {
      // A blank is only remembered here, and not at all while nothing has been written, which
      // drops leading blanks.
      space = !out.empty();
      continue;
    }
    // The remembered blank is written just before the next character, so a run gives one space and
    // a trailing run gives none: " Double--Bass " becomes "double bass".
    if (space) out += ' ';
    space = false;
    // The range test is used instead of tolower so that the result does not depend on the locale
    // and bytes of UTF-8 characters pass through untouched.
    out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// Expects a key from Normalized(). Aliases come first, so a name found there takes its alias's
// program whatever LilyPond's table holds; "bass" is the voice (52), while the instrument needs a
// fuller name such as "electric bass" (33).
std::optional<std::uint8_t> Lookup(std::string_view key) {
  if (key.empty()) return std::nullopt;
  for (const Alias& a : kAliases) {
    if (key == a.name) return a.program;
  }
  for (std::size_t p = 0; p < kLilyPondNames.size(); ++p) {
    // LilyPond's names are kept in their own spelling and must be normalized too: "honky-tonk" can
    // only match as "honky tonk".
    if (key == Normalized(kLilyPondNames[p])) return static_cast<std::uint8_t>(p);
  }
  return std::nullopt;
}

// The name without a part number after it: "violin 2", "flute ii", "女高音1".
std::string_view WithoutPartNumber(std::string_view key) {
  std::size_t end = key.size();
  while (end > 0 && key[end - 1] >= '0' && key[end - 1] <= '9') --end;
  // Roman numerals are tried only when no digits were cut, so at most one kind of number is
  // removed.
  if (end == key.size()) {
    // The leading space keeps words that merely end in "i" whole. It also means that "flute iii"
    // can match only " iii", so the order of the list does not matter.
    for (const std::string_view roman : {" iii", " ii", " iv", " i"}) {
      if (key.size() > roman.size() && key.substr(key.size() - roman.size()) == roman) {
        // The + 1 leaves the space before the numeral in place; the loop below removes it, as it
        // does the one before digits.
        end = key.size() - roman.size() + 1;
        break;
      }
    }
  }
  // An unchanged length tells the caller that there was no number to remove. Otherwise the result
  // is a shorter view into the same characters, so the key must outlive it.
  if (end == key.size()) return key;
  while (end > 0 && key[end - 1] == ' ') --end;
  return key.substr(0, end);
}

}  // namespace

// The whole name goes first because some known names end in a number: "Electric Piano 2" is
// program 5, but without its number it would be 4. "Flute II" is not found whole, and then gives
// "flute", 73.
std::optional<std::uint8_t> PartInstrumentProgram(std::string_view name) {
  const std::string key = Normalized(name);
  if (const auto program = Lookup(key)) return program;
  const std::string_view bare = WithoutPartNumber(key);
  // Without this test a name with no number would be searched for twice. A name of digits alone
  // leaves an empty key, which Lookup() turns down.
  if (bare.size() < key.size()) return Lookup(bare);
  return std::nullopt;
}

// The built-in names win, even after a part number is dropped: "Violin 2" gives 40 although the
// list may hold that very name elsewhere. The list itself is compared with the whole name, number
// included.
std::optional<std::uint8_t> PartInstrumentProgram(std::string_view name, std::span<const char* const> programNames) {
  if (const auto program = PartInstrumentProgram(name)) return program;
  const std::string key = Normalized(name);
  // A name of blanks alone would otherwise match a blank entry of the list.
  if (key.empty()) return std::nullopt;
  // Entries past 127 are ignored, since they are no MIDI program. Null entries are skipped but
  // keep their index, and of equal names the lowest program wins.
  for (std::size_t p = 0; p < programNames.size() && p < 128; ++p) {
    if (programNames[p] != nullptr && key == Normalized(programNames[p])) return static_cast<std::uint8_t>(p);
  }
  return std::nullopt;
}

}  // namespace tindral
