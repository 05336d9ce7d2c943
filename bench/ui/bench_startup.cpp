// Time from process start to the main window's first paint, with the program started exactly
// as `tindral` starts and linked as it is (RunWindowProgram: the audio libraries' set-up, the
// application, the main window with its rows, show; the MIDI output opening, and its engine
// module loading, after the first paint), against a Qt 6 hello-world window
// (bench_hello_window, beside this program) started the same way. Runs both as fresh
// processes in turn, A B A B, and prints each figure, the medians and the ratio of each pair.
//
//   bench_startup [runs]      (default 10; QT_QPA_PLATFORM=offscreen when there is no DISPLAY)
//   bench_startup --once      one start of the program, printing its two figures
//
// The process start comes from /proc/self/stat (10 ms resolution); "from main" is the same
// path timed from the first line of main, to the microsecond. Under Xvfb:
//   xvfb-run -a -s "-screen 0 1024x768x24" bench_startup 20
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "FirstPaint.h"
#include "UntMain.h"
#include "WindowProgram.h"

namespace {

using tindral::bench::StartClock;

struct Figures {
  double fromStart = 0, fromMain = 0;
};

// One run of `command` (ending in " --once" or alone); false when it printed no figures.
bool RunOnce(const std::string& command, Figures& figures) {
  FILE* child = popen((command + " 2>/dev/null").c_str(), "r");
  const bool ok = child && std::fscanf(child, "%lf %lf", &figures.fromStart, &figures.fromMain) == 2;
  if (child) pclose(child);
  return ok;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const auto mainEntered = StartClock::now();
  if (argc > 1 && std::strcmp(argv[1], "--once") == 0) {
    tindral::bench::FirstPaint watcher(mainEntered);
    // The program's own start, with no file arguments.
    char* programArgs[] = {argv[0], nullptr};
    return tindral::RunWindowProgram(1, programArgs, [&watcher](TFmMain& window) {
      window.installEventFilter(&watcher);
    });
  }

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // The shell that popen starts would see itself in /proc/self/exe: resolve it here.
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
  const std::string path(self);
  std::string program = "'", hello = "'";
  program.append(path).append("' --once");
  hello.append(path, 0, path.rfind('/') + 1).append("bench_hello_window'");
  std::printf("start to first paint, platform %s, %d runs each, tindral and a hello-world window "
              "in turn\n",
              std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "xcb", runs);
  std::vector<double> fromStart, fromMain, helloStart, ratios;
  for (int i = 0; i < runs; ++i) {
    Figures a, b;
    if (!RunOnce(program, a) || !RunOnce(hello, b)) {
      std::fprintf(stderr, "run %d: no figure from a child\n", i + 1);
      return 1;
    }
    fromStart.push_back(a.fromStart);
    fromMain.push_back(a.fromMain);
    helloStart.push_back(b.fromStart);
    ratios.push_back(a.fromStart / b.fromStart);
    std::printf("run %2d: tindral %6.1f ms from process start (%6.1f from main), "
                "hello-world %6.1f ms (%6.1f), ratio %.2f\n",
                i + 1, a.fromStart * 1e3, a.fromMain * 1e3, b.fromStart * 1e3, b.fromMain * 1e3,
                ratios.back());
  }
  std::printf("median: tindral %.1f ms from process start (%.1f ms from main), hello-world "
              "%.1f ms; ratio of the pairs %.2f (min %.2f, max %.2f; goal <= 1.3)\n",
              Median(fromStart) * 1e3, Median(fromMain) * 1e3, Median(helloStart) * 1e3,
              Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  return 0;
}
