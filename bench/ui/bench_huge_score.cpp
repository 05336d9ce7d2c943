// A huge score in the window (offscreen): one row of `megabytes` MB (bars of eight notes, about
// 450,000 notes a megabyte), Play pressed, then the score view opened. While the window reads and
// lays it out, a 20 ms timer ticks on the user-interface thread: the longest gap between its
// ticks is how long the window did not answer. Prints, for Play and for the view's opening, the
// longest gap, the time until it was done (playing; the first screen laid out) and the peak
// memory of the process so far (VmHWM). Target: no gap above 100 ms.
// "scroll" then scrolls the view from the top to the foot of the score a few screens at a time
// (each step waits until the window is drawn and the idle layout rests), and back up again;
// "jump" plays from ten places down the score, one after the other, each until its note is lit
// in the window.
// Both print, every tenth of the way, the longest gap, the peak (VmHWM) and the present (VmRSS)
// memory: what the view holds should follow what it shows, not how far it has been.
//
//   bench_huge_score [megabytes [play|again|scroll|jump]]   (default 20; "play": Play only, not
//   the view; "again": the view opened, closed and opened again on the unchanged score:
//   ViewAgain)
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "PlaySchedule.h"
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

// Resident memory of this process now, in MB.
double NowMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// What the allocator has handed out and not had back, in MB: what the program holds, whatever
// the allocator keeps of what it freed.
double HeldMb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0;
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
  const std::string mode = argc > 2 ? argv[2] : "";
  TFmScore& view = *window.FmScore;
  QScrollBar* bar = view.ScrollArea->verticalScrollBar();
  const int screen = view.ScrollArea->viewport()->height();
  double worst = 0;
  QElapsedTimer clock;
  clock.start();
  const auto report = [&](const char* what) {
    std::printf("%s: %.0f s, y %d of %d, %zu of %zu systems held, longest gap %.0f ms, peak %.0f MB, "
                "now %.0f MB (%.0f MB allocated)\n", what, clock.elapsed() / 1000.0, bar->value(), bar->maximum(),
                view.HeldSystems(), view.Layout().systems.size(), worst, PeakMb(), NowMb(), HeldMb());
    std::fflush(stdout);
  };
  // Until what the window shows is laid out and the layout rests; then it is drawn, as a window
  // on a screen would be.
  const auto settled = [&] {
    const bool done = !view.Laying() && !view.LayoutTimer->isActive() &&
                      view.Layout().size.height() >= std::min(bar->value() + screen, bar->maximum());
    if (done) view.ScrollArea->viewport()->repaint();
    return done;
  };
  if (mode == "scroll") {
    view.SetFollowing(false);  // the music plays on meanwhile
    // Down a few screens at a time, as a user dragging the scroll bar on would; the canvas grows
    // ahead of the layout, so the foot comes nearer with each step.
    // A canvas is at most QWIDGETSIZE_MAX pixels tall (16.7 million, about 30 MB of such a
    // score): the foot of a longer one is where the scroll bar stops.
    int step = 0, still = 0;
    while (!(view.LaidOut() && bar->value() == bar->maximum()) && still < 20) {
      const int last = bar->value();
      std::tie(gap, took) = Watch([&] { bar->setValue(bar->value() + 10 * screen); }, settled, 120000);
      worst = std::max(worst, gap);
      still = bar->value() == last ? still + 1 : 0;
      if (++step % 50 == 0) report("scrolling down");
    }
    report(view.LaidOut() ? "at the foot" : "where the scroll bar stops");
    for (step = 0; bar->value() > 0; ++step) {
      std::tie(gap, took) = Watch([&] { bar->setValue(bar->value() - 10 * screen); }, settled, 120000);
      worst = std::max(worst, gap);
      if (step % 50 == 49) report("scrolling up");
    }
    report("back at the top");
  } else if (mode == "jump") {
    // Held while it plays: Play may read the row again.
    const std::shared_ptr<const tindral::RowReading> reading = window.Session().GetRow(0).Reading();
    const TMusicBook& book = reading->Book();
    const std::size_t events = book.Melody.size();
    for (int k = 1; k <= 10; ++k) {
      const std::size_t event = events * (2 * k - 1) / 20;  // 5 %, 15 %, ... 95 % of the way
      // Found before the watch: the walk to it is the benchmark's, not the window's.
      const std::int64_t ms = tindral::EventStartMs(book, event);
      std::tie(gap, took) = Watch([&] { window.PlayFrom(ms); }, [&] {
        // Beyond the most the view shows (its CutText says so): played, never shown.
        if (view.CutText->isVisible() && !view.Laying() && event >= view.Parts()[0].score.events.size())
          return true;
        // The note lit, laid out and in the window.
        for (const auto& [part, lit] : view.Highlighted()) {
          const tindral::EngravedNote* note = view.Layout().FindNote(part, lit);
          if (lit + 50 >= event && lit < event + 5000 && note && note->box.bottom() > bar->value() &&
              note->box.top() < bar->value() + screen)
            return true;
        }
        return false;
      }, 60000);
      worst = std::max(worst, gap);
      if (event >= view.Parts()[0].score.events.size())
        std::printf("event %zu: beyond what the view shows, after %.0f ms; ", event, took);
      else
        std::printf("event %zu lit after %.0f ms; ", event, took);
      report("jumped");
    }
  }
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
