// 文件 ▸ 打印… (Ctrl+P), 打印预览… and the score view's 打印…: the rows as the session holds them
// printed on the paper the printer is set to (a PDF file here, set up where the print dialog
// would be), the preview showing the pages, and nothing to print said so; offscreen.
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>

#include "TFmScore.h"
#include "UiTestSupport.h"

namespace {

// Each pass adds a whole line of notes, so Tune(200) is 200 lines long, enough to need more than
// one page on the paper sizes tested below.
QByteArray Tune(int bars) {
  QByteArray text = "1=C\n120\n";
  for (int bar = 0; bar < bars; ++bar) text += "1 2 3 4 | 5 6- 7- 1^ 2^ |\n";
  return text;
}

// A file that cannot be opened gives an empty array, so a print that wrote nothing fails at the
// caller's check for the %PDF- start.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first page's media box of a PDF, in whole points.
QSize MediaBox(const QByteArray& pdf) {
  const qsizetype at = pdf.indexOf("/MediaBox");
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Fewer than four numbers read means no usable box: the result is then an invalid QSize, which
  // equals no expected paper. Rounding comes after the subtraction, so a width of 595.28 gives
  // 595.
  if (at < 0 || std::sscanf(pdf.constData() + at, "/MediaBox [%lf %lf %lf %lf]", &x0, &y0, &x1, &y1) != 4)
    return {};
  return QSize(qRound(x1 - x0), qRound(y1 - y0));
}

int PageCount(const QByteArray& pdf) {
  int pages = 0;
  // "/Type /Page" is also the start of "/Type /Pages", the page tree's node. Comparing 12
  // characters, one more than the search text, adds 1 for a page and 0 for the tree.
  for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
    pages += pdf.mid(at, 12) != "/Type /Pages";
  return pages;
}

// Looks through every menu under the menu bar and needs the exact text, with its & and …; null if
// there is none.
QAction* FileAction(TFmMain& window, const QString& text) {
  for (QMenu* menu : window.MenuBar->findChildren<QMenu*>())
    for (QAction* action : menu->actions())
      if (action->text() == text) return action;
  return nullptr;
}

}  // namespace

// Holds no state: each test builds its own window, and its own folder where it needs files.
class PrintTest : public QObject {
  Q_OBJECT

 private slots:
  void theMenuAndTheViewOfferIt();
  void printsTheRowsOnThePaperChosen_data();
  void printsTheRowsOnThePaperChosen();
  void thePreviewShowsThePages();
  void nothingToPrintIsSaid();
};

void PrintTest::theMenuAndTheViewOfferIt() {
  uitest::Harness h;
  QAction* print = FileAction(h.window, QStringLiteral("打印(&P)…"));
  QVERIFY(print);
  QCOMPARE(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  QVERIFY(FileAction(h.window, QStringLiteral("打印预览(&V)…")));
  h.window.ShowScore();
  QVERIFY(h.window.FmScore->BtnPrint);
  QCOMPARE(h.window.FmScore->BtnPrint->text(), QStringLiteral("打印…"));
}

// Sizes are in points, 72 to the inch: Letter is 8.5 x 11 inches, so 612 x 792; A4 is 210 x 297
// mm, so about 595 x 842.
void PrintTest::printsTheRowsOnThePaperChosen_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("paper");
  QTest::addColumn<QSize>("points");
  QTest::newRow("menu, A4") << "menu" << int(QPageSize::A4) << QSize(595, 842);
  QTest::newRow("menu, Letter") << "menu" << int(QPageSize::Letter) << QSize(612, 792);
  QTest::newRow("score view, A5") << "view" << int(QPageSize::A5) << QSize(420, 595);
}

void PrintTest::printsTheRowsOnThePaperChosen() {
  QFETCH(QString, how);
  QFETCH(int, paper);
  QFETCH(QSize, points);
  QTemporaryDir dir;
  uitest::Harness h;
  h.window.Edits[0]->setText(uitest::WriteScore(dir, "a.txt", Tune(200)));
  h.window.show();
  const QString pdf = dir.filePath("printed.pdf");
  int asked = 0;
  h.window.SetPrinterChooser([&](QPrinter& printer) {
    ++asked;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::PageSizeId(paper)));
    return true;
  });
  if (how == "menu") {
    FileAction(h.window, QStringLiteral("打印(&P)…"))->trigger();
  } else {
    h.window.ShowScore();
    h.window.FmScore->BtnPrint->click();
  }
  // One request, one question, by either way in. The file is read straight after, with no event
  // loop between, so printing must be done when the trigger or click returns.
  QCOMPARE(asked, 1);
  const QByteArray bytes = ReadAll(pdf);
  QVERIFY(bytes.startsWith("%PDF-"));
  QCOMPARE(MediaBox(bytes), points);
  QVERIFY2(PageCount(bytes) > 1, QByteArray::number(PageCount(bytes)).constData());  // 200 bars
  QVERIFY(h.errors.empty());
}

void PrintTest::thePreviewShowsThePages() {
  QTemporaryDir dir;
  uitest::Harness h;
  h.window.Edits[0]->setText(uitest::WriteScore(dir, "a.txt", Tune(200)));
  h.window.show();
  int pages = -1;
  bool seen = false;
  // Set before the trigger, which stays in the dialog's own event loop until the dialog closes;
  // the timer fires inside that loop, and reject() lets the trigger return. With no preview open,
  // seen stays false.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    seen = true;
    if (auto* view = dialog->findChild<QPrintPreviewWidget*>()) pages = view->pageCount();
    dialog->reject();
  });
  FileAction(h.window, QStringLiteral("打印预览(&V)…"))->trigger();
  QVERIFY(seen);
  QVERIFY2(pages > 1, QByteArray::number(pages).constData());
  QVERIFY(h.errors.empty());
}

void PrintTest::nothingToPrintIsSaid() {
  uitest::Harness h;
  std::vector<QString> notices;
  h.window.SetNoticeBox([&notices](const QString&, const QString& text) { notices.push_back(text); });
  bool asked = false;
  // Assigns and returns true, so a wrong call would both show in asked and let the print go on.
  h.window.SetPrinterChooser([&asked](QPrinter&) { return asked = true; });
  QVERIFY(!h.window.Print());
  QVERIFY(!asked);
  QCOMPARE(notices.size(), std::size_t{1});
  QVERIFY(notices[0].contains(QStringLiteral("没有可打印的乐谱")));
}

QTEST_MAIN(PrintTest)
#include "tst_print.moc"
