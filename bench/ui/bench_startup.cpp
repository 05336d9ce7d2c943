// Time from process start to the main window shown: application, main window (rows and MIDI
// output with its SoundFont), hidden help window, show, first paint. Runs itself `runs` times
// as fresh processes and prints each figure and the median.
//
//   bench_startup [runs]      (default 10; QT_QPA_PLATFORM=offscreen when there is no DISPLAY)
//
// The process start comes from /proc/self/stat (10 ms resolution); "from main" is the same
// path timed from the first line of main, to the microsecond.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "UntAbout.h"
#include "UntMain.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds from this process's start to now, on the boot-time clock that /proc counts from.
double SecondsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  // Fields after the command name (which may hold spaces) start at the last ')'.
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return 0;
  std::istringstream rest(line.substr(nameEnd + 1));
  std::string field;
  for (int i = 3; i < 22; ++i) rest >> field;  // field 22 is the start time
  unsigned long long startTicks = 0;
  rest >> startTicks;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec + now.tv_nsec / 1e9 - double(startTicks) / double(sysconf(_SC_CLK_TCK));
}

class FirstPaint : public QObject {
 public:
  explicit FirstPaint(Clock::time_point mainEntered) : mainEntered_(mainEntered) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // Measured once this paint has been drawn and handed to the screen.
      QTimer::singleShot(0, [this] {
        const double fromMain = std::chrono::duration<double>(Clock::now() - mainEntered_).count();
        std::printf("%.4f %.4f\n", SecondsSinceProcessStart(), fromMain);
        std::fflush(stdout);
        QCoreApplication::exit(0);
      });
    }
    return false;
  }

 private:
  Clock::time_point mainEntered_;
  bool seen_ = false;
};

int RunOnce(int argc, char** argv, Clock::time_point mainEntered) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tindral"));
  TFmMain mainWindow;
  FmAbout = new TFmAbout(&mainWindow);
  FirstPaint watcher(mainEntered);
  mainWindow.installEventFilter(&watcher);
  mainWindow.show();
  return app.exec();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const auto mainEntered = Clock::now();
  if (argc > 1 && std::strcmp(argv[1], "--once") == 0) return RunOnce(argc, argv, mainEntered);

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  std::printf("start to main window shown, platform %s, %d runs\n",
              std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "xcb", runs);
  std::vector<double> fromStart, fromMain;
  // The shell that popen starts would see itself in /proc/self/exe: resolve it here.
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
  std::string command = "'";
  command += self;
  command += "' --once 2>/dev/null";
  for (int i = 0; i < runs; ++i) {
    FILE* child = popen(command.c_str(), "r");
    double a = 0, b = 0;
    const bool ok = child && std::fscanf(child, "%lf %lf", &a, &b) == 2;
    if (child) pclose(child);
    if (!ok) {
      std::fprintf(stderr, "run %d: no figure from the child\n", i + 1);
      return 1;
    }
    fromStart.push_back(a);
    fromMain.push_back(b);
    std::printf("run %2d: %6.1f ms from process start, %6.1f ms from main\n", i + 1, a * 1e3,
                b * 1e3);
  }
  std::printf("median: %.1f ms from process start (target < 500 ms), %.1f ms from main\n",
              Median(fromStart) * 1e3, Median(fromMain) * 1e3);
  return 0;
}
