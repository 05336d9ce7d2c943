// The score view's layout without a window: given the window onto the canvas, it lays out
// what the window shows first and the rest while idle, after a new reading asks to redraw only
// what changed within the window, and lays a long score out on a thread of its own (a note far
// ahead too), keeping what it shows when the same readings come again.
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "Row.h"
#include "ScoreViewLayout.h"

namespace {

using Readings = std::vector<std::shared_ptr<const tindral::RowReading>>;

std::shared_ptr<const tindral::RowReading> Reading(const std::string& text) {
  return std::make_shared<const tindral::RowReading>(text);
}

// `bars` bars of four notes, the bar `changed` (if any) other notes.
std::string Tune(int bars, int changed = -1) {
  std::string text = "1=C\n120\n";
  for (int bar = 0; bar < bars; ++bar) text += bar == changed ? "5 5 5 5 | " : "1 2 3 4 | ";
  return text;
}

// A window onto a canvas that does as the layout asks, and what the layout said.
struct Shown {
  QRect window{0, 0, 500, 400};
  QSize canvas;
  std::vector<QRect> redrawn;
  int redrawnAll = 0, started = 0, ended = 0, taken = 0;
  tindral::ScoreViewLayout layout{[this] { return window; }, [this] { return canvas; }, [](int row) {
                                    return tindral::EngravingRow{nullptr, row, QStringLiteral("钢琴"),
                                                                 QStringLiteral("a.txt")};
                                  }};

  Shown() {
    using Layout = tindral::ScoreViewLayout;
    QObject::connect(&layout, &Layout::canvasSizeWanted, [this](const QSize& size) { canvas = size; });
    QObject::connect(&layout, &Layout::redrawWanted, [this](const QRect& area) { redrawn.push_back(area); });
    QObject::connect(&layout, &Layout::redrawAllWanted, [this] { ++redrawnAll; });
    QObject::connect(&layout, &Layout::layingStarted, [this] { ++started; });
    QObject::connect(&layout, &Layout::layingEnded, [this] { ++ended; });
    QObject::connect(&layout, &Layout::layoutTaken, [this] { ++taken; });
  }

  // What the view does when the rows are read: every reading a row of its own.
  void Show(const Readings& readings) {
    std::vector<tindral::EngravingRow> rows;
    for (std::size_t i = 0; i < readings.size(); ++i)
      rows.push_back({nullptr, static_cast<int>(i), QStringLiteral("钢琴"), QStringLiteral("a.txt")});
    layout.Show(readings, std::move(rows));
    layout.LayOutWindow();
  }
};

}  // namespace

class ScoreViewLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void laysOutTheWindowFirstThenTheRest_data();
  void laysOutTheWindowFirstThenTheRest();
  void aNewReadingRedrawsOnlyWhatChangedInTheWindow_data();
  void aNewReadingRedrawsOnlyWhatChangedInTheWindow();
  void aLongScoreIsLaidOutOnAThreadOfItsOwn();
};

void ScoreViewLayoutTest::laysOutTheWindowFirstThenTheRest_data() {
  QTest::addColumn<int>("windowWidth");
  QTest::addColumn<int>("pageWidth");
  QTest::newRow("a window of 500") << 500 << 500;
  QTest::newRow("a narrow window: 300 at least") << 120 << 300;
}

void ScoreViewLayoutTest::laysOutTheWindowFirstThenTheRest() {
  QFETCH(int, windowWidth);
  QFETCH(int, pageWidth);
  Shown shown;
  shown.window.setWidth(windowWidth);
  shown.Show({Reading(Tune(400))});
  const tindral::Engraving& e = shown.layout.Result();
  QCOMPARE(shown.layout.Parts().size(), std::size_t{1});
  QCOMPARE(static_cast<int>(e.style.width), pageWidth);
  QVERIFY(e.size.height() >= shown.window.height());
  QVERIFY(!shown.layout.LaidOut());
  QCOMPARE(shown.canvas.width(), pageWidth);
  QVERIFY(shown.canvas.height() >= e.size.height());
  QTRY_VERIFY(shown.layout.LaidOut());
  QCOMPARE(shown.canvas, QSize(pageWidth, static_cast<int>(std::ceil(e.size.height()))));
  QVERIFY(e.size.height() > 2 * shown.window.height());

  // A window of another width lays the score out anew at it.
  shown.window.setWidth(pageWidth + 100);
  shown.redrawnAll = 0;
  shown.layout.WindowResized();
  QCOMPARE(static_cast<int>(shown.layout.Result().style.width), pageWidth + 100);
  QCOMPARE(shown.redrawnAll, 1);
}

void ScoreViewLayoutTest::aNewReadingRedrawsOnlyWhatChangedInTheWindow_data() {
  QTest::addColumn<int>("changedBar");
  QTest::addColumn<bool>("redrawn");
  QTest::newRow("the first bar") << 0 << true;
  QTest::newRow("the last bar, far below the window") << 399 << false;
}

void ScoreViewLayoutTest::aNewReadingRedrawsOnlyWhatChangedInTheWindow() {
  QFETCH(int, changedBar);
  QFETCH(bool, redrawn);
  Shown shown;
  shown.Show({Reading(Tune(400))});
  QTRY_VERIFY(shown.layout.LaidOut());
  const int height = shown.canvas.height();
  shown.redrawn.clear();
  shown.redrawnAll = 0;

  shown.Show({Reading(Tune(400, changedBar))});
  QTRY_VERIFY(shown.layout.LaidOut());
  QCOMPARE(shown.redrawnAll, 0);
  QVERIFY(shown.layout.ShowsLatest());
  QCOMPARE(shown.canvas.height(), height);
  QCOMPARE(!shown.redrawn.empty(), redrawn);
  for (const QRect& area : shown.redrawn) {
    QVERIFY2(shown.window.contains(area), qPrintable(QStringLiteral("redrawn at %1").arg(area.top())));
    QVERIFY(area.top() > 0);  // the title above the first bar stays
  }
  // The note changed is laid out as the new reading has it.
  const tindral::EngravedNote* note = shown.layout.Result().FindNote(0, 4 * changedBar);
  QVERIFY(note);
  QCOMPARE(note->degree, std::int8_t{5});
}

// A score of a megabyte and more is laid out on a job: nothing is shown meanwhile, then its
// beginning; read again unchanged it stands; a note far beyond what is laid out is laid out to
// on a job too, and then comes at once.
void ScoreViewLayoutTest::aLongScoreIsLaidOutOnAThreadOfItsOwn() {
  std::string text = "1=C\n120\n";
  while (text.size() < (std::size_t{5} << 18)) text += "1 2 3 4 5 6 7 1 |\n";  // 1.25 MB
  const Readings readings{Reading(text)};
  Shown shown;
  shown.Show(readings);
  QVERIFY(shown.layout.Laying());
  QCOMPARE(shown.started, 1);
  QVERIFY(shown.layout.Parts().empty());
  QTRY_VERIFY_WITH_TIMEOUT(!shown.layout.Laying(), 60000);
  QCOMPARE(shown.ended, 1);
  QCOMPARE(shown.taken, 1);
  QCOMPARE(shown.layout.Parts().size(), std::size_t{1});
  QVERIFY(shown.layout.Result().size.height() >= shown.window.height());
  QVERIFY(!shown.layout.Cut());

  shown.Show(readings);
  QVERIFY(!shown.layout.Laying());
  QCOMPARE(shown.started, 1);
  QCOMPARE(shown.layout.Parts().size(), std::size_t{1});

  const std::size_t events = shown.layout.Parts()[0].score.events.size();
  const std::size_t far = events - 10;
  QVERIFY(shown.layout.Result().LaidEvents(0) + 100000 < far);
  QVERIFY(shown.layout.LayOutNote(0, far) == nullptr);
  QVERIFY(shown.layout.Laying());
  QCOMPARE(shown.started, 1);  // what is shown stays meanwhile
  QCOMPARE(shown.layout.Parts().size(), std::size_t{1});
  QTRY_VERIFY_WITH_TIMEOUT(!shown.layout.Laying(), 60000);
  QCOMPARE(shown.taken, 2);
  // Laid out to it: what the view follows to now comes at once (held or laid out again).
  QVERIFY(shown.layout.Result().LaidEvents(0) > far);
  QVERIFY(shown.layout.LayOutNote(0, far) != nullptr);
  QVERIFY(!shown.layout.Laying());
}

QTEST_MAIN(ScoreViewLayoutTest)
#include "tst_score_view_layout.moc"
