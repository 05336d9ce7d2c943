// The system MIDI port end to end: a JACK server of the test's own (the dummy driver: no sound
// card needed) and a JACK MIDI reader of the test's (RtMidiIn); the program's window, with its
// real engine, lists the reader's port in 设置, opens it when it is chosen, names it in the
// status line, and the reader receives what a row plays, message for message. Registered only
// where jackd is installed, with the label "jack".
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <mutex>
#include <string>
#include <vector>

#include "PlayRules.h"
#include "PlaySchedule.h"
#include "QuietAudioLibraries.h"
#include "SoundDialog.h"
#include "UiTestSupport.h"

namespace {

const QByteArray kScore = "1=C\n240\n1 2 3 5 |\n";  // four notes of 250 ms
const char kReaderClient[] = "TindralReader";
const char kReaderPort[] = "TindralReader:in";

// Under ThreadSanitizer libjack's own threads (not instrumented) end with its ignores still on,
// which it reports as an error of its own whatever the suppressions: the test checks the port's
// path in the other builds, and the players' threads are checked by the other window tests.
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

// jackd, started by main before any thread exists (a fork of a process with threads may not
// start threads in ThreadSanitizer's builds; QProcess's does). 0 when it did not start.
pid_t jackd = 0;
bool jackdEnded = false;
int jackdStatus = 0;

pid_t StartJackd(const std::string& server) {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // it ends with the test, however the test ends
    execlp("jackd", "jackd", "-n", server.c_str(), "--no-realtime", "-d", "dummy", "-r", "44100", "-p",
           "256", static_cast<char*>(nullptr));
    _exit(127);  // not installed
  }
  return pid < 0 ? 0 : pid;
}

bool JackdEnded() {
  if (!jackdEnded && jackd > 0 && waitpid(jackd, &jackdStatus, WNOHANG) == jackd) jackdEnded = true;
  return jackdEnded;
}

// Whether a client can connect to the server JACK_DEFAULT_SERVER names.
bool ServerAnswers() {
  jack_status_t status{};
  jack_client_t* client = jack_client_open("TindralProbe", JackNoStartServer, &status);
  if (!client) return false;
  jack_client_close(client);
  return true;
}

}  // namespace

class MidiPortTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void theChosenPortReceivesWhatARowPlays();

 private:
  QTemporaryDir dir_;
  QTemporaryDir config_;
};

void MidiPortTest::initTestCase() {
  QVERIFY(dir_.isValid() && config_.isValid());
  qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
  if (kUnderThreadSanitizer) QSKIP("libjack's threads cannot be checked by ThreadSanitizer");
  QVERIFY2(jackd > 0, "jackd could not be started");
  QTRY_VERIFY_WITH_TIMEOUT(ServerAnswers() || JackdEnded(), 20000);
  if (JackdEnded() && WIFEXITED(jackdStatus) && WEXITSTATUS(jackdStatus) == 127)
    QSKIP("jackd is not installed");
  QVERIFY2(!JackdEnded(), "jackd ended at its start");
}

void MidiPortTest::theChosenPortReceivesWhatARowPlays() {
  // The reader: every message its port receives, on JACK's thread.
  struct Received {
    std::mutex mutex;
    std::vector<std::uint32_t> messages;
  } received;
  RtMidiIn reader(RtMidi::UNIX_JACK, kReaderClient);
  reader.openVirtualPort("in");
  reader.setCallback(
      [](double, std::vector<unsigned char>* bytes, void* data) {
        auto* r = static_cast<Received*>(data);
        std::uint32_t message = 0;
        for (std::size_t i = 0; i < bytes->size() && i < 3; ++i) message |= std::uint32_t{(*bytes)[i]} << (8 * i);
        const std::lock_guard lock(r->mutex);
        r->messages.push_back(message);
      },
      &received);
  const auto receivedNow = [&] {
    const std::lock_guard lock(received.mutex);
    return received.messages;
  };

  TFmMain window;  // the program's window: the engine's output, the steady clock
  window.RememberBetweenStarts();
  window.show();
  QTRY_VERIFY_WITH_TIMEOUT(!window.Session().OutputOpening(), 20000);

  // 设置 lists the reader's port among the system MIDI ports; it is chosen there.
  bool listed = false;
  QTimer::singleShot(0, &window, [&] {
    auto* dialog = window.findChild<tindral::SoundDialog*>();
    if (!dialog) return;
    for (int i = 0; i < dialog->OutputBox->count(); ++i) {
      if (dialog->OutputBox->itemText(i).contains(QString::fromLatin1(kReaderPort))) {
        dialog->OutputBox->setCurrentIndex(i);
        listed = true;
      }
    }
    listed ? dialog->accept() : dialog->reject();
  });
  window.ShowSoundSettings();
  QVERIFY(listed);
  QCOMPARE(window.SoundChoice().port, (tindral::SystemMidiPort{"jack", kReaderPort}));
  QTRY_VERIFY_WITH_TIMEOUT(!window.Session().OutputOpening(), 20000);
  QCOMPARE(window.Session().Output()->Port().name, std::string(kReaderPort));
  QTRY_VERIFY(window.StatusLine->text().contains(QString::fromLatin1(kReaderPort)));
  QVERIFY(!window.StatusLine->isHidden());

  window.Edits[0]->setText(uitest::WriteScore(dir_, QStringLiteral("row.txt"), kScore));
  window.BtnPlay->click();
  QVERIFY(window.Session().Player(0));
  const tindral::Row& row = window.Session().GetRow(0);
  std::vector<std::uint32_t> expected;
  for (const tindral::TimedMessage& m :
       tindral::RowLinesSchedule(row.Reading()->Lines(), 0, row.Instrument(),
                                 tindral::VelocityForVolume(window.VolumeBars[0]->value())))
    expected.push_back(m.message);
  QCOMPARE(expected.size(), std::size_t{12});  // a program change, a note on and a note off each
  QTRY_VERIFY_WITH_TIMEOUT(receivedNow().size() >= expected.size() && window.Session().Player(0)->Finished(),
                           20000);
  QTest::qWait(100);  // nothing more comes
  QCOMPARE(receivedNow(), expected);
  window.close();
}

int main(int argc, char** argv) {
  // A server of this test's own, by name: no other test's server or client meets it. Set
  // before any thread starts; the program's output may not start a server itself.
  const std::string server = "tindral-midi-test-" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  tindral::QuietAudioLibraries();
  if (!kUnderThreadSanitizer) jackd = StartJackd(server);
  int status = 0;
  {
    QApplication app(argc, argv);
    MidiPortTest test;
    status = QTest::qExec(&test, argc, argv);
  }
  if (jackd > 0 && !JackdEnded()) {
    kill(jackd, SIGTERM);
    waitpid(jackd, nullptr, 0);
  }
  return status;
}

#include "tst_midi_port.moc"
