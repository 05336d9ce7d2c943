// 文件 ▸ 导出 from the window: each kind of file written by the command line's own exports from the
// rows as the session holds them (an editor's unsaved text included), on a thread of its own
// with a progress dialog and 取消 for long work, and the refusals; offscreen.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <map>
#include <set>

#include <QToolButton>

#include "../cli/SmfReader.h"
#include "TFmScore.h"
#include "UiTestSupport.h"
#include "WindowExport.h"

using tindral::ExportKind;
using tindral::ExportRunner;

namespace {

const QByteArray kTune = "1=C\n120\n1 2 3 4 | 5 6 7 1^ |\n";
// A flute part with a chord (the song holds it) and a repeat (played out: a finding).
const QByteArray kMusicXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>"
    "<score-part id=\"P1\"><part-name>flute</part-name><midi-instrument id=\"P1-I1\">"
    "<midi-channel>1</midi-channel><midi-program>74</midi-program></midi-instrument></score-part>"
    "</part-list><part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions>"
    "<key><fifths>0</fifths></key><time><beats>2</beats><beat-type>4</beat-type></time></attributes>"
    "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration></note>"
    "<note><chord/><pitch><step>E</step><octave>5</octave></pitch><duration>1</duration></note>"
    "<note><pitch><step>D</step><octave>5</octave></pitch><duration>1</duration></note>"
    "<barline location=\"right\"><repeat direction=\"backward\"/></barline>"
    "</measure></part></score-partwise>\n";

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A score long enough that its sound takes minutes to render.
QByteArray LongTune() {
  QByteArray text = "1=C\n120\n";
  for (int bar = 0; bar < 3000; ++bar) text += "1v 2v 3 4^ 5. 6- |\n";
  return text;
}

}  // namespace

class WindowExportTest : public QObject {
  Q_OBJECT

 private slots:
  void eachKindIsWrittenFromTheRowsAsTheyAre_data();
  void eachKindIsWrittenFromTheRowsAsTheyAre();
  void musicXmlIsWrittenAtThePractice();
  void longWorkShowsProgressAndCancelLeavesNothing();
  void refusalsChangeNothing();
  void importFillsTheWindowAndShowsTheFindings();
  void importIntoAFolderToBeMade();
  void exportIntoAFolderNamedNotUtf8();
  void exportsSoundAsTheWindowPlays();

 private:
  // Runs one export to `name` and waits for its end; the finished signal's arguments.
  QList<QVariant> Export(uitest::Harness& h, ExportKind kind, const QString& name,
                         std::optional<double> loudness = std::nullopt) {
    h.window.SetExportChooser([name](ExportKind, const QString&) { return std::optional<QString>(name); });
    h.window.SetLoudnessChooser([loudness] { return std::optional<std::optional<double>>(loudness); });
    QSignalSpy finished(h.window.Exports, &ExportRunner::finished);
    if (!h.window.ExportAs(kind)) return {};
    if (!finished.wait(60000)) return {};
    return finished.takeFirst();
  }
};

void WindowExportTest::eachKindIsWrittenFromTheRowsAsTheyAre_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("begins");
  QTest::addColumn<QByteArray>("holds");  // what only the editor's text puts there
  QTest::newRow("MIDI") << int(ExportKind::Midi) << "x.mid" << QByteArray("MThd") << QByteArray();
  QTest::newRow("FLAC") << int(ExportKind::Audio) << "x.flac" << QByteArray("fLaC") << QByteArray();
  QTest::newRow("PDF") << int(ExportKind::Pdf) << "x.pdf" << QByteArray("%PDF") << QByteArray();
  QTest::newRow("SVG") << int(ExportKind::Svg) << "x.svg" << QByteArray("<?xml") << QByteArray("<svg");
  QTest::newRow("PNG") << int(ExportKind::Png) << "x.png" << QByteArray("\x89PNG") << QByteArray();
  QTest::newRow("MusicXML") << int(ExportKind::MusicXml) << "x.musicxml" << QByteArray("<?xml")
                            << QByteArray("<fifths>2</fifths>");  // the editor's key D
}

void WindowExportTest::eachKindIsWrittenFromTheRowsAsTheyAre() {
  QFETCH(int, kind);
  QFETCH(QString, name);
  QFETCH(QByteArray, begins);
  QFETCH(QByteArray, holds);
  QTemporaryDir dir;  // of its own: the export and the score alone
  uitest::Harness h;
  h.window.Edits[0]->setText(uitest::WriteScore(dir, "a.txt", kTune));
  h.window.show();
  // The menu has the entry; the editor's text, not saved, is what is exported.
  bool listed = false;
  for (QMenu* menu : h.window.MenuBar->findChildren<QMenu*>())
    listed = listed || menu->title() == QStringLiteral("导出");
  QVERIFY(listed);
  h.window.ShowScore();
  h.window.FmScore->BtnEdit->click();
  // The session holds the editor's text from here on.
  emit h.window.FmScore->textEdited(0, "1=D\n120\n1 2 3 4 | 5 6 7 1^ |\n");

  const QString path = dir.filePath(name);
  const QList<QVariant> result = Export(h, ExportKind(kind), path);
  QCOMPARE(result.size(), 3);
  QCOMPARE(result[0].toBool(), true);  // written
  QCOMPARE(result[2].toString(), QString());
  const QByteArray bytes = ReadAll(path);
  QVERIFY2(bytes.startsWith(begins), bytes.left(16).toHex().constData());
  if (!holds.isEmpty()) QVERIFY(bytes.contains(holds));
  QVERIFY(h.errors.empty());
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.txt", name}));
}

// At 50 % and two semitones up the MusicXML score keeps its written lengths (quarters stay
// quarters) under a tempo of half, in the key the rows sound in (C heard as D).
void WindowExportTest::musicXmlIsWrittenAtThePractice() {
  QTemporaryDir dir;
  uitest::Harness h;
  h.window.Edits[0]->setText(uitest::WriteScore(dir, "a.txt", kTune));
  h.window.SpeedBar->setValue(50);
  h.window.TransposeBox->setValue(2);
  const QString path = dir.filePath("x.musicxml");
  const QList<QVariant> result = Export(h, ExportKind::MusicXml, path);
  QCOMPARE(result.size(), 3);
  QCOMPARE(result[0].toBool(), true);
  const QByteArray xml = ReadAll(path);
  for (const char* piece : {"<fifths>2</fifths>", "<per-minute>60</per-minute>",
                            "<sound tempo=\"60\"/>", "<type>quarter</type>",
                            "<pitch><step>D</step><octave>4</octave></pitch>"})
    QVERIFY2(xml.contains(piece), piece);
  QVERIFY(!xml.contains("<type>eighth</type>"));
}

// Rendering a long score's sound takes long: the progress dialog shows after half a second,
// the window answers meanwhile, and 取消 leaves no file and no temporary.
void WindowExportTest::longWorkShowsProgressAndCancelLeavesNothing() {
  QTemporaryDir dir;
  uitest::Harness h;
  h.window.Edits[0]->setText(uitest::WriteScore(dir, "long.txt", LongTune()));
  h.window.show();
  const QString path = dir.filePath("long.flac");
  h.window.SetExportChooser([path](ExportKind, const QString&) { return std::optional<QString>(path); });
  h.window.SetLoudnessChooser([] { return std::make_optional(std::optional<double>()); });  // the player's level
  QSignalSpy finished(h.window.Exports, &ExportRunner::finished);
  int ticks = 0;
  QTimer ticker;
  connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(10);
  int notices = 0;
  h.window.SetNoticeBox([&notices](const QString&, const QString&) { ++notices; });
  QVERIFY(h.window.ExportAs(ExportKind::Audio));
  QVERIFY(!h.window.ExportAs(ExportKind::Audio));  // one at a time, and the window says so
  QCOMPARE(notices, 1);
  QTRY_VERIFY_WITH_TIMEOUT(h.window.Exports->Dialog() && h.window.Exports->Dialog()->isVisible(), 20000);
  QVERIFY(finished.isEmpty());
  QVERIFY(ticks > 5);  // the window went on answering
  QPushButton* cancel = nullptr;
  for (QPushButton* button : h.window.Exports->Dialog()->findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("取消")) cancel = button;
  QVERIFY(cancel);
  cancel->click();
  QVERIFY(finished.wait(60000));
  const QList<QVariant> result = finished.takeFirst();
  QCOMPARE(result[0].toBool(), false);
  QCOMPARE(result[1].toBool(), true);  // cancelled
  QVERIFY(!h.window.Exports->Dialog()->isVisible());
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"long.txt"});
}

void WindowExportTest::refusalsChangeNothing() {
  QTemporaryDir dir;
  uitest::Harness h;
  std::vector<QString> notices;
  h.window.SetNoticeBox([&notices](const QString&, const QString& text) { notices.push_back(text); });
  h.window.show();
  // No row has a score.
  QVERIFY(!h.window.ExportAs(ExportKind::Midi));
  QCOMPARE(notices.size(), std::size_t{1});

  const QString score = uitest::WriteScore(dir, "a.txt", kTune);
  h.window.Edits[0]->setText(score);
  // The score's own file.
  h.window.SetExportChooser([score](ExportKind, const QString&) { return std::optional<QString>(score); });
  QVERIFY(!h.window.ExportAs(ExportKind::Midi));
  QCOMPARE(h.errors.size(), std::size_t{1});
  QCOMPARE(ReadAll(score), kTune);
  // The loudness question cancelled.
  h.window.SetExportChooser([&dir](ExportKind, const QString&) { return std::optional<QString>(dir.filePath("x.wav")); });
  h.window.SetLoudnessChooser([] { return std::optional<std::optional<double>>(); });
  QVERIFY(!h.window.ExportAs(ExportKind::Audio));
  // A folder that is not there: the export's reason, in the window's words.
  const QList<QVariant> result = Export(h, ExportKind::Midi, dir.filePath("none/x.mid"));
  QCOMPARE(result.value(0).toBool(), false);
  QCOMPARE(h.errors.size(), std::size_t{2});
  QVERIFY(h.errors.back().text.startsWith(QStringLiteral("无法导出 x.mid：")));
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

// 导入 MusicXML…: the jianpu-ly song and the song file written into the folder chosen, the
// window filled from the song, the findings listed in Chinese; a folder of scores only when the
// user says so.
void WindowExportTest::importFillsTheWindowAndShowsTheFindings() {
  QTemporaryDir dir;
  const QString score = uitest::WriteScore(dir, "tune.musicxml", kMusicXml);
  const QString folder = dir.filePath("out");
  uitest::Harness h;
  QStringList findings;
  std::vector<QString> questions;
  h.window.SetImportChooser([&] { return std::optional<TFmMain::ImportChoice>({score, folder}); });
  h.window.SetFindingsBox([&findings](const QStringList& f) { findings = f; });
  h.window.SetQuestion([&questions](const QString& text, QMessageBox::StandardButtons) {
    questions.push_back(text);
    return QMessageBox::No;
  });
  h.window.show();
  QSignalSpy finished(h.window.Exports, &ExportRunner::finished);
  QVERIFY(h.window.ImportMusicXml());
  QVERIFY(finished.wait(30000));
  QCOMPARE(finished.takeFirst().value(0).toBool(), true);
  QCOMPARE(h.window.SongPath(), QDir(folder).filePath("tune.tindral"));
  QCOMPARE(h.window.Edits[0]->text(), QDir(folder).filePath("tune.jly"));
  QCOMPARE(h.window.Session().GetRow(0).Instrument(), 73);
  QVERIFY(!findings.isEmpty());
  QVERIFY(findings.join(QLatin1Char('\n')).contains(QStringLiteral("反复")));
  QVERIFY(h.errors.empty());

  // Again into the same folder: asked first, and "no" leaves it as it is.
  const QStringList before = QDir(folder).entryList(QDir::Files);
  QVERIFY(!h.window.ImportMusicXml());
  QCOMPARE(questions.size(), std::size_t{1});
  QVERIFY(questions.back().contains(QStringLiteral("替换")));
  QCOMPARE(QDir(folder).entryList(QDir::Files), before);
}

// The import's own dialogs: the score, then a folder that does not exist yet, typed in its
// name box; the import makes it, as the command line does.
void WindowExportTest::importIntoAFolderToBeMade() {
  QTemporaryDir dir;
  const QString score = uitest::WriteScore(dir, "tune.musicxml", kMusicXml);
  const QString folder = dir.filePath("new folder");
  uitest::Harness h;
  h.window.SetFindingsBox([](const QStringList&) {});
  int step = 0;
  QTimer answer;
  answer.setInterval(20);
  QStringList refused;  // what a dialog said instead of taking the name
  connect(&answer, &QTimer::timeout, this, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      refused << box->text();
      box->close();
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog || !dialog->isVisible()) return;
    if (step == 2) {  // the name was not taken
      dialog->reject();
      return;
    }
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(step == 0 ? score : folder);
    ++step;
    // Later, so that this tick ends first: a refusal opens a box of its own, which the next
    // tick closes.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  answer.start();
  QSignalSpy finished(h.window.Exports, &ExportRunner::finished);
  QVERIFY(h.window.ImportMusicXml());
  answer.stop();
  QCOMPARE(refused, QStringList());
  QVERIFY(finished.wait(30000));
  QCOMPARE(finished.takeFirst().value(0).toBool(), true);
  QVERIFY(h.errors.empty());
  QCOMPARE(h.window.SongPath(), QDir(folder).filePath("tune.tindral"));
}

// What the window mutes is silent in its exports, and under a solo the other rows are quiet:
// the MIDI file's velocities (row 1 soloed, row 2 under it at 30 %, row 3 muted), and the sound
// of a muted row alone, against the same row unmuted.
void WindowExportTest::exportsSoundAsTheWindowPlays() {
  QTemporaryDir dir;
  uitest::Harness h;
  for (int row = 0; row < 3; ++row)
    h.window.Edits[row]->setText(uitest::WriteScore(dir, QStringLiteral("r%1.txt").arg(row), kTune));
  h.window.SoloButtons[0]->click();
  h.window.MuteButtons[2]->click();
  const QString midi = dir.filePath("x.mid");
  QCOMPARE(Export(h, ExportKind::Midi, midi).value(0).toBool(), true);
  std::map<int, std::set<int>> velocities;  // channel → its note ons' velocities
  for (const clitest::SmfTrack& track : clitest::ReadSmf(midi.toStdString()).tracks)
    for (const clitest::SmfMessage& m : track.messages)
      if ((m.status & 0xF0) == 0x90) velocities[m.status & 0x0F].insert(m.data2);
  QCOMPARE(velocities, (std::map<int, std::set<int>>{{0, {127}}, {1, {38}}, {2, {0}}}));

  // The loudest sample of a WAV export of row 1 alone, muted or not (16-bit samples after "data").
  const auto peak = [&](bool muted) {
    uitest::Harness one;
    one.window.Edits[0]->setText(dir.filePath("r0.txt"));
    if (muted) one.window.MuteButtons[0]->click();
    const QString wav = dir.filePath(muted ? "muted.wav" : "sounding.wav");
    if (!Export(one, ExportKind::Audio, wav).value(0).toBool()) return -1;
    const QByteArray bytes = ReadAll(wav);
    int loudest = 0;
    for (qsizetype at = bytes.indexOf("data") + 8; at + 1 < bytes.size(); at += 2)
      loudest = std::max(loudest, std::abs(int(qint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8))));
    return loudest;
  };
  QCOMPARE(peak(true), 0);
  QVERIFY(peak(false) > 1000);
}

QTEST_MAIN(WindowExportTest)
// The dialog gives a folder whose name is not UTF-8 decoded (U+FFFD for each such byte): the
// export is written into that folder.
void WindowExportTest::exportIntoAFolderNamedNotUtf8() {
  QTemporaryDir dir;
  const std::string folder = QFile::encodeName(dir.path()).toStdString() + "/out\xfe";
  QVERIFY(std::filesystem::create_directory(folder));
  const struct Remover {  // QTemporaryDir cannot remove a name that is not UTF-8
    std::string name;
    ~Remover() { std::filesystem::remove_all(name); }
  } remover{folder};
  uitest::Harness h;
  h.window.Edits[0]->setText(uitest::WriteScore(dir, "a.txt", kTune));
  const QList<QVariant> result =
      Export(h, ExportKind::Midi, QFile::decodeName((folder + "/x.mid").c_str()));
  QCOMPARE(result.size(), 3);
  QCOMPARE(result[0].toBool(), true);
  QVERIFY(h.errors.empty());
  QVERIFY(std::filesystem::is_regular_file(folder + "/x.mid"));
}

#include "tst_window_export.moc"
