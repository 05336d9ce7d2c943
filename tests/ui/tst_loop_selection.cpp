// The passage to loop, on its own: the moments of the notes selected, also once the view shows
// more of a long part than when the passage was first asked for.

#include <QSignalSpy>
#include <QtTest>
#include <vector>

#include "LoopSelection.h"
#include "WrittenScore.h"

class LoopSelectionTest : public QObject {
  Q_OBJECT

 private slots:
  void passageOfTheNotesSelected();
  void morePartShownLaterIsTimedToo();
};

namespace {

using Passage = std::pair<qint64, qint64>;

}  // namespace

// At 120 a beat is 500 ms: the passage runs from the earlier note's start to the later's end,
// whichever order they were picked in; a Shift+click goes from the note clicked last.
void LoopSelectionTest::passageOfTheNotesSelected() {
  const tindral::WrittenScore score = tindral::ReadWrittenScore("1=C\n120\n1 2 3 4\n");
  std::vector<tindral::ShownPart> parts;
  parts.push_back({0, nullptr, score});
  tindral::LoopSelection selection(parts);
  QSignalSpy selected(&selection, &tindral::LoopSelection::selected);
  selection.Select(0, 3, 0, 1);
  QCOMPARE(selection.Passage(), std::optional(Passage{500, 2000}));
  selection.ClickOn(0, 0);
  QVERIFY(!selection.Passage());
  selection.ShiftClickOn(0, 2);
  QCOMPARE(selection.Passage(), std::optional(Passage{0, 1500}));
  QCOMPARE(selected.count(), 2);
}

// A long part is shown a beginning at a time: once more of it is shown (a layout job took a
// longer beginning), its later notes are timed too, not read past what was timed before.
void LoopSelectionTest::morePartShownLaterIsTimedToo() {
  const tindral::WrittenScore beginning = tindral::ReadWrittenScore("1=C\n120\n1 2\n");
  const tindral::WrittenScore more = tindral::ReadWrittenScore("1=C\n120\n1 2 3 4 5 6\n");
  std::vector<tindral::ShownPart> parts;
  parts.push_back({0, nullptr, beginning});
  tindral::LoopSelection selection(parts);
  selection.Select(0, 0, 0, 1);
  QCOMPARE(selection.Passage(), std::optional(Passage{0, 1000}));
  parts.clear();
  parts.push_back({0, nullptr, more});
  selection.Select(0, 4, 0, 5);
  QCOMPARE(selection.Passage(), std::optional(Passage{2000, 3000}));
}

QTEST_MAIN(LoopSelectionTest)
#include "tst_loop_selection.moc"
