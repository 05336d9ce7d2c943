// What the program's window remembers from one start to the next: its size and place, where
// the dialogs last chose, the score view's size and place and the editors' share of it; and
// what it does not (the rows). Each start is a new window object, with settings of the test's
// own (a temporary config folder). Offscreen, on a manual clock.
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSpinBox>
#include <QtTest>

#include "ScoreEditorPane.h"
#include "TFmScore.h"
#include "UiTestSupport.h"
#include "WindowMemory.h"

namespace {

const QByteArray kScore = "1=C\n120\n1 2 3 4 |\n";

double EditorShare(const TFmScore& view) {
  const QList<int> sizes = view.Splitter->sizes();
  return double(sizes[1]) / (sizes[0] + sizes[1]);
}

}  // namespace

class WindowMemoryTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init() { QSettings(QStringLiteral("Tindral"), QStringLiteral("Tindral")).clear(); }
  void aRestartFindsWhatTheLastStartLeft();
  void aWindowNotToldToRememberStartsAsDesigned();
  void aPlaceNoScreenShowsIsForgotten();

 private:
  QTemporaryDir config_;
  QTemporaryDir dir_;
};

void WindowMemoryTest::initTestCase() {
  QVERIFY(config_.isValid() && dir_.isValid());
  // Before the first QSettings. (Not QStandardPaths' test mode: its one folder, ~/.qttest, is
  // every such test's, and tests run in parallel.)
  qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
}

void WindowMemoryTest::aRestartFindsWhatTheLastStartLeft() {
  const QString score = uitest::WriteScore(dir_, QStringLiteral("a.txt"), kScore);
  QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("songs")));
  const QString song = dir_.filePath(QStringLiteral("songs/s.tindral"));
  const QRect mainPlace(130, 90, 1000, 700), viewPlace(60, 40, 1300, 650);
  {
    uitest::Harness h;
    h.window.RememberBetweenStarts();
    h.window.show();
    tindral::PutAt(h.window, mainPlace);
    h.window.SetFileChooser([&](const QString&) { return std::optional<QString>(score); });
    h.window.BrowseBtns[3]->click();
    h.window.SetSongChooser([&](bool) { return std::optional<QString>(song); });
    QVERIFY(h.window.SaveSongAs());

    h.window.ShowScore(3);
    TFmScore& view = *h.window.FmScore;
    tindral::PutAt(view, viewPlace);
    view.BtnEdit->click();
    const int total = view.Splitter->sizes()[0] + view.Splitter->sizes()[1];
    view.Splitter->setSizes({total - total / 4, total / 4});  // as a drag of the handle leaves it
    emit view.Splitter->splitterMoved(total - total / 4, 1);
    view.close();
    h.window.Practice->AccompanimentBox->setValue(45);
    h.window.close();
  }
  uitest::Harness h;
  QCOMPARE(h.window.Session().Accompaniment(), tindral::kDefaultAccompanimentPercent);
  h.window.RememberBetweenStarts();
  h.window.show();
  QCOMPARE(tindral::PlaceOf(h.window), mainPlace);
  QCOMPARE(h.window.Practice->AccompanimentBox->value(), 45);  // 伴奏音量, shown and in force
  QCOMPARE(h.window.Session().Accompaniment(), 45);
  for (TMyEdit* edit : h.window.Edits) QCOMPARE(edit->text(), QString());  // the rows start empty
  QStringList openedAt;
  h.window.SetFileChooser([&](const QString& last) {
    openedAt << last;
    return std::nullopt;
  });
  h.window.BrowseBtns[0]->click();
  QCOMPARE(openedAt, QStringList{score});
  QCOMPARE(h.window.Memory->LastFolder(QStringLiteral("songs")), dir_.filePath(QStringLiteral("songs")));

  h.window.Edits[0]->setText(score);
  h.window.ShowScore(0);
  TFmScore& view = *h.window.FmScore;
  QCOMPARE(tindral::PlaceOf(view), viewPlace);
  view.BtnEdit->click();
  QTRY_VERIFY2(std::abs(EditorShare(view) - 0.25) < 0.02, qPrintable(QString::number(EditorShare(view))));
}

// The tests' windows, and an earlier Tindral that never remembered: the window as designed.
void WindowMemoryTest::aWindowNotToldToRememberStartsAsDesigned() {
  QSize designed;
  {
    uitest::Harness h;
    designed = h.window.size();
    h.window.RememberBetweenStarts();
    h.window.show();
    tindral::PutAt(h.window, {100, 100, designed.width() + 200, designed.height() + 100});
    h.window.SetFileChooser([&](const QString&) { return std::optional<QString>(QStringLiteral("/tmp/x.txt")); });
    h.window.BrowseBtns[0]->click();
    h.window.close();
  }
  uitest::Harness h;
  QCOMPARE(h.window.size(), designed);
  QCOMPARE(h.window.Practice->AccompanimentBox->value(), tindral::kDefaultAccompanimentPercent);
  QStringList openedAt;
  h.window.SetFileChooser([&](const QString& last) {
    openedAt << last;
    return std::nullopt;
  });
  h.window.BrowseBtns[0]->click();
  QCOMPARE(openedAt, QStringList{QString()});
}

// A screen unplugged since: the window opens where it opens at first, not out of sight.
void WindowMemoryTest::aPlaceNoScreenShowsIsForgotten() {
  tindral::WindowMemory memory;
  memory.KeepPlace(QStringLiteral("main"), {-9000, -9000, 800, 600});
  QCOMPARE(memory.Place(QStringLiteral("main")), std::optional<QRect>());
  memory.KeepPlace(QStringLiteral("main"), {10, 20, 800, 600});
  QCOMPARE(memory.Place(QStringLiteral("main")), std::optional<QRect>(QRect(10, 20, 800, 600)));
}

QTEST_MAIN(WindowMemoryTest)
#include "tst_window_memory.moc"
