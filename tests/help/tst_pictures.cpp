// The keyboard pictures pixel by pixel, and the example as the help window shows it.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>
#include <QtTest>
#include <string>
#include <vector>

#include "KeyboardPicture.h"
#include "EngravingPainter.h"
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

// An SVG icon as its viewer shows it at `shown` pixels: its rectangles painted on a transparent
// square, without smoothing; what else the file holds is named in `problems`, with the colours
// it uses.
QImage PaintSvg(const QByteArray& svg, int shown, QStringList* problems, QSet<QString>* colours) {
  QImage image(shown, shown, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  QXmlStreamReader xml(svg);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = xml.attributes();
    if (xml.name() == u"svg") {
      const QStringList box = a.value(QLatin1String("viewBox")).toString().split(u' ');
      if (box.size() != 4 || a.value(QLatin1String("width")).toInt() != shown || a.value(QLatin1String("height")).toInt() != shown)
        *problems << QStringLiteral("svg: viewBox %1, %2 x %3").arg(a.value(QLatin1String("viewBox")), a.value(QLatin1String("width")), a.value(QLatin1String("height")));
      else
        p.scale(double(shown) / box[2].toDouble(), double(shown) / box[3].toDouble());
    } else if (xml.name() == u"rect") {
      const QString fill = a.value(QLatin1String("fill")).toString();
      colours->insert(fill);
      p.fillRect(QRectF(a.value(QLatin1String("x")).toDouble(), a.value(QLatin1String("y")).toDouble(), a.value(QLatin1String("width")).toDouble(),
                        a.value(QLatin1String("height")).toDouble()),
                 QColor(fill));
    } else {
      *problems << xml.name().toString();
    }
  }
  if (xml.hasError()) *problems << xml.errorString();
  return image;
}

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

  // The scalable icon is the 256-pixel icon, drawn at any size; the symbolic one the same
  // keyboard in one colour with its white keys open.
  void svgIcons() {
    QStringList problems;
    QSet<QString> colours;
    const QImage scalable = PaintSvg(KeyboardSvg(), 256, &problems, &colours);
    QCOMPARE(problems, QStringList());
    QCOMPARE(FirstDifference(scalable, KeyboardIcon(256).convertToFormat(QImage::Format_ARGB32)), QString());
    QCOMPARE(colours, (QSet<QString>{QStringLiteral("#ffffff"), QStringLiteral("#000000")}));

    colours.clear();
    const QImage symbolic = PaintSvg(KeyboardSymbolicSvg(), 16, &problems, &colours);
    QCOMPARE(problems, QStringList());
    QCOMPARE(colours.size(), 1);
    // At 32 pixels, where a unit is a pixel: opaque where the keyboard is black, open elsewhere.
    const QImage big = PaintSvg(KeyboardSymbolicSvg(), 32, &problems, &colours);
    const QImage keys = KeyboardPicture(kSymbolicKeys);
    QImage expected(32, 32, QImage::Format_ARGB32);
    expected.fill(Qt::transparent);
    const QRgb ink = QColor(*colours.begin()).rgb();
    const int left = (32 - keys.width()) / 2, top = (32 - keys.height()) / 2;
    for (int y = 0; y < keys.height(); ++y)
      for (int x = 0; x < keys.width(); ++x)
        if (keys.pixel(x, y) == qRgb(0, 0, 0)) expected.setPixel(left + x, top + y, ink);
    QCOMPARE(FirstDifference(big, expected), QString());
    // The black keys are wider than the lines they stand on, and apart from each other.
    const KeyboardGeometry g = kSymbolicKeys;
    QVERIFY(g.blackWidth > g.line && g.blackWidth < g.line + g.whiteKey);
    QCOMPARE(qAlpha(symbolic.pixel(0, 0)), 0);
  }

  // The help picture is the engraver's drawing of the example as the player reads it: every
  // note's digit and every bar line has ink where the layout puts it, the lines of music fit
  // the picture, and the margins stay white.
  void notationPicture() {
    const std::string example(kExample);
    const QImage img = NotationPicture(example, {211, 322});
    QCOMPARE(img.size(), QSize(211, 322));
    const WrittenScore score = ReadWrittenScore(example);
    const Engraving layout = NotationPictureLayout(score, img.size());
    auto ink = [&](const QRectF& r) {
      int dark = 0;
      const QRect box = r.toAlignedRect().intersected(img.rect());
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) dark += qGray(img.pixel(x, y)) < 128;
      return dark;
    };
    QCOMPARE(score.book.Melody.size(), size_t{42});
    std::size_t notes = 0, bars = 0;
    for (const EngravedSystem& system : layout.systems) {
      for (const EngravedNote& note : system.staves.at(0).notes) {
        ++notes;
        QVERIFY2(ink(note.digit) >= 8, qPrintable(QStringLiteral("event %1").arg(note.event)));
      }
      for (const EngravedBarLine& bar : system.staves.at(0).barLines) {
        ++bars;
        QVERIFY(ink(bar.box) >= bar.box.height() / 2);
      }
    }
    QCOMPARE(notes, score.book.Melody.size());
    QCOMPARE(bars, size_t{12});  // the text's twelve, the last drawn as the final bar line
    QCOMPARE(layout.systems.size(), size_t{4});  // three bars to a line, as the text has them
    QVERIFY(layout.size.height() <= img.height());
    // The lines spread down the whole picture, not just its top: the last one ends near the
    // foot, and the gaps below the header and between lines are equal to a pixel.
    QVERIFY2(layout.systems.back().box.bottom() >= img.height() - 30,
             qPrintable(QStringLiteral("last line ends at %1").arg(layout.systems.back().box.bottom())));
    const double firstGap = layout.systems[0].box.top() - layout.header.bottom();
    for (std::size_t s = 1; s < layout.systems.size(); ++s)
      QVERIFY(std::abs(layout.systems[s].box.top() - layout.systems[s - 1].box.bottom() - firstGap) <= 1.0);
    QVERIFY(ink(layout.header) >= 40);  // "1=♭E 2/4 ♩=120"
    for (int x = 0; x < img.width(); ++x) {
      QCOMPARE(img.pixel(x, 0), qRgb(255, 255, 255));
      QCOMPARE(img.pixel(x, img.height() - 1), qRgb(255, 255, 255));
    }
    for (int y = 0; y < img.height(); ++y) {
      QCOMPARE(img.pixel(0, y), qRgb(255, 255, 255));
      QCOMPARE(img.pixel(img.width() - 1, y), qRgb(255, 255, 255));
    }
  }

  // What a score view asks of the painter: a note on a coloured ground found by its event, and
  // the likely mistakes outlined in red where the layout marks them.
  void paintHighlightAndMarks_data() {
    QTest::addColumn<bool>("marks");
    QTest::newRow("marks shown") << true;
    QTest::newRow("marks hidden") << false;
  }
  void paintHighlightAndMarks() {
    QFETCH(bool, marks);
    const WrittenScore score = ReadWrittenScore("1=C\n120\n1 2 3 | 4 5 bar 6 |");
    EngravingStyle style;
    style.width = 300;
    const EngravingRow part{&score, -1, {}, {}};
    const Engraving layout = Engrave({&part, 1}, style);
    QCOMPARE(layout.marks.size(), size_t{1});  // the b of "bar" flattens event 4
    QImage img(layout.size.toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    PaintOptions options;
    options.marks = marks;
    options.highlighted = {{0, 1}};
    {
      QPainter p(&img);
      PaintEngraving(p, layout, QRectF(QPointF(0, 0), layout.size), options);
    }
    auto count = [&](const QRectF& r, auto&& test) {
      int n = 0;
      const QRect box = r.toAlignedRect().intersected(img.rect());
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) n += test(QColor(img.pixel(x, y)));
      return n;
    };
    const auto highlighted = [&](QColor c) { return c == options.highlight; };
    const auto red = [](QColor c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; };
    const QRectF noteBox = layout.FindNote(0, 1)->box;
    QVERIFY(count(noteBox, highlighted) > noteBox.width() * noteBox.height() / 3);
    QCOMPARE(count(layout.FindNote(0, 0)->box, highlighted), 0);
    QCOMPARE(count(layout.FindNote(0, 2)->box, highlighted), 0);
    const QRectF markBox = layout.marks[0].box.adjusted(-2, -2, 2, 2);
    QCOMPARE(count(markBox, red) > 10, marks);
    QCOMPARE(count(QRectF(QPointF(0, 0), layout.size), red) > 0, marks);
  }
};

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  TstPictures t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_pictures.moc"
