// The score view (乐谱): opened from a row, the parts it shows, the notes lit as the rows play
// (through pause, a click on a note and 停止), and a new reading at every Play; offscreen, on a
// manual clock.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>
#include <algorithm>
#include <chrono>

#include "MidiMessage.h"
#include "ScoreEditor.h"
#include "ScoreEditorPane.h"
#include "TFmScore.h"
#include "UiTestSupport.h"

using namespace std::chrono_literals;
namespace midi = tindral::midi;
using Lit = std::vector<std::pair<int, std::size_t>>;

namespace {

// C major at 120 beats per minute: one beat is 500 ms.
const QByteArray kFourNotes = "1=C\n120\n1 2 | 3 4 |\n";  // 60, 62, 64, 65: 500 ms each
const QByteArray kTwoLong = "1=C\n120\n5+ 6++\n";          // 67, 69: 1000 and 1500 ms
// A song of two verses at 120 crotchets a minute (500 ms a note): it plays 1 2 3 4 1 2 3 4 5 6
// 7 1', verse 1 "a b c d" on the first pass of the repeat, verse 2 "A B C D" on the second,
// and "e f g h" (verse 1 only) after it.
const QByteArray kVerses = "1=C\n4=120\nR{ 1 2 3 4 } 5 6 7 1' |\nL: 1. a b c d e f g h\nL: 2. A B C D\n";
constexpr std::size_t kVersesPlayed[] = {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7};  // written events
using Sung = std::vector<tindral::PaintOptions::Syllable>;

}  // namespace

class ScoreViewTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(dir_.isValid()); }
  void opensFromTheRowLabelAndTheBoxMenu();
  void lightsTheSoundingNoteOfEveryRow();
  void keepsEveryLitNoteInSight();
  void stopsFollowingWhenTheUserScrolls_data();
  void stopsFollowingWhenTheUserScrolls();
  void clickOnANotePlaysFromThere();
  void lightsTheSungSyllableVerseByVerse();
  void theEditorLightsTheSungSyllableInItsLyricLine();
  void clickOnASyllablePlaysFromItsPass_data();
  void clickOnASyllablePlaysFromItsPass();
  void stopEndsEveryRow();
  void playShowsTheNewReading();
  void showsTheSessionsRowsWithoutTheWindow();
  void selectsAPassageToLoop_data();
  void selectsAPassageToLoop();
  void loopKeyPlaysThePassageUntilStop();

 private:
  // A window with rows 1 and 3 filled and the view open.
  TFmScore& Open(uitest::Harness& h) {
    h.window.Edits[0]->setText(uitest::WriteScore(dir_, "a.txt", kFourNotes));
    h.window.Edits[2]->setText(uitest::WriteScore(dir_, "c.txt", kTwoLong));
    h.window.show();
    h.window.ShowScore();
    return *h.window.FmScore;
  }

  // A window with the song of two verses in row 1 and the view open.
  TFmScore& OpenSong(uitest::Harness& h) {
    h.window.Edits[0]->setText(uitest::WriteScore(dir_, "verses.jly", kVerses));
    h.window.show();
    h.window.ShowScore();
    h.window.FmScore->resize(900, 600);
    QApplication::sendPostedEvents();
    return *h.window.FmScore;
  }

  QTemporaryDir dir_;
};

void ScoreViewTest::opensFromTheRowLabelAndTheBoxMenu() {
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(uitest::WriteScore(dir_, "a.txt", kFourNotes));
  w.Edits[2]->setText(uitest::WriteScore(dir_, "c.txt", kTwoLong));
  w.Edits[5]->setText(dir_.filePath("missing.txt"));
  w.show();

  QTest::mouseClick(w.RowLabels[2], Qt::LeftButton);
  QVERIFY(w.FmScore && w.FmScore->isVisible());
  QCOMPARE(w.FmScore->windowTitle(), QStringLiteral("乐谱"));
  QCOMPARE(w.FmScore->Parts().size(), std::size_t{2});  // the rows that have a file
  QCOMPARE(w.FmScore->Parts()[0].row, 0);
  QCOMPARE(w.FmScore->Parts()[1].row, 2);
  QCOMPARE(w.FmScore->Parts()[0].score.book.Melody.size(), std::size_t{4});
  QCOMPARE(w.FmScore->BtnStop->text(), QStringLiteral("停止"));
  QVERIFY(!w.FmScore->isModal());
  w.FmScore->close();

  // The box's own menu, with "显示乐谱" added.
  const auto [menu, show] = uitest::RowMenuAction(w, 4, QStringLiteral("显示乐谱"));
  QVERIFY(menu);
  QVERIFY(show);
  QVERIFY(menu->actions().size() > 2);  // the box's own actions are still there
  show->trigger();
  QVERIFY(w.FmScore->isVisible());
  menu->close();
}

// The lit note of each row is the one it sounds on the players' clock; pause freezes it, and
// a row that has ended has none.
void ScoreViewTest::lightsTheSoundingNoteOfEveryRow() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  QVERIFY(view.Highlighted().empty());

  h.window.BtnPlay->click();
  const struct {
    std::chrono::milliseconds advance;
    Lit lit;
  } steps[] = {
      {0ms, {{0, 0}, {1, 0}}},
      {600ms, {{0, 1}, {1, 0}}},
      {600ms, {{0, 2}, {1, 1}}},  // 1200 ms
      {600ms, {{0, 3}, {1, 1}}},  // 1800 ms
  };
  for (const auto& step : steps) {
    h.clock.Advance(step.advance);
    view.UpdateHighlight();
    QCOMPARE(view.Highlighted(), step.lit);
  }
  h.window.BtnPause->click();
  h.clock.Advance(5s);
  view.UpdateHighlight();
  QCOMPARE(view.Highlighted(), (Lit{{0, 3}, {1, 1}}));
  h.window.BtnPause->click();
  h.clock.Advance(100ms);  // 1900 ms
  view.UpdateHighlight();
  QCOMPARE(view.Highlighted(), (Lit{{0, 3}, {1, 1}}));
  h.clock.Advance(200ms);  // row 1 has ended, row 3 plays on
  view.UpdateHighlight();
  QCOMPARE(view.Highlighted(), (Lit{{1, 1}}));
}

// Four rows of a long tune in a small window: wherever the music is, the lit note of every
// row is inside the window, not only the first row's.
void ScoreViewTest::keepsEveryLitNoteInSight() {
  uitest::Harness h;
  QByteArray tune = "1=C\n120\n";
  for (int bar = 0; bar < 60; ++bar) tune += "1 2 3 4 | ";
  for (int row = 0; row < 4; ++row)
    h.window.Edits[row]->setText(uitest::WriteScore(dir_, QStringLiteral("r%1.txt").arg(row), tune));
  h.window.show();
  h.window.ShowScore();
  TFmScore& view = *h.window.FmScore;
  view.resize(500, 320);
  QApplication::sendPostedEvents();
  h.window.BtnPlay->click();
  const QScrollBar* bar = view.ScrollArea->verticalScrollBar();
  std::chrono::seconds now = 0s;
  for (const auto at : {20s, 45s, 70s, 95s}) {
    h.clock.Advance(at - now);
    now = at;
    view.UpdateHighlight();
    QCOMPARE(view.Highlighted().size(), std::size_t{4});
    const QRect seen(QPoint(view.ScrollArea->horizontalScrollBar()->value(), bar->value()),
                     view.ScrollArea->viewport()->size());
    for (const auto& [part, event] : view.Highlighted()) {
      const tindral::EngravedNote* note = view.Layout().FindNote(part, event);
      QVERIFY(note);
      QVERIFY2(seen.contains(note->box.toAlignedRect()),
               qPrintable(QStringLiteral("row %1 at %2 s: note at y %3, window %4 to %5")
                              .arg(part + 1)
                              .arg(std::chrono::duration_cast<std::chrono::seconds>(at).count())
                              .arg(note->box.top())
                              .arg(seen.top())
                              .arg(seen.bottom())));
    }
  }
}

// While the rows play, a scroll of the user's turns 跟随 off: the view stays where the user
// put it as the music goes on; a click on 跟随 brings the lit note back into sight, and so does
// the next Play after another scroll.
void ScoreViewTest::stopsFollowingWhenTheUserScrolls_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("wheel") << "wheel";
  QTest::newRow("key") << "key";
  QTest::newRow("scroll bar") << "bar";
}

void ScoreViewTest::stopsFollowingWhenTheUserScrolls() {
  QFETCH(QString, how);
  uitest::Harness h;
  QByteArray tune = "1=C\n120\n";
  for (int bar = 0; bar < 80; ++bar) tune += "1 2 3 4 | ";
  h.window.Edits[0]->setText(uitest::WriteScore(dir_, QStringLiteral("long.txt"), tune));
  h.window.show();
  h.window.ShowScore();
  TFmScore& view = *h.window.FmScore;
  view.resize(500, 260);
  QApplication::sendPostedEvents();
  QScrollBar* bar = view.ScrollArea->verticalScrollBar();
  const auto litInSight = [&] {
    const tindral::EngravedNote* note = view.Layout().FindNote(0, view.Highlighted().at(0).second);
    const QRect seen(QPoint(0, bar->value()), view.ScrollArea->viewport()->size());
    return note && seen.contains(note->box.toAlignedRect());
  };
  const auto scrollUp = [&] {
    if (how == "wheel") {
      QWheelEvent wheel(QPointF(50, 50), view.ScrollArea->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                        QPoint(0, 10 * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(view.ScrollArea->viewport(), &wheel);
    } else if (how == "key") {
      QTest::keyClick(view.ScrollArea, Qt::Key_PageUp);
    } else {
      bar->setSliderDown(true);
      bar->setSliderPosition(0);
      bar->setSliderDown(false);
    }
  };
  QCOMPARE(view.BtnFollow->text(), QStringLiteral("跟随"));
  QVERIFY(view.Following());

  h.window.BtnPlay->click();
  h.clock.Advance(60s);  // bar 30
  view.UpdateHighlight();
  QVERIFY(litInSight());
  const int following = bar->value();
  QVERIFY(following > 0);

  scrollUp();
  QVERIFY(!view.Following());
  QVERIFY(!view.BtnFollow->isChecked());
  const int looked = bar->value();
  QVERIFY(looked < following);
  h.clock.Advance(40s);  // bar 50: further down
  view.UpdateHighlight();
  QCOMPARE(bar->value(), looked);
  QVERIFY(!litInSight());

  view.BtnFollow->click();
  QVERIFY(view.Following());
  QVERIFY(litInSight());

  scrollUp();
  QVERIFY(!view.Following());
  h.window.StopAll();
  QVERIFY(!view.Following());  // stopping alone changes nothing
  h.window.BtnPlay->click();  // Play again: from the start, followed
  QVERIFY(view.Following());
  h.clock.Advance(70s);
  view.UpdateHighlight();
  QVERIFY(litInSight());

  // Not playing: a scroll leaves 跟随 on.
  h.window.StopAll();
  view.UpdateHighlight();
  scrollUp();
  QVERIFY(view.Following());
}

// A click on the third note of row 1 plays every row from 1000 ms: row 1 from that note, row 3
// from the start of its second.
void ScoreViewTest::clickOnANotePlaysFromThere() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  view.resize(900, 600);
  const tindral::EngravedNote* note = view.Layout().FindNote(0, 2);
  QVERIFY(note);
  QWidget* canvas = view.ScrollArea->widget();
  h.output.Clear();

  QTest::mouseClick(canvas, Qt::LeftButton, {}, note->box.center().toPoint());
  h.clock.Settle();

  QVERIFY(!h.window.BtnPlay->isEnabled());
  std::vector<std::uint32_t> noteOns;
  for (const auto& e : h.output.Messages())
    if ((midi::Status(e.message) & midi::kStatusMask) == midi::kNoteOnStatus) noteOns.push_back(e.message);
  // The two rows' threads start at one moment, in either order.
  std::sort(noteOns.begin(), noteOns.end());
  std::vector<std::uint32_t> expected{midi::NoteOn(0, 64, 127), midi::NoteOn(2, 69, 127)};
  std::sort(expected.begin(), expected.end());
  QCOMPARE(noteOns, expected);
  view.UpdateHighlight();
  QCOMPARE(view.Highlighted(), (Lit{{0, 2}, {1, 1}}));
  QCOMPARE(h.window.TrackBar1->value(), 40);  // 1 s of 2.5 s
}

// Frame by frame through the song: the syllable lit is the lit note's, of the verse of the pass
// it sounds on, and it moves in the same frame as the note; it is drawn on the lit ground, the
// other verse's syllable under the same note is not.
void ScoreViewTest::lightsTheSungSyllableVerseByVerse() {
  uitest::Harness h;
  TFmScore& view = OpenSong(h);
  QWidget* canvas = view.ScrollArea->widget();
  const QColor lit = tindral::PaintOptions{}.highlight;
  const auto ground = [&](const tindral::Glyph& g) {
    return canvas->grab(g.box.toAlignedRect()).toImage().pixelColor(1, 1);
  };
  h.window.BtnPlay->click();
  constexpr int kFrameMs = 16;
  bool painted = false;
  for (int ms = 0; ms < 6200; ms += kFrameMs) {
    if (ms > 0) h.clock.Advance(std::chrono::milliseconds(kFrameMs));
    view.UpdateHighlight();
    // The view looks half a frame ahead.
    const std::size_t played = static_cast<std::size_t>((ms + kFrameMs / 2) / 500);
    if (played >= std::size(kVersesPlayed)) {
      QVERIFY(view.Highlighted().empty());
      QVERIFY(view.LitSyllables().empty());
      continue;
    }
    const std::size_t event = kVersesPlayed[played];
    const int verse = played >= 4 && played < 8 ? 1 : 0;
    const QString at = QStringLiteral("at %1 ms").arg(ms);
    QVERIFY2(view.Highlighted() == (Lit{{0, event}}), qPrintable(at));
    QVERIFY2(view.LitSyllables() == (Sung{{0, event, verse}}), qPrintable(at));
    const tindral::Glyph* syllable = view.Layout().FindSyllable(0, event, verse);
    QVERIFY2(syllable, qPrintable(at));
    QCOMPARE(syllable->text, QString(QLatin1Char((verse == 1 ? "ABCD" : "abcdefgh")[event])));
    if (played == 5 && !painted) {  // "B" sung; "b" above it is not
      painted = true;
      QCOMPARE(ground(*syllable), lit);
      const tindral::Glyph* other = view.Layout().FindSyllable(0, event, 0);
      QVERIFY(other);
      QCOMPARE(ground(*other), QColor(Qt::white));
    }
  }
  QVERIFY(painted);
}

// With the editors shown, the syllable sung is lit in its lyric line too, verse by verse: "a"
// on the first pass, "A" of verse 2 on the second, "e" after the repeat; nothing once it ends.
void ScoreViewTest::theEditorLightsTheSungSyllableInItsLyricLine() {
  uitest::Harness h;
  TFmScore& view = OpenSong(h);
  view.ShowEditor(0);
  tindral::ScoreEditor* editor = view.EditorPane->EditorOf(0);
  QVERIFY(editor);
  h.window.BtnPlay->click();
  const std::pair<int, char> expected[] = {{250, 'a'}, {2250, 'A'}, {2750, 'B'}, {4250, 'e'}};
  int now = 0;
  for (const auto& [ms, letter] : expected) {
    h.clock.Advance(std::chrono::milliseconds(ms - now));
    now = ms;
    view.UpdateHighlight();
    const auto bytes = editor->LitSyllable();
    QVERIFY2(bytes, qPrintable(QStringLiteral("at %1 ms").arg(ms)));
    QCOMPARE(kVerses.mid(static_cast<qsizetype>(bytes->first), static_cast<qsizetype>(bytes->second - bytes->first)),
             QByteArray(1, letter));
  }
  h.clock.Advance(std::chrono::milliseconds(7000 - now));
  view.UpdateHighlight();
  QVERIFY(!editor->LitSyllable());
}

// A click on a syllable plays every row from the pass that sings it: "C" of verse 2 from the
// second pass through the repeat; a click on a note after the repeat plays from where it
// sounds, after both passes.
void ScoreViewTest::clickOnASyllablePlaysFromItsPass_data() {
  QTest::addColumn<int>("verse");  // -1: the note itself
  QTest::addColumn<int>("event");
  QTest::addColumn<int>("fromMs");
  QTest::newRow("c, verse 1") << 0 << 2 << 1000;
  QTest::newRow("C, verse 2") << 1 << 2 << 3000;
  QTest::newRow("g, verse 1") << 0 << 6 << 5000;
  QTest::newRow("the note of g") << -1 << 6 << 5000;
}

void ScoreViewTest::clickOnASyllablePlaysFromItsPass() {
  QFETCH(int, verse);
  QFETCH(int, event);
  QFETCH(int, fromMs);
  uitest::Harness h;
  TFmScore& view = OpenSong(h);
  const auto e = static_cast<std::size_t>(event);
  QPointF where;
  if (verse < 0) {
    const tindral::EngravedNote* note = view.Layout().FindNote(0, e);
    QVERIFY(note);
    where = note->box.center();
  } else {
    const tindral::Glyph* syllable = view.Layout().FindSyllable(0, e, verse);
    QVERIFY(syllable);
    where = syllable->box.center();
  }
  QTest::mouseClick(view.ScrollArea->widget(), Qt::LeftButton, {}, where.toPoint());
  h.clock.Settle();
  QVERIFY(!h.window.BtnPlay->isEnabled());
  const auto position = h.window.Session().HeardPositionMs(0);
  QVERIFY(position);
  QCOMPARE(*position, std::int64_t{fromMs});
  view.UpdateHighlight();
  QCOMPARE(view.Highlighted(), (Lit{{0, e}}));
  QCOMPARE(view.LitSyllables(), (Sung{{0, e, std::max(verse, 0)}}));
}

void ScoreViewTest::stopEndsEveryRow() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  h.window.BtnPlay->click();
  h.clock.Advance(700ms);
  QCOMPARE(h.output.SoundingNotes(), 2);

  view.BtnStop->click();

  QCOMPARE(h.output.SoundingNotes(), 0);
  QVERIFY(h.window.BtnPlay->isEnabled());
  QCOMPARE(h.window.TrackBar1->value(), 0);
  view.UpdateHighlight();
  QVERIFY(view.Highlighted().empty());
}

// A file edited in another editor shows its new reading at the next Play.
void ScoreViewTest::playShowsTheNewReading() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  QCOMPARE(view.Parts()[0].score.book.Melody.size(), std::size_t{4});
  uitest::WriteScore(dir_, "a.txt", "1=C\n120\n1 2 3 4 5 6\n");
  h.window.BtnPlay->click();
  QCOMPARE(view.Parts()[0].score.book.Melody.size(), std::size_t{6});
  QVERIFY(view.Layout().FindNote(0, 5));
}

// The view is a client of the session: made from a session alone, it shows the rows as the
// session read them, names each part by its row's instrument (the percussion row's is
// "打击乐器"), and asks for Stop and for Play from a note; it plays nothing itself.
void ScoreViewTest::showsTheSessionsRowsWithoutTheWindow() {
  tindral::ManualClock clock;
  tindral::RecordingOutput output(clock);
  tindral::PlaySession session([&] { return std::make_unique<tindral::ForwardingOutput>(output); },
                               clock);
  session.SetFileName(0, uitest::WriteScore(dir_, "a.txt", kFourNotes).toStdString());
  session.SetFileName(9, uitest::WriteScore(dir_, "d.txt", kTwoLong).toStdString());
  session.SetInstrument(0, 40);
  session.SetInstrument(9, 40);
  session.Read();
  uitest::WriteScore(dir_, "a.txt", "1=C\n120\n1\n");  // not read again: the view shows 4 notes

  TFmScore view(session);
  view.resize(900, 600);
  view.show();
  view.Reload();
  QCOMPARE(view.Parts().size(), std::size_t{2});
  QCOMPARE(view.Parts()[0].row, 0);
  QCOMPARE(view.Parts()[1].row, 9);
  QCOMPARE(view.Parts()[0].score.book.Melody.size(), std::size_t{4});
  QStringList captions;
  for (const auto& system : view.Layout().systems)
    for (const auto& staff : system.staves)
      for (const auto& text : staff.texts) captions << text.text;
  QVERIFY2(captions.join('|').contains(QStringLiteral("小提琴")), qPrintable(captions.join('|')));
  QVERIFY2(captions.join('|').contains(QStringLiteral("打击乐器")), qPrintable(captions.join('|')));

  QSignalSpy stop(&view, &TFmScore::stopRequested);
  QSignalSpy playFrom(&view, &TFmScore::playFromRequested);
  view.BtnStop->click();
  const tindral::EngravedNote* note = view.Layout().FindNote(0, 2);
  QVERIFY(note);
  QTest::mouseClick(view.ScrollArea->widget(), Qt::LeftButton, {}, note->box.center().toPoint());
  QCOMPARE(stop.count(), 1);
  QCOMPARE(playFrom.count(), 1);
  QCOMPARE(playFrom[0][0].value<qint64>(), qint64{1000});
  QVERIFY(output.Messages().empty());
  session.Close();
}

namespace {

QPoint At(TFmScore& view, int part, std::size_t event) {
  const tindral::EngravedNote* note = view.Layout().FindNote(part, event);
  return note ? note->box.center().toPoint() : QPoint(-1, -1);
}

// A drag with the left button from one point to another, in steps, as a hand makes it.
void Drag(QWidget* canvas, QPoint from, QPoint to) {
  QTest::mousePress(canvas, Qt::LeftButton, {}, from);
  for (int step = 1; step <= 4; ++step) {
    const QPointF at = from + (to - from) * step / 4.0;
    QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
  }
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
}

}  // namespace

void ScoreViewTest::selectsAPassageToLoop_data() {
  QTest::addColumn<int>("partA");
  QTest::addColumn<int>("eventA");
  QTest::addColumn<int>("partB");
  QTest::addColumn<int>("eventB");
  QTest::addColumn<bool>("shiftClick");  // a click on A, then a Shift+click on B; else a drag
  QTest::addColumn<qint64>("fromMs");
  QTest::addColumn<qint64>("toMs");
  // Row 1: 60 62 | 64 65, 500 ms each; row 3: 67 for 1000 ms, 69 for 1500.
  QTest::newRow("drag across two notes") << 0 << 1 << 0 << 2 << false << qint64{500} << qint64{1500};
  QTest::newRow("drag back across the parts") << 0 << 3 << 1 << 0 << false << qint64{0} << qint64{2000};
  QTest::newRow("click then Shift+click") << 0 << 1 << 1 << 1 << true << qint64{500} << qint64{2500};
  QTest::newRow("Shift+click the same note") << 1 << 0 << 1 << 0 << true << qint64{0} << qint64{1000};
}

// The passage from the start of the earlier note to the end of the later one is selected,
// drawn as a band, and the session loops it; a plain click elsewhere clears it.
void ScoreViewTest::selectsAPassageToLoop() {
  QFETCH(int, partA);
  QFETCH(int, eventA);
  QFETCH(int, partB);
  QFETCH(int, eventB);
  QFETCH(bool, shiftClick);
  QFETCH(qint64, fromMs);
  QFETCH(qint64, toMs);
  uitest::Harness h;
  TFmScore& view = Open(h);
  view.resize(900, 600);
  QWidget* canvas = view.ScrollArea->widget();
  const QPoint a = At(view, partA, eventA), b = At(view, partB, eventB);
  QVERIFY(a.x() >= 0 && b.x() >= 0);
  const QImage before = canvas->grab().toImage();

  if (shiftClick) {
    QTest::mouseClick(canvas, Qt::LeftButton, {}, a);  // plays from A
    h.window.StopAll();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, b);
  } else {
    Drag(canvas, a, b);
  }
  QCOMPARE(view.Selection(), (std::optional<std::pair<qint64, qint64>>{{fromMs, toMs}}));
  QVERIFY(h.window.Session().Loop());
  QCOMPARE(h.window.Session().Loop()->fromMs, fromMs);
  QCOMPARE(h.window.Session().Loop()->toMs, toMs);
  // A drag or a Shift+click plays nothing; the band is drawn.
  QVERIFY(h.window.BtnPlay->isEnabled());
  QVERIFY(canvas->grab().toImage() != before);

  // A click beside every note clears it.
  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() - 3, canvas->height() - 3));
  QVERIFY(!view.Selection());
  QVERIFY(!h.window.Session().Loop());
}

// L plays the passage over and over (Play does too while one is selected): the rows come back
// to its start at its end, until Stop. A plain click on a note then clears it and plays from
// the note, once.
void ScoreViewTest::loopKeyPlaysThePassageUntilStop() {
  uitest::Harness h;
  TFmScore& view = Open(h);
  view.resize(900, 600);
  view.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&view));
  view.SelectNotes(0, 1, 0, 2);  // [500, 1500)
  h.output.Clear();
  QTest::keyClick(&view, Qt::Key_L);
  QVERIFY(!h.window.BtnPlay->isEnabled());
  QCOMPARE(h.window.TrackBar1->value(), 40);  // from the loop's start: 0.5 s, to the second, of 2.5 s
  h.clock.Advance(3500ms);  // three passes and a half
  std::vector<std::uint32_t> noteOns;
  for (const auto& e : h.output.Messages())
    if ((midi::Status(e.message) & midi::kStatusMask) == midi::kNoteOnStatus) noteOns.push_back(e.message);
  // Row 1: 62 64 each pass; row 3: what is left of 67 (from 500), then 69 from 1000.
  QCOMPARE(noteOns.size(), std::size_t{4 * 4});
  view.UpdateHighlight();
  QCOMPARE(view.Highlighted(), (Lit{{0, 2}, {1, 1}}));  // half way through the fourth pass: 1000
  for (int tick = 0; tick < 5; ++tick) h.window.Timer1Timer();
  QVERIFY(!h.window.BtnPlay->isEnabled());  // a loop never ends by itself
  view.BtnStop->click();
  QCOMPARE(h.output.SoundingNotes(), 0);
  QVERIFY(h.window.BtnPlay->isEnabled());

  QTest::mouseClick(view.ScrollArea->widget(), Qt::LeftButton, {}, At(view, 0, 3));
  QVERIFY(!view.Selection());
  h.clock.Advance(10s);
  QVERIFY(h.window.Session().Player(0)->Finished());
  // Without a selection L plays nothing.
  h.window.StopAll();
  QTest::keyClick(&view, Qt::Key_L);
  QVERIFY(h.window.BtnPlay->isEnabled());
  // Closing the view clears the selection: Play then plays the whole score.
  view.SelectNotes(0, 1, 0, 2);
  QVERIFY(h.window.Session().Loop());
  QVERIFY(view.close());
  QVERIFY(!h.window.Session().Loop());
}

QTEST_MAIN(ScoreViewTest)
#include "tst_score_view.moc"
