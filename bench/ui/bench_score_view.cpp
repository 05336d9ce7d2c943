// The score view with sixteen rows of 1,000 bars each (offscreen): the time to open it (read
// sixteen files, lay them out, paint the first screen; the very first open also pays for the
// memory the process touches for the first time), to lay it out anew at a new width, to take
// one highlight step (find the sounding notes, repaint), and to scroll one screen; and how
// long after a note is heard its highlight comes (the view's own timer running, the moment
// read off the players' clock); and, with the editors shown, a keystroke in one row's text to
// the score read, laid out and painted again (500 keystrokes at the cursor put at random places
// of random rows, 500 more where the score shows another place), and the rest of the score then
// laid out while idle, in steps short enough not to hold up a key. A keystroke is timed to the
// score as shown and the shown text drawn again in full (500 + 500 keystrokes), then, typing
// on, to the paint the event loop sends for it: what the keystroke marked to be drawn again
// (500 + 500 more). Where the score shows a place far below the edit, that place is drawn
// anew once the layout down to it is done in steps while idle: timed too, from the keystroke.
// Prints medians (and the keystroke's 99th percentile); targets: within one 60 Hz frame (16 ms).
//
//   bench_score_view [runs]   (default 20)
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "PlaySchedule.h"
#include "ScoreEditor.h"
#include "ScoreEditorPane.h"
#include "TFmScore.h"
#include "UntMain.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double share) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(share * v.size()))];
}

double Median(std::vector<double> v) { return Percentile(std::move(v), 0.5); }

// 1,000 bars of 2/4 in eighths and quarters, with octave signs and a dotted note now and then.
QByteArray LongRow(int row) {
  std::mt19937 random(row);
  QByteArray text = "1=D\n132\n";
  for (int bar = 0; bar < 1000; ++bar) {
    if (random() % 3 == 0) {
      text += QByteArray::number(1 + random() % 7) + "-" + QByteArray::number(1 + random() % 7) + "^- ";
      text += QByteArray::number(1 + random() % 7) + ".-" + QByteArray::number(1 + random() % 7) + "--";
    } else {
      text += QByteArray::number(1 + random() % 7) + " " + QByteArray::number(1 + random() % 7) + "v";
    }
    text += bar % 4 == 3 ? " |\n" : " | ";
  }
  return text;
}

class SilentOutput : public tindral::MidiOutput {
 public:
  void Send(std::uint32_t) override {}
  std::string Name() const override { return "none"; }
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

  QTemporaryDir dir;
  TFmMain window([] { return std::make_unique<SilentOutput>(); }, tindral::SteadyClock());
  for (int row = 0; row < tindral::kRowCount; ++row) {
    const QString path = dir.filePath(QStringLiteral("row%1.txt").arg(row));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(LongRow(row));
    file.close();
    window.Edits[row]->setText(path);
  }
  window.show();

  std::vector<double> open, step, scroll, lag;
  for (int run = 0; run < runs; ++run) {
    auto t = Clock::now();
    window.ShowScore();
    window.FmScore->repaint();
    open.push_back(Ms(Clock::now() - t));
  }
  TFmScore& view = *window.FmScore;
  for (int i = 0; i < 10; ++i) QApplication::processEvents();  // shown and exposed
  // A new width lays the score out anew.
  std::vector<double> resize;
  for (int run = 0; run < runs; ++run) {
    const auto t = Clock::now();
    view.resize(view.width() + (run % 2 ? 40 : -40), view.height());
    QApplication::sendPostedEvents();
    view.repaint();
    resize.push_back(Ms(Clock::now() - t));
  }
  window.BtnPlayClick();
  QScrollBar* bar = view.ScrollArea->verticalScrollBar();
  for (int run = 0; run < 100; ++run) {
    auto t = Clock::now();
    view.UpdateHighlight();
    view.ScrollArea->widget()->repaint();
    step.push_back(Ms(Clock::now() - t));
    t = Clock::now();
    bar->setValue((bar->value() + view.ScrollArea->viewport()->height()) % (bar->maximum() + 1));
    view.ScrollArea->widget()->repaint();
    scroll.push_back(Ms(Clock::now() - t));
  }
  // The highlight as the window runs it: each time row 1's lit note changes, how far the music
  // already is into that note.
  std::size_t litEvent = view.Highlighted().empty() ? 0 : view.Highlighted().front().second;
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < until) {
    QApplication::processEvents(QEventLoop::AllEvents, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (view.Highlighted().empty() || view.Highlighted().front().first != 0) continue;
    const std::size_t event = view.Highlighted().front().second;
    if (event == litEvent) continue;
    litEvent = event;
    lag.push_back(double(window.Session().Player(0)->PositionMs() -
                         tindral::EventStartMs(view.Parts()[0].score.book, event)));
  }
  window.StopAll();

  // A keystroke in the editors: a digit typed at a random place of a random row's melody, to
  // the score painted anew. As a user types: the cursor put there first (the score scrolls to
  // its note, and is laid out to the end while nothing is typed); and, for the worst case, a
  // digit put in the text at a place the score does not show, so that everything from the
  // edit down to what the score shows is laid out again at once.
  view.ShowEditor();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  std::vector<double> laidOut, layoutStep, caughtUp;
  const auto settle = [&] {
    const auto idle = Clock::now();
    while (!view.LaidOut()) {
      const auto step = Clock::now();
      QApplication::processEvents();
      layoutStep.push_back(Ms(Clock::now() - step));
    }
    // The last step's paint (the canvas took its final height), before the next key.
    QApplication::sendPostedEvents();
    laidOut.push_back(Ms(Clock::now() - idle));
  };
  // `painted` gets the score to the screen after the keystroke: as the event loop does it (the
  // posted update requests: what the keystroke marked to be drawn again), or besides that the
  // score as shown and the shown text drawn again in full (as every keystroke once did).
  const auto type = [&](unsigned seed, const std::function<void()>& painted,
                        std::vector<double>& keystroke, std::vector<double>& elsewhere) {
    std::mt19937 random(seed);
    for (int run = 0; run < 1000; ++run) {
      const int row = static_cast<int>(random() % tindral::kRowCount);
      tindral::ScoreEditor* editor = view.EditorPane->EditorOf(row);
      QTextCursor cursor = editor->textCursor();
      cursor.setPosition(8 + static_cast<int>(random() % (editor->document()->characterCount() - 9)));
      const bool atCursor = run % 2 == 0;
      if (atCursor) {
        view.EditorPane->ShowRow(row);
        editor->setTextCursor(cursor);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        settle();
      }
      const auto t = Clock::now();
      cursor.insertText(QStringLiteral("5"));
      painted();
      (atCursor ? keystroke : elsewhere).push_back(Ms(Clock::now() - t));
      // Far from the edit, the place shown is drawn anew once the layout down to it is done,
      // in steps while idle.
      if (!atCursor) {
        while (!view.ShowsLatest()) QApplication::processEvents();
        painted();
        caughtUp.push_back(Ms(Clock::now() - t));
      }
      // The rest of the score is laid out while the user does not type: a key pressed meanwhile
      // waits for one step of it at most.
      settle();
    }
  };
  std::vector<double> keystroke, elsewhere, fullKeystroke, fullElsewhere;
  type(7, [&] {
    QApplication::sendPostedEvents();
    view.ScrollArea->widget()->repaint();  // what the view shows of the score, in full
    view.EditorPane->CurrentEditor()->viewport()->repaint();
  }, fullKeystroke, fullElsewhere);
  type(8, [] { QApplication::sendPostedEvents(); }, keystroke, elsewhere);

  std::printf("score view, 16 rows x 1000 bars (%zu events):\n",
              view.Parts().size() * view.Parts()[0].score.book.Melody.size());
  std::printf("  open (read, lay out, paint)  median %.1f ms  max %.1f ms  (the first, in a fresh process: %.1f ms)\n",
              Median(open), *std::max_element(open.begin(), open.end()), open.front());
  std::printf("  resize (lay out anew, paint) median %.1f ms  max %.1f ms\n", Median(resize),
              *std::max_element(resize.begin(), resize.end()));
  std::printf("  highlight step + repaint     median %.2f ms  max %.2f ms\n", Median(step),
              *std::max_element(step.begin(), step.end()));
  std::printf("  scroll one screen + repaint  median %.2f ms  max %.2f ms\n", Median(scroll),
              *std::max_element(scroll.begin(), scroll.end()));
  std::printf("  highlight after the note is heard: median %.1f ms  min %.1f ms  max %.1f ms (%zu notes)\n",
              Median(lag), lag.empty() ? 0.0 : *std::min_element(lag.begin(), lag.end()),
              lag.empty() ? 0.0 : *std::max_element(lag.begin(), lag.end()), lag.size());
  const auto keys = [](const char* what, const std::vector<double>& v) {
    std::printf("  %s p50 %.1f ms  p99 %.1f ms  max %.1f ms (%zu keystrokes)\n", what, Median(v),
                Percentile(v, 0.99), *std::max_element(v.begin(), v.end()), v.size());
  };
  keys("keystroke to score and text drawn in full, cursor: ", fullKeystroke);
  keys("  where the score shows another place:             ", fullElsewhere);
  keys("keystroke to the paint it asks for, at the cursor: ", keystroke);
  keys("  where the score shows another place:             ", elsewhere);
  keys("    until that place is drawn anew:                 ", caughtUp);
  std::printf("  then laid out to the end while idle: p50 %.1f ms  p99 %.1f ms, in steps of at most %.1f ms\n",
              Median(laidOut), Percentile(laidOut, 0.99),
              layoutStep.empty() ? 0.0 : *std::max_element(layoutStep.begin(), layoutStep.end()));
  std::printf("score_view open_ms=%.1f step_ms=%.2f scroll_ms=%.2f keystroke_p99_ms=%.1f "
              "keystroke_paint_p99_ms=%.1f\n",
              Median(open), Median(step), Median(scroll), Percentile(fullKeystroke, 0.99),
              Percentile(keystroke, 0.99));
  return 0;
}
