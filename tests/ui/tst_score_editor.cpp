// The editors beside the score: shown by 编辑 / Ctrl+E, every keystroke read and engraved again,
// point and click both ways, F5 from the cursor, saving in the file's own form, the question
// about unsaved text, and files changed outside; offscreen, on a manual clock.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <memory>
#include <iterator>

#include "EngravingPainter.h"
#include "JlyReader.h"
#include "MidiMessage.h"
#include "ScoreEditor.h"
#include "ScoreEditorPane.h"
#include "TFmScore.h"
#include "UiTestSupport.h"

using tindral::ScoreEditor;
using tindral::ScoreEditorPane;

namespace midi = tindral::midi;

namespace {

const QByteArray kFourNotes = "1=C\n120\n1 2 | 3 4 |\n";  // 60, 62, 64, 65: 500 ms each
const QByteArray kTwoLong = "1=C\n120\n5+ 6++\n";

std::string ReadBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class ScoreEditorTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(dir_.isValid()); }
  void editShowsATabPerRowWithAScore();
  void typingReadsAndEngravesAgain();
  void aLongScoreIsLaidOutAScreenFirst();
  void aKeystrokeLaysOutWhatTheViewThenShows();
  void theScreenShowsWhatAFreshLayoutDraws();
  void coloursShowWhatTheReaderSees();
  void findingsAreUnderlinedAndListed();
  void undoLeavesNoMarkBeyondTheText();
  void pointAndClickBothWays();
  void f5PlaysFromTheNoteAtTheCursor();
  void savingKeepsGbkAndCrlf();
  void unsavedTextIsAskedAbout();
  void aFileChangedOutsideIsReadAgain();
  void savingOverAChangedFileAsks_data();
  void savingOverAChangedFileAsks();
  void aScoreNamedNotUtf8SeesOutsideEdits();
  void aNewScoreIsNamedAtItsFirstSave();
  void jianpuLyColoursShowWhatTheReaderSees();
  void jianpuLyPointAndClickReachesTheLyrics();
  void editedColoursAreThoseOfTheTextShownAfresh();
  void newScoreIsAJianpuLySongSavedAsJly();
  void convertMakesJianpuLyThatPlaysTheSame();

 private:
  // A window with rows 1 and 3 filled, the view open with its editors shown.
  TFmScore& Open(uitest::Harness& h, const QByteArray& first = kFourNotes) {
    h.window.Edits[0]->setText(uitest::WriteScore(dir_, "a.txt", first));
    h.window.Edits[2]->setText(uitest::WriteScore(dir_, "c.txt", kTwoLong));
    h.window.show();
    h.window.ShowScore();
    TFmScore& view = *h.window.FmScore;
    view.resize(1200, 600);
    view.BtnEdit->click();
    // Keys reach the view's shortcuts only while it is the active window.
    view.activateWindow();
    if (!QTest::qWaitForWindowActive(&view)) qWarning("the view did not become active");
    return view;
  }

  QTemporaryDir dir_;
};

void ScoreEditorTest::editShowsATabPerRowWithAScore() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  QVERIFY(view.EditorShown());
  QTabWidget* tabs = view.EditorPane->Tabs;
  QCOMPARE(tabs->count(), 2);
  QCOMPARE(view.EditorPane->CurrentEditor()->Row(), 0);
  QCOMPARE(QApplication::focusWidget(), view.EditorPane->CurrentEditor());
  QCOMPARE(tabs->tabText(0), QStringLiteral("乐谱1: a.txt"));
  QCOMPARE(tabs->tabText(1), QStringLiteral("乐谱3: c.txt"));
  QCOMPARE(view.EditorPane->EditorOf(0)->toPlainText(), QString::fromUtf8(kFourNotes));
  QVERIFY(h.window.Session().GetRow(0).InEditor());
  // Ctrl+E hides them again, and shows them.
  QTest::keyClick(&view, Qt::Key_E, Qt::ControlModifier);
  QVERIFY(!view.EditorShown());
  QTest::keyClick(&view, Qt::Key_E, Qt::ControlModifier);
  QVERIFY(view.EditorShown());

  // Opened from row 3's label, the editors turn to row 3; a double click on a note of the
  // hidden editors shows them at the note.
  QTest::mouseClick(h.window.RowLabels[2], Qt::LeftButton);
  QCOMPARE(view.EditorPane->CurrentEditor()->Row(), 2);
  view.HideEditor();
  const tindral::EngravedNote* note = view.Layout().FindNote(0, 3);
  QVERIFY(note);
  QTest::mouseDClick(view.ScrollArea->widget(), Qt::LeftButton, {}, note->box.center().toPoint());
  QVERIFY(view.EditorShown());
  QCOMPARE(view.EditorPane->CurrentEditor()->Row(), 0);
  QCOMPARE(view.EditorPane->CurrentEditor()->EventAtCursor(), std::optional<std::size_t>(3));
}

// Each change is read at once: the score shows it, the tab says it holds changes, and Play
// plays it before it is saved.
void ScoreEditorTest::typingReadsAndEngravesAgain() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  ScoreEditor* editor = view.EditorPane->EditorOf(0);
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, "5 6");
  QCOMPARE(view.Parts()[0].score.book.Melody.size(), std::size_t{6});
  QVERIFY(view.Layout().FindNote(0, 5));
  QCOMPARE(view.EditorPane->Tabs->tabText(0), QStringLiteral("乐谱1: a.txt*"));
  QCOMPARE(ReadBytes(dir_.filePath("a.txt")), kFourNotes.toStdString());  // nothing saved yet

  h.output.Clear();
  h.window.BtnPlay->click();
  h.clock.Advance(std::chrono::seconds(10));
  int row1Notes = 0;
  for (const auto& e : h.output.Messages())
    if (midi::Status(e.message) == midi::kNoteOnStatus) ++row1Notes;
  QCOMPARE(row1Notes, 6);
}

// The key line, the tempo, notes, signs and bar lines each in their colour; what the reader
// ignores in grey.
// A long score shows its first screen at once and is laid out to its end while the view is
// idle; a keystroke lays out again from the system it changes, the rest while idle, to what a
// layout from scratch gives.
void ScoreEditorTest::aLongScoreIsLaidOutAScreenFirst() {
  QByteArray melody;
  for (int bar = 0; bar < 300; ++bar) melody += bar % 4 == 3 ? "1 2 3 4 |\n" : "5v 6v 7 1^ |";
  uitest::Harness h;
  TFmScore& view = Open(h, "1=C\n120\n" + melody);
  const auto fresh = [&view] {
    std::vector<tindral::EngravingRow> rows;
    for (const TFmScore::Part& part : view.Parts()) rows.push_back({&part.score, part.row, {}, {}});
    tindral::EngravingStyle style;
    style.width = view.Layout().style.width;
    return tindral::Engrave(rows, style);
  };
  const auto sameAsFresh = [&] {
    const tindral::Engraving whole = fresh();
    if (whole.systems.size() != view.Layout().systems.size()) return false;
    for (std::size_t s = 0; s < whole.systems.size(); ++s)
      for (std::size_t k = 0; k < whole.systems[s].staves.size(); ++k)
        for (std::size_t n = 0; n < whole.systems[s].staves[k].notes.size(); ++n)
          if (whole.systems[s].staves[k].notes[n].box != view.Layout().systems[s].staves[k].notes[n].box)
            return false;
    return true;
  };
  const std::size_t systems = fresh().systems.size();
  QVERIFY(systems > 20);
  // A new width lays the score out anew: the first screen now.
  const double width = view.Layout().style.width;
  view.resize(view.width() - 60, view.height());
  QCoreApplication::sendPostedEvents();
  QVERIFY(view.Layout().style.width < width);
  QVERIFY(!view.LaidOut());
  QVERIFY(view.Layout().systems.size() < systems);
  QVERIFY(view.Layout().size.height() >= view.ScrollArea->viewport()->height());
  QTRY_VERIFY(view.LaidOut());
  QVERIFY(sameAsFresh());

  ScoreEditor* editor = view.EditorPane->EditorOf(0);
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(8);
  editor->setTextCursor(cursor);
  QTest::keyClicks(editor, "3 ");
  QVERIFY(!view.LaidOut());
  QVERIFY(view.Layout().FindNote(0, 0));
  QTRY_VERIFY(view.LaidOut());
  QVERIFY(sameAsFresh());
}

// Typing where the score is not shown (the cursor on no note) brings the new note into sight:
// the score is laid out down to what the view then shows, not to what it showed before.
void ScoreEditorTest::aKeystrokeLaysOutWhatTheViewThenShows() {
  QByteArray melody;
  for (int bar = 0; bar < 300; ++bar) melody += bar % 4 == 3 ? "1 2 3 4 |\n" : "5v 6v 7 1^ |";
  uitest::Harness h;
  TFmScore& view = Open(h, "1=C\n120\n" + melody);
  QTRY_VERIFY(view.LaidOut());
  const std::size_t systems = view.Layout().systems.size();
  QScrollBar* bar = view.ScrollArea->verticalScrollBar();
  bar->setValue(bar->maximum());  // the end of the score
  ScoreEditor* editor = view.EditorPane->EditorOf(0);
  QTextCursor cursor = editor->textCursor();
  // On the bar line that ends the first line, before its line end: on no note, nor after it.
  cursor.setPosition(static_cast<int>(editor->toPlainText().indexOf("|\n")));
  editor->setTextCursor(cursor);
  QCOMPARE(editor->EventAtCursor(), std::nullopt);
  QCOMPARE(bar->value(), bar->maximum());

  QTest::keyClicks(editor, "5");
  QCOMPARE(view.Outlined(), (std::optional<std::pair<int, std::size_t>>({0, 16})));
  const tindral::EngravedNote* note = view.Layout().FindNote(0, 16);
  QVERIFY(note);
  QVERIFY(QRect(QPoint(0, bar->value()), view.ScrollArea->viewport()->size()).contains(note->box.toAlignedRect()));
  QVERIFY2(view.Layout().systems.size() < systems / 4,
           qPrintable(QStringLiteral("%1 of %2 systems laid out").arg(view.Layout().systems.size()).arg(systems)));
  QTRY_VERIFY(view.LaidOut());
}

// Only what a keystroke, the cursor or the music changes is drawn again: after each, the
// screen shows what a fresh layout of the rows' texts draws there, with no stale pixels of a
// note outlined or lit before, of the systems laid out again, or below a score that got
// shorter. Right after the keystroke and once the rest is laid out.
void ScoreEditorTest::theScreenShowsWhatAFreshLayoutDraws() {
  QByteArray melody;
  for (int bar = 0; bar < 40; ++bar) melody += bar % 4 == 3 ? "1 2 3 4 |\n" : "5v 6v 7 1^ |";
  uitest::Harness h;
  TFmScore& view = Open(h, "1=C\n120\n" + melody);
  QTRY_VERIFY(view.LaidOut());
  QWidget* canvas = view.ScrollArea->widget();
  QWidget* viewport = view.ScrollArea->viewport();
  const QScrollBar* bar = view.ScrollArea->verticalScrollBar();
  const auto shownAsFresh = [&](const QString& step) {
    QApplication::processEvents();  // the paint the change asked for
    const QRect shown = QRect(QPoint(0, bar->value()), viewport->size()).intersected(canvas->rect());
    const QPoint at = viewport->mapTo(&view, QPoint(0, 0));
    const QImage screen = view.screen()
                              ->grabWindow(view.winId(), at.x(), at.y(), shown.width(), shown.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    std::vector<tindral::EngravingRow> rows;
    for (const TFmScore::Part& part : view.Parts()) {
      rows.push_back(view.RowFor(part.row));
      rows.back().score = &part.score;
    }
    tindral::EngravingStyle style;
    style.width = view.Layout().style.width;
    const tindral::Engraving fresh = tindral::Engrave(rows, style);
    QImage drawn(shown.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.translate(-shown.topLeft());
    tindral::PaintOptions options;
    options.highlighted = view.Highlighted();
    options.outlined = view.Outlined();
    tindral::PaintEngraving(painter, fresh, QRectF(shown), options);
    painter.end();
    if (screen == drawn) return true;
    screen.save(QDir::temp().filePath("screen.png"));
    drawn.save(QDir::temp().filePath("fresh.png"));
    qWarning("%s: the screen (screen.png) differs from a fresh layout (fresh.png) in %s", qPrintable(step),
             qPrintable(QDir::tempPath()));
    return false;
  };
  QVERIFY(shownAsFresh(QStringLiteral("opened")));

  const QString text = view.EditorPane->EditorOf(0)->toPlainText();
  const struct {
    const char* what;
    int row;
    int at;            // cursor position; -1: the end
    const char* keys;  // "\b": backspace
  } edits[] = {
      {"notes at the start", 0, 8, "3 "},
      {"the cursor onto the fifth note", 0, static_cast<int>(text.indexOf("7 1^")), ""},
      {"a new line in the middle", 0, static_cast<int>(text.indexOf("5v", text.size() / 2)), "\n"},
      {"a bar line taken out", 0, static_cast<int>(text.indexOf('|', text.size() / 3)) + 1, "\b"},
      {"the end cut off", 0, -1, "\b\b\b\b\b\b\b\b\b\b\b\b"},
      {"notes at the end", 0, -1, "1 2 3 4 5 6 7 |"},
      {"the other row", 2, -1, " 1 2"},
  };
  for (const auto& edit : edits) {
    view.EditorPane->ShowRow(edit.row);
    ScoreEditor* editor = view.EditorPane->EditorOf(edit.row);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(edit.at < 0 ? editor->document()->characterCount() - 1 : edit.at);
    editor->setTextCursor(cursor);
    for (const char* key = edit.keys; *key; ++key) {
      if (*key == '\b') {
        QTest::keyClick(editor, Qt::Key_Backspace);
      } else if (*key == '\n') {
        QTest::keyClick(editor, Qt::Key_Return);
      } else {
        QTest::keyClicks(editor, QString(QChar(*key)));
      }
    }
    QVERIFY(shownAsFresh(QString(edit.what) + ", at once"));
    QTRY_VERIFY(view.LaidOut());
    QVERIFY(shownAsFresh(QString(edit.what) + ", laid out"));
  }
  // An edit far above the place shown, laid out a system at a time: the view keeps its picture
  // until the layout reaches that place, then draws it anew. The edit (a bar more at the start,
  // one less at the end) moves every bar on and leaves the page as tall as it was.
  ScoreEditor* first = view.EditorPane->EditorOf(0);
  QByteArray bars;
  for (int bar = 0; bar < 40; ++bar) bars += bar % 2 ? "5 6 7 1 | " : "1 2 3 4 | ";
  first->setPlainText(QString::fromUtf8("1=C\n120\n" + bars));
  QTRY_VERIFY(view.LaidOut());
  view.SetLayoutStep(std::chrono::steady_clock::duration::zero());
  view.ScrollArea->verticalScrollBar()->setValue(view.ScrollArea->verticalScrollBar()->maximum());
  QApplication::processEvents();
  const QPoint at = viewport->mapTo(&view, QPoint(0, 0));
  const auto screen = [&] {
    return view.screen()->grabWindow(view.winId(), at.x(), at.y(), viewport->width(), viewport->height()).toImage();
  };
  const QImage before = screen();
  const int height = canvas->height();
  QTextCursor far(first->document());
  far.beginEditBlock();
  far.setPosition(8);
  far.insertText(QStringLiteral("5 6 7 1 | "));
  far.movePosition(QTextCursor::End);
  far.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 10);
  far.removeSelectedText();
  far.endEditBlock();
  QApplication::processEvents();
  QVERIFY(!view.ShowsLatest());
  QCOMPARE(screen(), before);
  QTRY_VERIFY(view.ShowsLatest());
  QVERIFY(shownAsFresh(QStringLiteral("far above, laid out in steps")));
  QVERIFY(screen() != before);
  QTRY_VERIFY(view.LaidOut());
  QCOMPARE(canvas->height(), height);
  QVERIFY(shownAsFresh(QStringLiteral("far above, laid out")));

  // The lit notes move on while the music plays.
  h.window.BtnPlay->click();
  for (int step = 0; step < 3; ++step) {
    view.UpdateHighlight();
    QVERIFY(!view.Highlighted().empty());
    QVERIFY(shownAsFresh(QStringLiteral("lit, step %1").arg(step)));
    h.clock.Advance(std::chrono::milliseconds(600));
  }
}

void ScoreEditorTest::coloursShowWhatTheReaderSees() {
  uitest::Harness h;
  TFmScore& view = Open(h, "1=C\n120\n1# 2 | word 3\n\n  4 |\n");
  ScoreEditor* editor = view.EditorPane->EditorOf(0);
  const auto colourOn = [&](int line, int column) {
    const QTextBlock block = editor->document()->findBlockByNumber(line);
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
      if (column >= r.start && column < r.start + r.length) return r.format.foreground().color();
    return QColor();
  };
  const auto colourAt = [&](int column) { return colourOn(2, column); };
  const QColor note = colourAt(0), sign = colourAt(1), bar = colourAt(5), word = colourAt(7);
  QVERIFY(note.isValid() && sign.isValid() && bar.isValid() && word.isValid());
  QCOMPARE(colourAt(3), note);  // the 2
  QVERIFY(note != sign && sign != bar && bar != word && note != word);
  QCOMPARE(colourAt(4), word);  // a space is ignored too
  QCOMPARE(colourAt(12), note);  // the 3
  // Lines further down, after an empty one.
  QCOMPARE(colourOn(4, 1), word);
  QCOMPARE(colourOn(4, 2), note);  // the 4
  QCOMPARE(colourOn(4, 4), bar);
  // Every line keeps the glyphs it was shaped into, a line typed anew too: a line that is shaped
  // again at each paint makes every keystroke paint slowly.
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, "5");
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClicks(editor, "6");
  for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
    QVERIFY2(block.layout()->cacheEnabled(), qPrintable(QStringLiteral("line %1").arg(block.blockNumber() + 1)));
}

// A likely mistake is underlined where it is and listed; a click on the list puts the cursor
// there.
void ScoreEditorTest::findingsAreUnderlinedAndListed() {
  uitest::Harness h;
  TFmScore& view = Open(h, "1=C\n120\n1 2 about 3\n");  // the b of "about" lowers the 2
  ScoreEditor* editor = view.EditorPane->EditorOf(0);
  QCOMPARE(editor->Marks().size(), std::size_t{1});
  QCOMPARE(editor->Marks()[0].where, (tindral::TextPos{3, 6}));
  QListWidget* list = view.EditorPane->Findings;
  QCOMPARE(list->count(), 1);
  QVERIFY(list->item(0)->text().startsWith(QStringLiteral("第 3 行第 6 列：")));
  bool underlined = false;
  for (const QTextEdit::ExtraSelection& s : editor->extraSelections())
    underlined = underlined || s.format.underlineStyle() == QTextCharFormat::WaveUnderline;
  QVERIFY(underlined);
  const QRect item = list->visualItemRect(list->item(0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
  const QTextBlock block = editor->textCursor().block();
  QCOMPARE(block.blockNumber(), 2);
  QCOMPARE(editor->textCursor().positionInBlock(), 5);
}

// Undo takes back text that a mark (the b of "about") stood in: the marks of the reading before
// are never put beyond the text that is left.
void ScoreEditorTest::undoLeavesNoMarkBeyondTheText() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  ScoreEditor* editor = view.EditorPane->EditorOf(0);
  editor->setFocus();
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, "1 2 about 3 about 4");
  QCOMPARE(editor->Marks().size(), std::size_t{2});
  QTest::failOnWarning(QRegularExpression(QStringLiteral("out of range")));
  editor->undo();
  QCOMPARE(editor->toPlainText(), QString::fromUtf8(kFourNotes));
}

// A click on a note puts the cursor on its text, in its row's tab; the cursor's note is
// outlined in the score.
void ScoreEditorTest::pointAndClickBothWays() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  const tindral::EngravedNote* note = view.Layout().FindNote(1, 1);  // row 3's 6
  QVERIFY(note);
  QTest::mouseClick(view.ScrollArea->widget(), Qt::LeftButton, {}, note->box.center().toPoint());
  QCOMPARE(view.EditorPane->CurrentEditor()->Row(), 2);
  QCOMPARE(view.EditorPane->CurrentEditor()->EventAtCursor(), std::optional<std::size_t>(1));
  QVERIFY2(h.output.Messages().empty(), "with the editors shown a click plays nothing");
  QCOMPARE(view.Outlined(), (std::optional<std::pair<int, std::size_t>>({1, 1})));

  view.EditorPane->ShowRow(0);
  ScoreEditor* editor = view.EditorPane->EditorOf(0);
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(QString::fromUtf8(kFourNotes).indexOf('3'));
  editor->setTextCursor(cursor);
  QCOMPARE(view.Outlined(), (std::optional<std::pair<int, std::size_t>>({0, 2})));
  cursor.setPosition(2);  // on the key line: no note
  editor->setTextCursor(cursor);
  QVERIFY(!view.Outlined());
}

// F5 plays every row from the note at the cursor: row 1 from its third note (1000 ms), row 3
// from its second; Shift+F5 from the start.
void ScoreEditorTest::f5PlaysFromTheNoteAtTheCursor() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  ScoreEditor* editor = view.EditorPane->EditorOf(0);
  view.EditorPane->ShowRow(0);
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(QString::fromUtf8(kFourNotes).indexOf('3'));
  editor->setTextCursor(cursor);
  h.output.Clear();
  QTest::keyClick(editor, Qt::Key_F5);
  h.clock.Settle();
  std::vector<std::uint32_t> noteOns;
  for (const auto& e : h.output.Messages())
    if ((midi::Status(e.message) & midi::kStatusMask) == midi::kNoteOnStatus)
      noteOns.push_back(e.message);
  std::sort(noteOns.begin(), noteOns.end());
  std::vector<std::uint32_t> expected{midi::NoteOn(0, 64, 127), midi::NoteOn(2, 69, 127)};
  std::sort(expected.begin(), expected.end());
  QCOMPARE(noteOns, expected);

  QTest::keyClick(editor, Qt::Key_Escape);
  QCOMPARE(h.output.SoundingNotes(), 0);
  h.output.Clear();
  QTest::keyClick(editor, Qt::Key_F5, Qt::ShiftModifier);
  h.clock.Settle();
  bool fromTheStart = false;  // row 1's first note, 60
  for (const auto& e : h.output.Messages())
    fromTheStart = fromTheStart || e.message == midi::NoteOn(0, 60, 127);
  QVERIFY(fromTheStart);
}

// Ctrl+S writes the tab's text in the file's own charset and line ends.
void ScoreEditorTest::savingKeepsGbkAndCrlf() {
  uitest::Harness h;
  const QByteArray gbk = "1=C\r\n120\r\n1 2 3 \xc7\xfa\r\n";  // "曲" in GBK
  TFmScore& view = Open(h, gbk);
  ScoreEditor* editor = view.EditorPane->EditorOf(0);
  QCOMPARE(editor->toPlainText(), QStringLiteral("1=C\n120\n1 2 3 曲\n"));
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, "5");
  QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(ReadBytes(dir_.filePath("a.txt")), std::string("1=C\r\n120\r\n1 2 3 \xc7\xfa\r\n5"));
  QCOMPARE(view.EditorPane->Tabs->tabText(0), QStringLiteral("乐谱1: a.txt"));
}

// Closing the view with unsaved text asks 保存 / 不保存 / 取消: cancel keeps it open and the
// text; don't save closes, and the row reads its file again.
void ScoreEditorTest::unsavedTextIsAskedAbout() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  QStringList asked;
  QMessageBox::StandardButton answer = QMessageBox::Cancel;
  view.EditorPane->SetQuestion([&](const QString& text, QMessageBox::StandardButtons) {
    asked << text;
    return answer;
  });
  ScoreEditor* editor = view.EditorPane->EditorOf(0);
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, "5");

  QVERIFY(!view.close());
  QCOMPARE(asked.size(), 1);
  QVERIFY(asked[0].startsWith(QStringLiteral("乐谱1“a.txt”有未保存的修改")));  // which one
  QVERIFY(view.isVisible());
  QCOMPARE(view.Parts()[0].score.book.Melody.size(), std::size_t{5});

  answer = QMessageBox::Discard;
  QVERIFY(view.close());
  QCOMPARE(asked.size(), 2);
  QCOMPARE(h.window.Session().GetRow(0).Reading()->Book().Melody.size(), std::size_t{4});
  QCOMPARE(ReadBytes(dir_.filePath("a.txt")), kFourNotes.toStdString());

  // The main window asks too.
  h.window.ShowScore();
  view.EditorPane->EditorOf(0)->moveCursor(QTextCursor::End);
  QTest::keyClicks(view.EditorPane->EditorOf(0), "6");
  answer = QMessageBox::Cancel;
  QVERIFY(!h.window.close());
  QCOMPARE(asked.size(), 3);
  answer = QMessageBox::Save;
  QVERIFY(h.window.close());
  QCOMPARE(ReadBytes(dir_.filePath("a.txt")), kFourNotes.toStdString() + "6");
}

// An unchanged tab takes what another program saved (here by writing a new file and renaming
// it), with the score; a tab with changes keeps them and offers 重新载入 / 保留我的修改; a file
// deleted is said so.
void ScoreEditorTest::aFileChangedOutsideIsReadAgain() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  uitest::WriteScore(dir_, "new.txt", "1=C\n120\n7 6 5\n");
  QVERIFY(QFile::remove(dir_.filePath("a.txt")));
  QVERIFY(QFile::rename(dir_.filePath("new.txt"), dir_.filePath("a.txt")));
  QTRY_COMPARE_WITH_TIMEOUT(view.EditorPane->EditorOf(0)->toPlainText(),
                            QStringLiteral("1=C\n120\n7 6 5\n"), 3000);
  QCOMPARE(view.Parts()[0].score.book.Melody.size(), std::size_t{3});

  // With changes of its own, the tab keeps them and offers the file's text.
  ScoreEditorPane& pane = *view.EditorPane;
  pane.ShowRow(2);
  ScoreEditor* other = pane.EditorOf(2);
  other->moveCursor(QTextCursor::End);
  QTest::keyClicks(other, "1");
  const QString mine = QString::fromUtf8(kTwoLong) + "1";
  QTest::qWait(1100);  // a later modification time
  uitest::WriteScore(dir_, "c.txt", "1=C\n120\n1\n");
  QTRY_VERIFY_WITH_TIMEOUT(pane.ChangedBar->isVisible(), 3000);
  QCOMPARE(other->toPlainText(), mine);
  pane.BtnKeepMine->click();
  QVERIFY(!pane.ChangedBar->isVisible());
  QCOMPARE(other->toPlainText(), mine);
  QTest::qWait(1100);
  uitest::WriteScore(dir_, "c.txt", "1=C\n120\n2\n");
  QTRY_VERIFY_WITH_TIMEOUT(pane.ChangedBar->isVisible(), 3000);
  pane.BtnReload->click();
  QCOMPARE(other->toPlainText(), QStringLiteral("1=C\n120\n2\n"));
  QCOMPARE(view.Parts()[1].score.book.Melody.size(), std::size_t{1});

  // A file gone is said in its tab; the text stays.
  QVERIFY(QFile::remove(dir_.filePath("c.txt")));
  QTRY_VERIFY_WITH_TIMEOUT(pane.Tabs->tabText(1).contains(QStringLiteral("文件已删除")), 3000);
  QCOMPARE(other->toPlainText(), QStringLiteral("1=C\n120\n2\n"));
}

void ScoreEditorTest::savingOverAChangedFileAsks_data() {
  QTest::addColumn<bool>("otherWindow");  // else another program, while the yellow bar shows
  QTest::addColumn<int>("answer");        // QMessageBox::NoButton: the dialog itself, 保存我的
  for (const bool other : {false, true}) {
    const char* how = other ? "another window saved" : "the bar shows";
    QTest::addRow("%s, 保存我的", how) << other << int(QMessageBox::Save);
    QTest::addRow("%s, 重新载入", how) << other << int(QMessageBox::Reset);
    QTest::addRow("%s, 取消", how) << other << int(QMessageBox::Cancel);
  }
  QTest::addRow("the dialog's own buttons") << false << int(QMessageBox::NoButton);
}

// Ctrl+S over a file that changed since the tab read it asks 保存我的 / 重新载入 / 取消 first, be
// the change another program's (the yellow bar shows) or another window's save a moment ago
// (not seen yet).
void ScoreEditorTest::savingOverAChangedFileAsks() {
  QFETCH(bool, otherWindow);
  QFETCH(int, answer);
  uitest::Harness h;
  TFmScore& view = Open(h);
  ScoreEditorPane& pane = *view.EditorPane;
  ScoreEditor* editor = pane.EditorOf(0);
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, "5");
  const std::string mine = kFourNotes.toStdString() + "5";
  const QString path = dir_.filePath("a.txt");
  std::string theirs = "1=C\n120\n7 7\n";
  std::unique_ptr<uitest::Harness> other;
  if (otherWindow) {
    other = std::make_unique<uitest::Harness>();
    other->window.Edits[0]->setText(path);
    other->window.ShowScore(0);
    other->window.FmScore->ShowEditor(0);
    ScoreEditor* theirEditor = other->window.FmScore->EditorPane->EditorOf(0);
    theirEditor->moveCursor(QTextCursor::End);
    QTest::keyClicks(theirEditor, "7");
    QVERIFY(other->window.FmScore->EditorPane->Save(0));  // unchanged for it: no question
    theirs = kFourNotes.toStdString() + "7";
    QCOMPARE(ReadBytes(path), theirs);
  } else {
    uitest::WriteScore(dir_, "a.txt", QByteArray::fromStdString(theirs));
    QTRY_VERIFY_WITH_TIMEOUT(pane.ChangedBar->isVisible(), 3000);
  }
  QStringList asked, buttons;
  if (answer == QMessageBox::NoButton) {
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      asked << box->text();
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      box->button(QMessageBox::Save)->click();
    });
  } else {
    pane.SetQuestion([&](const QString& text, QMessageBox::StandardButtons offered) {
      asked << text;
      return offered.testFlag(QMessageBox::StandardButton(answer)) ? QMessageBox::StandardButton(answer)
                                                                   : QMessageBox::NoButton;
    });
  }
  const bool saves = answer == QMessageBox::Save || answer == QMessageBox::NoButton;
  QCOMPARE(pane.Save(0), saves);
  QCOMPARE(asked.size(), 1);
  QVERIFY(asked[0].contains(QStringLiteral("“a.txt”")));
  if (answer == QMessageBox::NoButton) {
    buttons.sort();
    QStringList expected{QStringLiteral("保存我的"), QStringLiteral("重新载入"), QStringLiteral("取消")};
    expected.sort();
    QCOMPARE(buttons, expected);
  }
  QCOMPARE(ReadBytes(path), saves ? mine : theirs);
  QCOMPARE(editor->toPlainText().toStdString(), answer == QMessageBox::Reset ? theirs : mine);
  QCOMPARE(editor->document()->isModified(), answer == QMessageBox::Cancel);
  QVERIFY(!pane.ChangedBar->isVisible() || answer == QMessageBox::Cancel);
  if (!saves) return;
  // Saved over: the next save asks nothing.
  QTest::keyClicks(editor, "6");
  QVERIFY(pane.Save(0));
  QCOMPARE(asked.size(), 1);
  QCOMPARE(ReadBytes(path), mine + "6");
}

// A score whose name is not UTF-8 (Qt shows "m�.txt"): its tab sees the file, not a deleted one,
// and takes what another program writes into it.
void ScoreEditorTest::aScoreNamedNotUtf8SeesOutsideEdits() {
  const std::string name = QFile::encodeName(dir_.path()).toStdString() + "/m\xff.txt";
  const struct Remover {  // QTemporaryDir cannot remove a name that is not UTF-8
    std::string name;
    ~Remover() { std::remove(name.c_str()); }
  } remover{name};
  std::ofstream(name, std::ios::binary) << kFourNotes.toStdString();
  uitest::Harness h;
  h.window.OpenFiles(std::vector<std::string>{name});
  h.window.show();
  h.window.ShowScore(0);
  h.window.FmScore->ShowEditor(0);
  ScoreEditorPane& pane = *h.window.FmScore->EditorPane;
  pane.CheckFiles();
  QCOMPARE(pane.Tabs->tabText(0), QStringLiteral("乐谱1: m\uFFFD.txt"));
  std::ofstream(name, std::ios::binary | std::ios::trunc) << "1=C\n120\n7 6 5\n";
  QTRY_COMPARE_WITH_TIMEOUT(pane.EditorOf(0)->toPlainText(), QStringLiteral("1=C\n120\n7 6 5\n"), 4000);
  QCOMPARE(h.window.FmScore->Parts()[0].score.book.Melody.size(), std::size_t{3});
  QCOMPARE(pane.Tabs->tabText(0), QStringLiteral("乐谱1: m\uFFFD.txt"));
}

// 新建经典乐谱 in an empty row's menu: a classic score to write at once, played before it has a file; its
// first save asks for a name and names the row.
void ScoreEditorTest::aNewScoreIsNamedAtItsFirstSave() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.show();
  const auto [menu, create] = uitest::RowMenuAction(w, 4, QStringLiteral("新建经典乐谱"));
  QVERIFY(menu);
  QVERIFY(create && create->isEnabled());
  create->trigger();
  menu->close();

  QVERIFY(w.FmScore && w.FmScore->EditorShown());
  ScoreEditorPane& pane = *w.FmScore->EditorPane;
  ScoreEditor* editor = pane.CurrentEditor();
  QVERIFY(editor && editor->Row() == 4);
  QCOMPARE(editor->toPlainText(), QStringLiteral("1=C\n120\n\n"));
  QCOMPARE(pane.Tabs->tabText(pane.Tabs->currentIndex()), QStringLiteral("乐谱5: 未命名*"));
  QTest::keyClicks(editor, "1 2 3");
  // The view shows the notes as they are typed, within its canvas.
  TFmScore& view = *w.FmScore;
  QCOMPARE(view.Parts().size(), std::size_t{1});
  const tindral::EngravedNote* third = view.Layout().FindNote(0, 2);
  QVERIFY(third);
  QVERIFY(view.ScrollArea->widget()->rect().contains(third->box.toAlignedRect()));

  w.BtnPlayClick();
  h.clock.Advance(std::chrono::seconds(5));
  int notes = 0;
  for (const auto& e : h.output.Messages())
    if (midi::Status(e.message) == (midi::kNoteOnStatus | 4)) ++notes;
  QCOMPARE(notes, 3);

  const QString path = dir_.filePath("new.txt");
  pane.SetNameChooser([&] { return std::optional<QString>(path); });
  QVERIFY(pane.Save(4));
  QCOMPARE(ReadBytes(path), std::string("1=C\n120\n1 2 3\n"));
  QCOMPARE(w.Edits[4]->text(), path);
  QCOMPARE(pane.Tabs->tabText(pane.Tabs->currentIndex()), QStringLiteral("乐谱5: new.txt"));
  QVERIFY(w.Session().GetRow(4).InEditor());
}

namespace {

// A song: a header, key, metre, tempo, a bar with length, octave and accidental marks and a
// dash, its words, a LilyPond block, and a line with an unknown word and a bar too long.
const QByteArray kSong =
    "title=Song\n1=C\n4/4\n4=96\nq1' q#2, 3 - 4 |\nH: 天 地 人 和\nLP: \\x :LP\nzork 5 6 7 1 1 |\n";

QColor ColourOn(const ScoreEditor& editor, int line, int column) {
  const QTextBlock block = editor.document()->findBlockByNumber(line);
  QColor colour;
  for (const QTextLayout::FormatRange& r : block.layout()->formats())
    if (column >= r.start && column < r.start + r.length) colour = r.format.foreground().color();
  return colour;
}

}  // namespace

// A jianpu-ly text in the colours of what its reader read: each kind its own, the same kind
// alike wherever it stands; the findings underlined and listed with their Chinese reason.
void ScoreEditorTest::jianpuLyColoursShowWhatTheReaderSees() {
  uitest::Harness h;
  TFmScore& view = Open(h, kSong);
  QCOMPARE(h.window.Session().GetRow(0).Reading()->Language(), tindral::ScoreLanguage::JianpuLy);
  const ScoreEditor& editor = *view.EditorPane->EditorOf(0);
  const auto at = [&](int line, int column) { return ColourOn(editor, line, column); };
  const QColor header = at(0, 0), key = at(1, 0), tempo = at(3, 0), length = at(4, 0), note = at(4, 1),
               octave = at(4, 2), accidental = at(4, 5), bar = at(4, 15), lyric = at(5, 3),
               lilyPond = at(6, 0), ignored = at(7, 0);
  const QList<QColor> kinds{header, key, tempo, length, note, octave, accidental, bar, lyric, lilyPond, ignored};
  for (int a = 0; a < kinds.size(); ++a) {
    QVERIFY2(kinds[a].isValid(), qPrintable(QStringLiteral("kind %1").arg(a)));
    for (int b = a + 1; b < kinds.size(); ++b)
      QVERIFY2(kinds[a] != kinds[b], qPrintable(QStringLiteral("kinds %1 and %2").arg(a).arg(b)));
  }
  QCOMPARE(at(2, 0), tempo);       // the metre with the tempo
  QCOMPARE(at(4, 4), length);      // the q of q#2,
  QCOMPARE(at(4, 7), octave);      // its ,
  QCOMPARE(at(4, 11), length);     // the dash after 3
  QCOMPARE(at(4, 13), note);       // the 4
  QCOMPARE(at(5, 5), lyric);       // 地
  QCOMPARE(at(7, 5), note);        // the 5 after the unknown word
  QCOMPARE(at(7, 15), bar);

  // The unknown word and the bar too long are underlined and listed where they are.
  QStringList listed;
  for (int i = 0; i < view.EditorPane->Findings->count(); ++i) listed << view.EditorPane->Findings->item(i)->text();
  QVERIFY2(listed.filter(QStringLiteral("第 8 行第 1 列：")).size() == 1, qPrintable(listed.join('\n')));
  QVERIFY2(listed.filter(QStringLiteral("第 8 行第 16 列：")).size() == 1, qPrintable(listed.join('\n')));
  const int zork = editor.document()->findBlockByNumber(7).position();
  bool underlined = false;
  for (const QTextEdit::ExtraSelection& s : editor.extraSelections())
    underlined = underlined || (s.format.underlineStyle() == QTextCharFormat::WaveUnderline &&
                                s.cursor.selectionStart() == zork && s.cursor.selectionEnd() == zork + 4);
  QVERIFY(underlined);
}

// The colours of each line after edits are those of the edited text shown in a new editor: a
// keystroke colours again the lines whose reading changed, the edited one and any other (an
// LP: typed opens a LilyPond block over the lines after it), with or without a line more.
void ScoreEditorTest::editedColoursAreThoseOfTheTextShownAfresh() {
  uitest::Harness h;
  TFmScore& view = Open(h, kSong);
  ScoreEditor& editor = *view.EditorPane->EditorOf(0);
  const auto formats = [](const ScoreEditor& e) {
    QStringList lines;
    for (QTextBlock block = e.document()->begin(); block.isValid(); block = block.next()) {
      QString line = block.text() + QLatin1Char(':');
      for (const QTextLayout::FormatRange& r : block.layout()->formats())
        line += QStringLiteral(" %1+%2 %3").arg(r.start).arg(r.length).arg(r.format.foreground().color().name());
      lines << line;
    }
    return lines;
  };
  struct Edit {
    int line, column;
    const char* typed;  // inserted; none: `erased` characters taken out there
    int erased;
  } edits[] = {{4, 0, "LP: ", 0}, {4, 0, nullptr, 4}, {4, 6, "7", 0}, {5, 3, "\n", 0}, {2, 0, "LP: ", 0}};
  for (const Edit& edit : edits) {
    QTextCursor cursor(editor.document()->findBlockByNumber(edit.line));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, edit.column);
    if (edit.typed) {
      cursor.insertText(QString::fromUtf8(edit.typed));
    } else {
      cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, edit.erased);
      cursor.removeSelectedText();
    }
    QCoreApplication::processEvents();
    const std::string text = editor.Utf8();
    ScoreEditor fresh(0);
    fresh.setPlainText(QString::fromStdString(text));
    fresh.ShowSong(tindral::ReadJianpuLy(text), 0);
    QCOMPARE(formats(editor), formats(fresh));
  }
}

// A click on a note puts the cursor on its text, a click on a syllable under the score in its
// lyric line; the cursor on a syllable outlines the note that takes it; F5 plays from it.
void ScoreEditorTest::jianpuLyPointAndClickReachesTheLyrics() {
  uitest::Harness h;
  TFmScore& view = Open(h, kSong);
  ScoreEditor* editor = view.EditorPane->EditorOf(0);
  view.EditorPane->ShowRow(0);
  const tindral::EngravedNote* fourth = view.Layout().FindNote(0, 3);
  QVERIFY(fourth);
  QTest::mouseClick(view.ScrollArea->widget(), Qt::LeftButton, {}, fourth->box.center().toPoint());
  QCOMPARE(editor->textCursor().blockNumber(), 4);
  QCOMPARE(editor->textCursor().positionInBlock(), 13);

  // The cursor on 地 outlines the second note; beside the words, none.
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(editor->document()->findBlockByNumber(5).position() + 5);
  editor->setTextCursor(cursor);
  QCOMPARE(editor->EventAtCursor(), std::optional<std::size_t>(1));
  QCOMPARE(view.Outlined(), (std::optional<std::pair<int, std::size_t>>({0, 1})));
  cursor.setPosition(editor->document()->findBlockByNumber(5).position());  // on "H:"
  editor->setTextCursor(cursor);
  QVERIFY(!view.Outlined());

  // A click on 人 under the third note.
  const QWidget* canvas = view.ScrollArea->widget();
  std::optional<QRectF> ren;
  for (const tindral::Glyph& g : view.Layout().Glyphs(QRectF(canvas->rect())))
    if (g.kind == tindral::GlyphKind::Text && g.event == std::optional<std::size_t>(2) && g.text == QStringLiteral("人"))
      ren = g.box;
  QVERIFY(ren);
  QTest::mouseClick(view.ScrollArea->widget(), Qt::LeftButton, {}, ren->center().toPoint());
  QCOMPARE(editor->textCursor().blockNumber(), 5);
  QCOMPARE(editor->textCursor().positionInBlock(), 7);
  QCOMPARE(view.Outlined(), (std::optional<std::pair<int, std::size_t>>({0, 2})));
  QVERIFY2(h.output.Messages().empty(), "with the editors shown a click plays nothing");
}

// 文件 ▸ 新建乐谱: the first empty row gets a jianpu-ly song to write, the cursor after
// title=; its first save asks a name and gives a name without a suffix .jly.
void ScoreEditorTest::newScoreIsAJianpuLySongSavedAsJly() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.show();
  QAction* create = nullptr;
  for (QAction* a : w.findChildren<QAction*>())
    if (a->text() == QStringLiteral("新建乐谱") && !create) create = a;
  QVERIFY(create);
  create->trigger();
  QVERIFY(w.FmScore && w.FmScore->EditorShown());
  ScoreEditorPane& pane = *w.FmScore->EditorPane;
  ScoreEditor* editor = pane.CurrentEditor();
  QVERIFY(editor && editor->Row() == 0);
  QCOMPARE(editor->toPlainText(), QStringLiteral("title=\n1=C\n4/4\n4=96\n0 0 0 0 |\nH:\n"));
  const auto& reading = w.Session().GetRow(0).Reading();
  QVERIFY(reading && reading->Language() == tindral::ScoreLanguage::JianpuLy);
  QVERIFY(reading->JianpuLy()->song.parts.at(0).events.size() == 4);
  QVERIFY2(editor->Marks().empty(), "a new song holds no likely mistake");
  QCOMPARE(editor->textCursor().blockNumber(), 0);
  editor->insertPlainText(QStringLiteral("歌"));
  QCOMPARE(w.Session().GetRow(0).Reading()->JianpuLy()->song.Header("title"), std::string_view("歌"));

  QString asked;
  const QString path = dir_.filePath("song");
  pane.SetNameChooser([&](const QString& suffix) {
    asked = suffix;
    return std::optional<QString>(path);
  });
  QVERIFY(pane.Save(0));
  QCOMPARE(asked, QStringLiteral("jly"));
  QCOMPARE(ReadBytes(path + ".jly"), std::string("title=歌\n1=C\n4/4\n4=96\n0 0 0 0 |\nH:\n"));
  QCOMPARE(w.Edits[0]->text(), path + ".jly");
  // The view's 新建乐谱 offers the classic score too, in the next empty row.
  QMenu* menu = w.FmScore->BtnNew->menu();
  QVERIFY(menu && menu->actions().size() == 2);
  menu->actions()[1]->trigger();
  QCOMPARE(pane.CurrentEditor()->Row(), 1);
  QCOMPARE(pane.CurrentEditor()->toPlainText(), QStringLiteral("1=C\n120\n\n"));
}

// 转换为 jianpu-ly 文本: the classic text becomes jianpu-ly that plays the same notes, one edit
// that undo takes back.
void ScoreEditorTest::convertMakesJianpuLyThatPlaysTheSame() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  ScoreEditor* editor = view.EditorPane->EditorOf(0);
  view.EditorPane->ShowRow(0);
  const auto notes = [&] {
    std::vector<std::pair<int, int>> out;
    for (const TNote& n : h.window.Session().GetRow(0).Reading()->Book().Melody) out.emplace_back(n.tune, n.dur);
    return out;
  };
  const auto before = notes();
  view.BtnConvert->click();
  QVERIFY(editor->toPlainText() != QString::fromUtf8(kFourNotes));
  QCOMPARE(h.window.Session().GetRow(0).Reading()->Language(), tindral::ScoreLanguage::JianpuLy);
  QCOMPARE(notes(), before);
  editor->undo();
  QCOMPARE(editor->toPlainText(), QString::fromUtf8(kFourNotes));
  QCOMPARE(h.window.Session().GetRow(0).Reading()->Language(), tindral::ScoreLanguage::Classic);
}

QTEST_MAIN(ScoreEditorTest)
#include "tst_score_editor.moc"
