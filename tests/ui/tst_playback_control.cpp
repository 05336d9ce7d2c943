// What the window shows of playback: Play's and Pause's states and captions, the timer, the
// progress slider, the error box, and closing the window; on a manual clock with a recording
// output. The rules behind them are tested without a window in tests/session.
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <future>
#include <memory>
#include <set>

#include "MidiMessage.h"
#include "TFmScore.h"
#include "UiTestSupport.h"

using namespace std::chrono_literals;
namespace midi = tindral::midi;

namespace {

const QString kPause = QStringLiteral("暂停");
const QString kContinue = QStringLiteral("继续");

// C major at 120 beats per minute: one beat is 500 ms.
const QByteArray kThreeNotes = "1=C\n120\n1 2 0 3 | 结束\n";  // 60, 62, rest, 64: 2 s
const QByteArray kShort = "1=C\n120\n5\n";                    // 0.5 s
const QByteArray kLong = "1=C\n120\n1+++ 2+++\n";             // two notes of 2 s
// 32 half beats: 8 s of music.
const QByteArray kEightSeconds = "1=C\n120\n" + QByteArray("1-").repeated(32) + "\n";

std::set<int> Channels(const tindral::RecordingOutput& out) {
  std::set<int> channels;
  for (const auto& e : out.Messages()) channels.insert(midi::Status(e.message) & midi::kChannelMask);
  return channels;
}

}  // namespace

class PlaybackControlTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void playReadsTheRowsAsTyped();
  void pauseCaptionAndTimer_data();
  void pauseCaptionAndTimer();
  void progress_data();
  void progress();
  void progressWithNothingToPlay();
  void secondPlayKeepsTimerRhythm();
  void readErrorShowsBoxAndLetsPlayComeBack();
  void escapeStopsEveryRow();
  void closeLeavesNoNoteSounding_data();
  void closeLeavesNoNoteSounding();
  void practiceControlsAndKeys();
  void countInAndMetronomeControls();
  void playAndCloseWhileTheOutputOpens();

 private:
  QTemporaryDir dir_;
};

void PlaybackControlTest::init() { QVERIFY(dir_.isValid()); }

// The names as typed, Chinese ones among them, reach the session; rows without a file do not
// play; the row's instrument and volume controls set what it sends.
void PlaybackControlTest::playReadsTheRowsAsTyped() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(uitest::WriteScore(dir_, QStringLiteral("乐谱 一.txt"), kThreeNotes));
  w.Edits[3]->setText(dir_.filePath("missing.txt"));
  w.Edits[6]->setText(dir_.path());  // a folder is no score file
  w.Edits[11]->setText(uitest::WriteScore(dir_, "b.txt", kLong));
  w.InstrumentBoxes[11]->setCurrentIndex(40);
  w.VolumeBars[11]->setValue(5);

  w.BtnPlay->click();
  h.clock.Settle();

  QVERIFY(!w.BtnPlay->isEnabled());
  QVERIFY(w.Timer1->isActive());
  for (int i = 0; i < 16; ++i) QCOMPARE(w.Session().Player(i) != nullptr, i == 0 || i == 11);
  QCOMPARE(Channels(h.output), (std::set<int>{0, 11}));
  const auto messages = h.output.Messages();
  QVERIFY(std::find_if(messages.begin(), messages.end(), [](const auto& e) {
            return e.message == midi::NoteOn(11, 60, 63);
          }) != messages.end());
  QVERIFY(std::find_if(messages.begin(), messages.end(), [](const auto& e) {
            return e.message == midi::ChangeProgram(11, 40);
          }) != messages.end());
}

void PlaybackControlTest::pauseCaptionAndTimer_data() {
  QTest::addColumn<QList<QByteArray>>("scores");  // rows 1, 2, ...
  QTest::addColumn<int>("advanceMs");             // after Play, before Pause
  QTest::addColumn<bool>("timerWhilePaused");
  QTest::addColumn<bool>("timerAfterContinue");
  QTest::newRow("before any Play") << QList<QByteArray>{} << -1 << false << false;
  QTest::newRow("while playing") << QList<QByteArray>{kLong, kLong} << 100 << false << true;
  QTest::newRow("every row finished") << QList<QByteArray>{kShort, kShort} << 1000 << true << true;
}

// Pause's caption is its state; the timer stops only when something was halted.
void PlaybackControlTest::pauseCaptionAndTimer() {
  QFETCH(QList<QByteArray>, scores);
  QFETCH(int, advanceMs);
  QFETCH(bool, timerWhilePaused);
  QFETCH(bool, timerAfterContinue);
  uitest::Harness h;
  TFmMain& w = h.window;
  for (int i = 0; i < scores.size(); ++i) {
    w.Edits[i]->setText(uitest::WriteScore(dir_, QStringLiteral("%1.txt").arg(i), scores[i]));
  }
  if (advanceMs >= 0) {
    w.BtnPlay->click();
    h.clock.Advance(std::chrono::milliseconds(advanceMs));
  }

  w.BtnPause->click();
  QCOMPARE(w.BtnPause->text(), kContinue);
  QCOMPARE(w.Timer1->isActive(), timerWhilePaused);

  w.BtnPause->click();
  QCOMPARE(w.BtnPause->text(), kPause);
  QCOMPARE(w.Timer1->isActive(), timerAfterContinue);
}

// 8 s of music: the slider goes 12.5 -> 12, 37.5 -> 38, ... (halves to even), and Play comes
// back on the ninth tick.
void PlaybackControlTest::progress_data() {
  QTest::addColumn<int>("ticks");
  QTest::addColumn<int>("position");
  QTest::addColumn<bool>("playEnabled");
  QTest::newRow("tick 1") << 1 << 12 << false;
  QTest::newRow("tick 3") << 3 << 38 << false;
  QTest::newRow("tick 8") << 8 << 100 << false;
  QTest::newRow("tick 9") << 9 << 100 << true;
}

void PlaybackControlTest::progress() {
  QFETCH(int, ticks);
  QFETCH(int, position);
  QFETCH(bool, playEnabled);
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[2]->setText(uitest::WriteScore(dir_, "short.txt", kThreeNotes));
  w.Edits[5]->setText(uitest::WriteScore(dir_, "eight.txt", kEightSeconds));
  w.BtnPlay->click();

  for (int i = 0; i < ticks; ++i) w.Timer1Timer();

  QCOMPARE(w.TrackBar1->value(), position);
  QCOMPARE(w.BtnPlay->isEnabled(), playEnabled);
  QVERIFY(w.Timer1->isActive());  // the tick never switches it off
}

void PlaybackControlTest::progressWithNothingToPlay() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(dir_.filePath("no such file.txt"));
  w.TrackBar1->setValue(37);
  w.BtnPlay->click();
  QVERIFY(!w.BtnPlay->isEnabled());
  w.Timer1Timer();
  QVERIFY(w.BtnPlay->isEnabled());
  QCOMPARE(w.TrackBar1->value(), 37);
  QVERIFY(h.output.Messages().empty());
}

// A Play while the timer runs keeps it running as it was (restarted, it would be a new timer).
void PlaybackControlTest::secondPlayKeepsTimerRhythm() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.BtnPlayClick();
  QVERIFY(w.Timer1->isActive());
  const int running = w.Timer1->timerId();
  w.BtnPlayClick();
  QCOMPARE(w.Timer1->timerId(), running);
}

// Row 1 plays, row 2 cannot be read (reading /proc/self/mem at its start fails with EIO, even
// for root): the box says so while row 1 plays, and Play comes back when row 1 is done.
void PlaybackControlTest::readErrorShowsBoxAndLetsPlayComeBack() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(uitest::WriteScore(dir_, "a.txt", kThreeNotes));
  w.Edits[1]->setText(QStringLiteral("/proc/self/mem"));
  w.Edits[2]->setText(uitest::WriteScore(dir_, "c.txt", kLong));

  w.BtnPlay->click();
  h.clock.Settle();

  QCOMPARE(h.errors.size(), std::size_t{1});
  QCOMPARE(h.errors[0].caption, QStringLiteral("Tindral"));
  QVERIFY2(h.errors[0].text.contains(QStringLiteral("/proc/self/mem")), qPrintable(h.errors[0].text));
  QVERIFY(h.errors[0].text.endsWith(QLatin1Char('.')));
  // In Chinese, as the rest of the window: the reason too, not the system's English.
  QVERIFY2(h.errors[0].text.contains(QStringLiteral("输入/输出错误")), qPrintable(h.errors[0].text));
  QVERIFY2(!h.errors[0].text.contains(QLatin1String("cannot read")), qPrintable(h.errors[0].text));
  QCOMPARE(h.errors[0].playersRunning, std::size_t{1});  // row 1 plays while the box shows
  QVERIFY(!w.BtnPlay->isEnabled());
  QVERIFY(w.Timer1->isActive());

  for (int tick = 0; tick < 3 && !w.BtnPlay->isEnabled(); ++tick) w.Timer1Timer();
  QVERIFY(w.BtnPlay->isEnabled());
}

// Esc ends every row at once, paused or not: no note sounds, Play comes back, the progress
// goes to 0, and Pause shows its caption again.
void PlaybackControlTest::escapeStopsEveryRow() {
  uitest::Harness h;
  TFmMain& w = h.window;
  for (int row : {0, 9}) {
    w.Edits[row]->setText(uitest::WriteScore(dir_, QStringLiteral("%1.txt").arg(row), kLong));
  }
  w.show();
  w.BtnPlay->click();
  h.clock.Advance(2100ms);  // the second notes sound
  w.Timer1Timer();
  w.Timer1Timer();
  QVERIFY(w.TrackBar1->value() > 0);
  QCOMPARE(h.output.SoundingNotes(), 2);
  w.BtnPause->click();
  QCOMPARE(h.output.SoundingNotes(), 0);  // paused rows are silent

  QTest::keyClick(&w, Qt::Key_Escape);

  QCOMPARE(h.output.SoundingNotes(), 0);
  QVERIFY(w.BtnPlay->isEnabled());
  QVERIFY(!w.Timer1->isActive());
  QCOMPARE(w.TrackBar1->value(), 0);
  QCOMPARE(w.BtnPause->text(), kPause);
  const auto sent = h.output.Messages().size();
  h.clock.Advance(60s);
  QCOMPARE(h.output.Messages().size(), sent);  // nothing goes on
}

void PlaybackControlTest::closeLeavesNoNoteSounding_data() {
  QTest::addColumn<bool>("paused");
  QTest::newRow("playing") << false;
  QTest::newRow("paused") << true;
}

void PlaybackControlTest::closeLeavesNoNoteSounding() {
  QFETCH(bool, paused);
  uitest::Harness h;
  TFmMain& w = h.window;
  for (int row : {0, 9, 15}) {
    w.Edits[row]->setText(uitest::WriteScore(dir_, QStringLiteral("%1.txt").arg(row), kLong));
  }
  w.show();
  w.BtnPlay->click();
  h.clock.Advance(100ms);  // every row in its first note, 2 s long
  QCOMPARE(h.output.SoundingNotes(), 3);
  if (paused) w.BtnPause->click();
  QCOMPARE(h.output.SoundingNotes(), paused ? 0 : 3);

  QVERIFY(w.close());

  QCOMPARE(h.output.SoundingNotes(), 0);
  QVERIFY(!w.Session().Output());
  QVERIFY(!w.Timer1->isActive());
}

// 速度 and 移调: the controls set the session's practice, the keys step them, the score view
// shows the key the rows sound in, Space plays and pauses but leaves a text field its space.
void PlaybackControlTest::practiceControlsAndKeys() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(uitest::WriteScore(dir_, "a.txt", kThreeNotes));
  w.show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  w.BtnPlay->setFocus();

  QCOMPARE(w.SpeedBar->value(), 100);
  QTest::keyClick(&w, Qt::Key_BracketRight, Qt::ControlModifier);
  QCOMPARE(w.SpeedBar->value(), 105);
  w.SpeedBar->setValue(50);
  QCOMPARE(w.SpeedText->text(), QStringLiteral("50%"));
  QCOMPARE(w.Session().GetPractice().speedPercent, 50);
  QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(w.Session().GetPractice().speedPercent, 100);

  w.ShowScore();
  QTest::keyClick(&w, Qt::Key_Up, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_Up, Qt::ControlModifier);
  QCOMPARE(w.TransposeBox->value(), 2);
  QCOMPARE(w.Session().GetPractice().transpose, 2);
  bool moved = false;  // 1=C written, 1=D heard
  for (const tindral::Glyph& g : w.FmScore->Layout().headerGlyphs) moved = moved || g.text == QStringLiteral("D");
  QVERIFY(moved);

  // Space: Play, then pause; in a file box it is a space.
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  w.BtnPlay->setFocus();
  QTest::keyClick(&w, Qt::Key_Space);
  QVERIFY(!w.BtnPlay->isEnabled());
  h.clock.Advance(100ms);
  QTest::keyClick(&w, Qt::Key_Space);
  QVERIFY(w.Session().Paused());
  w.Edits[1]->setFocus();
  QTest::keyClick(w.Edits[1], Qt::Key_Space);
  QCOMPARE(w.Edits[1]->text(), QStringLiteral(" "));
  QVERIFY(w.Session().Paused());
  w.StopAll();
}

// 预备拍, 节拍器 and the clicks' volume: their keys (in their tooltips and the 播放 menu, with
// 循环播放选段) set the session's, and Play then clicks a bar before the rows and on every
// beat, on the percussion channel at that volume.
void PlaybackControlTest::countInAndMetronomeControls() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(uitest::WriteScore(dir_, "a.txt", "1=C\n120\n1 2 3 | 1 2 3 |\n"));
  w.show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  w.BtnPlay->setFocus();

  QVERIFY(!w.Session().CountIn() && !w.Session().MetronomeOn());
  QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  QVERIFY(w.CountInBox->isChecked() && w.Session().CountIn());
  QVERIFY(w.MetronomeBox->isChecked() && w.Session().MetronomeOn());
  w.MetronomeVolumeBar->setValue(4);
  QTest::keyClick(&w, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(w.Session().MetronomeVolume(), 5);
  QVERIFY(w.CountInBox->toolTip().contains(QStringLiteral("Ctrl+Shift+C")));
  QVERIFY(w.MetronomeBox->toolTip().contains(QStringLiteral("Ctrl+Shift+M")));
  QVERIFY(w.MetronomeVolumeBar->toolTip().contains(QStringLiteral("Ctrl+Shift+↑")));
  QStringList menu;
  for (QAction* a : w.MenuBar->actions())
    if (a->text() == QStringLiteral("播放(&P)"))
      for (QAction* item : a->menu()->actions()) menu << item->text() + "\t" + item->shortcut().toString();
  for (const char* entry : {"循环播放选段\tL", "预备拍\tCtrl+Shift+C", "节拍器\tCtrl+Shift+M"})
    QVERIFY2(menu.contains(QString::fromUtf8(entry)), qPrintable(menu.join('|')));

  // L with nothing selected plays nothing; Play plays the count-in's 3/4 bar, then the row
  // with a click on every beat.
  QTest::keyClick(&w, Qt::Key_L);
  QVERIFY(w.BtnPlay->isEnabled());
  h.output.Clear();
  const auto origin = h.clock.Now();
  w.BtnPlay->click();
  h.clock.Advance(10s);
  std::vector<long long> clicks;
  long long firstNote = -1;
  for (const auto& e : h.output.Messages()) {
    if ((midi::Status(e.message) & midi::kStatusMask) != midi::kNoteOnStatus) continue;
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(e.time - origin).count();
    if ((midi::Status(e.message) & midi::kChannelMask) == tindral::kPercussionRow) {
      QCOMPARE(int{midi::Data2(e.message)}, int{tindral::VelocityForVolume(5)});
      clicks.push_back(ms);
    } else if (firstNote < 0) {
      firstNote = ms;
    }
  }
  QCOMPARE(firstNote, 1500LL);
  QCOMPARE(clicks, (std::vector<long long>{0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000}));
  QCOMPARE(h.output.SoundingNotes(), 0);
  w.StopAll();
}

// In the first moments the output is still opening (the synthesizer loads its SoundFont):
// Play and closing the window never wait for it. The rows start once it has opened, without
// a click; a window closed before then plays nothing. (Waiting would hang here.)
void PlaybackControlTest::playAndCloseWhileTheOutputOpens() {
  for (const bool closeFirst : {false, true}) {
    tindral::ManualClock clock;
    tindral::RecordingOutput output(clock);
    std::promise<void> mayOpen;
    std::shared_future<void> opening = mayOpen.get_future().share();
    {
      TFmMain w([&output, opening] {
        opening.wait();
        return std::make_unique<tindral::ForwardingOutput>(output);
      }, clock);
      QVERIFY(w.Session().OutputOpening());
      w.Edits[0]->setText(uitest::WriteScore(dir_, "a.txt", kLong));
      w.BtnPlay->click();
      QVERIFY(!w.BtnPlay->isEnabled());
      QVERIFY(w.Timer1->isActive());
      QVERIFY(w.Session().Player(0));
      if (closeFirst) {
        QVERIFY(w.close());
        mayOpen.set_value();
      } else {
        mayOpen.set_value();
        QTRY_VERIFY(!output.Messages().empty());  // the status poll starts the rows
        clock.Advance(100ms);
        QCOMPARE(output.SoundingNotes(), 1);
        QVERIFY(w.close());
      }
    }
    QCOMPARE(output.SoundingNotes(), 0);
    QCOMPARE(output.Messages().empty(), closeFirst);
  }
}

QTEST_MAIN(PlaybackControlTest)
#include "tst_playback_control.moc"
