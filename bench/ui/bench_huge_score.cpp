// A huge score in the window (offscreen): one row of `megabytes` MB (bars of eight notes, about
// 450,000 notes a megabyte), Play pressed, then the score view opened. While the window reads and
// lays it out, a 20 ms timer ticks on the user-interface thread: the longest gap between its
// ticks is how long the window did not answer. Prints, for Play and for the view's opening, the
// longest gap, the time until it was done (playing; the first screen laid out) and the peak
// memory of the process so far (VmHWM). Target: no gap above 100 ms.
//
//   bench_huge_score [megabytes [play|again]]   (default 20; "play": Play only, not the view;
//   "again": the view opened, closed and opened again on the unchanged score: ViewAgain)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "TFmScore.h"
#include "UntMain.h"

namespace {

class SilentOutput : public tindral::MidiOutput {
 public:
  void Send(std::uint32_t) override {}
  std::string Name() const override { return "none"; }
};

// Peak resident memory of this process so far, in MB.
double PeakMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Runs the event loop until `done` (or `limitMs`), ticking a 20 ms timer; returns the longest
// gap between ticks (or from the start to the first tick) and the time taken, in ms.
std::pair<double, double> Watch(const std::function<void()>& start, const std::function<bool()>& done,
                                int limitMs = 600000) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, longest = 0;
  QTimer ticker;
  ticker.setInterval(20);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longest = std::max(longest, clock.elapsed() - last);
    last = clock.elapsed();
  });
  ticker.start();
  start();
  while (!done() && clock.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
  longest = std::max(longest, clock.elapsed() - last);
  return {static_cast<double>(longest), static_cast<double>(clock.elapsed())};
}

int ViewAgain(TFmMain& window);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const double megabytes = argc > 1 ? std::max(0.01, std::atof(argv[1])) : 20;

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("huge.txt"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    const QByteArray line = "1 2 3 4 5 6 7 1 | 1 2 3 4 5 6 7 1 | 1 2 3 4 5 6 7 1 | 1 2 3 4 5 6 7 1 |\n";
    QByteArray block = "1=C\n120\n";
    const auto total = static_cast<qint64>(megabytes * 1024 * 1024);
    qint64 written = 0;
    while (written < total) {
      QByteArray chunk;
      for (int i = 0; i < 10000; ++i) chunk += line;
      written += file.write(block + chunk);
      block.clear();
    }
  }
  std::printf("score: %.1f MB\n", QFile(path).size() / 1048576.0);
  std::printf("at start: peak %.0f MB\n", PeakMb());

  TFmMain window([] { return std::make_unique<SilentOutput>(); }, tindral::SteadyClock());
  window.Edits[0]->setText(path);
  window.show();
  window.Session().Output();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();

  auto [gap, took] = Watch([&] { window.BtnPlayClick(); },
                           [&] { return window.Session().Player(0) != nullptr; });
  std::printf("Play: longest gap %.0f ms, playing after %.0f ms, peak %.0f MB\n", gap, took, PeakMb());
  if (argc > 2 && std::string(argv[2]) == "play") return 0;
  if (argc > 2 && std::string(argv[2]) == "again") return ViewAgain(window);

  std::tie(gap, took) = Watch([&] { window.ShowScore(); }, [&] {
    return window.FmScore && !window.FmScore->Parts().empty() &&
           !window.FmScore->Layout().systems.empty();
  });
  std::printf("view: longest gap %.0f ms, first screen after %.0f ms, peak %.0f MB\n", gap, took, PeakMb());
  // The view idle for two seconds more: what its idle layout costs.
  std::tie(gap, took) = Watch([] {}, [] { return false; }, 2000);
  std::printf("view idle 2 s: longest gap %.0f ms, peak %.0f MB\n", gap, PeakMb());
  window.StopAll();
  return 0;
}

namespace {

// The score view opened a second time on the score Play read, unchanged: the longest gap, the
// time until it has read what it needs and laid out its first screen, and the peak memory of
// that opening alone (the peak is reset before it, /proc/self/clear_refs).
int ViewAgain(TFmMain& window) {
  const auto shown = [&] {
    return !(window.Reading && window.Reading->Running()) && window.FmScore &&
           !window.FmScore->Parts().empty() && !window.FmScore->Layout().systems.empty();
  };
  auto [gap, took] = Watch([&] { window.ShowScore(); }, shown);
  std::printf("view: longest gap %.0f ms, first screen after %.0f ms, peak %.0f MB\n", gap, took, PeakMb());
  Watch([] {}, [] { return false; }, 2000);
  window.FmScore->hide();
  Watch([] {}, [] { return false; }, 500);
  std::ofstream("/proc/self/clear_refs") << "5";
  std::printf("before the second opening: peak %.0f MB\n", PeakMb());
  std::tie(gap, took) = Watch([&] { window.ShowScore(); }, shown);
  std::printf("view again: longest gap %.0f ms, first screen after %.0f ms, peak %.0f MB\n", gap, took, PeakMb());
  window.StopAll();
  return 0;
}

}  // namespace
