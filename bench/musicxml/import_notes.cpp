// Prints the notes one import of a MusicXML score plays, one "onset_ms key" a line: the
// classic import's rows (each score file read and played as the window does) or the jianpu-ly
// import's song (read back from its text and played). Usage:
//   bench_import_notes classic|jly SCORE.musicxml [OUT.jly]
// import_rates.py runs it beside MuseScore 3 and prints the match rates.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "ClassicSong.h"
#include "JlyReader.h"
#include "MusicXmlImport.h"
#include "SongImport.h"
#include "SongPerformance.h"
#include "WrittenScore.h"
#include "ExportError.h"

namespace {

void Print(const tindral::SongPerformance& perf) {
  for (const auto& part : perf.parts) {
    for (const auto& n : part.notes) std::printf("%.3f %d %.3f %d\n", n.onsetMs, n.key, n.lengthMs, n.velocity);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_import_notes classic|jly SCORE.musicxml [OUT.jly]\n";
    return 2;
  }
  const std::string mode = argv[1], path = argv[2];
  try {
    const tindral::XmlScore score = tindral::ReadMusicXml(path);
    const auto t0 = std::chrono::steady_clock::now();
    if (mode == "jly") {
      const tindral::JlyImport song = tindral::ImportJianpuLy(score, path, tindral::CheckLanguage::English);
      const auto t1 = std::chrono::steady_clock::now();
      std::cerr << "import " << std::chrono::duration<double, std::milli>(t1 - t0).count() << " ms\n";
      for (const std::string& f : song.findings) std::cerr << f << "\n";
      if (argc > 3) std::ofstream(argv[3], std::ios::binary) << song.text;
      const tindral::SongReading back = tindral::ReadJianpuLy(song.text);
      tindral::PerformanceOptions options;
      Print(tindral::PerformSong(back.song, options));
    } else {
      const tindral::ImportPlan plan = tindral::PlanImport(score, path, tindral::CheckLanguage::English);
      for (const auto& row : plan.rows) {
        const tindral::WrittenScore written = tindral::ReadWrittenScore(row.text);
        const tindral::Song song = tindral::ClassicSong(written, row.text);
        tindral::PerformanceOptions options;
        options.maxEvents = std::max<std::size_t>(options.maxEvents, song.parts[0].events.size());
        auto perf = tindral::PerformSong(song, options);
        for (auto& n : perf.parts[0].notes) n.velocity = 127;
        Print(perf);
      }
    }
  } catch (const tindral::ExportError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
