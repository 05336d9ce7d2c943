// A long score in the window, read once: opening the score view again, exporting and playing it
// again make no new reading (and no reading bar) while the file is unchanged; once it changed, an
// export reads it on the loader's thread with the reading bar first. And a text too long to edit
// here: its editor tab says so instead of showing the text, and a text it edits is coloured
// without telling a text change. Offscreen.
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include "FileStamp.h"
#include "ScoreEditor.h"
#include "ScoreEditorPane.h"
#include "TFmScore.h"
#include "UiTestSupport.h"
#include "WindowExport.h"

using tindral::ExportKind;
using tindral::ExportRunner;
using tindral::ScoreEditor;
using tindral::ScoreEditorPane;

namespace {

// Bars of four beats, past the size the editor takes (and the one read on the loader's thread).
QByteArray LongScore(char first) {
  QByteArray text = "1=C\n120\n";
  const QByteArray line = "1 2 3 4 | 5 6 7 1 | 1 2 3 4 | 5 6 7 1 |\n";
  while (static_cast<std::size_t>(text.size()) <= ScoreEditorPane::kMaxEditedBytes) text += line;
  text[8] = first;
  return text;
}

}  // namespace

class ReadOnceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void anUnchangedLongScoreIsNotReadAgain();
  void aTextTooLongToEditShowsANote();
  void colouringTellsNoTextChange();

 private:
  QTemporaryDir dir_;
  QString long_, short_;
};

void ReadOnceTest::initTestCase() {
  QVERIFY(dir_.isValid());
  long_ = uitest::WriteScore(dir_, QStringLiteral("long.txt"), LongScore('1'));
  short_ = uitest::WriteScore(dir_, QStringLiteral("short.txt"), "1=C\n120\n1 2 3 4 |\n");
  QVERIFY(!long_.isEmpty() && !short_.isEmpty());
  // Settled: a file written just now is read again whatever its times say (FileStamp.h).
  QTest::qWait(static_cast<int>(tindral::kSettleNs / 1'000'000) + 50);
}

void ReadOnceTest::anUnchangedLongScoreIsNotReadAgain() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(long_);
  w.show();
  w.BtnPlayClick();
  QVERIFY(w.Reading && w.Reading->Running());  // the first Play reads it on the loader's thread
  QTRY_VERIFY_WITH_TIMEOUT(w.Session().Player(0) != nullptr, 60000);
  w.StopAll();
  const auto reading = w.Session().GetRow(0).Reading();
  QVERIFY(reading);

  for (int time = 0; time < 2; ++time) {
    w.ShowScore();
    QVERIFY(!w.Reading->Running());
    QCOMPARE(w.Session().GetRow(0).Reading(), reading);
    QTRY_VERIFY_WITH_TIMEOUT(!w.FmScore->Parts().empty(), 60000);
    w.FmScore->hide();
  }

  const QString midi = dir_.filePath(QStringLiteral("x.mid"));
  w.SetExportChooser([midi](ExportKind, const QString&) { return std::optional<QString>(midi); });
  QSignalSpy finished(w.Exports, &ExportRunner::finished);
  QVERIFY(w.ExportAs(ExportKind::Midi));
  QVERIFY(!w.Reading->Running());
  QVERIFY(finished.wait(60000));
  QCOMPARE(finished.takeFirst().at(0).toBool(), true);
  QCOMPARE(w.Session().GetRow(0).Reading(), reading);

  w.BtnPlayClick();
  QVERIFY(!w.Reading->Running());
  QCOMPARE(w.Session().GetRow(0).Reading(), reading);
  QVERIFY(w.Session().Player(0) != nullptr);
  w.StopAll();

  // Saved anew (the same size): the export reads it first, on the loader's thread.
  QFile file(long_);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(LongScore('5'));
  file.close();
  QFile::remove(midi);
  QVERIFY(w.ExportAs(ExportKind::Midi));
  QVERIFY(w.Reading->Running());
  QVERIFY(w.Reading->isVisible());
  QVERIFY(finished.wait(60000));
  QVERIFY(!w.Reading->Running());
  QVERIFY(QFile::exists(midi));
  QVERIFY(w.Session().GetRow(0).Reading() != reading);
  QCOMPARE(int(w.Session().GetRow(0).Reading()->Book().Melody[0].tune), 67);
}

void ReadOnceTest::aTextTooLongToEditShowsANote() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(long_);
  w.Edits[1]->setText(short_);
  w.show();
  w.ShowScore(0);
  QTRY_VERIFY_WITH_TIMEOUT(!w.Reading || !w.Reading->Running(), 60000);
  w.FmScore->ShowEditor(0);
  ScoreEditorPane& pane = *w.FmScore->EditorPane;
  QCOMPARE(pane.Tabs->count(), 2);
  QVERIFY(pane.EditorOf(0) == nullptr);
  QLabel* note = pane.TooLongLabelOf(0);
  QVERIFY(note);
  QCOMPARE(pane.Tabs->currentWidget(), note);
  QVERIFY(note->isVisible());
  const QString size = QStringLiteral("%1 MB").arg(QFile(long_).size() / 1048576.0, 0, 'f', 1);
  QVERIFY2(note->text().contains(QStringLiteral("太长")) && note->text().contains(size),
           qPrintable(note->text()));
  QVERIFY(pane.Tabs->tabText(0).contains(QStringLiteral("long.txt")));
  // The short one is edited as ever, and nothing there asks to be saved.
  QVERIFY(pane.EditorOf(1) != nullptr);
  QVERIFY(pane.TooLongLabelOf(1) == nullptr);
  QVERIFY(!pane.HasChanges());
  QCOMPARE(w.Session().GetRow(0).InEditor(), false);
}

// Colouring the text by its reading changes no character: had it told textChanged once a line,
// the pane would compare the whole text once a line, and opening a long text would take its
// length squared (minutes for a megabyte).
void ReadOnceTest::colouringTellsNoTextChange() {
  QByteArray text = "1=C\n120\n";
  for (int line = 0; line < 200; ++line) text += "1 2# 3 4 | 5b 6. 7 1^ |\n";
  ScoreEditor editor(0);
  editor.setPlainText(QString::fromUtf8(text));
  QSignalSpy changed(&editor, &QPlainTextEdit::textChanged);
  const tindral::WrittenScore score = tindral::ReadWrittenScore(text.toStdString());
  editor.ShowReading(score);
  QCOMPARE(changed.count(), 0);
  QCOMPARE(editor.Utf8(), text.toStdString());
  editor.PutCursorOn(5);
  QCOMPARE(editor.EventAtCursor(), std::optional<std::size_t>(5));
}

QTEST_MAIN(ReadOnceTest)
#include "tst_read_once.moc"
