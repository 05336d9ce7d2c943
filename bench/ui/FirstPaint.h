#pragma once

// The start-up benchmarks' measuring point: a window's first paint, drawn and handed to the
// screen. Prints "SECONDS_SINCE_PROCESS_START SECONDS_SINCE_MAIN" on standard output and
// ends the event loop.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "../ProcStat.h"

namespace tindral::bench {

using StartClock = std::chrono::steady_clock;

// Seconds from this process's start to now, on the boot-time clock that /proc counts from
// (the start is known to 10 ms).
inline double SecondsSinceProcessStart() {
  const unsigned long long startTicks = ProcStatNumber(ProcStatFields(), 22);  // the start time
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec + now.tv_nsec / 1e9 - double(startTicks) / double(sysconf(_SC_CLK_TCK));
}

class FirstPaint : public QObject {
 public:
  explicit FirstPaint(StartClock::time_point mainEntered) : mainEntered_(mainEntered) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // Measured once this paint has been drawn and handed to the screen.
      QTimer::singleShot(0, this, [this] {
        const double fromMain =
            std::chrono::duration<double>(StartClock::now() - mainEntered_).count();
        std::printf("%.4f %.4f\n", SecondsSinceProcessStart(), fromMain);
        std::fflush(stdout);
        QCoreApplication::exit(0);
      });
    }
    return false;
  }

 private:
  StartClock::time_point mainEntered_;
  bool seen_ = false;
};

}  // namespace tindral::bench
