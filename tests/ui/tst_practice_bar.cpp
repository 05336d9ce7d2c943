// The practice row on its own, in a bare widget: its controls and keys say what the user set,
// and it shows what it is told without saying it back.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include "PracticeBar.h"

class PracticeBarTest : public QObject {
  Q_OBJECT

 private slots:
  void keysSayWhatTheyChange_data();
  void keysSayWhatTheyChange();
  void toldStateSaysNothing();
  void trainerSaysItsSteps();
};

namespace {

QAction* Key(const tindral::PracticeBar& bar, const QString& text) {
  for (const auto* keys : {&bar.SpeedKeys(), &bar.ClickKeys()})
    for (QAction* a : *keys)
      if (a->text() == text) return a;
  return nullptr;
}

}  // namespace

void PracticeBarTest::keysSayWhatTheyChange_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<int>("presses");
  QTest::addColumn<QByteArray>("signal");
  QTest::addColumn<QVariant>("last");  // what the last press says
  QTest::newRow("slower") << "放慢" << 2 << QByteArray(SIGNAL(speedChanged(int))) << QVariant(90);
  QTest::newRow("slowest") << "放慢" << 30 << QByteArray(SIGNAL(speedChanged(int)))
                           << QVariant(tindral::kMinSpeedPercent);
  QTest::newRow("faster") << "加快" << 1 << QByteArray(SIGNAL(speedChanged(int))) << QVariant(105);
  QTest::newRow("up") << "升高半音" << 2 << QByteArray(SIGNAL(transposeChanged(int))) << QVariant(2);
  QTest::newRow("down") << "降低半音" << 1 << QByteArray(SIGNAL(transposeChanged(int))) << QVariant(-1);
  QTest::newRow("count-in") << "预备拍" << 1 << QByteArray(SIGNAL(countInToggled(bool))) << QVariant(true);
  QTest::newRow("metronome twice") << "节拍器" << 2 << QByteArray(SIGNAL(metronomeToggled(bool)))
                                   << QVariant(false);
  QTest::newRow("clicks louder") << "加大拍子音量" << 1 << QByteArray(SIGNAL(metronomeVolumeChanged(int)))
                                 << QVariant(6);
}

void PracticeBarTest::keysSayWhatTheyChange() {
  QFETCH(QString, key);
  QFETCH(int, presses);
  QFETCH(QByteArray, signal);
  QFETCH(QVariant, last);
  QWidget window;
  tindral::PracticeBar bar(&window, 530);
  bar.ShowMetronomeVolume(5);
  QCOMPARE(bar.SpeedBar->parentWidget(), &window);
  QSignalSpy said(&bar, signal.constData());
  QAction* action = Key(bar, key);
  QVERIFY(action);
  for (int i = 0; i < presses; ++i) action->trigger();
  QVERIFY(!said.isEmpty());
  QCOMPARE(said.last().at(0), last);
  // Only the bar's own controls changed; what is shown of the speed waits to be told.
  QCOMPARE(bar.SpeedText->text(), QStringLiteral("100%"));
}

void PracticeBarTest::toldStateSaysNothing() {
  QWidget window;
  tindral::PracticeBar bar(&window, 0);
  QSignalSpy speed(&bar, &tindral::PracticeBar::speedChanged);
  QSignalSpy transpose(&bar, &tindral::PracticeBar::transposeChanged);
  QSignalSpy volume(&bar, &tindral::PracticeBar::metronomeVolumeChanged);
  bar.ShowPractice({50, -3});
  bar.ShowMetronomeVolume(2);
  QCOMPARE(bar.SpeedBar->value(), 50);
  QCOMPARE(bar.SpeedText->text(), QStringLiteral("50%"));
  QCOMPARE(bar.TransposeBox->value(), -3);
  QCOMPARE(bar.MetronomeVolumeBar->value(), 2);
  QCOMPARE(speed.size(), 0);
  QCOMPARE(transpose.size(), 0);
  QCOMPARE(volume.size(), 0);
  // The user's own change after it is said.
  bar.SpeedBar->setValue(75);
  QCOMPARE(speed.size(), 1);
  QCOMPARE(speed.last().at(0).toInt(), 75);
}

// 渐快练习's steps are off until it is ticked, then what its boxes hold, as they change; the pass
// and speed it is told show in its text, until it is told none; each box has its letter.
void PracticeBarTest::trainerSaysItsSteps() {
  QWidget window;
  tindral::PracticeBar bar(&window, 0);
  QSignalSpy steps(&bar, &tindral::PracticeBar::stepsChanged);
  QCOMPARE(bar.Steps(), (tindral::SpeedSteps{60, 100, 0}));
  QVERIFY(!bar.Steps().On());
  bar.TrainerBox->click();
  QCOMPARE(steps.size(), 1);
  QCOMPARE(bar.Steps(), (tindral::SpeedSteps{60, 100, 5}));
  bar.TrainerFrom->setValue(70);
  bar.TrainerStep->setValue(10);
  QCOMPARE(steps.size(), 3);
  QCOMPARE(steps.last().at(0).value<tindral::SpeedSteps>(), (tindral::SpeedSteps{70, 100, 10}));
  bar.TrainerBox->click();
  QVERIFY(!bar.Steps().On());
  bar.ShowTraining(std::pair<std::int64_t, int>{3, 80});
  QCOMPARE(bar.TrainerText->text(), QStringLiteral("第 3 遍 · 80%"));
  bar.ShowTraining(std::nullopt);
  QCOMPARE(bar.TrainerText->text(), QString());
  QSignalSpy accompaniment(&bar, &tindral::PracticeBar::accompanimentChanged);
  bar.ShowAccompaniment(20);
  QCOMPARE(accompaniment.size(), 0);
  QCOMPARE(bar.AccompanimentBox->value(), 20);
  // The boxes' letters: Alt+Q, T, B and A reach them through their labels.
  for (QSpinBox* box : {bar.TrainerFrom, bar.TrainerTo, bar.TrainerStep, bar.AccompanimentBox}) {
    QLabel* caption = nullptr;
    for (QLabel* label : window.findChildren<QLabel*>())
      if (label->buddy() == box) caption = label;
    QVERIFY(caption);
    QVERIFY(caption->text().contains(u'&'));
    QVERIFY(!box->toolTip().isEmpty());
  }
}

QTEST_MAIN(PracticeBarTest)
#include "tst_practice_bar.moc"
