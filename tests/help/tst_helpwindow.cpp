// The help window offscreen: its controls, texts, and opening and closing against a stand-in
// main window.
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "KeyboardPicture.h"
#include "TindralVersion.h"
#include "UntAbout.h"

namespace {

// Drives a TFmAbout whose parent is a plain widget with one button, and checks its layout, texts,
// keyboard handling and pictures. Each test starts from a new pair of windows made by init, with
// the help window still hidden, and tests that need it on screen call Open first. The thread
// through the opening and closing tests is that the main window is disabled while help is up and
// enabled once it closes. The two lists here are the expected memo texts, one entry a line.
const QStringList kUsage = {
    QStringLiteral("☆首先，你需要把简谱写到一个文本文档里。文本文档的格式："),
    QStringLiteral("第一行，整首乐谱的调号\u3000\u3000如\u30001=C   或 1=E#"),
    QStringLiteral("注意，#和b符号写在调子的后面。"),
    QStringLiteral("第二行，每分钟拍子数\u3000\u3000\u3000如\u3000120"),
    QStringLiteral("从第三行开始，为主体乐谱；"),
    QStringLiteral("用“1234567”表示基本调，用“v^”表示加或者减一个八度，“v^”可以重复使用。"),
    QStringLiteral("用“-”表示时值减半，“+”表示增加一拍，当然，“++”代表增加两拍。"),
    QStringLiteral("用“.”表示增加前面音符时值的一半。"),
    QStringLiteral("用“#”表示升半音，用“b”表示降半音。"),
    QStringLiteral("用“0”表示休止符。"),
    QStringLiteral("你明白了吗？"),
    QStringLiteral("☆然后，你把这个文本文档保存好，用本软件打开，再点击“播放”按钮就行了！"),
};

// The empty string is the blank line between the notes and the remark; splitting the memo's text
// keeps empty lines, so it has to be listed.
const QStringList kExample = {
    QStringLiteral("1=Eb"),
    QStringLiteral("120"),
    QStringLiteral("6v-7v-1-2-|  4-3-  3 | 3-6-6-3-|"),
    QStringLiteral("3.-2--2 | 2-4-3-2- | 2.-1--1 |"),
    QStringLiteral("1-7v-6v-5v-| 6v  6v | 2.-3--1.-3--|"),
    QStringLiteral("7v.-3--6v-3-| 2.-3--1.-3--| 7v-3-6v |"),
    QString(),
    QStringLiteral("除了要识别的字符之外的文字啊什么的都是"),
    QStringLiteral("被忽略的，当然，这行字以及上面的“|”和空"),
    QStringLiteral("格都被忽略掉了。"),
};

// The two ways differ in what the next opening shows: the button goes back to the usage panel, the
// title bar leaves the panel as it was.
enum class CloseBy { Button, TitleBar };

}  // namespace

// Lets CloseBy be a column of test data, which QtTest stores by meta-type. The macro has to stand
// at global scope, outside the namespace above.
Q_DECLARE_METATYPE(CloseBy)

class TstHelpWindow : public QObject {
  Q_OBJECT

  QWidget* main_ = nullptr;       // stands in for the main window
  // Its clicks show whether the main window takes input.
  QPushButton* mainButton_ = nullptr;
  // Owned by main_, so it is valid only from init to cleanup.
  TFmAbout* help_ = nullptr;

  // What the main window's piano picture does.
  void Open() {
    help_->show();
    // Not qWaitForWindowActive: a window counts as active already while its parent is.
    QTRY_COMPARE(QApplication::activeWindow(), help_);
  }

  void Close(CloseBy how) {
    if (how == CloseBy::Button)
      QTest::mouseClick(help_->BtnClose, Qt::LeftButton);
    else
      help_->close();  // what the title-bar button sends
    QVERIFY(!help_->isVisible());
  }

 private slots:
  // QtTest calls this before each test function and again before each of its data rows, so no
  // panel, text or focus carries over from one to the next.
  void init() {
    main_ = new QWidget;
    main_->resize(890, 535);
    mainButton_ = new QPushButton(QStringLiteral("播放"), main_);
    help_ = new TFmAbout(main_);
    main_->show();
    // Activation arrives through the event loop; waiting for it here keeps a late one from being
    // mixed up with the activation Open waits for.
    QTRY_COMPARE(QApplication::activeWindow(), main_);
  }
  void cleanup() {
    delete main_;  // and the help window with it
    main_ = nullptr;
  }

  void window() {
    // A widget with a parent normally sits inside it; this one must be a window of its own.
    QVERIFY(help_->isWindow());
    QCOMPARE(help_->parentWidget(), main_);  // keeps it in front of the main window
    QCOMPARE(help_->windowTitle(), QStringLiteral("帮助"));
    QCOMPARE(help_->size(), QSize(585, 392));
    QCOMPARE(help_->font().pixelSize(), 11);
    QCOMPARE(help_->font().families().value(0), QStringLiteral("Tahoma"));
    QVERIFY(!help_->isVisible());  // made hidden
  }

  // An empty parent stands for the help window itself. An empty text leaves a label's text
  // unchecked, and an empty family leaves the font unchecked.
  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("BtnClose") << "BtnClose" << "" << QRect(104, 351, 168, 33) << "我知道了" << "Tahoma" << 11;
    QTest::newRow("Button1") << "Button1" << "" << QRect(304, 351, 169, 33) << "查看示例" << "Tahoma" << 11;
    // Both panels take the same rectangle, so Panel2 covers the usage text when it is shown.
    QTest::newRow("Panel1") << "Panel1" << "" << QRect(8, 8, 569, 337) << "" << "" << 0;
    QTest::newRow("Panel2") << "Panel2" << "" << QRect(8, 8, 569, 337) << "" << "" << 0;
    QTest::newRow("Label1") << "Label1" << "Panel1" << QRect(24, 16, 300, 19) << "此程序用来帮你把简谱播放出来。" << "黑体" << 19;
    QTest::newRow("Label2") << "Label2" << "Panel1" << QRect(24, 47, 161, 16) << "用法用量：" << "Tahoma" << 13;
    QTest::newRow("Memo1") << "Memo1" << "Panel1" << QRect(24, 88, 537, 217) << "" << "Tahoma" << 13;
    QTest::newRow("Image1") << "Image1" << "Panel2" << QRect(9, 8, 211, 322) << "" << "" << 0;
    // Label3 sizes itself to its text: only its place is fixed.
    QTest::newRow("Label3") << "Label3" << "Panel2" << QRect(240, 10, 0, 0) << "对应的自定义简谱文件格式：" << "Tahoma" << 13;
    QTest::newRow("Memo2") << "Memo2" << "Panel2" << QRect(240, 32, 321, 298) << "" << "Tahoma" << 16;
  }
  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    const QMap<QString, QWidget*> byName = {
        {"BtnClose", help_->BtnClose}, {"Button1", help_->Button1}, {"Panel1", help_->Panel1},
        {"Panel2", help_->Panel2},     {"Label1", help_->Label1},   {"Label2", help_->Label2},
        {"Memo1", help_->Memo1},       {"Image1", help_->Image1},   {"Label3", help_->Label3},
        {"Memo2", help_->Memo2},       {"", help_}};
    // A name missing from the map gives a null pointer, which the next line catches before it is
    // used.
    QWidget* w = byName.value(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget(), byName.value(parent));
    // A zero width or height marks a control that sizes itself, as Label3 with (240, 10, 0, 0):
    // its place must match and its size must equal its size hint.
    if (geometry.isEmpty()) {
      QCOMPARE(w->pos(), geometry.topLeft());
      QCOMPARE(w->size(), w->sizeHint());
    } else {
      QCOMPARE(w->geometry(), geometry);
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) QCOMPARE(b->text(), text);
    if (auto* l = qobject_cast<QLabel*>(w); l && !text.isEmpty()) QCOMPARE(l->text(), text);
    // Labels and text edits are frames too, so the name picks out the two panels.
    if (auto* f = qobject_cast<QFrame*>(w); f && name.startsWith(u"Panel"))
      QCOMPARE(f->frameStyle(), QFrame::Panel | QFrame::Raised);
    if (!family.isEmpty()) {
      QCOMPARE(w->font().families().value(0), family);
      QCOMPARE(w->font().pixelSize(), pixelSize);
    }
  }

  void memos() {
    QCOMPARE(help_->Memo1->toPlainText().split(u'\n'), kUsage);
    QCOMPARE(help_->Memo2->toPlainText().split(u'\n'), kExample);
    QVERIFY(help_->Memo1->isReadOnly());
    QVERIFY(!help_->Memo2->isReadOnly());
    QCOMPARE(help_->Memo1->frameShape(), QFrame::NoFrame);
    // Without a frame and with the window's own colour behind it, the usage text looks printed on
    // the panel. Memo2 stays editable, which keepsPlaceSizeAndText relies on.
    QCOMPARE(help_->Memo1->palette().color(QPalette::Base), help_->palette().color(QPalette::Window));
  }

  // The usage panel names the program and its version, the one --version prints.
  void version() {
    const QString expected = QStringLiteral("Tindral %1").arg(QLatin1String(tindral::kVersion));
    QStringList texts;
    // The label is looked for by its text, so its object name does not matter. The help window is
    // still hidden here, so isVisibleTo asks whether the label would show along with it.
    for (const QLabel* label : help_->Panel1->findChildren<QLabel*>()) {
      texts << label->text();
      if (label->text() == expected) QVERIFY(label->isVisibleTo(help_));
    }
    QVERIFY2(texts.contains(expected), qPrintable(texts.join(u'|')));
  }

  // Open, maybe look at the example, close one of the two ways, open again.
  void openAndClose_data() {
    QTest::addColumn<bool>("showExample");
    QTest::addColumn<CloseBy>("closeBy");
    QTest::addColumn<bool>("exampleOnReopen");
    // Only the example closed from the title bar comes back as the example; the other three rows
    // reopen on the usage panel.
    QTest::newRow("example, 我知道了") << true << CloseBy::Button << false;
    QTest::newRow("example, title bar") << true << CloseBy::TitleBar << true;
    QTest::newRow("usage, 我知道了") << false << CloseBy::Button << false;
    QTest::newRow("usage, title bar") << false << CloseBy::TitleBar << false;
  }
  void openAndClose() {
    QFETCH(bool, showExample);
    QFETCH(CloseBy, closeBy);
    QFETCH(bool, exampleOnReopen);
    // Turns null if the window is destroyed, which the plain pointer help_ could not tell.
    QPointer<TFmAbout> guard(help_);

    Open();
    QVERIFY(!main_->isEnabled());
    // Disabling a widget disables its children as well, and help is a child of the main window, so
    // it has to be enabled in its own right. Qt allows that under a disabled parent only for a
    // window.
    QVERIFY(help_->isEnabled());
    QVERIFY(help_->Panel1->isVisible());
    QVERIFY(!help_->Panel2->isVisible());
    QCOMPARE(help_->focusWidget(), help_->BtnClose);  // first focus
    QSignalSpy mainClicks(mainButton_, &QPushButton::clicked);
    QTest::mouseClick(mainButton_, Qt::LeftButton);
    QCOMPARE(mainClicks.count(), 0);  // the main window takes no input

    if (showExample) {
      QTest::mouseClick(help_->Button1, Qt::LeftButton);
      QVERIFY(help_->Panel2->isVisible());
    }
    Close(closeBy);
    QVERIFY(main_->isEnabled());
    QVERIFY(guard);  // closing only hides
    // The same click that counted 0 while help was open must now count 1.
    QTest::mouseClick(mainButton_, Qt::LeftButton);
    QCOMPARE(mainClicks.count(), 1);

    Open();
    QVERIFY(!main_->isEnabled());
    QCOMPARE(help_->Panel2->isVisible(), exampleOnReopen);
  }

  // Each time help becomes active again the main window is disabled again, and help keeps
  // the control that had the focus.
  void reactivationDisablesMainWindow() {
    Open();
    // Not BtnClose, which has the first focus: a return to the first focus would then go
    // unnoticed.
    help_->Memo1->setFocus();
    // Enabled by hand, so that finding it disabled further down can only come from help becoming
    // active again.
    main_->setEnabled(true);
    main_->activateWindow();
    // Help must really have lost activation first, or activating it below would change nothing.
    QTRY_COMPARE(QApplication::activeWindow(), main_);
    help_->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), help_);
    QVERIFY(!main_->isEnabled());
    QVERIFY(help_->isEnabled());
    QCOMPARE(QApplication::focusWidget(), help_->Memo1);
  }

  void keepsPlaceSizeAndText() {
    Open();
    QTest::mouseClick(help_->Button1, Qt::LeftButton);
    help_->Memo2->setFocus();
    QTest::keyClicks(help_->Memo2, QStringLiteral("5 6 7"));
    const QString typed = help_->Memo2->toPlainText();
    QVERIFY(typed.contains(QStringLiteral("5 6 7")));
    // Differs from the 585 by 392 the window starts with, so a reset on reopening would show.
    help_->setGeometry(QRect(QPoint(120, 90), QSize(640, 430)));
    const QRect place = help_->geometry();
    Close(CloseBy::TitleBar);
    Open();
    QCOMPARE(help_->geometry(), place);
    QCOMPARE(help_->Memo2->toPlainText(), typed);
  }

  // Escape closes an ordinary QDialog, but here it must leave help open and the main window
  // disabled. It is tried from a button and from a text edit, as the key goes first to whichever
  // has the focus.
  void escapeDoesNothing() {
    Open();
    for (QWidget* w : {static_cast<QWidget*>(help_->BtnClose), static_cast<QWidget*>(help_->Memo1)}) {
      w->setFocus();
      QTest::keyClick(w, Qt::Key_Escape);
      QVERIFY(help_->isVisible());
      QVERIFY(!main_->isEnabled());
    }
  }

  void tabOrder() {
    Open();
    // Sends Tab to whatever has the focus at that moment and notes where it lands, so the list
    // leaves out the starting control.
    auto order = [&](int steps) {
      QList<QWidget*> seen;
      for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget();
      }
      return seen;
    };
    QCOMPARE(QApplication::focusWidget(), help_->BtnClose);
    // Three steps come back to the start; Memo2 is not among them as its panel is hidden.
    QCOMPARE(order(3), (QList<QWidget*>{help_->Memo1, help_->Button1, help_->BtnClose}));
    QTest::mouseClick(help_->Button1, Qt::LeftButton);
    help_->Button1->setFocus();
    // With the example showing, the step after Button1 is Memo2. The second Tab is typed into that
    // editable memo, where a text edit would by default insert it as a character.
    QCOMPARE(order(2), (QList<QWidget*>{help_->Memo2, help_->BtnClose}));
    QCOMPARE(help_->Memo2->toPlainText().split(u'\n'), kExample);  // Tab typed nothing
  }

  // Enter on the focused button presses it, as buttons do on the desktop this window comes from.
  void enterPressesFocusedButton() {
    Open();
    help_->Button1->setFocus();
    QTest::keyClick(help_->Button1, Qt::Key_Return);
    QVERIFY(help_->Panel2->isVisible());
    help_->BtnClose->setFocus();
    QTest::keyClick(help_->BtnClose, Qt::Key_Return);
    QVERIFY(!help_->isVisible());
    // The window is hidden by now, so isVisible would be false whatever the panel's state;
    // isVisibleTo shows that the button really went back to the usage panel.
    QVERIFY(!help_->Panel2->isVisibleTo(help_));
  }

  // The pictures come from the resource file compiled into the program.
  void pictures() {
    const QPixmap notation = help_->Image1->pixmap();
    QCOMPARE(notation.size(), QSize(211, 322));
    const QImage img = notation.toImage();
    // Counts the pixels darker than middle grey. Of 211 x 322 = 67942 pixels, more than 500 and
    // fewer than 13588 must be dark, so a blank picture fails and so does a mostly black one.
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) ink += qGray(img.pixel(x, y)) < 128;
    QVERIFY2(ink > 500 && ink < img.width() * img.height() / 5, qPrintable(QString::number(ink)));

    const QImage icon(QStringLiteral(":/icons/tindral-32.png"));
    // Images in different pixel formats never compare equal, hence the conversion. The picture
    // file and KeyboardIcon(32) must match pixel for pixel, so a change to one needs the same
    // change to the other.
    QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32), tindral::KeyboardIcon(32));
  }
};

// The QApplication has to exist before any widget; the test object makes its widgets only in init,
// which qExec calls. The exit code is 0 only if no test failed.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TstHelpWindow t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_helpwindow.moc"
