// The jianpu-ly writer: text read, written and read again plays the same notes (key, onset,
// length, velocity, flags, part) and carries the same words on the same notes, for every shared
// sample, a table of tricky snippets, and every classic score of the corpus and the help example
// (ClassicSong) written as jianpu-ly. Writing the second reading gives the same text again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ClassicSong.h"
#include "JlyReader.h"
#include "JlyWriter.h"
#include "SongPerformance.h"
#include "WrittenScore.h"

namespace {

namespace fs = std::filesystem;
using namespace tindral;

// Two songs are compared by what they play and by text summaries of their words, headers and
// marks, so the writer may choose other signs as long as the result is the same. ExpectRoundTrip
// joins these checks for texts of the reader. Models that do not come from jianpu-ly text, one
// built by hand and those of classic scores, are compared by performance alone, with a wider
// tolerance. A song refers to its source by offsets, so it must be passed on together with the
// text it was read from.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Raises the event limit to four times the longest part and never lowers the default. A part of
// 10,000 events gets a limit of at least 40,000, which leaves room for repeats, so that a long
// score is not compared only up to a cut.
PerformanceOptions Options(const Song& song) {
  PerformanceOptions o;
  std::size_t events = 0;
  for (const SongPart& p : song.parts) events = std::max(events, p.events.size());
  o.maxEvents = std::max(o.maxEvents, events * 4);
  return o;
}

// Empty when both play the same notes (onsets and lengths within `ms`), else the first difference.
std::string ComparePerformances(const Song& a, const Song& b, double ms) {
  // Each song gets its own limit, because the written form may need more events than the original,
  // for instance when one length becomes several tied notes.
  const SongPerformance pa = PerformSong(a, Options(a)), pb = PerformSong(b, Options(b));
  if (pa.parts.size() != pb.parts.size()) {
    return "parts " + std::to_string(pa.parts.size()) + " vs " + std::to_string(pb.parts.size());
  }
  for (std::size_t p = 0; p < pa.parts.size(); ++p) {
    // Copies, because both lists are sorted below while pa and pb stay const.
    auto na = pa.parts[p].notes, nb = pb.parts[p].notes;
    const auto order = [](const PerformedNote& x, const PerformedNote& y) {
      if (std::fabs(x.onsetMs - y.onsetMs) > 1e-3) return x.onsetMs < y.onsetMs;
      return x.key < y.key;
    };
    std::stable_sort(na.begin(), na.end(), order);
    std::stable_sort(nb.begin(), nb.end(), order);
    const std::string part = "part " + std::to_string(p) + ": ";
    // Checked before the loop, which uses the index of one list for both.
    if (na.size() != nb.size()) {
      return part + std::to_string(na.size()) + " notes vs " + std::to_string(nb.size());
    }
    for (std::size_t i = 0; i < na.size(); ++i) {
      const PerformedNote &x = na[i], &y = nb[i];
      const std::string at = part + "note " + std::to_string(i) + " at " + std::to_string(x.onsetMs) + " ms: ";
      if (x.key != y.key) return at + "key " + std::to_string(x.key) + " vs " + std::to_string(y.key);
      // Only the second onset is given, since the prefix already names the first.
      if (std::fabs(x.onsetMs - y.onsetMs) > ms) return at + "onset " + std::to_string(y.onsetMs);
      if (std::fabs(x.lengthMs - y.lengthMs) > ms) {
        return at + "length " + std::to_string(x.lengthMs) + " vs " + std::to_string(y.lengthMs);
      }
      if (x.velocity != y.velocity) {
        return at + "velocity " + std::to_string(x.velocity) + " vs " + std::to_string(y.velocity);
      }
      if (x.flags != y.flags) return at + "flags differ";
    }
    // Catches what the notes cannot show, such as a rest lost at the end of a part.
    if (std::fabs(pa.parts[p].endMs - pb.parts[p].endMs) > ms) return part + "ends elsewhere";
  }
  return "";
}

// Every verse's syllables, each with the onset of its note (or -1), as one line per verse.
std::vector<std::string> Words(const Song& song, std::string_view text) {
  std::vector<std::string> out;
  const SongPerformance perf = PerformSong(song, Options(song));
  for (std::size_t p = 0; p < song.parts.size(); ++p) {
    const SongPart& part = song.parts[p];
    for (const SongVerse& v : part.verses) {
      std::string line = "part " + std::to_string(p) + " verse " + std::to_string(v.number) + ":";
      for (const SongSyllable& s : v.syllables) {
        // Stays -1 when the syllable has no event or its event is not performed, so a lost link
        // shows up as a difference.
        double onset = -1;
        for (const PerformedNote& n : perf.parts[p].notes) {
          // Grace notes carry the event they decorate and can come earlier, so they are passed
          // over. The first match is taken, which in a repeat is the first time through.
          if (n.event == s.event && !(n.flags & kPerformedGrace)) {
            onset = n.onsetMs;
            break;
          }
        }
        char at[32];
        // Three decimals hide tiny rounding differences, so the lines can be compared as strings.
        // A first syllable with a hyphen reads like "Hap-@0.000".
        std::snprintf(at, sizeof at, "%.3f", onset);
        line += " " + std::string(text.substr(s.text.begin, s.text.end - s.text.begin)) + (s.hyphen ? "-" : "") +
                (s.extender ? "__" : "") + "@" + at;
      }
      // Verses without syllables are left out, so an empty verse on one side only is no
      // difference.
      if (!v.syllables.empty()) out.push_back(line);
    }
  }
  return out;
}

// Headers keep their order in the song. The score number of a part is included so that a NextScore
// turned into a NextPart is noticed.
std::vector<std::string> Headers(const Song& song) {
  std::vector<std::string> h;
  for (const SongHeader& x : song.headers) h.push_back(x.name + "=" + x.value);
  for (const SongPart& p : song.parts) h.push_back("instrument=" + p.instrument + " score " + std::to_string(p.score));
  return h;
}

// The marks of every part as kinds, values and texts, by the onset of their event.
std::vector<std::string> Marks(const Song& song, std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t p = 0; p < song.parts.size(); ++p) {
    const SongPart& part = song.parts[p];
    // Running sums of the lengths with one entry more than there are events: lengths 1/4 and 1/8
    // give 0, 1/4 and 3/8. The last entry is the end of the part. Positions rather than event
    // numbers are compared, because a note that comes back as two tied events would shift the
    // numbers of those after it.
    std::vector<Fraction> starts(part.events.size() + 1);
    for (std::size_t e = 0; e < part.events.size(); ++e) starts[e + 1] = starts[e] + part.events[e].length;
    for (const SongMark& m : part.marks) {
      // A mark behind the last event gets the end of the part; the minimum also keeps the index
      // inside starts.
      const Fraction at = starts[std::min<std::size_t>(m.event, part.events.size())];
      out.push_back(std::to_string(p) + ":" + std::to_string(at.num) + "/" + std::to_string(at.den) + " " +
                    std::to_string(static_cast<int>(m.kind)) + "." + std::to_string(m.value) + " " +
                    std::string(text.substr(m.text.begin, m.text.end - m.text.begin)));
    }
    // These are compared only by number, not by place.
    int fermatas = 0, slurs = static_cast<int>(part.slurs.size()), tuplets = static_cast<int>(part.tuplets.size());
    for (const SongEvent& e : part.events) fermatas += e.Has(kFermata);
    out.push_back(std::to_string(p) + ": fermatas " + std::to_string(fermatas) + " slurs " + std::to_string(slurs) +
                  " tuplets " + std::to_string(tuplets) + " structure " + std::to_string(part.structure.size()) +
                  " chords " + std::to_string(part.chords.size()));
  }
  return out;
}

// Reads `text`, writes it, reads that: the same notes, words, headers and marks; and writing
// the second reading gives the same text again.
void ExpectRoundTrip(const std::string& text, bool sameMarks = true) {
  const SongReading first = ReadJianpuLy(text);
  // The original text goes along because the song holds words and marks as spans into it.
  const std::string written = WriteJianpuLy(first.song, text);
  SCOPED_TRACE("written:\n" + written);
  const SongReading second = ReadJianpuLy(written);
  EXPECT_EQ(ComparePerformances(first.song, second.song, 1e-6), "");
  // Each song is paired with its own text: the offsets of the second reading are valid only in the
  // written one.
  EXPECT_EQ(Words(first.song, text), Words(second.song, written));
  EXPECT_EQ(Headers(first.song), Headers(second.song));
  if (sameMarks) {
    EXPECT_EQ(Marks(first.song, text), Marks(second.song, written));
  }
  // The first writing may tidy the user's notation, but its result must be stable: writing it once
  // more may change nothing.
  EXPECT_EQ(WriteJianpuLy(second.song, written), written);
  // Other kinds of finding are allowed, since a source with a short bar still has one after
  // writing. An unknown token would mean that the writer produced something its own reader does
  // not understand.
  for (const SongFinding& f : second.findings) {
    EXPECT_NE(f.kind, SongFindingKind::UnknownToken) << f.english << " at " << f.where.line << ":" << f.where.column;
  }
}

TEST(JlyWriter, SamplesComeBackAsTheyPlay) {
  const fs::path folder(TINDRAL_JLY_SAMPLES);
  // A missing folder skips the test, while an existing one without samples fails below.
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no samples at " << folder;
  std::vector<fs::path> samples;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".jly") samples.push_back(entry.path());
  }
  std::sort(samples.begin(), samples.end());
  ASSERT_FALSE(samples.empty());
  for (const fs::path& jly : samples) {
    SCOPED_TRACE(jly.filename().string());
    ExpectRoundTrip(ReadAll(jly));
  }
}

struct Snippet {
  const char* name;
  const char* text;
};

void PrintTo(const Snippet& s, std::ostream* os) { *os << s.name; }

class JlyWriterSnippets : public testing::TestWithParam<Snippet> {};

TEST_P(JlyWriterSnippets, ComeBackAsTheyPlay) { ExpectRoundTrip(GetParam().text); }

// No name generator is given, so the cases are numbered and the name appears through PrintTo.
// Several snippets place a construct where splitting is needed, such as a dash after a bar line, a
// repeat opening in mid-bar or a tied chord across a bar.
INSTANTIATE_TEST_SUITE_P(
    Tricky, JlyWriterSnippets,
    testing::Values(
        Snippet{"lengths", "1=D 3/4 4=90\nq1 s2 d3 h4 1. q2. 1 - - | 1\\\\ 2\\. 3 - 4 |"},
        Snippet{"dash_after_bar", "4/4\n1 2 3 4 | - - 5 6 | 0 - | - 7 |"},
        Snippet{"dotted_beat_dashes", "6/8 4.=60\n1 - | 2. 3. | 5 - - |"},
        Snippet{"chords_octaves", "1=Bb\n135 ,5'1b3 #4,,6'' q1'3'5' | 8 9 < 1 > 1 |"},
        Snippet{"ties_slurs", "1 ~ 1 2 ( 3 4 ) | 5 ( 6 ( 7 ) 1' ) - |\nL: a b c d e"},
        Snippet{"tuplets_nested", "3[ q1 q2 q3 ] 5[ s1 s2 s3 s4 s5 ] 3[ q1 3[ s2 s3 s4 ] q5 ] 6[ s1 s2 s3 s4 s5 s6 ] |"},
        Snippet{"duplet_quadruplet", "6/8\n2[ q1 q2 ] 4[ s1 s2 s3 s4 ] |"},
        Snippet{"graces", "g[#45] 1 2 ['1]g 3 g[d4d5s6] 4 g[1&3] 5 |"},
        Snippet{"repeats_endings", "1=G 4/4 4=120\nR{ 1 2 3 4 | 5 6 7 1' } A{ 5 5 5 5 | 6 6 6 6 } 1 - - - |"},
        Snippet{"repeat_mid_bar_three_times", "1 2 R3{ 3 4 | 5 6 } 7 1' |"},
        Snippet{"dc_fine", "1 2 3 4 | 5 6 Fine 7 1' | DC"},
        Snippet{"ds_coda", "1 1 Segno 2 2 | 3 3 ToCoda 4 4 | DS 5 5 6 6 |"},
        Snippet{"dynamics_hairpins", "1 \\p 2 \\< 3 4 \\f | 5 \\> 6 7 \\! 1' | 2 \\sfz 3 \\fp 4 \\mf 5 |"},
        Snippet{"fermata_text_marks", "1 \\fermata 2 ^\"dolce\" 3 _\"rit.\" letterA 4 \\staccato | 5 \\breathe 6 \\bar \"||\" |"},
        Snippet{"key_time_tempo_changes", "1=C 4/4 4=100\n1 2 3 4 | 1=Eb 3/4 4=60 1 2 3 | 8=180 6=A 1 2 3 |"},
        Snippet{"pickup", "3/4,4\n5 | 1 - 3 | 5 - |"},
        Snippet{"bars_rest_and_beats", "R*4 | x x q x q x x | 0 - x - |"},
        Snippet{"tremolo_arpeggio", "1/// arp 135 arpDown 246 |"},
        Snippet{"lyrics_verses", "3/4\n5 3 5 | 1' - 6 | 5 - - |\nL: 1. Hap- py birth- day\nL: 2. to you dear __ friend\n"},
        Snippet{"chinese_lyrics_joined", "1 2 3 4 | 5 ( 6 ) 7 1' |\nH: 春天_里来，百花 香"},
        Snippet{"lyric_placeholder", "1 2 3 4 |\nL: a _ c d"},
        Snippet{"parts_instruments", "title=Two\ncomposer=Me\n1=F 4=96\ninstrument=Flute\n1 2 3 4 |\nNextPart\ninstrument=Cello\n1=F\n5, - 1 - |"},
        Snippet{"next_score", "1=D 1 2 3 4 |\nNextScore\n1=A 3/4 4=150 5 6 7 |"},
        Snippet{"chord_names", "1 2 3 4 | 5 6 7 1' |\nchords=c2. g4:7 s1\n"},
        Snippet{"tied_chord_across_bar", "1 2 3 135 ~ | 135 - 0 0 |"},
        Snippet{"percussion_part", "x x x x |\nNextPart\n1 2 3 4 |"},
        Snippet{"follower_own_tempo", "4=60\n1 2 3 4 | 4=120 1 2 3 4 |\nNextPart\n1 - - - | 1 1 1 1 |"}));

// A model no text of the reader makes: lengths that need ties or tuplets of their own, a key
// outside the reader's octave, a degree-0 key and a Silent event.
TEST(JlyWriter, LengthsNoMarkWritesPlayTheSame) {
  Song song;
  SongPart& part = song.parts.emplace_back();
  SongChange key;
  key.kind = SongChangeKind::Key;
  key.tonic = 72;  // C5: 1=C an octave up
  SongChange time;
  time.kind = SongChangeKind::Time;
  SongChange tempo;
  tempo.kind = SongChangeKind::Tempo;
  tempo.beatsPerMinute = 100;
  // Key, time and tempo stand in this order, the tempo third, as the classic scores have it when
  // changes[2] is read below.
  part.changes = {key, time, tempo};
  // 5/16 is a crotchet tied to a semiquaver (1/4 + 1/16), 1/12 a triplet quaver (2/3 of 1/8), and
  // 7/24 a crotchet plus a triplet semiquaver (1/4 + 1/24). 31/1000 and 1/599 fit no usual note
  // value, 9/4 is longer than two whole notes, and 0 lasts no time at all.
  const Fraction lengths[] = {Fraction(5, 16), Fraction(1, 12), Fraction(31, 1000), Fraction(1, 599),
                              Fraction(9, 4), Fraction(0), Fraction(7, 24)};
  // The seven notes rise from 72 to 78, so a note lost or out of place shows up as a wrong key.
  std::uint8_t k = 72;
  for (const Fraction& l : lengths) {
    SongEvent ev;
    ev.kind = SongEventKind::Note;
    ev.length = l;
    // Taken before the pitch is added, so it is the index that the pitch is about to get.
    ev.firstPitch = static_cast<std::uint32_t>(part.pitches.size());
    ev.pitchCount = 1;
    SongPitch p;
    p.degree = 0;  // spelled from the key
    p.key = k++;
    part.pitches.push_back(p);
    part.events.push_back(ev);
  }
  SongEvent silent;
  silent.kind = SongEventKind::Silent;
  silent.length = Fraction(1, 4);
  silent.firstPitch = static_cast<std::uint32_t>(part.pitches.size());
  silent.pitchCount = 1;
  // 200 lies above 127, the highest MIDI key. The event still refers to one pitch, as a note does.
  part.pitches.push_back({1, 0, 0, 200});
  part.events.push_back(silent);
  // A copy of the first note, sharing its pitch entry. It sounds after the silent event, so its
  // onset proves that the silence kept its length.
  part.events.push_back(part.events[0]);
  const std::string written = WriteJianpuLy(song, "");
  SCOPED_TRACE(written);
  const SongReading back = ReadJianpuLy(written);
  // The tolerance is wider than the 1e-6 ms used for texts of the reader, because these lengths
  // are not all ones that its signs express directly.
  EXPECT_EQ(ComparePerformances(song, back.song, 1e-3), "");
}

// A classic score of the corpus (and the help example) in the model, written as jianpu-ly.
TEST(JlyWriter, ClassicScoresPlayTheSame) {
  const fs::path root(TINDRAL_SOURCE_DIR);
  std::vector<fs::path> files{root / "resources/text/example.txt"};
  for (const auto& entry : fs::directory_iterator(root / "tests/score/corpus")) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  // Guards against a corpus that was moved or emptied, which would leave almost nothing to
  // compare.
  ASSERT_GE(files.size(), 6u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = ReadAll(file);
    const WrittenScore score = ReadWrittenScore(text);
    const Song song = ClassicSong(score, text);
    // jianpu-ly writes tempi of 1-10000 beats a minute of a whole note ... a 64th: a crotchet
    // tempo outside 1/16 ... 40000 (a saturated classic beat) cannot be written.
    const double crotchets = song.parts[0].changes[2].beatsPerMinute * song.parts[0].changes[2].beat.ToDouble() * 4;
    // Written as a negated range so that a tempo that is not a number is skipped too. A beat of
    // 1/4 at 120 gives 120 * 1/4 * 4 = 120 and is tested.
    if (!(crotchets >= 1.0 / 16 && crotchets <= 40000)) continue;
    const std::string written = WriteJianpuLy(song, text);
    SCOPED_TRACE(written);
    const SongReading back = ReadJianpuLy(written);
    // Words and marks are not compared here, only what is played: the two songs come from
    // different notations.
    EXPECT_EQ(ComparePerformances(song, back.song, 1e-3), "");
  }
}

}  // namespace
