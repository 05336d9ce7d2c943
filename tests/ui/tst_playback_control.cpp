// Play, Pause and Continue, the progress tick, the error box and Close, on a manual clock
// with a recording output.
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <set>
#include <thread>

#include "MidiMessage.h"
#include "PlayControl.h"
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
// 32 half beats: 8 s of music, where counting one beat per event would say 15.5 s.
const QByteArray kEightSeconds = "1=C\n120\n" + QByteArray("1-").repeated(32) + "\n";

int Channel(std::uint32_t m) { return midi::Status(m) & midi::kChannelMask; }

int NoteOns(const tindral::RecordingOutput& out, int channel) {
  int count = 0;
  for (const auto& e : out.Messages()) {
    if (midi::Status(e.message) == (midi::kNoteOnStatus | channel)) ++count;
  }
  return count;
}

std::set<int> Channels(const tindral::RecordingOutput& out) {
  std::set<int> channels;
  for (const auto& e : out.Messages()) channels.insert(Channel(e.message));
  return channels;
}

}  // namespace

class PlaybackControlTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void playSendsRowSettings_data();
  void playSendsRowSettings();
  void playStartsRowsWithFilesTogether();
  void rowWithoutFileIsNotTouched();
  void pauseAndContinue_data();
  void pauseAndContinue();
  void progress_data();
  void progress();
  void progressWithNothingToPlay();
  void secondPlayKeepsTimerRhythm();
  void errorBoxText_data();
  void errorBoxText();
  void readErrorShowsBoxAndLetsPlayComeBack();
  void playWhilePaused();
  void closeLeavesNoNoteSounding_data();
  void closeLeavesNoNoteSounding();

 private:
  QTemporaryDir dir_;
};

void PlaybackControlTest::init() { QVERIFY(dir_.isValid()); }

// Channel, program and velocity of every message come from the row.
void PlaybackControlTest::playSendsRowSettings_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("instrument");  // item to pick, -1 to leave the list alone
  QTest::addColumn<int>("volume");      // slider position 0-10
  QTest::addColumn<int>("program");
  QTest::addColumn<int>("velocity");
  QTest::newRow("row 1 defaults") << 0 << -1 << 10 << 0 << 127;
  QTest::newRow("row 5 violin, half volume") << 4 << 40 << 5 << 40 << 63;
  QTest::newRow("row 10 percussion") << 9 << -1 << 1 << 0 << 12;
  QTest::newRow("row 16 last program, silent") << 15 << 127 << 0 << 127 << 0;
}

void PlaybackControlTest::playSendsRowSettings() {
  QFETCH(int, row);
  QFETCH(int, instrument);
  QFETCH(int, volume);
  QFETCH(int, program);
  QFETCH(int, velocity);
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[row]->setText(uitest::WriteScore(dir_, "tune.txt", kThreeNotes));
  if (instrument >= 0) w.InstrumentBoxes[row]->setCurrentIndex(instrument);
  w.VolumeBars[row]->setValue(volume);

  w.BtnPlay->click();
  h.clock.Advance(10s);

  QVERIFY(w.Players[row] && w.Players[row]->Finished());
  const auto ch = static_cast<std::uint8_t>(row);
  const auto prog = static_cast<std::uint8_t>(program);
  const auto vel = static_cast<std::uint8_t>(velocity);
  const std::vector<std::uint32_t> expected{
      ChangeProgram(ch, prog), NoteOn(ch, 60, vel), NoteOff(ch, 60, vel),
      ChangeProgram(ch, prog), NoteOn(ch, 62, vel), NoteOff(ch, 62, vel),
      ChangeProgram(ch, prog),  // the rest
      ChangeProgram(ch, prog), NoteOn(ch, 64, vel), NoteOff(ch, 64, vel)};
  std::vector<std::uint32_t> sent;
  for (const auto& e : h.output.Messages()) sent.push_back(e.message);
  QCOMPARE(sent, expected);
}

void PlaybackControlTest::playStartsRowsWithFilesTogether() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(uitest::WriteScore(dir_, "a.txt", kThreeNotes));
  w.Edits[3]->setText(dir_.filePath("missing.txt"));
  w.Edits[6]->setText(dir_.path());  // a folder is no score file
  w.Edits[11]->setText(uitest::WriteScore(dir_, "b.txt", kLong));

  w.BtnPlay->click();
  h.clock.Settle();

  QVERIFY(!w.BtnPlay->isEnabled());
  QVERIFY(w.Timer1->isActive());
  for (int i = 0; i < 16; ++i) {
    const bool plays = i == 0 || i == 11;
    QCOMPARE(w.Players[i] != nullptr, plays);
    QCOMPARE(w.Books[i] != nullptr, plays);
    if (plays) QCOMPARE(int(w.Players[i]->player), i);
  }
  QCOMPARE(Channels(h.output), (std::set<int>{0, 11}));
  const auto messages = h.output.Messages();
  for (const auto& e : messages) QCOMPARE(e.time, messages.front().time);  // one start moment
  QCOMPARE(w.TotalTime, 4.0);  // the longer row, in real time
}

void PlaybackControlTest::rowWithoutFileIsNotTouched() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(uitest::WriteScore(dir_, "a.txt", kLong));
  w.Edits[1]->setText(uitest::WriteScore(dir_, "b.txt", kLong));
  w.BtnPlay->click();
  h.clock.Settle();
  TPlayMIDI* const first1 = w.Players[1].get();
  w.Edits[1]->clear();

  w.BtnPlayClick();  // the button itself is disabled until the first tick
  h.clock.Settle();

  QCOMPARE(NoteOns(h.output, 0), 2);  // row 1 started again
  QCOMPARE(NoteOns(h.output, 1), 1);  // row 2 goes on with its first note
  QCOMPARE(w.Players[1].get(), first1);
  QVERIFY(!w.Players[1]->Finished());
}

void PlaybackControlTest::pauseAndContinue_data() {
  QTest::addColumn<QList<QByteArray>>("scores");  // rows 1, 2, ...
  QTest::addColumn<bool>("play");
  QTest::addColumn<int>("advanceMs");  // before Pause
  QTest::addColumn<QList<int>>("halted");
  QTest::addColumn<bool>("timerWhilePaused");
  QTest::addColumn<bool>("timerAfterContinue");
  QTest::newRow("before any Play") << QList<QByteArray>{} << false << 0 << QList<int>{} << false
                                   << false;
  QTest::newRow("while playing") << QList<QByteArray>{kLong, kLong} << true << 100
                                 << QList<int>{0, 1} << false << true;
  QTest::newRow("one row finished") << QList<QByteArray>{kShort, kLong} << true << 1000
                                    << QList<int>{1} << false << true;
  QTest::newRow("every row finished") << QList<QByteArray>{kShort, kShort} << true << 1000
                                      << QList<int>{} << true << true;
}

void PlaybackControlTest::pauseAndContinue() {
  QFETCH(QList<QByteArray>, scores);
  QFETCH(bool, play);
  QFETCH(int, advanceMs);
  QFETCH(QList<int>, halted);
  QFETCH(bool, timerWhilePaused);
  QFETCH(bool, timerAfterContinue);
  uitest::Harness h;
  TFmMain& w = h.window;
  for (int i = 0; i < scores.size(); ++i) {
    w.Edits[i]->setText(uitest::WriteScore(dir_, QStringLiteral("%1.txt").arg(i), scores[i]));
  }
  if (play) w.BtnPlay->click();
  h.clock.Advance(std::chrono::milliseconds(advanceMs));

  w.BtnPause->click();
  QCOMPARE(w.BtnPause->text(), kContinue);
  QCOMPARE(w.Timer1->isActive(), timerWhilePaused);
  for (int i = 0; i < scores.size(); ++i) {
    QCOMPARE(w.Players[i]->Suspended(), halted.contains(i));
  }
  const auto sentBefore = h.output.Messages().size();
  h.clock.Advance(60s);
  QCOMPARE(h.output.Messages().size(), sentBefore);  // nothing goes on while paused
  if (!halted.isEmpty()) QVERIFY(h.output.SoundingNotes() > 0);  // a halted note keeps sounding

  w.BtnPause->click();
  QCOMPARE(w.BtnPause->text(), kPause);
  QCOMPARE(w.Timer1->isActive(), timerAfterContinue);
  h.clock.Advance(60s);
  for (int i = 0; i < scores.size(); ++i) QVERIFY(w.Players[i]->Finished());
  QCOMPARE(h.output.SoundingNotes(), 0);
}

// 8 s of music: the slider goes 12.5 -> 12, 37.5 -> 38, 62.5 -> 62, 87.5 -> 88 (halves to even),
// and Play comes back on the ninth tick.
void PlaybackControlTest::progress_data() {
  QTest::addColumn<int>("ticks");
  QTest::addColumn<int>("position");
  QTest::addColumn<bool>("playEnabled");
  const int positions[] = {12, 25, 38, 50, 62, 75, 88, 100, 100, 100};
  for (int tick = 1; tick <= 10; ++tick) {
    QTest::addRow("tick %d", tick) << tick << positions[tick - 1] << (tick >= 9);
  }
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
  QCOMPARE(w.TotalTime, 8.0);

  for (int i = 0; i < ticks; ++i) w.Timer1Timer();

  QCOMPARE(w.TrackBar1->value(), position);
  QCOMPARE(w.BtnPlay->isEnabled(), playEnabled);
  QCOMPARE(w.PlayedTime, std::min(double(ticks), 8.0));
  QVERIFY(w.Timer1->isActive());  // the tick never switches it off
}

void PlaybackControlTest::progressWithNothingToPlay() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(dir_.filePath("no such file.txt"));
  w.TrackBar1->setValue(37);
  w.BtnPlay->click();
  QCOMPARE(w.TotalTime, 0.0);
  QVERIFY(!w.BtnPlay->isEnabled());
  w.Timer1Timer();
  QVERIFY(w.BtnPlay->isEnabled());
  QCOMPARE(w.TrackBar1->value(), 37);
  QVERIFY(h.output.Messages().empty());
}

void PlaybackControlTest::secondPlayKeepsTimerRhythm() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.BtnPlayClick();
  QVERIFY(w.Timer1->isActive());
  std::this_thread::sleep_for(50ms);
  w.BtnPlayClick();
  // Restarted, it would have a whole second to go again.
  QVERIFY2(w.Timer1->remainingTime() < 990, qPrintable(QString::number(w.Timer1->remainingTime())));
}

// A full stop is added when the last character comes after "." in character order.
void PlaybackControlTest::errorBoxText_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("letter") << "cannot read a.txt: Input/output error"
                          << "cannot read a.txt: Input/output error.";
  QTest::newRow("full stop") << "Done." << "Done.";
  QTest::newRow("digit") << "code 5" << "code 5.";
  QTest::newRow("slash, after the stop") << "path/" << "path/.";
  QTest::newRow("closing parenthesis") << "read (x)" << "read (x)";
  QTest::newRow("comma") << "a," << "a,";
  QTest::newRow("hyphen") << "a-" << "a-";
  QTest::newRow("space") << "a " << "a ";
  QTest::newRow("Chinese") << "无法读取" << "无法读取.";
  QTest::newRow("ideographic full stop") << "错误。" << "错误。.";
  QTest::newRow("empty") << "" << "";
}

void PlaybackControlTest::errorBoxText() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  QCOMPARE(QString::fromStdString(tindral::ErrorBoxText(message.toStdString())), shown);
}

// Row 1 plays, row 2 cannot be read (reading /proc/self/mem at its start fails with EIO, even
// for root), row 3 is not touched.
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
  QCOMPARE(h.errors[0].playersRunning, std::size_t{1});  // row 1 plays while the box shows
  QVERIFY(w.Players[0] && !w.Players[0]->Finished());
  QVERIFY(w.Books[1] && !w.Players[1]);
  QVERIFY(!w.Books[2] && !w.Players[2]);
  QCOMPARE(Channels(h.output), std::set<int>{0});
  QCOMPARE(w.TotalTime, 2.0);
  QCOMPARE(w.PlayedTime, 0.0);
  QVERIFY(!w.BtnPlay->isEnabled());
  QVERIFY(w.Timer1->isActive());

  for (int tick = 0; tick < 3 && !w.BtnPlay->isEnabled(); ++tick) w.Timer1Timer();
  QVERIFY(w.BtnPlay->isEnabled());
}

void PlaybackControlTest::playWhilePaused() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(uitest::WriteScore(dir_, "a.txt", kLong));
  w.Edits[1]->setText(uitest::WriteScore(dir_, "b.txt", kLong));
  w.BtnPlay->click();
  h.clock.Advance(100ms);
  w.BtnPause->click();
  TPlayMIDI* const halted1 = w.Players[1].get();
  w.Edits[1]->clear();

  w.BtnPlayClick();  // possible once the estimate has run out
  h.clock.Settle();

  QCOMPARE(w.BtnPause->text(), kContinue);
  QVERIFY(!w.Players[0]->Suspended());  // the new player plays at once
  QCOMPARE(NoteOns(h.output, 0), 2);
  QCOMPARE(w.Players[1].get(), halted1);
  QVERIFY(halted1->Suspended());
  h.clock.Advance(2s);
  QCOMPARE(NoteOns(h.output, 0), 3);
  QCOMPARE(NoteOns(h.output, 1), 1);

  w.BtnPause->click();
  QCOMPARE(w.BtnPause->text(), kPause);
  QVERIFY(!halted1->Suspended());
  QVERIFY(w.Timer1->isActive());
  h.clock.Advance(60s);
  QVERIFY(w.Players[0]->Finished() && w.Players[1]->Finished());
  QCOMPARE(h.output.SoundingNotes(), 0);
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
  if (paused) w.BtnPause->click();
  QCOMPARE(h.output.SoundingNotes(), 3);

  QVERIFY(w.close());

  QCOMPARE(h.output.SoundingNotes(), 0);
  for (int i = 0; i < 16; ++i) QVERIFY(!w.Players[i] && !w.Books[i]);
  QVERIFY(!w.MidiOut);
  QVERIFY(!w.Timer1->isActive());
}

QTEST_MAIN(PlaybackControlTest)
#include "tst_playback_control.moc"
