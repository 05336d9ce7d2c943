// A Qt 6 hello-world window, timed like bench_startup --once: process start to its first
// paint. bench_startup runs it beside the program as the floor that Qt itself sets.
#include <QApplication>
#include <QLabel>

#include "FirstPaint.h"

int main(int argc, char** argv) {
  const auto mainEntered = tindral::bench::StartClock::now();
  QApplication app(argc, argv);
  QLabel hello(QStringLiteral("Hello, world"));
  hello.resize(890, 560);
  tindral::bench::FirstPaint watcher(mainEntered);
  hello.installEventFilter(&watcher);
  hello.show();
  return app.exec();
}
