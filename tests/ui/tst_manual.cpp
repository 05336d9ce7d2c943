// 帮助 ▸ 使用手册: the manual opens from the menu, every picture on it is found and drawn (no
// broken image), every link of its contents leads to a section, and each topic has its section
// with what it must say.
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QtTest>

#include "ManualWindow.h"
#include "UiTestSupport.h"

namespace {

QAction* MenuAction(QWidget& window, const QString& text) {
  auto* bar = window.findChild<QMenuBar*>(QStringLiteral("MenuBar"));
  if (!bar) return nullptr;
  for (QAction* menu : bar->actions())
    if (menu->menu())
      for (QAction* action : menu->menu()->actions())
        if (action->text() == text) return action;
  return nullptr;
}

// How many pixels of `image` are dark: a picture drawn, not a blank one.
int DarkPixels(const QImage& image) {
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return dark;
}

}  // namespace

class ManualTest : public QObject {
  Q_OBJECT

 private slots:
  void opensFromTheHelpMenu();
  void showsEveryPicture();
  void hasASectionPerTopic_data();
  void hasASectionPerTopic();

 private:
  // The manual as the menu opens it.
  tindral::ManualWindow* Open(uitest::Harness& h) {
    h.window.show();
    QAction* entry = MenuAction(h.window, QStringLiteral("使用手册"));
    if (!entry) return nullptr;
    entry->trigger();
    return h.window.findChild<tindral::ManualWindow*>();
  }
};

void ManualTest::opensFromTheHelpMenu() {
  uitest::Harness h;
  tindral::ManualWindow* manual = Open(h);
  QVERIFY(manual);
  QVERIFY(manual->isVisible());
  QCOMPARE(manual->windowTitle(), QStringLiteral("Tindral 使用手册"));
  QVERIFY(manual->Browser->toPlainText().contains(QStringLiteral("Tindral 使用手册")));
  // The help window's own entry is still there beside it, and a second opening shows the same one.
  QVERIFY(MenuAction(h.window, QStringLiteral("帮助")));
  manual->hide();
  MenuAction(h.window, QStringLiteral("使用手册"))->trigger();
  QCOMPARE(h.window.findChildren<tindral::ManualWindow*>().size(), 1);
  QVERIFY(manual->isVisible());
}

void ManualTest::showsEveryPicture() {
  uitest::Harness h;
  tindral::ManualWindow* manual = Open(h);
  QVERIFY(manual);
  QTextDocument* page = manual->Browser->document();
  QStringList pictures;
  for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.isImageFormat()) pictures << format.toImageFormat().name();
    }
  }
  // The window's icon, the classic example's and the song's notation.
  QCOMPARE(pictures.size(), 3);
  for (const QString& name : pictures) {
    const QVariant resource = page->resource(QTextDocument::ImageResource, QUrl(name));
    QImage image = resource.value<QImage>();
    if (image.isNull()) image = resource.value<QPixmap>().toImage();
    QVERIFY2(!image.isNull(), qPrintable(name + QStringLiteral(" is not found")));
    QVERIFY2(image.width() >= 32 && image.height() >= 32, qPrintable(name));
    QVERIFY2(DarkPixels(image) > 100, qPrintable(name + QStringLiteral(" is blank")));
  }
  // The song is drawn with its words.
  const QImage song(QStringLiteral(":/pictures/song-notation.png"));
  QVERIFY(!song.isNull());
  QVERIFY(song.height() > 120);
}

// Each topic: its heading, reached from the contents, and words it must hold.
void ManualTest::hasASectionPerTopic_data() {
  QTest::addColumn<QString>("anchor");
  QTest::addColumn<QString>("heading");
  QTest::addColumn<QStringList>("says");
  QTest::newRow("window") << "window" << "主窗口" << QStringList{"播放", "暂停", "停止", "乐器", "音量"};
  QTest::newRow("editor") << "editor" << "乐谱窗口与编辑器" << QStringList{"跟随", "Ctrl+E", "F5", "Ctrl+S", "新建乐谱"};
  QTest::newRow("songs") << "songs" << "曲目（.tindral 文件）" << QStringList{".tindral", "打开曲目", "[[row]]"};
  QTest::newRow("classic") << "classic" << "经典格式乐谱" << QStringList{"1=Eb", "6v-7v-1-2-|"};
  QTest::newRow("jianpu-ly") << "jianpu-ly" << "简谱文本（jianpu-ly）与歌词"
                             << QStringList{".jly", "R{ 1 2 3 1 | 3 4 5 - }", "H: 2. 燕子飞回老屋檐，", "NextPart"};
  QTest::newRow("export") << "export" << "导出与导入" << QStringList{"MIDI", "PDF", "MusicXML", "导入"};
  QTest::newRow("print") << "print" << "打印" << QStringList{"文件 ▸ 打印…", "Ctrl+P", "打印预览"};
  QTest::newRow("practice") << "practice" << "练习"
                            << QStringList{"速度", "移调", "循环", "预备拍", "节拍器", "独奏", "静音", "渐快练习"};
  QTest::newRow("cli") << "cli" << "命令行" << QStringList{"tindral-cli", "render", "--speed"};
}

void ManualTest::hasASectionPerTopic() {
  QFETCH(QString, anchor);
  QFETCH(QString, heading);
  QFETCH(QStringList, says);
  uitest::Harness h;
  tindral::ManualWindow* manual = Open(h);
  QVERIFY(manual);
  const QString html = tindral::ManualWindow::PageHtml();
  QVERIFY2(html.contains(QStringLiteral("href=\"#%1\"").arg(anchor)), "not in the contents");
  // The section: from its heading to the next one.
  QTextDocument* page = manual->Browser->document();
  QString section;
  bool in = false;
  for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().headingLevel() == 2) {
      in = block.text().trimmed() == heading;
      if (in) {
        bool anchored = false;
        for (auto it = block.begin(); !it.atEnd(); ++it)
          anchored = anchored || it.fragment().charFormat().anchorNames().contains(anchor);
        QVERIFY2(anchored, "the heading is not the contents' link target");
      }
      continue;
    }
    if (in) section += block.text() + u'\n';
  }
  QVERIFY2(!section.isEmpty(), qPrintable(QStringLiteral("no section ") + heading));
  for (const QString& word : says) QVERIFY2(section.contains(word), qPrintable(heading + QStringLiteral(": no ") + word));
}

QTEST_MAIN(ManualTest)
#include "tst_manual.moc"
