// A huge score (tens of megabytes, millions of notes) in the window, offscreen: while Play
// reads it and the score view lays it out, the window goes on answering (a 20 ms timer keeps
// firing); the view decodes and lays out only the beginning it shows, more of it as the user
// scrolls or the music goes on;
// 取消 and Esc end a reading under way, and nothing plays then. Scrolled far down a long score
// and back, the view holds only the systems near its window, and shows again what it showed;
// played from far down it, the view comes to the note heard as soon as it is laid out.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "EngravingPainter.h"
#include "PlaySchedule.h"
#include "TFmScore.h"
#include "UiTestSupport.h"

namespace {

// About 10 million notes (22 MB): seconds of reading and layout on one thread.
constexpr int kLines = 300000;

// Peak resident memory of this process so far, in MB (for the log only: sanitizers and
// machines differ too much for a bound).
double PeakMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The longest time the event loop did not come round, in ms, while it runs until `done`.
class GapWatch {
 public:
  GapWatch() {
    clock_.start();
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  qint64 Longest() {
    Tick();
    return longest_;
  }

 private:
  void Tick() {
    longest_ = std::max(longest_, clock_.elapsed() - last_);
    last_ = clock_.elapsed();
  }
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = 0, longest_ = 0;
};

}  // namespace

class HugeScoreTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void playAndTheViewKeepTheWindowAnswering();
  void cancelEndsTheReading();
  void theViewHoldsOnlyWhatIsNearItsWindow();
  void aNoteFarAheadIsShownOnceLaidOut();

 private:
  QTemporaryDir dir_;
  QString path_;
  QString longPath_;
};

void HugeScoreTest::initTestCase() {
  QVERIFY(dir_.isValid());
  QByteArray text = "1=C\n120\n";
  const QByteArray line = "1 2 3 4 5 6 7 1 | 1 2 3 4 5 6 7 1 | 1 2 3 4 5 6 7 1 | 1 2 3 4 5 6 7 1 |\n";
  text.reserve(line.size() * kLines + 16);
  for (int i = 0; i < kLines; ++i) text += line;
  path_ = uitest::WriteScore(dir_, QStringLiteral("huge.txt"), text);
  QVERIFY(!path_.isEmpty());
  // 1.5 MB, 500,000 notes: long enough for the view to lay it out as it is scrolled (dashes,
  // underlines, dots and marks of likely mistakes among them); near its end a note of 16
  // beats (8 s).
  text = "1=C\n120\n";
  for (int i = 0; i < 50000; ++i) text += i % 97 == 5 ? "1 2 3- 4- 5 6 | 7+ 1^ 2v 3# 8 |\n" : "1 2 3- 4- 5 6 | 7+ 1^ 2v 3. |\n";
  text += "5+++++++++++++++ | 1 2 3 4 |\n";
  longPath_ = uitest::WriteScore(dir_, QStringLiteral("long.txt"), text);
  QVERIFY(!longPath_.isEmpty());
}

void HugeScoreTest::playAndTheViewKeepTheWindowAnswering() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(path_);
  w.show();
  GapWatch watch;
  const double before = PeakMb();
  w.BtnPlayClick();
  QTRY_VERIFY_WITH_TIMEOUT(w.Session().Player(0) != nullptr, 60000);
  const qint64 playGap = watch.Longest();
  const double afterPlay = PeakMb();

  w.ShowScore();
  TFmScore& view = *w.FmScore;
  QTRY_VERIFY_WITH_TIMEOUT(!view.Parts().empty() && !view.Layout().systems.empty(), 60000);
  for (int i = 0; i < 20; ++i) QTest::qWait(10);  // the idle layout under way
  const qint64 viewGap = watch.Longest();
  qInfo("longest gap: %lld ms at Play, %lld ms with the view; peak memory %.0f MB, %.0f MB after Play, "
        "%.0f MB with the view", playGap, viewGap, before, afterPlay, PeakMb());
  QVERIFY2(viewGap < 1000, qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(viewGap)));

  // The view has decoded the beginning of the score, not all of it.
  const TMusicBook& book = w.Session().GetRow(0).Reading()->Book();
  const std::size_t shown = view.Parts()[0].score.events.size();
  QVERIFY(shown > 0);
  QVERIFY(shown < book.Melody.size() / 2);
  QVERIFY(!view.LaidOut());

  // The layout while idle stops some screens below the window, the canvas a little further
  // down; scrolled to its foot, the layout follows.
  QTRY_VERIFY_WITH_TIMEOUT(!view.LayoutTimer->isActive(), 30000);
  const int screen = view.ScrollArea->viewport()->height();
  const double laid = view.Layout().size.height();
  const int canvas = view.ScrollArea->widget()->height();
  QVERIFY2(canvas > laid + screen && canvas <= laid + 21 * screen,
           qPrintable(QStringLiteral("canvas %1, laid out %2").arg(canvas).arg(laid)));
  QScrollBar* bar = view.ScrollArea->verticalScrollBar();
  bar->setValue(bar->maximum());
  QTRY_VERIFY_WITH_TIMEOUT(view.Layout().size.height() >= bar->value() + screen, 30000);
  QVERIFY(view.ScrollArea->widget()->height() > canvas);

  // Played from near the end of what it shows, it shows more, and lights the note heard.
  const std::size_t far = shown * 9 / 10;
  w.PlayFrom(tindral::EventStartMs(book, far));
  QTRY_VERIFY_WITH_TIMEOUT(view.Parts().size() == 1 && view.Parts()[0].score.events.size() > shown, 60000);
  QTRY_VERIFY_WITH_TIMEOUT(view.Highlighted() == (std::vector<std::pair<int, std::size_t>>{{0, far}}), 10000);
  QVERIFY(watch.Longest() < 1000);

  // Once it shows the most it may (here what it shows now), it says so and shows no more,
  // wherever the music plays; the note heard within what it shows is still lit.
  QVERIFY(!view.CutText->isVisible());
  const std::size_t most = view.Parts()[0].score.events.size();
  view.SetMostShownBytes(std::size_t{4} << 20);  // twice the 2 MB it began with
  QVERIFY(view.CutText->isVisible());
  QVERIFY(view.CutText->text().startsWith(QStringLiteral("乐谱太长")));
  const std::size_t nearEnd = most * 19 / 20;
  w.PlayFrom(tindral::EventStartMs(book, nearEnd));
  QTRY_VERIFY_WITH_TIMEOUT(view.Highlighted() == (std::vector<std::pair<int, std::size_t>>{{0, nearEnd}}), 10000);
  w.PlayFrom(tindral::EventStartMs(book, most + 1000));  // beyond what it shows
  QTRY_VERIFY_WITH_TIMEOUT(!view.Laying(), 30000);  // a layout down to the note may still run
  for (int i = 0; i < 30; ++i) QTest::qWait(10);
  QCOMPARE(view.Parts()[0].score.events.size(), most);
  QVERIFY(!view.Laying());
  // Play reads the rows again; of an unchanged score the layout shown stands (at most it is
  // laid out further down to the note), it is not put away to lay out all anew.
  w.PlayFrom(tindral::EventStartMs(book, most / 2));
  QCOMPARE(view.Parts().size(), std::size_t{1});
  QVERIFY(!view.LayingText->isVisible());
  QCOMPARE(view.Parts()[0].score.events.size(), most);
  w.StopAll();
}

void HugeScoreTest::cancelEndsTheReading() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(path_);
  w.show();
  for (const bool byKey : {false, true}) {
    w.BtnPlayClick();
    auto* cancel = w.findChild<QPushButton*>(QStringLiteral("BtnCancelReading"));
    QVERIFY(cancel);
    QVERIFY(cancel->isVisible());
    QVERIFY(!w.BtnPlay->isEnabled());
    // The view, opened meanwhile (or open from before), says the files are being read.
    if (!byKey) w.ShowScore();
    QVERIFY(w.FmScore->LayingText->isVisible());
    QCOMPARE(w.FmScore->LayingText->text(), QStringLiteral("正在读取乐谱…"));
    if (byKey) {
      QTest::keyClick(&w, Qt::Key_Escape);
    } else {
      cancel->click();
    }
    QVERIFY(!cancel->isVisible());
    QVERIFY(!w.FmScore->LayingText->isVisible());
    QVERIFY(w.BtnPlay->isEnabled());
    // The reading ends on its own thread, and comes to nothing.
    QTest::qWait(1500);
    QVERIFY(w.Session().Player(0) == nullptr);
    QVERIFY(w.Session().GetRow(0).Reading() == nullptr);
  }
}

// Scrolled down ten screens at a time, a long score is laid out as far as the window goes, but
// the view holds only the systems a few screens around it (not every one it has laid out), and
// again as it scrolls back; a place it comes back to is drawn as it was when first laid out.
void HugeScoreTest::theViewHoldsOnlyWhatIsNearItsWindow() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(longPath_);
  w.show();
  w.BtnPlayClick();  // the manual clock stands still: the first note stays lit
  QTRY_VERIFY_WITH_TIMEOUT(w.Session().Player(0) != nullptr, 60000);
  w.ShowScore();
  TFmScore& view = *w.FmScore;
  view.resize(700, 500);
  view.SetFollowing(false);
  QTRY_VERIFY_WITH_TIMEOUT(!view.Laying() && !view.Layout().systems.empty(), 60000);
  QScrollBar* bar = view.ScrollArea->verticalScrollBar();
  QWidget* viewport = view.ScrollArea->viewport();
  const int screen = viewport->height();
  const auto [first, last] = view.Layout().SystemsBetween(0, screen);
  // Systems of 40 screens at most: the window and a few screens about it, and what the idle
  // layout lays out ahead of it.
  const std::size_t most = 40 * (last - first + 1);
  const auto settle = [&] {
    QTRY_VERIFY_WITH_TIMEOUT(!view.Laying() && !view.LayoutTimer->isActive() &&
                                 view.Layout().size.height() >= bar->value() + screen, 60000);
    // Once the window is painted, what it shows is held.
    const auto shownHeld = [&] {
      const auto [top, bottom] = view.Layout().SystemsBetween(bar->value(), bar->value() + screen);
      for (std::size_t s = top; s < bottom; ++s)
        if (view.Layout().systems[s].staves.empty()) return false;
      return bottom > top;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shownHeld(), 10000);
    QVERIFY2(view.HeldSystems() <= most, qPrintable(QStringLiteral("%1 of %2 systems held at %3, at most %4")
                                                        .arg(view.HeldSystems())
                                                        .arg(view.Layout().systems.size())
                                                        .arg(bar->value())
                                                        .arg(most)));
  };
  int place = 0;
  std::size_t placeEvent = 0;
  QImage shown;
  for (int step = 1; step <= 30; ++step) {
    bar->setValue(bar->value() + 10 * screen);
    settle();
    if (QTest::currentTestFailed()) return;
    if (step != 5) continue;
    place = bar->value();
    shown = viewport->grab().toImage();
    const auto [top, bottom] = view.Layout().SystemsBetween(place, place + screen);
    QVERIFY(bottom > top);
    placeEvent = view.Layout().systems[top].staves.at(0).notes.front().event;
  }
  QVERIFY(view.Layout().systems.size() > 4 * most);
  // Far below it now, the place shown at step 5 is no longer held.
  QVERIFY(view.Layout().FindNote(0, placeEvent) == nullptr);
  while (bar->value() > place) {
    bar->setValue(std::max(place, bar->value() - 10 * screen));
    settle();
    if (QTest::currentTestFailed()) return;
  }
  // Drawn as it was, and every glyph there where a layout from scratch puts it. (A picture
  // painted apart from the window may differ from it in the smoothing of a glyph or two, as
  // the glyph cache has it.)
  QCOMPARE(viewport->grab().toImage(), shown);
  std::vector<tindral::EngravingRow> rows;
  for (const TFmScore::Part& part : view.Parts()) rows.push_back({&part.score, part.row, {}, {}});
  tindral::Engraver fresh(rows, view.Layout().style);
  fresh.LayTo(place + screen);
  const QRectF area(0, place, viewport->width(), screen);
  const std::vector<tindral::Glyph> glyphs = view.Layout().Glyphs(area), expected = fresh.Result().Glyphs(area);
  QVERIFY(expected.size() > 100);
  QCOMPARE(glyphs.size(), expected.size());
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    const tindral::Glyph &a = glyphs[k], &b = expected[k];
    QVERIFY2(a.kind == b.kind && a.box == b.box && a.text == b.text && a.part == b.part && a.event == b.event,
             qPrintable(QStringLiteral("glyph %1").arg(k)));
  }
  QVERIFY(view.Layout().FindNote(0, placeEvent) != nullptr);
  bar->setValue(0);
  settle();
  w.StopAll();
}

// Played from far down a long score (a click on a note, the progress slider), the note heard is
// beyond what the view has laid out: the layout down to it is done on the job's thread, and once
// the view takes it, following, it shows the note lit at once, though no other note lights
// meanwhile (the note lasts 16 beats, and the manual clock stands still in it).
void HugeScoreTest::aNoteFarAheadIsShownOnceLaidOut() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(longPath_);
  w.show();
  w.BtnPlayClick();
  QTRY_VERIFY_WITH_TIMEOUT(w.Session().Player(0) != nullptr, 60000);
  w.ShowScore();
  TFmScore& view = *w.FmScore;
  view.resize(700, 500);
  QTRY_VERIFY_WITH_TIMEOUT(!view.Laying() && !view.Layout().systems.empty(), 60000);
  const std::shared_ptr<const tindral::RowReading> reading = w.Session().GetRow(0).Reading();
  const TMusicBook& book = reading->Book();
  std::size_t held = book.Melody.size();
  while (held > 0 && tindral::EventLengthMs(book.Melody[held - 1]) < 8000) --held;
  QVERIFY(held > 0);
  --held;
  QVERIFY(view.Layout().LaidEvents(0) + 100000 < held);

  w.PlayFrom(tindral::EventStartMs(book, held));
  const std::vector<std::pair<int, std::size_t>> lit{{0, held}};
  QTRY_VERIFY_WITH_TIMEOUT(view.Highlighted() == lit, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!view.Laying(), 60000);
  QVERIFY(view.Following());
  QCOMPARE(view.Highlighted(), lit);
  const tindral::EngravedNote* note = view.Layout().FindNote(0, held);
  QVERIFY(note);
  const int top = view.ScrollArea->verticalScrollBar()->value();
  QWidget* viewport = view.ScrollArea->viewport();
  QVERIFY2(note->box.top() >= top && note->box.bottom() <= top + viewport->height(),
           qPrintable(QStringLiteral("note at %1-%2, the window shows %3-%4")
                          .arg(note->box.top())
                          .arg(note->box.bottom())
                          .arg(top)
                          .arg(top + viewport->height())));
  // Drawn lit: the note's box is filled with the highlight's colour (beside its digit).
  const QImage shown = viewport->grab().toImage();
  const QPoint corner = note->box.topLeft().toPoint() + QPoint(1, 1 - top);
  QCOMPARE(shown.pixelColor(corner), tindral::PaintOptions().highlight);
  w.StopAll();
}

QTEST_MAIN(HugeScoreTest)
#include "tst_huge_score.moc"
