// 设置: the sound the user chooses (the SoundFont, the output, the latency) is kept from one
// start to the next, opens the output again when it changes (the rows stopped first), is what
// the program's window opens at its start, and the status line names a system MIDI port in use
// or a choice that could not be had. Offscreen, on a manual clock except for the program's own
// window; settings of the test's own (a temporary config folder).
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "QuietAudioLibraries.h"
#include "SoundDialog.h"
#include "SoundSettings.h"
#include "UiTestSupport.h"

using namespace std::chrono_literals;
using tindral::OutputChoice;
using tindral::SystemMidiPort;

Q_DECLARE_METATYPE(OutputChoice)
Q_DECLARE_METATYPE(SystemMidiPort)

namespace {

const QByteArray kLong = "1=C\n120\n1+++ 2+++\n";  // two notes of 2 s
const char kTimGM6mb[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// What a test's opener hands out: the recording, as a port or a SoundFont would name it.
class NamedOutput : public tindral::ForwardingOutput {
 public:
  NamedOutput(tindral::MidiOutput& target, SystemMidiPort port, std::string font)
      : ForwardingOutput(target), port_(std::move(port)), font_(std::move(font)) {}
  SystemMidiPort Port() const override { return port_; }
  std::string SoundFont() const override { return font_; }

 private:
  SystemMidiPort port_;
  std::string font_;
};

OutputChoice Choice(std::string font, SystemMidiPort port = {}, int latencyMs = 0) {
  OutputChoice choice;
  choice.soundFont = std::move(font);
  choice.port = std::move(port);
  choice.latencyMs = latencyMs;
  return choice;
}

}  // namespace

class SoundSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init() { QSettings(QStringLiteral("Tindral"), QStringLiteral("Tindral")).clear(); }
  void aRestartKeepsTheChoice();
  void theProgramsWindowOpensWhatWasChosen();
  void aChangedChoiceStopsTheRowsAndOpensTheOutputAgain();
  void whatTheStatusLineSaysOfTheOutput_data();
  void whatTheStatusLineSaysOfTheOutput();
  void theDialogShowsAndChecksTheChoice();

 private:
  QTemporaryDir config_;
  QTemporaryDir dir_;
};

void SoundSettingsTest::initTestCase() {
  QVERIFY(config_.isValid() && dir_.isValid());
  // Before the first QSettings. (Not QStandardPaths' test mode: its one folder, ~/.qttest, is
  // every such test's, and tests run in parallel.)
  qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
  tindral::QuietAudioLibraries();  // as the program does before it opens its output
}

void SoundSettingsTest::aRestartKeepsTheChoice() {
  const OutputChoice chosen = Choice("/usr/share/sounds/sf2/Some Font é.sf3", {"jack", "reader:in"}, 50);
  {
    uitest::Harness h;
    h.window.RememberBetweenStarts();
    QCOMPARE(h.window.SoundChoice(), OutputChoice{});
    h.window.ApplySoundChoice(chosen);
    h.window.close();
  }
  {
    uitest::Harness h;
    h.window.RememberBetweenStarts();
    QCOMPARE(h.window.SoundChoice(), chosen);
    h.window.ApplySoundChoice(OutputChoice{});  // back to the defaults, kept as well
  }
  uitest::Harness h;
  QCOMPARE(h.window.SoundChoice(), OutputChoice{});  // a window not told to remember
  h.window.RememberBetweenStarts();
  QCOMPARE(h.window.SoundChoice(), OutputChoice{});
}

// The program's own window, with the engine linked in: its first output is the one chosen at
// the last start. With no sound server here, the built-in synthesizer waits for one, its
// SoundFont loaded.
void SoundSettingsTest::theProgramsWindowOpensWhatWasChosen() {
  if (!QFile::exists(QString::fromLatin1(kTimGM6mb))) QSKIP("TimGM6mb is not installed");
  tindral::SoundSettings::Keep(Choice(kTimGM6mb, {}, 40));
  TFmMain window;
  window.RememberBetweenStarts();
  window.show();
  QTRY_VERIFY_WITH_TIMEOUT(!window.Session().OutputOpening(), 20000);
  const tindral::MidiOutput* output = window.Session().Output();
  QVERIFY(output);
  if (!output->Port().name.empty()) QSKIP("a system MIDI port plays here");
  QCOMPARE(output->SoundFont(), std::string(kTimGM6mb));
  window.close();
}

void SoundSettingsTest::aChangedChoiceStopsTheRowsAndOpensTheOutputAgain() {
  uitest::Harness h;
  TFmMain& w = h.window;
  std::vector<OutputChoice> opened;
  w.SetChosenOutputOpener([&](const OutputChoice& choice) {
    opened.push_back(choice);
    return std::make_unique<NamedOutput>(h.output, choice.port, choice.port.name.empty() ? choice.soundFont : "");
  });
  w.Edits[0]->setText(uitest::WriteScore(dir_, QStringLiteral("long.txt"), kLong));
  w.show();
  w.BtnPlay->click();
  h.clock.Advance(100ms);
  QCOMPARE(h.output.SoundingNotes(), 1);

  const OutputChoice port = Choice("", {"jack", "reader:in"});
  w.ApplySoundChoice(port);
  QCOMPARE(h.output.SoundingNotes(), 0);  // stopped before the output went
  QVERIFY(!w.Session().Player(0));
  QVERIFY(w.BtnPlay->isEnabled());
  QTRY_VERIFY(!w.Session().OutputOpening());
  QCOMPARE(opened, std::vector<OutputChoice>{port});
  QCOMPARE(w.Session().Output()->Port(), port.port);
  QTRY_VERIFY(w.StatusLine->text().contains(QStringLiteral("reader:in")));
  QVERIFY(!w.StatusLine->isHidden());

  w.ApplySoundChoice(port);  // the same again, and had: nothing to do
  QCOMPARE(opened.size(), std::size_t{1});

  w.BtnPlay->click();  // the rows play on the new output
  h.clock.Advance(100ms);
  QCOMPARE(h.output.SoundingNotes(), 1);
  const OutputChoice synth = Choice(kTimGM6mb, {}, 80);
  w.ApplySoundChoice(synth);
  QCOMPARE(h.output.SoundingNotes(), 0);
  QTRY_VERIFY(!w.Session().OutputOpening());
  QCOMPARE(opened.back(), synth);
  QTRY_VERIFY(w.StatusLine->isHidden());  // the built-in synthesizer plays as chosen
}

void SoundSettingsTest::whatTheStatusLineSaysOfTheOutput_data() {
  QTest::addColumn<OutputChoice>("chosen");
  QTest::addColumn<SystemMidiPort>("port");
  QTest::addColumn<QString>("font");
  QTest::addColumn<QString>("expected");
  const SystemMidiPort reader{"jack", "reader:in"}, synth{"alsa", "Synth:0"};
  const QString fluid = QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2");
  QTest::newRow("the synthesizer as chosen") << Choice("") << SystemMidiPort{} << fluid << QString();
  QTest::newRow("its chosen SoundFont") << Choice(kTimGM6mb) << SystemMidiPort{} << QString(kTimGM6mb)
                                        << QString();
  QTest::newRow("nothing plays") << Choice("", reader) << SystemMidiPort{} << QString() << QString();
  QTest::newRow("the port as chosen") << Choice("", reader) << reader << QString()
                                      << QStringLiteral("声音输出：MIDI 端口 “reader:in”（jack）。");
  QTest::newRow("a port for the synthesizer")
      << Choice("") << synth << QString()
      << QStringLiteral("内置合成器无法发声，声音输出：MIDI 端口 “Synth:0”（alsa）。");
  QTest::newRow("another port")
      << Choice("", reader) << synth << QString()
      << QStringLiteral("无法打开所选的 MIDI 端口 “reader:in”（jack），声音输出：MIDI 端口 “Synth:0”（alsa）。");
  QTest::newRow("the synthesizer for a port")
      << Choice("", reader) << SystemMidiPort{} << fluid
      << QStringLiteral("无法打开所选的 MIDI 端口 “reader:in”（jack）：改用内置合成器。请在“设置”中另选输出。");
  QTest::newRow("the default SoundFont for the chosen one")
      << Choice("/home/u/broken.sf2") << SystemMidiPort{} << fluid
      << QStringLiteral("无法载入所选的音色库 /home/u/broken.sf2：改用 %1。").arg(fluid);
}

// Through the window: what its output says of itself once it has opened.
void SoundSettingsTest::whatTheStatusLineSaysOfTheOutput() {
  QFETCH(OutputChoice, chosen);
  QFETCH(SystemMidiPort, port);
  QFETCH(QString, font);
  QFETCH(QString, expected);
  QCOMPARE(tindral::OutputInUseText(chosen, port, font.toStdString()), expected);

  // The window's first output, or the one a choice opens.
  tindral::ManualClock clock;
  tindral::RecordingOutput recording{clock};
  const auto open = [&] { return std::make_unique<NamedOutput>(recording, port, font.toStdString()); };
  TFmMain window(open, clock);
  window.SetChosenOutputOpener([&](const OutputChoice&) { return open(); });
  if (chosen != OutputChoice{}) {
    QTRY_VERIFY(!window.Session().OutputOpening());
    window.ApplySoundChoice(chosen);
  }
  QTRY_VERIFY(!window.Session().OutputOpening());
  QTRY_COMPARE(window.StatusLine->text(), expected);
}

void SoundSettingsTest::theDialogShowsAndChecksTheChoice() {
  const SystemMidiPort through{"alsa", "Midi Through:Midi Through Port-0 14:0"}, reader{"jack", "reader:in"};
  const OutputChoice chosen = Choice("", {"jack", "gone:in"}, 0);
  tindral::SoundDialog dialog(chosen, "/usr/share/sounds/sf2/default-GM.sf2", {through, reader},
                              QStringLiteral("内置合成器"), nullptr);
  QStringList errors;
  dialog.SetErrorBox([&](const QString&, const QString& text) { errors << text; });
  QCOMPARE(dialog.Choice(), chosen);  // as it was, the port that is gone among them
  QCOMPARE(dialog.OutputBox->count(), 4);
  QVERIFY(dialog.OutputBox->currentText().contains(QStringLiteral("现在找不到")));
  QVERIFY(dialog.SoundFontBox->placeholderText().contains(QStringLiteral("default-GM.sf2")));
  QCOMPARE(dialog.InUseLabel->text(), QStringLiteral("内置合成器"));
  QVERIFY(!dialog.LatencyBox->isEnabled());  // a port has no latency to set

  dialog.OutputBox->setCurrentIndex(2);
  QCOMPARE(dialog.Choice().port, reader);
  dialog.OutputBox->setCurrentIndex(0);
  QVERIFY(dialog.LatencyBox->isEnabled());
  QCOMPARE(dialog.Choice().port, SystemMidiPort{});
  QCOMPARE(dialog.Choice().latencyMs, 0);  // the default left alone
  dialog.LatencyBox->setValue(60);
  QCOMPARE(dialog.Choice().latencyMs, 60);

  // 确定 with a file that is no SoundFont, or none at all: the reason, and the dialog stays.
  const QString text = uitest::WriteScore(dir_, QStringLiteral("notes.sf2"), "1=C\n1 2 3\n");
  const QString missing = dir_.filePath(QStringLiteral("missing.sf2"));
  dialog.SetFileChooser([&](const QString&) { return text; });
  dialog.BrowseButton->click();
  QCOMPARE(dialog.SoundFontBox->text(), text);
  dialog.show();
  dialog.accept();
  QVERIFY(dialog.isVisible());
  QCOMPARE(errors.size(), 1);
  QVERIFY2(errors.back().contains(text) && errors.back().contains(QStringLiteral("不是 SoundFont")),
           qPrintable(errors.back()));
  dialog.SoundFontBox->setText(missing);
  dialog.accept();
  QVERIFY(dialog.isVisible());
  QCOMPARE(errors.size(), 2);
  QVERIFY2(errors.back().contains(missing) && errors.back().contains(QStringLiteral("无法读取")),
           qPrintable(errors.back()));
  if (QFile::exists(QString::fromLatin1(kTimGM6mb))) {
    dialog.SoundFontBox->setText(QString::fromLatin1(kTimGM6mb));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Choice().soundFont, std::string(kTimGM6mb));
    QCOMPARE(errors.size(), 2);
  }
  dialog.DefaultButton->click();
  QCOMPARE(dialog.Choice().soundFont, std::string());
}

QTEST_MAIN(SoundSettingsTest)
#include "tst_sound_settings.moc"
