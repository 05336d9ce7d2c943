// What the rows make of the names they are given, offscreen: a box marked red with the reason
// when Play does not read its file (a folder, a FIFO, a missing or unreadable file); names that
// are not UTF-8 kept as the file system's bytes from the command line, the file dialog and
// drops; drops that take only text files and say in the status line what they left out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <string>
#include <vector>

#include "UiTestSupport.h"

namespace {

const QByteArray kScore = "1=C\n120\n1 2 3\n";

// Writes `bytes` into a file named by the file system's bytes `name` (QFile would take a QString).
bool WriteBytesNamed(const std::string& name, const QByteArray& bytes) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
  ::close(fd);
  return written;
}

// Whether the box is drawn with the red outline: the middle of its left edge.
bool OutlinedRed(QWidget* box) {
  const QImage image = box->grab().toImage();
  const QColor edge = image.pixelColor(0, image.height() / 2);
  return edge.red() > 180 && edge.green() < 90 && edge.blue() < 90;
}

}  // namespace

class RowFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void playMarksRowsItSkips_data();
  void playMarksRowsItSkips();
  void namesAreMarkedWhenGiven();
  void namesThatAreNotUtf8KeepTheirBytes();
  void dropsTakeOnlyTextFilesAndSayWhatTheyLeftOut();
};

// Row 4 names what Play cannot read, row 1 a score. Play goes on without a box (but for a file
// that exists and fails on reading, as before) and marks row 4 with the reason; once the name
// names a readable score, the next Play clears the mark.
void RowFilesTest::playMarksRowsItSkips_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");
  QTest::addColumn<int>("errorBoxes");
  QTest::newRow("folder") << "folder" << "不是文件（是文件夹）" << 0;
  QTest::newRow("FIFO") << "fifo" << "不是普通文件（管道/设备）" << 0;
  QTest::newRow("missing file") << "missing" << "文件不存在" << 0;
  QTest::newRow("no read permission") << "locked" << "没有读取权限" << 1;
  QTest::newRow("read error") << "mem" << "读取出错（输入/输出错误）" << 1;
}

void RowFilesTest::playMarksRowsItSkips() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  QFETCH(int, errorBoxes);
  if (kind == "locked" && ::geteuid() == 0)
    QSKIP("root reads a file of mode 000: no permission is missing (the read error case stands in)");
  QTemporaryDir dir;
  const QString good = uitest::WriteScore(dir, QStringLiteral("good.txt"), kScore);
  QString bad = dir.filePath(QStringLiteral("bad"));
  if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bad")));
  if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0644), 0);
  if (kind == "locked") {
    bad = uitest::WriteScore(dir, QStringLiteral("bad"), kScore);
    QCOMPARE(::chmod(QFile::encodeName(bad).constData(), 0), 0);
  }
  if (kind == "mem") bad = QStringLiteral("/proc/self/mem");  // opens; reading at 0 fails: for root too

  uitest::Harness h;
  TFmMain& w = h.window;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.Edits[0]->setText(good);
  w.Edits[3]->setText(bad);  // typed: not marked before it is entered or played
  QCOMPARE(w.Edits[3]->toolTip(), QString());
  QVERIFY(!OutlinedRed(w.Edits[3]));

  w.BtnPlayClick();
  QCOMPARE(static_cast<int>(h.errors.size()), errorBoxes);
  QVERIFY(w.Session().Player(0));
  QVERIFY(!w.Session().Player(3));
  QCOMPARE(w.Edits[3]->toolTip(), reason);
  QCOMPARE(w.Edits[3]->property("fileProblem").toString(), reason);
  QVERIFY(OutlinedRed(w.Edits[3]));
  QCOMPARE(w.Edits[0]->toolTip(), QString());
  QVERIFY(!OutlinedRed(w.Edits[0]));
  for (int i : {1, 2, 4, 15}) QCOMPARE(w.Edits[i]->toolTip(), QString());  // empty rows

  // Readable now: the mark goes at the next Play.
  if (kind == "mem") {
    w.Edits[3]->setText(good);  // mended by hand: the mark goes at once
    QCOMPARE(w.Edits[3]->toolTip(), QString());
  } else {
    if (kind == "folder") QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("bad")));
    if (kind == "fifo" || kind == "locked") QVERIFY(QFile::remove(bad));
    QVERIFY(!uitest::WriteScore(dir, QStringLiteral("bad"), kScore).isEmpty());
  }
  w.StopAll();
  w.BtnPlayClick();
  QVERIFY(w.Session().Player(3));
  QCOMPARE(w.Edits[3]->toolTip(), QString());
  QVERIFY(!OutlinedRed(w.Edits[3]));
}

// A name entered by hand (once the box is left), chosen in the dialog, dropped, or in a song
// is marked at once; typing it right clears the mark as it is typed.
void RowFilesTest::namesAreMarkedWhenGiven() {
  QTemporaryDir dir;
  const QString good = uitest::WriteScore(dir, QStringLiteral("good.txt"), kScore);
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  const QString folder = dir.filePath(QStringLiteral("folder"));
  uitest::Harness h;
  TFmMain& w = h.window;

  w.Edits[1]->setText(dir.filePath(QStringLiteral("gone.txt")));
  QCOMPARE(w.Edits[1]->toolTip(), QString());
  emit w.Edits[1]->editingFinished();
  QCOMPARE(w.Edits[1]->toolTip(), QStringLiteral("文件不存在"));
  w.Edits[1]->setText(good);
  QCOMPARE(w.Edits[1]->toolTip(), QString());
  w.Edits[1]->clear();
  emit w.Edits[1]->editingFinished();
  QCOMPARE(w.Edits[1]->toolTip(), QString());  // an empty row is no fault

  w.SetFileChooser([&](const QString&) { return std::optional<QString>(folder); });
  w.BrowseBtns[2]->click();
  QCOMPARE(w.Edits[2]->text(), folder);
  QCOMPARE(w.Edits[2]->toolTip(), QStringLiteral("不是文件（是文件夹）"));

  w.OpenFiles(QStringList{dir.filePath(QStringLiteral("nowhere.txt")), good});
  QCOMPARE(w.Edits[0]->toolTip(), QStringLiteral("文件不存在"));
  QCOMPARE(w.Edits[1]->toolTip(), QString());
  QVERIFY(h.errors.empty());
}

// bad\xff\xfe.txt: the box shows it decoded (U+FFFD for each byte that is not UTF-8), the row
// keeps the bytes and plays the file, from the command line, the dialog and a drop; editing the
// box by hand names what is typed.
void RowFilesTest::namesThatAreNotUtf8KeepTheirBytes() {
  QTemporaryDir dir;
  const std::string bytes = QFile::encodeName(dir.path()).toStdString() + "/bad\xff\xfe.txt";
  QVERIFY(WriteBytesNamed(bytes, kScore));
  // QTemporaryDir cannot remove a name that is not UTF-8 either.
  const struct Remover {
    std::string name;
    ~Remover() { ::unlink(name.c_str()); }
  } remover{bytes};
  const QString shown = QFile::decodeName(bytes.c_str());
  QCOMPARE(shown, dir.path() + QStringLiteral("/bad\uFFFD\uFFFD.txt"));
  // What made the name unplayable: the decoded name, encoded again, names another file.
  QVERIFY(QFile::encodeName(shown).toStdString() != bytes);

  const auto expectRow = [&](TFmMain& w, int row, const char* how) {
    QVERIFY2(w.Session().GetRow(row).FileName() == bytes, how);
    QCOMPARE(w.Edits[row]->text(), shown);
    QCOMPARE(w.Edits[row]->toolTip(), QString());
  };
  uitest::Harness h;
  TFmMain& w = h.window;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));

  QCOMPARE(w.OpenFiles(std::vector<std::string>{"-", bytes}), 0);
  expectRow(w, 1, "command line");
  w.SetFileChooser([&](const QString&) { return std::optional<QString>(shown); });
  w.BrowseBtns[2]->click();
  expectRow(w, 2, "file dialog");
  QVERIFY(uitest::DropFiles(w.Edits[3], {shown}));  // a URL made from the decoded name
  expectRow(w, 3, "drop of a decoded name");
  QMimeData mime;  // as a file manager sends it: the bytes percent-encoded
  mime.setData(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(dir.path()).toEncoded() + "/bad%FF%FE.txt\r\n");
  QVERIFY(uitest::Drop(w.Edits[4], mime));
  expectRow(w, 4, "drop of the bytes");

  w.BtnPlayClick();
  QVERIFY(h.errors.empty());
  for (int row = 1; row <= 4; ++row) QVERIFY(w.Session().Player(row));

  w.Edits[2]->setText(QStringLiteral("/tmp/typed.txt"));
  QCOMPARE(w.Session().GetRow(2).FileName(), std::string("/tmp/typed.txt"));
}

// Only regular text files go into rows; folders, files that are not text and names of no
// readable file are left out, and so are files beyond the empty rows: the status line says
// how many of each and names them, until the next Play, or for some seconds.
void RowFilesTest::dropsTakeOnlyTextFilesAndSayWhatTheyLeftOut() {
  QTemporaryDir dir;
  const QString one = uitest::WriteScore(dir, QStringLiteral("一.txt"), kScore);
  const QString two = uitest::WriteScore(dir, QStringLiteral("二.txt"), kScore);
  const QString picture = uitest::WriteScore(dir, QStringLiteral("cover.png"), "\x89PNG\r\n\x1a\n");
  const QString withNul = uitest::WriteScore(dir, QStringLiteral("nul.txt"), QByteArray("1=C\n\0\x01", 6));
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("songs")));
  const QString folder = dir.filePath(QStringLiteral("songs"));
  const QString fifo = dir.filePath(QStringLiteral("pipe"));
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);

  uitest::Harness h;
  TFmMain& w = h.window;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QVERIFY(w.StatusLine->isHidden());
  const int height = w.height();

  QVERIFY(uitest::DropFiles(&w, {folder, one, picture, fifo, withNul, two}));
  QCOMPARE(w.Edits[0]->text(), one);
  QCOMPARE(w.Edits[1]->text(), two);
  for (int i = 2; i < 16; ++i) QCOMPARE(w.Edits[i]->text(), QString());
  QVERIFY(w.StatusLine->isVisible());
  QCOMPARE(w.height(), height + w.StatusLine->height());
  QString said = w.StatusLine->text();
  QVERIFY2(said.startsWith(QStringLiteral("未放入：")), qPrintable(said));
  for (const char16_t* part : {u"1 个文件夹", u"2 个不是文本的文件", u"1 个不是可读的普通文件", u"songs"})
    QVERIFY2(said.contains(QString::fromUtf16(part)), qPrintable(said));
  QVERIFY2(!said.contains(QStringLiteral("没有空行")), qPrintable(said));
  const QString tip = w.StatusLine->toolTip();
  for (const QString& name : {folder, picture, fifo, withNul}) QVERIFY2(tip.contains(name), qPrintable(tip));
  w.BtnPlayClick();  // the next action: the note goes
  QVERIFY(w.StatusLine->isHidden());
  QCOMPARE(w.height(), height);
  w.StopAll();

  // Twenty files on fourteen empty rows: the last six are named as left out.
  QStringList twenty;
  for (int k = 1; k <= 20; ++k)
    twenty << uitest::WriteScore(dir, QStringLiteral("t%1.txt").arg(k, 2, 10, QLatin1Char('0')), kScore);
  w.NoteTimer->setInterval(50);
  QVERIFY(uitest::DropFiles(&w, twenty));
  for (int i = 2; i < 16; ++i) QCOMPARE(w.Edits[i]->text(), twenty[i - 2]);
  said = w.StatusLine->text();
  QVERIFY2(said.contains(QStringLiteral("未放入：6 个文件（没有空行）")), qPrintable(said));
  QVERIFY2(said.contains(QStringLiteral("t15.txt")), qPrintable(said));
  QVERIFY2(w.StatusLine->toolTip().contains(twenty[19]), qPrintable(w.StatusLine->toolTip()));
  QTRY_VERIFY(w.StatusLine->isHidden());  // after a while

  // Two files on row 6's box, every row full: the box takes the first, the other is said.
  QVERIFY(uitest::DropFiles(w.Edits[5], {two, one}));
  QCOMPARE(w.Edits[5]->text(), two);
  QVERIFY2(w.StatusLine->text().contains(QStringLiteral("1 个文件（没有空行）")), qPrintable(w.StatusLine->text()));
  // A folder on a box leaves it as it was.
  QVERIFY(uitest::DropFiles(w.Edits[6], {folder}));
  QCOMPARE(w.Edits[6]->text(), twenty[4]);
  QVERIFY2(w.StatusLine->text().contains(QStringLiteral("1 个文件夹")), qPrintable(w.StatusLine->text()));
  QVERIFY(h.errors.empty());
}

QTEST_MAIN(RowFilesTest)
#include "tst_row_files.moc"
