// What a screen reader and a keyboard find in the window, and the editor on a dark theme:
// every control that takes input has a name of its own, the menus open with Alt and a letter,
// and the score text keeps its contrast whatever the palette. Offscreen, on a manual clock.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QSlider>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include "ScoreEditor.h"
#include "UiTestSupport.h"
#include "UntAbout.h"
#include "WrittenScore.h"

namespace {

// What AT-SPI reads as the widget's name. A list's name falls back to its chosen item on
// Linux, which says nothing of what the list is for: a list needs a name of its own.
QString SpokenName(QWidget* widget) {
  if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
  if (qobject_cast<QComboBox*>(widget)) return {};
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face ? face->text(QAccessible::Name) : QString();
}

// A control that takes input, or a picture: what a screen reader must be able to name. The
// line edit inside a spin box or a list is part of it, not a control of its own.
bool NeedsName(QWidget* widget) {
  if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) || qobject_cast<QComboBox*>(widget->parentWidget()))
    return false;
  if (auto* label = qobject_cast<QLabel*>(widget)) return !label->pixmap().isNull();
  return qobject_cast<QLineEdit*>(widget) || qobject_cast<QSlider*>(widget) ||
         qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget) ||
         qobject_cast<QAbstractButton*>(widget);
}

// Every control of `top` without a name, and those whose name another one has too.
QStringList Unnamed(QWidget* top) {
  QStringList problems;
  QHash<QString, QString> seen;  // name → the control that has it
  for (QWidget* widget : top->findChildren<QWidget*>()) {
    // Hidden ones wait until they show (the menu bar's » for menus that do not fit, say).
    if (!NeedsName(widget) || widget->window() != top || !widget->isVisibleTo(top)) continue;
    const QString id = QStringLiteral("%1 (%2)").arg(widget->objectName(), widget->metaObject()->className());
    const QString name = SpokenName(widget);
    if (name.isEmpty())
      problems << id + QStringLiteral(": no name");
    else if (seen.contains(name))
      problems << id + QStringLiteral(": named \"%1\" like %2").arg(name, seen[name]);
    else
      seen.insert(name, id);
  }
  return problems;
}

QColor ColourOn(const tindral::ScoreEditor& editor, int line, int column) {
  const QTextBlock block = editor.document()->findBlockByNumber(line);
  for (const QTextLayout::FormatRange& r : block.layout()->formats())
    if (column >= r.start && column < r.start + r.length) return r.format.foreground().color();
  return {};
}

// The contrast of two colours as WCAG measures it: 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette Palette(const QColor& base, const QColor& text) {
  QPalette p;
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Window, base);
  p.setColor(QPalette::WindowText, text);
  return p;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void everyControlHasAName();
  void rowsAreNamedByTheirNumber_data();
  void rowsAreNamedByTheirNumber();
  void menusOpenWithAltAndALetter();
  void ctrlQQuits();
  void editorColoursFollowThePalette_data();
  void editorColoursFollowThePalette();
};

void AccessibilityTest::everyControlHasAName() {
  uitest::Harness h;
  h.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.window));
  const QStringList main = Unnamed(&h.window);
  QVERIFY2(main.isEmpty(), qPrintable(main.join(QStringLiteral("; "))));
  // The help window, with its picture of a score.
  h.window.Image1Click();
  TFmAbout* help = HelpWindow(&h.window);
  help->Button1->click();
  const QStringList helpProblems = Unnamed(help);
  QVERIFY2(helpProblems.isEmpty(), qPrintable(helpProblems.join(QStringLiteral("; "))));
  help->close();
}

void AccessibilityTest::rowsAreNamedByTheirNumber_data() {
  QTest::addColumn<int>("row");
  for (int row : {0, 9, 15}) QTest::addRow("row %d", row + 1) << row;
}

void AccessibilityTest::rowsAreNamedByTheirNumber() {
  QFETCH(int, row);
  uitest::Harness h;
  const QString n = QString::number(row + 1);
  QCOMPARE(SpokenName(h.window.Edits[row]), QStringLiteral("乐谱") + n);
  QCOMPARE(SpokenName(h.window.VolumeBars[row]), QStringLiteral("音量") + n);
  QCOMPARE(SpokenName(h.window.InstrumentBoxes[row]), QStringLiteral("乐器") + n);
  QVERIFY(SpokenName(h.window.BrowseBtns[row]).endsWith(QStringLiteral("乐谱") + n));
}

// Each menu of the bar has a letter of its own, shown as 文件(F), that opens it with Alt.
void AccessibilityTest::menusOpenWithAltAndALetter() {
  uitest::Harness h;
  h.window.show();
  h.window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&h.window));
  QSet<QChar> letters;
  for (QAction* top : h.window.MenuBar->actions()) {
    QVERIFY(top->menu());
    const QString title = top->text();
    const qsizetype amp = title.indexOf(u'&');
    QVERIFY2(amp >= 0 && amp + 1 < title.size() && title[amp + 1].isLetter(), qPrintable(title));
    const QChar letter = title[amp + 1].toUpper();
    QVERIFY2(!letters.contains(letter), qPrintable(title));
    letters.insert(letter);
    QTest::keyClick(&h.window, static_cast<Qt::Key>(letter.unicode()), Qt::AltModifier);
    QTRY_VERIFY2(top->menu()->isVisible(), qPrintable(title));
    top->menu()->close();
    QTRY_VERIFY(!top->menu()->isVisible());
  }
  QCOMPARE(letters.size(), 5);
}

void AccessibilityTest::ctrlQQuits() {
  uitest::Harness h;
  h.window.show();
  h.window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&h.window));
  QTest::keyClick(&h.window, Qt::Key_Q, Qt::ControlModifier);
  QVERIFY(!h.window.isVisible());
}

// Every kind of character (key, tempo, note, sign, bar line, ignored) is readable on the
// editor's background, light or dark, and the notes are in the theme's own text colour; a theme
// changed while the text is shown colours it again.
void AccessibilityTest::editorColoursFollowThePalette_data() {
  QTest::addColumn<QColor>("base");
  QTest::addColumn<QColor>("text");
  QTest::newRow("dark") << QColor(30, 30, 30) << QColor(230, 230, 230);
  QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
  QTest::newRow("dark blue") << QColor(20, 24, 40) << QColor(200, 210, 255);
}

void AccessibilityTest::editorColoursFollowThePalette() {
  QFETCH(QColor, base);
  QFETCH(QColor, text);
  const QByteArray score = "1=C\n120\n1# 2 | word\n";
  // Line 0 the key, line 1 the tempo; on line 2: note, sign, space, note, space, bar, space, word.
  const struct {
    const char* what;
    int line, column;
  } places[] = {{"key", 0, 0}, {"tempo", 1, 0}, {"note", 2, 0}, {"sign", 2, 1}, {"bar", 2, 5}, {"ignored", 2, 7}};
  const tindral::WrittenScore reading = tindral::ReadWrittenScore(std::string_view(score.data(), score.size()));
  const auto check = [&](const tindral::ScoreEditor& editor, const char* when) {
    QCOMPARE(ColourOn(editor, 2, 0), text);
    for (const auto& place : places) {
      const QColor colour = ColourOn(editor, place.line, place.column);
      QVERIFY2(colour.isValid(), place.what);
      // 3: what WCAG asks of large or bold text; the ignored characters are meant to recede,
      // but still to be read.
      const double least = std::string_view(place.what) == "ignored" ? 2.0 : 3.0;
      QVERIFY2(Contrast(colour, base) >= least,
               qPrintable(QStringLiteral("%1 %2: %3 on %4, contrast %5")
                              .arg(QLatin1String(when), QLatin1String(place.what), colour.name(),
                                   base.name())
                              .arg(Contrast(colour, base))));
    }
  };
  {
    tindral::ScoreEditor editor(0);
    editor.setPalette(Palette(base, text));
    editor.setPlainText(QString::fromUtf8(score));
    editor.ShowReading(reading);
    check(editor, "shown in the palette");
  }
  {
    tindral::ScoreEditor editor(0);
    editor.setPalette(Palette(QColor(Qt::white), QColor(Qt::black)));
    editor.setPlainText(QString::fromUtf8(score));
    editor.ShowReading(reading);
    editor.setPalette(Palette(base, text));
    check(editor, "after a change of palette");
    // The sounding note stands out from the text around it, and its digit can be read.
    editor.LightEvent(0);
    const QList<QTextEdit::ExtraSelection> lit = editor.extraSelections();
    QCOMPARE(lit.size(), 1);
    const QColor under = lit[0].format.background().color();
    QVERIFY2(Contrast(text, under) >= 4.5, qPrintable(under.name()));
  }
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
