// A jianpu-ly song of several parts in the window: dropped on a row or chosen with its 浏览...
// button it fills as many rows, each row its part with the instrument its instrument= names and
// the file and part in its box; too few free rows change nothing and the status line says why;
// a song file keeps which part each row plays.

#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <chrono>
#include <map>
#include <vector>

#include "MidiMessage.h"
#include "TFmScore.h"
#include "UiTestSupport.h"

namespace {

namespace midi = tindral::midi;

// Two parts, a flute and a cello: 64 65 67 67 65 64 62 60 and 48 43 41 43.
const QByteArray kParts =
    "title=二声部\n1=C\n4/4\n4=100\ninstrument=Flute\n3 4 5 5 | 4 3 2 1 |\nNextPart\n"
    "instrument=Cello\n1, - 5,, - | 4,, - 5,, - |\n";
const std::vector<int> kFluteKeys{64, 65, 67, 67, 65, 64, 62, 60}, kCelloKeys{48, 43, 41, 43};
const QByteArray kScore = "1=C\n120\n1 2 3\n";
constexpr int kFlute = 73, kCello = 42;

// Puts `file` in row `row` as `how` says: dropped on its box, chosen with its 浏览... button, or
// dropped elsewhere on the window (the first empty row takes it).
void PutFile(uitest::Harness& h, int row, const QString& file, const QString& how) {
  TFmMain& w = h.window;
  if (how == "browse") {
    w.SetFileChooser([file](const QString&) { return std::optional<QString>(file); });
    w.BrowseBtns[row]->click();
  } else {
    QVERIFY(uitest::DropFiles(how == "window" ? static_cast<QWidget*>(&w) : w.Edits[row], {file}));
  }
}

// The keys of the note ons sent on each channel, in order.
std::map<int, std::vector<int>> NoteOnKeys(const tindral::RecordingOutput& output) {
  std::map<int, std::vector<int>> keys;
  for (const auto& e : output.Messages())
    if ((midi::Status(e.message) & midi::kStatusMask) == midi::kNoteOnStatus && midi::Data2(e.message) > 0)
      keys[midi::Status(e.message) & midi::kChannelMask].push_back(midi::Data1(e.message));
  return keys;
}

}  // namespace

class SongPartsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void partsFillRowsFromTheRow_data();
  void partsFillRowsFromTheRow();
  void tooFewFreeRowsChangeNothing_data();
  void tooFewFreeRowsChangeNothing();
  void aSavedSongPlaysTheSamePartsInTheSameRows();
  void theFilesTheProgramStartsWithFillPartsToo();
  void aSongIsAsLongAsItsTextNotItsRowsTimesIt();

 private:
  QTemporaryDir config_;
};

void SongPartsTest::initTestCase() {
  // Before the first QSettings. (Not QStandardPaths' test mode: its one folder, ~/.qttest, is
  // every such test's, and tests run in parallel.)
  qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
}

void SongPartsTest::partsFillRowsFromTheRow_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("row");
  QTest::newRow("dropped on row 1") << "drop" << 0;
  QTest::newRow("chosen for row 1") << "browse" << 0;
  QTest::newRow("dropped on the window") << "window" << 0;
  QTest::newRow("dropped on row 9: row 10 is passed over") << "drop" << 8;
}

void SongPartsTest::partsFillRowsFromTheRow() {
  QFETCH(QString, how);
  QFETCH(int, row);
  QTemporaryDir dir;
  const QString song = uitest::WriteScore(dir, QStringLiteral("parts.jly"), kParts);
  const QString tune = uitest::WriteScore(dir, QStringLiteral("tune.txt"), kScore);
  uitest::Harness h;
  TFmMain& w = h.window;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.VolumeBars[row]->setValue(7);
  w.InstrumentBoxes[row + 2]->setCurrentIndex(11);
  PutFile(h, row, song, how);
  QVERIFY(h.errors.empty());
  QVERIFY(w.StatusLine->isHidden());

  const int second = row + 1 == tindral::kPercussionRow ? row + 2 : row + 1;
  const tindral::Row& flute = w.Session().GetRow(row);
  const tindral::Row& cello = w.Session().GetRow(second);
  for (const int r : {row, second}) QCOMPARE(w.Edits[r]->text(), song);
  QCOMPARE(flute.Part(), std::size_t{0});
  QCOMPARE(cello.Part(), std::size_t{1});
  QCOMPARE(w.InstrumentBoxes[row]->currentIndex(), kFlute);
  QCOMPARE(w.InstrumentBoxes[second]->currentIndex(), kCello);
  QCOMPARE(w.VolumeBars[second]->value(), 7);  // the row's volume
  QCOMPARE(w.Rows->PartCaptions()[row]->text(), QStringLiteral("parts.jly · 1 Flute"));
  QCOMPARE(w.Rows->PartCaptions()[second]->text(), QStringLiteral("parts.jly · 2 Cello"));
  for (const int r : {row, second}) {
    QVERIFY(w.Rows->PartCaptions()[r]->isVisible());
    QVERIFY2(w.RowLabels[r]->toolTip().contains(QStringLiteral("简谱文本（jianpu-ly）")),
             qPrintable(w.RowLabels[r]->toolTip()));
  }
  if (second == row + 2) QCOMPARE(w.Edits[row + 1]->text(), QString());  // the percussion row
  for (int r = second + 1; r < tindral::kRowCount; ++r) QCOMPARE(w.Edits[r]->text(), QString());

  // A classic score in the cello's row: one row, its first part, no caption; the row says its
  // language once read.
  PutFile(h, second, tune, how == "window" ? QStringLiteral("drop") : how);
  QCOMPARE(w.Edits[second]->text(), tune);
  QCOMPARE(cello.Part(), std::size_t{0});
  QVERIFY(w.Rows->PartCaptions()[second]->isHidden());
  QCOMPARE(w.InstrumentBoxes[second]->currentIndex(), kCello);  // kept: nothing names another
  w.BtnPlayClick();
  QVERIFY2(w.RowLabels[second]->toolTip().contains(QStringLiteral("经典格式")), qPrintable(w.RowLabels[second]->toolTip()));
  // The score view names the part and the language of each row.
  w.ShowScore(row);
  QTRY_VERIFY(w.FmScore && !w.FmScore->Layout().systems.empty());
  QStringList captions;
  for (const auto& system : w.FmScore->Layout().systems)
    for (const auto& staff : system.staves)
      for (const auto& text : staff.texts) captions << text.text;
  const QString all = captions.join('|');
  QVERIFY2(all.contains(QStringLiteral("parts.jly · 1 Flute  简谱文本（jianpu-ly）")), qPrintable(all));
  QVERIFY2(all.contains(QStringLiteral("tune.txt  经典格式")), qPrintable(all));
  w.StopAll();
}

void SongPartsTest::tooFewFreeRowsChangeNothing_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("dropped") << "drop";
  QTest::newRow("chosen") << "browse";
}

// Every row but the last has a file: the song's two parts have one row there.
void SongPartsTest::tooFewFreeRowsChangeNothing() {
  QFETCH(QString, how);
  QTemporaryDir dir;
  const QString song = uitest::WriteScore(dir, QStringLiteral("parts.jly"), kParts);
  const QString tune = uitest::WriteScore(dir, QStringLiteral("tune.txt"), kScore);
  uitest::Harness h;
  TFmMain& w = h.window;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QStringList names;
  for (int r = 0; r < tindral::kRowCount - 1; ++r) names << tune;
  QCOMPARE(w.OpenFiles(names), 0);
  const int last = tindral::kRowCount - 1;
  PutFile(h, last, song, how);
  QVERIFY(h.errors.empty());
  QCOMPARE(w.Edits[last]->text(), QString());
  QVERIFY(w.Session().GetRow(last).FileName().empty());
  for (int r = 0; r < last; ++r) QCOMPARE(w.Edits[r]->text(), tune);
  QVERIFY(w.StatusLine->isVisible());
  const QString said = w.StatusLine->text();
  for (const QString& part : {QStringLiteral("未放入“parts.jly”"), QStringLiteral("有 2 个声部"),
                              QStringLiteral("从第 16 行起只有 1 行可放")})
    QVERIFY2(said.contains(part), qPrintable(said));
  QVERIFY2(w.StatusLine->toolTip().contains(song), qPrintable(w.StatusLine->toolTip()));
}

// Saved and opened again (after 新建曲目 emptied the rows), the song's rows play the same parts.
void SongPartsTest::aSavedSongPlaysTheSamePartsInTheSameRows() {
  QTemporaryDir dir;
  const QString song = uitest::WriteScore(dir, QStringLiteral("parts.jly"), kParts);
  uitest::Harness h;
  TFmMain& w = h.window;
  h.window.SetSongChooser([&](bool) -> std::optional<QString> { return dir.filePath(QStringLiteral("二声部")); });
  PutFile(h, 2, song, QStringLiteral("drop"));
  QVERIFY(w.SaveSong());
  QFile saved(dir.filePath(QStringLiteral("二声部.tindral")));
  QVERIFY(saved.open(QIODevice::ReadOnly));
  const QByteArray text = saved.readAll();
  QVERIFY2(text.contains("format = 2\n"), text.constData());
  QVERIFY2(text.contains("row = 4\nfile = \"parts.jly\"\npart = 2\ninstrument = 42\n"), text.constData());

  w.NewSong();
  QVERIFY(w.Session().GetRow(3).FileName().empty());
  QVERIFY(w.OpenSong(saved.fileName()));
  QVERIFY(h.errors.empty());
  QCOMPARE(w.Session().GetRow(2).Part(), std::size_t{0});
  QCOMPARE(w.Session().GetRow(3).Part(), std::size_t{1});
  QCOMPARE(w.InstrumentBoxes[3]->currentIndex(), kCello);
  h.output.Clear();
  w.BtnPlayClick();
  QVERIFY(h.errors.empty());
  QCOMPARE(w.Rows->PartCaptions()[3]->text(), QStringLiteral("parts.jly · 2 Cello"));
  h.clock.Settle();
  h.clock.Advance(std::chrono::seconds(10));
  const std::map<int, std::vector<int>> keys = NoteOnKeys(h.output);
  QCOMPARE(keys.size(), std::size_t{2});
  QCOMPARE(keys.at(2), kFluteKeys);
  QCOMPARE(keys.at(3), kCelloKeys);
  w.StopAll();
}

QTEST_MAIN(SongPartsTest)
// tindral tune.txt parts.jly tune.txt: the song's two parts take rows 2 and 3, the next file
// row 4, as if each had been put in the next row.
void SongPartsTest::theFilesTheProgramStartsWithFillPartsToo() {
  QTemporaryDir dir;
  const QString song = uitest::WriteScore(dir, QStringLiteral("parts.jly"), kParts);
  const QString tune = uitest::WriteScore(dir, QStringLiteral("tune.txt"), kScore);
  uitest::Harness h;
  TFmMain& w = h.window;
  QCOMPARE(w.OpenFiles(QStringList{tune, song, tune}), 0);
  QCOMPARE(w.Edits[0]->text(), tune);
  QCOMPARE(w.Edits[1]->text(), song);
  QCOMPARE(w.Edits[2]->text(), song);
  QCOMPARE(w.Edits[3]->text(), tune);
  QCOMPARE(w.Session().GetRow(2).Part(), std::size_t{1});
  QCOMPARE(w.InstrumentBoxes[2]->currentIndex(), kCello);
  QVERIFY(w.Edits[4]->text().isEmpty());
  // Sixteen rows and no more: what does not fit is counted as left out.
  QStringList many{song};
  for (int r = 0; r < 15; ++r) many << tune;
  uitest::Harness full;
  QCOMPARE(full.window.OpenFiles(many), 1);
}

// A song whose parts fill rows: each row holds the whole text and shows its part, so the score
// is as long as the text (here less than a long score's megabyte, though its three rows hold
// three copies of it): laid out at once and shown as it opens, not on a thread of its own.
void SongPartsTest::aSongIsAsLongAsItsTextNotItsRowsTimesIt() {
  QByteArray text = "title=三声部\n1=C\n4/4\n4=100\n";
  for (int part = 0; part < 3; ++part) {
    if (part > 0) text += "NextPart\n";
    for (int line = 0; line < 3000; ++line) text += "1 2 3 4 | 5 6 7 1' | 2 - 3 ~ 3 | q1 q2 q3 q4 5 6 |\nH: 春天里来百花香暖和的太阳在天空照春天里来\n";
  }
  QVERIFY(text.size() > (1 << 20) / 3 && text.size() < (1 << 20));
  QTemporaryDir dir;
  const QString song = uitest::WriteScore(dir, QStringLiteral("long.jly"), text);
  uitest::Harness h;
  TFmMain& w = h.window;
  QCOMPARE(w.OpenFiles(QStringList{song}), 0);
  QCOMPARE(w.Session().GetRow(2).Part(), std::size_t{2});
  w.show();
  w.ShowScore();
  TFmScore& view = *w.FmScore;
  QTRY_VERIFY(!w.Reading || !w.Reading->Running());
  QVERIFY(!view.Laying());
  QCOMPARE(view.Parts().size(), std::size_t{3});
  QVERIFY(!view.Layout().systems.empty());
}

#include "tst_song_parts.moc"
