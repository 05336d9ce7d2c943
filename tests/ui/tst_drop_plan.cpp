// What files dropped on the main window do, without a window: a song alone opens; text files
// go into the row dropped on and then the first empty rows; what is left out is said, with why.

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <array>

#include "DropPlan.h"

// Checks the plan made for a set of dropped files against real files in a temporary directory,
// with no widget involved. The directory is filled once before the tests; each data row then gives
// short file names, the row dropped on and the rows already taken, and the test turns the names
// into full paths, asks for the plan and compares its song, rows and note. A separate test covers
// which mime data yields files at all.
class DropPlanTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void plan_data();
  void plan();
  void onlyLocalFilesAreDropped();

 private:
  std::string Path(const QString& name) const { return QFile::encodeName(dir_.filePath(name)).toStdString(); }
  QTemporaryDir dir_;
};

void DropPlanTest::initTestCase() {
  // The song has the same score text as the others, so only its name tells it apart.
  for (const char* name : {"a.txt", "b.txt", "c.txt", "s.tindral"}) {
    QFile file(dir_.filePath(QString::fromLatin1(name)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1=C\n120\n1 2 3\n");
  }
  QFile binary(dir_.filePath(QStringLiteral("x.mid")));
  QVERIFY(binary.open(QIODevice::WriteOnly));
  // The length is given because the bytes hold NULs: without it the array would end after the four
  // letters, and the file would be plain text.
  binary.write(QByteArray("MThd\0\0\0\x06", 8));
  QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
}

void DropPlanTest::plan_data() {
  QTest::addColumn<QStringList>("files");
  // -1 when the drop is on no row in particular.
  QTest::addColumn<int>("onto");
  QTest::addColumn<QList<int>>("full");       // rows that already have a file
  QTest::addColumn<QString>("song");          // the song to open instead
  QTest::addColumn<QStringList>("rows");      // "row:file" in the order filled
  QTest::addColumn<QString>("note");          // "" for none

  QTest::newRow("a song alone opens") << QStringList{"s.tindral"} << -1 << QList<int>{} << "s.tindral"
                                      << QStringList{} << "";
  QTest::newRow("a song among scores is a score")
      << QStringList{"a.txt", "s.tindral"} << -1 << QList<int>{} << "" << QStringList{"0:a.txt", "1:s.tindral"} << "";
  // Row 5 takes the first file; with 0 and 2 full, the next two go to 1 and 3.
  QTest::newRow("onto a row, then the first empty ones")
      << QStringList{"a.txt", "b.txt", "c.txt"} << 5 << QList<int>{0, 2} << ""
      << QStringList{"5:a.txt", "1:b.txt", "3:c.txt"} << "";
  QTest::newRow("a folder and a binary file are left out")
      << QStringList{"folder", "a.txt", "x.mid"} << -1 << QList<int>{} << "" << QStringList{"0:a.txt"}
      << "未放入：1 个文件夹、1 个不是文本的文件（folder、x.mid）";
  // initTestCase never creates this file, so row 3 stays unfilled though it was dropped on.
  QTest::newRow("a missing file is no readable regular file")
      << QStringList{"gone.txt"} << 3 << QList<int>{} << "" << QStringList{}
      << "未放入：1 个不是可读的普通文件（gone.txt）";
  // Only rows 4 and 9 are left free, so the third of three files finds no place.
  QList<int> allButTwo;
  for (int i = 0; i < tindral::kRowCount; ++i)
    if (i != 4 && i != 9) allButTwo << i;
  QTest::newRow("no room") << QStringList{"a.txt", "b.txt", "c.txt"} << -1 << allButTwo << ""
                           << QStringList{"4:a.txt", "9:b.txt"} << "未放入：1 个文件（没有空行）（c.txt）";
}

void DropPlanTest::plan() {
  QFETCH(QStringList, files);
  QFETCH(int, onto);
  QFETCH(QList<int>, full);
  QFETCH(QString, song);
  QFETCH(QStringList, rows);
  QFETCH(QString, note);
  std::vector<std::string> dropped;
  for (const QString& name : files) dropped.push_back(Path(name));
  std::array<bool, tindral::kRowCount> empty;
  empty.fill(true);
  for (int row : full) empty[row] = false;

  const tindral::DropPlan plan = tindral::DropPlan::For(dropped, onto, empty);
  // No song is compared as an empty string, since Path would put the directory before an empty
  // name.
  QCOMPARE(plan.song, song.isEmpty() ? std::string() : Path(song));
  QStringList filled;
  // Kept in the plan's own order, so a wrong filling order fails too; the directory is cut off to
  // match the short names in the data.
  for (const auto& [row, file] : plan.rows)
    filled << QStringLiteral("%1:%2").arg(row).arg(QFileInfo(QFile::decodeName(file.c_str())).fileName());
  QCOMPARE(filled, rows);
  QCOMPARE(plan.note, note);
  // The tooltip names every file left out, with its folder, and why.
  QCOMPARE(plan.details.isEmpty(), note.isEmpty());
  if (!note.isEmpty()) QVERIFY2(plan.details.contains(dir_.path()), qPrintable(plan.details));
}

// One remote address among local files refuses the whole drop, not just that entry; plain text
// that looks like a file name counts for nothing, and null is accepted as no files.
void DropPlanTest::onlyLocalFilesAreDropped() {
  QMimeData local, mixed, text;
  local.setUrls({QUrl::fromLocalFile(dir_.filePath(QStringLiteral("a.txt")))});
  mixed.setUrls({QUrl::fromLocalFile(dir_.filePath(QStringLiteral("a.txt"))), QUrl(QStringLiteral("https://example.org/b.txt"))});
  text.setText(QStringLiteral("a.txt"));
  QCOMPARE(tindral::DroppedLocalFiles(&local), std::vector<std::string>{Path(QStringLiteral("a.txt"))});
  QVERIFY(tindral::DroppedLocalFiles(&mixed).empty());
  QVERIFY(tindral::DroppedLocalFiles(&text).empty());
  QVERIFY(tindral::DroppedLocalFiles(nullptr).empty());
}

QTEST_MAIN(DropPlanTest)
#include "tst_drop_plan.moc"
