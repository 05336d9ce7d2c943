// bench_song: how fast jianpu-ly text is read, and how fast a song's performance is made.
//
// Generates, in memory, a jianpu-ly song of about 10 MB: headers, then lines of 4/4 bars
// (quavers, dotted notes, dashes, chords, ties, slurs, triplets, grace notes, dynamics) each with
// a line of Chinese words under it, and reads it several times. Then it makes a score of 16
// parts (NextPart) of 1,000 bars each with chords, ties, triplets and repeats with endings, and
// makes its performance several times; then the sixteen rows that play its parts read it, as
// the window's rows do when the file fills them (each row reads the text, performs it with its
// fermatas held and makes its part's lines). Prints three lines:
//   jly_reader mb_per_s=<x> bytes=<n> events=<e> findings=<f>
//   jly_performance parts=16 bars=1000 ms=<x> notes=<n>
//   jly_rows rows=16 bars=1000 all_ms=<x> one_row_ms=<y> lines=<l>
// mb_per_s: text bytes (10^6) per second of ReadJianpuLy, the median run. ms: the median time
// of PerformSong over the already read score. all_ms: the median time to make the sixteen rows'
// readings from the text; one_row_ms: one row's (what editing a row reads again).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "JlyReader.h"
#include "RowReading.h"
#include "SongPerformance.h"

namespace {

constexpr std::size_t kTargetBytes = 10'000'000;
constexpr int kRuns = 7;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Four bars of four crotchets each and the words for their notes (one character a note that
// takes a syllable).
struct Phrase {
  const char* music;
  const char* words;
};
constexpr Phrase kPhrases[] = {
    {"q5 q3 q5 q6 1' - | 6 q5 q3 5 - | q1 q2 3 ( 2 1 ) | 2 - - - |",
     "H: 春天里来百花香，郎里格郎里格\n"},
    {"3 \\mp 5 6. q1' | 5 ~ 5 3 q2 q3 | 3[ q1 q2 q3 ] 6, 5, 0 | 1 - - 0 |",
     "H: 暖和的太阳在天空照，照到了\n"},
    {"135 - 246 - | g[5] 1 2 3 ['1]g 4 | s1 s2 s3 s4 q5 q5 2 \\< 3 | 5 \\f - - - |",
     "H: 和尚的禿头，照到了花\n"},
    {"6 q6 q5 3 2 | 1 - 2 3 | 5 - ( 3 2 ) | 1 - - - |", "L: here the words go on and on and on\n"},
};

std::string MakeLyricsSong() {
  std::string text =
      "title=春天里\nsubtitle=生成的乐谱\ncomposer=佚名\npoet=佚名\n1=F\n4/4\n4=96\ninstrument=Soprano\n";
  text.reserve(kTargetBytes + 4096);
  std::size_t k = 0;
  while (text.size() < kTargetBytes) {
    const Phrase& p = kPhrases[k++ % std::size(kPhrases)];
    text += p.music;
    text += '\n';
    text += p.words;
  }
  return text;
}

// 16 parts of 1,000 bars: repeats with endings around each 8 bars; chords, ties, triplets.
std::string MakeEnsemble() {
  std::string text = "title=合奏\n1=D\n4/4\n4=120\n";
  for (int part = 0; part < 16; ++part) {
    if (part > 0) text += "NextPart\n";
    text += "instrument=Strings\n";
    for (int bar = 0; bar < 1000; bar += 10) {
      text += "R{ 1 3 5 1' | 135 - 246 ~ 246 | 3[ q1 q2 q3 ] 4 5 6 | 5 - - - |\n";
      text += "q1 q2 q3 q4 5 \\p 5 | 6 ~ 6 5 4 | 3 2 1 2 | 3 - 2 - |\n";
      text += "} A{ 1 - - - | 1 - 5, - }\n";
    }
  }
  return text;
}

}  // namespace

int main() {
  const std::string song = MakeLyricsSong();
  std::size_t events = 0, findings = 0;
  std::vector<double> readSeconds;
  for (int run = 0; run < kRuns; ++run) {
    tindral::SongReading reading;
    readSeconds.push_back(Seconds([&] { reading = tindral::ReadJianpuLy(song); }));
    events = 0;
    for (const auto& part : reading.song.parts) events += part.events.size();
    findings = reading.findings.size();
  }
  const double mbPerS = static_cast<double>(song.size()) / 1e6 / Median(readSeconds);
  std::printf("jly_reader mb_per_s=%.1f bytes=%zu events=%zu findings=%zu\n", mbPerS, song.size(), events,
              findings);

  const std::string ensemble = MakeEnsemble();
  const tindral::SongReading reading = tindral::ReadJianpuLy(ensemble);
  std::size_t notes = 0;
  std::vector<double> performSeconds;
  for (int run = 0; run < kRuns; ++run) {
    tindral::SongPerformance perf;
    performSeconds.push_back(Seconds([&] { perf = tindral::PerformSong(reading.song); }));
    notes = 0;
    for (const auto& part : perf.parts) notes += part.notes.size();
  }
  std::printf("jly_performance parts=%zu bars=1000 ms=%.2f notes=%zu findings=%zu\n", reading.song.parts.size(),
              Median(performSeconds) * 1e3, notes, reading.findings.size());

  std::vector<double> allSeconds, oneSeconds;
  std::size_t lines = 0;
  for (int run = 0; run < kRuns; ++run) {
    lines = 0;
    allSeconds.push_back(Seconds([&] {
      for (std::size_t part = 0; part < 16; ++part) {
        const tindral::RowReading row(ensemble, nullptr, tindral::ReadAs{"ensemble.jly", part});
        lines += row.Lines().size();
      }
    }));
    oneSeconds.push_back(Seconds([&] { tindral::RowReading row(ensemble, nullptr, tindral::ReadAs{"ensemble.jly", 5}); }));
  }
  std::printf("jly_rows rows=16 bars=1000 all_ms=%.2f one_row_ms=%.2f lines=%zu\n", Median(allSeconds) * 1e3,
              Median(oneSeconds) * 1e3, lines);
  return 0;
}
