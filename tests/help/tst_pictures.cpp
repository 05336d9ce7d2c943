// The keyboard pictures pixel by pixel, and the example laid out for printing.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <vector>

#include "KeyboardPicture.h"
#include "NotationPicture.h"

using namespace tindral;

namespace {

// A keyboard described the way the main window's design describes its picture.
struct KeysDescription {
  int width, height;
  std::vector<int> lines;      // lines between white keys that start under the black keys
  int fullLine;                // the line with no black key on it, running the whole height
  std::vector<int> blackLefts; // black keys: first column of each
  int blackWidth;
  int blackBottom;             // last row of the black keys (they start at row 1)
};

QImage Expected(const KeysDescription& d) {
  QImage img(d.width, d.height, QImage::Format_ARGB32);
  const int inner = d.height - 2;  // last row inside the border
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      bool black = x == 0 || y == 0 || x == d.width - 1 || y == d.height - 1;
      black = black || (x == d.fullLine && y >= 1 && y <= inner);
      for (int l : d.lines) black = black || (x == l && y > d.blackBottom && y <= inner);
      for (int b : d.blackLefts)
        black = black || (x >= b && x < b + d.blackWidth && y >= 1 && y <= d.blackBottom);
      img.setPixel(x, y, black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  }
  return img;
}

// The first pixel where two pictures differ, for a readable failure.
QString FirstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size())
    return QStringLiteral("size %1x%2, expected %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return QStringLiteral("pixel (%1,%2) is %3, expected %4")
            .arg(x).arg(y).arg(a.pixel(x, y), 8, 16, QChar(u'0')).arg(b.pixel(x, y), 8, 16, QChar(u'0'));
  return {};
}

// A compact spelling of printed items: the digit, "," per low and "'" per high octave dot,
// "#"/"b" accidentals, "_" per underline, "." per dot, "-" per added beat; "|" for a bar.
QString Spell(const std::vector<PrintedItem>& items) {
  QStringList out;
  for (const PrintedItem& it : items) {
    if (it.bar) {
      out << QStringLiteral("|");
      continue;
    }
    QString s = QString::number(it.degree);
    s += QString(std::max(0, -it.octave), u',') + QString(std::max(0, it.octave), u'\'');
    s += QString(std::max(0, it.accidental), u'#') + QString(std::max(0, -it.accidental), u'b');
    s += QString(it.underlines, u'_') + QString(it.dots, u'.') + QString(it.dashes, u'-');
    out << s;
  }
  return out.join(u' ');
}

const char kExample[] =
    "1=Eb\n120\n"
    "6v-7v-1-2-|  4-3-  3 | 3-6-6-3-|\n"
    "3.-2--2 | 2-4-3-2- | 2.-1--1 |\n"
    "1-7v-6v-5v-| 6v  6v | 2.-3--1.-3--|\n"
    "7v.-3--6v-3-| 2.-3--1.-3--| 7v-3-6v |\n"
    "\n"
    "除了要识别的字符之外的文字啊什么的都是\n"
    "被忽略的，当然，这行字以及上面的“|”和空\n"
    "格都被忽略掉了。";

}  // namespace

class TstPictures : public QObject {
  Q_OBJECT

 private slots:
  void keyboard_data() {
    QTest::addColumn<QImage>("actual");
    QTest::addColumn<QImage>("expected");
    // The main window's picture exactly as its design describes it.
    QTest::newRow("main window 50x32")
        << KeyboardPicture(kMainWindowKeys).convertToFormat(QImage::Format_ARGB32)
        << Expected({50, 32, {7, 14, 28, 35, 42}, 21, {5, 12, 26, 33, 40}, 5, 16});
    // The window icon: the same keyboard with three-pixel keys, 29 x 20, centred in 32 x 32.
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
      QPainter p(&icon);
      p.drawImage(1, 6, Expected({29, 20, {4, 8, 16, 20, 24}, 12, {3, 7, 15, 19, 23}, 3, 10}));
    }
    QTest::newRow("window icon 32x32") << KeyboardIcon(32) << icon;
  }
  void keyboard() {
    QFETCH(QImage, actual);
    QFETCH(QImage, expected);
    QCOMPARE(FirstDifference(actual.convertToFormat(QImage::Format_ARGB32), expected), QString());
  }

  // Every icon size: square, transparent around an opaque keyboard that has black keys.
  void iconSizes_data() {
    QTest::addColumn<int>("size");
    for (int s : {32, 48, 64, 128, 256}) QTest::newRow(qPrintable(QString::number(s))) << s;
  }
  void iconSizes() {
    QFETCH(int, size);
    const QImage icon = KeyboardIcon(size);
    QCOMPARE(icon.size(), QSize(size, size));
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    const KeyboardGeometry g = IconKeys(size);
    const int w = 8 * g.line + 7 * g.whiteKey;
    QVERIFY2(w <= size && g.height <= size, "keyboard larger than the icon");
    QVERIFY2((g.blackWidth - g.line) % 2 == 0, "black keys would sit off their lines");
    const int left = (size - w) / 2, top = (size - g.height) / 2;
    // Down the middle of the first white key (C): white below the black keys' level only.
    const int cx = left + g.line + g.whiteKey / 2;
    QCOMPARE(icon.pixel(cx, top + g.height - g.line - 1), qRgb(255, 255, 255));
    // The first black key (C sharp), just right of the C|D line.
    const int lineX = left + g.line + g.whiteKey;
    QCOMPARE(icon.pixel(lineX + g.line / 2, top + g.line + g.blackHeight / 2), qRgb(0, 0, 0));
    QCOMPARE(icon.pixel(lineX + g.line / 2, top + g.line + g.blackHeight + 1), qRgb(0, 0, 0));
    // White on both sides of the C sharp below it, black of the key above.
    QCOMPARE(icon.pixel(lineX - 1, top + g.height - g.line - 1), qRgb(255, 255, 255));
    QCOMPARE(icon.pixel(lineX + g.line, top + g.height - g.line - 1), qRgb(255, 255, 255));
  }

  void printedLines_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("spelled");
    QTest::newRow("1") << 0 << "6,_ 7,_ 1_ 2_ | 4_ 3_ 3 | 3_ 6_ 6_ 3_ |";
    QTest::newRow("2") << 1 << "3_. 2__ 2 | 2_ 4_ 3_ 2_ | 2_. 1__ 1 |";
    QTest::newRow("3") << 2 << "1_ 7,_ 6,_ 5,_ | 6, 6, | 2_. 3__ 1_. 3__ |";
    QTest::newRow("4") << 3 << "7,_. 3__ 6,_ 3_ | 2_. 3__ 1_. 3__ | 7,_ 3_ 6, |";
  }
  void printedLines() {
    QFETCH(int, line);
    QFETCH(QString, spelled);
    const PrintedScore score = ReadPrintedScore(QString::fromUtf8(kExample));
    QCOMPARE(score.lines.size(), size_t{4});  // the Chinese lines, bar sign and all, are no notes
    QCOMPARE(Spell(score.lines[line]), spelled);
  }

  void printedHeading_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("beatsPerBar");
    QTest::newRow("example") << QString::fromUtf8(kExample) << "♭E" << 2;
    QTest::newRow("C, 3/4") << "1=C\n90\n1 2 3 | 4+ 5 | 6. 7- |" << "C" << 3;
    QTest::newRow("sharp, 4/4, pickup bar") << "1=F#\n120\n5 | 1 2 3 4 | 5+++ |" << "♯F" << 4;
    QTest::newRow("lower-case key") << "1=bb\n120\n1 1 |" << "♭B" << 2;
    QTest::newRow("no bars") << "1=G\n120\n1 2 3" << "G" << 0;
  }
  void printedHeading() {
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(int, beatsPerBar);
    const PrintedScore score = ReadPrintedScore(text);
    QCOMPARE(score.key, key);
    QCOMPARE(score.beatsPerBar, beatsPerBar);
  }

  void signs() {
    const PrintedScore score = ReadPrintedScore(u"1=C\n120\n1^#-+ 0. 5vvb-- |");
    QCOMPARE(Spell(score.lines.at(0)), QStringLiteral("1'#_- 0. 5,,b__ |"));
    QCOMPARE(score.lines[0][0].beats, 1.5);  // halved, then a beat added
    QCOMPARE(score.lines[0][2].beats, 0.25);
  }

  // The picture has the page's size, a white margin and ink in the heading and in each of the
  // four lines of notes.
  void notationPicture() {
    const QImage img = NotationPicture(ReadPrintedScore(QString::fromUtf8(kExample)), {211, 322});
    QCOMPARE(img.size(), QSize(211, 322));
    auto inkRows = [&](int y0, int y1) {
      int rows = 0;
      for (int y = y0; y < y1; ++y) {
        bool ink = false;
        for (int x = 0; x < img.width() && !ink; ++x) ink = qGray(img.pixel(x, y)) < 128;
        rows += ink;
      }
      return rows;
    };
    for (int x = 0; x < img.width(); ++x) {
      QCOMPARE(img.pixel(x, 0), qRgb(255, 255, 255));
      QCOMPARE(img.pixel(x, img.height() - 1), qRgb(255, 255, 255));
    }
    // Bands of ink parted by wide blank strips: the heading, then one per line of notes.
    int bands = 0;
    int blank = 1000;
    for (int y = 0; y < img.height(); ++y) {
      if (inkRows(y, y + 1) == 0) {
        ++blank;
        continue;
      }
      if (blank >= 8) ++bands;
      blank = 0;
    }
    QCOMPARE(bands, 5);
    QVERIFY(inkRows(0, 40) >= 8);  // "1=♭E 2/4"
  }
};

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  TstPictures t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_pictures.moc"
