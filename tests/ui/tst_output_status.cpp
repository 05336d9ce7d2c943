// The status line: while there is no sound output the window says why and what to do, under
// its controls; it goes once sound is back. Offscreen, on a manual clock, with an output whose
// status the test sets (as the sound server's connection changes it on a thread of its own).
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest>
#include <atomic>
#include <memory>

#include "ManualClock.h"
#include "MidiOutput.h"
#include "UntMain.h"

using tindral::OutputStatus;

namespace {

class StatusOutput : public tindral::MidiOutput {
 public:
  explicit StatusOutput(const std::atomic<OutputStatus>& status) : status_(status) {}
  void Send(std::uint32_t) override {}
  std::string Name() const override { return "status test"; }
  OutputStatus Status() const override { return status_.load(); }

 private:
  const std::atomic<OutputStatus>& status_;
};

// Long enough for the window's twice-a-second look at the output on a busy machine; not a
// measurement.
constexpr int kGenerousMs = 10000;

}  // namespace

Q_DECLARE_METATYPE(OutputStatus)

class OutputStatusTest : public QObject {
  Q_OBJECT

 private slots:
  void statusLine_data();
  void statusLine();
};

void OutputStatusTest::statusLine_data() {
  QTest::addColumn<OutputStatus>("status");
  QTest::addColumn<QString>("says");

  QTest::newRow("no sound server") << OutputStatus::kNoSoundServer << QStringLiteral("找不到声音服务器");
  QTest::newRow("server lost") << OutputStatus::kServerLost << QStringLiteral("正在重新连接");
  QTest::newRow("no MIDI port") << OutputStatus::kNoMidiPort << QStringLiteral("MIDI 输出端口");
  QTest::newRow("no SoundFont") << OutputStatus::kNoSoundFont << QStringLiteral("SoundFont");
}

// The line shows below everything else (the window grows; no control moves), says what is
// missing, and goes when the output sounds again, the window back to its size.
void OutputStatusTest::statusLine() {
  QFETCH(OutputStatus, status);
  QFETCH(QString, says);
  tindral::ManualClock clock;
  std::atomic<OutputStatus> current{status};
  TFmMain window([&current] { return std::make_unique<StatusOutput>(current); }, clock);
  const QSize size = window.size();
  const QRect play = window.BtnPlay->geometry();
  const QRect progress = window.TrackBar1->geometry();

  QTRY_VERIFY_WITH_TIMEOUT(!window.StatusLine->isHidden(), kGenerousMs);
  QVERIFY2(window.StatusLine->text().startsWith(QStringLiteral("没有声音输出：")),
           qPrintable(window.StatusLine->text()));
  QVERIFY2(window.StatusLine->text().contains(says), qPrintable(window.StatusLine->text()));
  QCOMPARE(window.StatusLine->geometry().top(), size.height());
  QCOMPARE(window.height(), window.StatusLine->geometry().bottom() + 1);
  QCOMPARE(window.width(), size.width());
  QCOMPARE(window.BtnPlay->geometry(), play);
  QCOMPARE(window.TrackBar1->geometry(), progress);

  current.store(OutputStatus::kSounding);
  QTRY_VERIFY_WITH_TIMEOUT(window.StatusLine->isHidden(), kGenerousMs);
  QCOMPARE(window.size(), size);
}

QTEST_MAIN(OutputStatusTest)
#include "tst_output_status.moc"
