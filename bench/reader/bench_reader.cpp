// bench_reader: how fast LoadMelody reads a large score, and how much memory its events hold.
//
// Writes a generated score of about 10 MB (melody lines with Chinese comments) once in UTF-8 and
// once in GBK to the temporary folder, loads each several times, and prints one line per
// charset, then the summary line:
//   reader mb_per_s=<x> bytes_per_event=<y>
// mb_per_s: file bytes (10^6) per second of LoadMelody (file read included), the median run of
// the slower charset. bytes_per_event: Melody's allocated bytes per event, the larger of the two.
// Each charset's line also gives progress_ms: the median of the same reading told to a
// ReadProgress as it goes (what the window's loader does), file read included.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ReadProgress.h"
#include "ReadScoreFile.h"
#include "TMusicBook.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTargetBytes = 10'000'000;
constexpr int kRuns = 7;

// Counts the reports, as the loader's would store them.
class CountingProgress : public tindral::ReadProgress {
 public:
  void FileRead(std::size_t bytes) override { last_ = bytes; }
  void TextRead(std::size_t bytes) override { last_ = bytes; }
  std::size_t last_ = 0;
};

double MedianMs(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2] * 1e3;
}

// One bar of melody and one comment in each charset: 副歌 (refrain), 簡譜 (jianpu), 過門
// (interlude). In GBK the second bytes of 簡譜 and 過門 are the ASCII letters 'V', '^' and 'T'.
struct Charset {
  const char* name;
  const char* refrain;
  const char* jianpu;
  const char* interlude;
};
constexpr Charset kCharsets[] = {
    {"utf8", "\xe5\x89\xaf\xe6\xad\x8c", "\xe7\xb0\xa1\xe8\xad\x9c", "\xe9\x81\x8e\xe9\x96\x80"},
    {"gbk", "\xb8\xb1\xb8\xe8", "\xba\x86\xd7\x56", "\xdf\x5e\xe9\x54"},
};

std::string MakeScore(const Charset& charset) {
  std::string text = "1=Eb\n96\n";
  const char* bars[] = {"6v-7v-1-2-| 4-3- 3 | 3-6-6-3-| ", "3.-2--2 | 2-4-3-2- | 2.-1--1 | ",
                        "1-7v-6v-5v-| 6v 6v | 5^ 4# 3b 0+ | ", "7v.-3--6v-3-| 2.-3--1.-3--| "};
  for (std::size_t line = 0; text.size() < kTargetBytes; ++line) {
    text += bars[line % 4];
    text += bars[(line + 1) % 4];
    switch (line % 3) {
      case 0: text += charset.refrain; break;
      case 1: text += charset.jianpu; break;
      default: text += charset.interlude; break;
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace

int main() {
  double slowest = 0;
  double bytesPerEvent = 0;
  const fs::path dir = fs::temp_directory_path();
  for (const Charset& charset : kCharsets) {
    const std::string text = MakeScore(charset);
    const fs::path path = dir / ("tindral-bench-reader-" + std::string(charset.name) + ".txt");
    std::ofstream(path, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));

    std::vector<double> seconds;
    std::size_t events = 0;
    double held = 0;
    for (int run = 0; run < kRuns; ++run) {
      TMusicBook book;
      const auto start = std::chrono::steady_clock::now();
      if (!book.LoadMelody(path.string())) {
        std::fprintf(stderr, "bench_reader: cannot find %s\n", path.c_str());
        return 1;
      }
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      seconds.push_back(took.count());
      events = book.Melody.size();
      held = static_cast<double>(book.Melody.capacity() * sizeof(TNote)) /
             static_cast<double>(events);
    }
    std::vector<double> reported;
    for (int run = 0; run < kRuns; ++run) {
      TMusicBook book;
      CountingProgress progress;
      const auto start = std::chrono::steady_clock::now();
      std::string bytes;
      std::optional<tindral::FileStamp> stamp;
      tindral::ReadScoreFile(path.string(), bytes, stamp, &progress);
      book.LoadText(bytes, nullptr, &progress);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      reported.push_back(took.count());
    }
    fs::remove(path);
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    const double mbPerSecond = static_cast<double>(text.size()) / 1e6 / median;
    std::printf(
        "%s bytes=%zu events=%zu median_ms=%.2f best_ms=%.2f mb_per_s=%.1f bytes_per_event=%.2f "
        "progress_ms=%.2f\n",
        charset.name, text.size(), events, median * 1e3, seconds.front() * 1e3, mbPerSecond, held,
        MedianMs(reported));
    slowest = slowest == 0 ? mbPerSecond : std::min(slowest, mbPerSecond);
    bytesPerEvent = std::max(bytesPerEvent, held);
  }
  std::printf("reader mb_per_s=%.1f bytes_per_event=%.2f\n", slowest, bytesPerEvent);
  return 0;
}
