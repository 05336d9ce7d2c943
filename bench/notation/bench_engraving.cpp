// The engraver on a large score: sixteen rows of 1,000 bars each. Prints the time to lay the
// whole score out and to paint one screen-sized area of it (what a score view does on a
// resize and on every repaint), and the time to find a note under the mouse. Figures only.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Engraving.h"
#include "EngravingPainter.h"
#include "JlyReader.h"
#include "SongWritten.h"
#include "WrittenScore.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <typename F>
std::vector<double> Times(int runs, F&& f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    ms.push_back(Ms(Clock::now() - start));
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

void Print(const char* what, const std::vector<double>& ms) {
  std::printf("%-44s median %8.2f ms   min %8.2f ms   max %8.2f ms\n", what, ms[ms.size() / 2],
              ms.front(), ms.back());
}

// Row `row` of the test piece: 1,000 bars of 4/4, a different rhythm per row.
std::string Row(int row) {
  static const char* const kBars[] = {"1 2 3 4 |", "5-6-7-1^- 2^ 3^ 0 |", "1v+ 5v 5v |",
                                      "3.-2--1 7v-6v- 5v |", "1-1-1-1-1-1-1-1- |"};
  std::string text = "1=Eb\n120\n";
  for (int bar = 0; bar < 1000; ++bar) {
    text += kBars[(bar + row) % 5];
    text += bar % 4 == 3 ? '\n' : ' ';
  }
  return text;
}

// The same size as a jianpu-ly song: 16 parts of 1,000 bars with ties, slurs, repeats and
// endings, each with two verses of words (one Latin, one Chinese), a syllable a note.
std::string Song() {
  static const char* const kBars[] = {"1 2 3 ~ 3 |", "5 ( 6 5 ) 3 |", "R{ 1 2 3 4 } A{ 5 5 5 5 | 6 6 6 6 }",
                                      "2 - - ~ 2 |", "q1 q2 q3 q4 5 6 |"};
  std::string text = "title=Bench\n1=Eb\n4/4\n4=120\n";
  for (int part = 0; part < 16; ++part) {
    if (part > 0) text += "NextPart\n";
    std::string latin = "L: 1.", chinese = "H: 2. ";
    for (int bar = 0; bar < 1000; ++bar) {
      text += kBars[(bar + part) % 5];
      text += bar % 4 == 3 ? '\n' : ' ';
      for (int k = 0; k < 4; ++k) latin += k % 2 ? " la" : " lo-", chinese += "春天";
    }
    text += "\n" + latin + "\n" + chinese + "\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  std::vector<tindral::WrittenScore> scores;
  std::size_t events = 0;
  const auto readMs = Times(1, [&] {
    for (int row = 0; row < 16; ++row) scores.push_back(tindral::ReadWrittenScore(Row(row)));
  });
  for (const auto& s : scores) events += s.book.Melody.size();
  std::vector<tindral::EngravingRow> parts;
  for (int row = 0; row < 16; ++row)
    parts.push_back({&scores[row], row, QStringLiteral("大钢琴"), QStringLiteral("row.txt")});
  std::printf("16 rows x 1,000 bars: %zu events\n", events);
  Print("read (observed reader, all rows)", readMs);

  tindral::EngravingStyle style;
  style.width = 1280;
  tindral::Engraving engraving;
  Print("layout of all 16 rows, 1280 px wide", Times(7, [&] { engraving = tindral::Engrave(parts, style); }));
  std::printf("  %zu systems, %.0f x %.0f px\n", engraving.systems.size(), engraving.size.width(),
              engraving.size.height());
  tindral::EngravingRow one = parts[0];
  Print("layout of one row", Times(15, [&] { tindral::Engrave({&one, 1}, style); }));

  // One screen (1280 x 800) in the middle of the score, with a highlighted note in it.
  QImage screen(1280, 800, QImage::Format_ARGB32_Premultiplied);
  const QRectF area(0, engraving.size.height() / 2, 1280, 800);
  tindral::PaintOptions options;
  const auto [first, last] = engraving.SystemsBetween(area.top(), area.bottom());
  if (first < last) {
    const auto& staff = engraving.systems[first].staves[0];
    if (!staff.notes.empty()) options.highlighted.push_back({0, staff.notes[0].event});
  }
  Print("paint one 1280x800 screen", Times(15, [&] {
          screen.fill(Qt::white);
          QPainter p(&screen);
          p.translate(-area.topLeft());
          tindral::PaintEngraving(p, engraving, area, options);
        }));

  std::size_t found = 0;
  const auto hitMs = Times(5, [&] {
    for (int i = 0; i < 1000; ++i)
      found += engraving.NoteAt(QPointF(50 + i % 1200, area.top() + (i * 7) % 800)) != nullptr;
  });
  Print("1,000 hit tests (NoteAt)", hitMs);
  std::printf("  (%zu hits)\n", found);

  // A song of the same size, its words and marks drawn.
  const std::string songText = Song();
  tindral::SongReading song;
  Print("song: read (16 parts x 1,000 bars, two verses)", Times(1, [&] { song = tindral::ReadJianpuLy(songText); }));
  std::vector<tindral::WrittenScore> songScores;
  for (std::size_t p = 0; p < song.song.parts.size(); ++p)
    songScores.push_back(tindral::SongPartWritten(song.song, p, songText, song.findings));
  std::vector<tindral::EngravingRow> songParts;
  for (std::size_t p = 0; p < songScores.size(); ++p) {
    tindral::EngravingRow& row = songParts.emplace_back();
    row.score = &songScores[p];
    row.row = static_cast<int>(p);
    tindral::SetSong(row, &song, p);
  }
  tindral::Engraving songEngraving;
  Print("song: layout of all 16 parts with their marks", Times(5, [&] { songEngraving = tindral::Engrave(songParts, style); }));
  std::size_t songGlyphs = 0;
  for (const auto& system : songEngraving.systems)
    for (const auto& staff : system.staves) songGlyphs += staff.songGlyphs.size();
  std::printf("  %zu systems, %zu glyphs of marks and words\n", songEngraving.systems.size(), songGlyphs);
  const QRectF songArea(0, songEngraving.size.height() / 2, 1280, 800);
  Print("song: paint one 1280x800 screen", Times(15, [&] {
          screen.fill(Qt::white);
          QPainter p(&screen);
          p.translate(-songArea.topLeft());
          tindral::PaintEngraving(p, songEngraving, songArea, {});
        }));
  return 0;
}
