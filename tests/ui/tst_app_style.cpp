// The application's style draws as the style it wraps, and spares the start what it does not
// need yet (AppStyle.h).
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtTest>
#include <QProxyStyle>
#include <memory>
#include <vector>

#include "AppStyle.h"

namespace {

// Whether this process has mapped an image format plugin (GIF, JPEG, SVG, ...).
bool ImageFormatPluginLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// A line edit's panel as `style` draws it at `rect` on a window-coloured picture, through a
// painter moved by `shift`.
QImage Panel(QStyle& style, const QStyleOptionFrame& option, const QWidget& widget, QPoint shift) {
  QImage image(option.rect.bottomRight().x() + 8 + shift.x(), option.rect.bottomRight().y() + 8 + shift.y(),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0xef, 0xef, 0xef));
  QPainter painter(&image);
  painter.translate(shift);
  style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &widget);
  return image;
}

// Fusion, counting the line edit panels it is asked to draw.
class CountingStyle : public QProxyStyle {
 public:
  CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelLineEdit) ++panels;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
  mutable int panels = 0;
};

}  // namespace

class AppStyleTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void menuBarLoadsNoImageFormatPlugin();
  void extensionArrowIsTheBaseStyles();
  void lineEditPanel_data();
  void lineEditPanel();
  void alikeBoxesAreDrawnOnce();

 private:
  std::unique_ptr<QStyle> fusion_;
};

void AppStyleTest::initTestCase() {
  QVERIFY(!ImageFormatPluginLoaded());
  QApplication::setStyle(new tindral::AppStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
  fusion_.reset(QStyleFactory::create(QStringLiteral("Fusion")));
  QVERIFY(fusion_);
}

// First, while no picture has been read in this process: the menu bar's extension arrow, made
// with the bar, is read only when it is drawn.
void AppStyleTest::menuBarLoadsNoImageFormatPlugin() {
  QWidget window;
  auto* bar = new QMenuBar(&window);
  bar->addMenu(QStringLiteral("文件"))->addAction(QStringLiteral("退出"));
  bar->adjustSize();
  QVERIFY(bar->sizeHint().isValid());
  QVERIFY(!ImageFormatPluginLoaded());
}

void AppStyleTest::extensionArrowIsTheBaseStyles() {
  for (const auto which :
       {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
    const QIcon mine = QApplication::style()->standardIcon(which);
    const QIcon base = fusion_->standardIcon(which);
    QVERIFY(!mine.isNull());
    QCOMPARE(mine.availableSizes(), base.availableSizes());
    for (const QSize size : {QSize(16, 16), QSize(32, 32)})
      QCOMPARE(mine.pixmap(size).toImage(), base.pixmap(size).toImage());
  }
}

void AppStyleTest::lineEditPanel_data() {
  QTest::addColumn<QSize>("size");
  QTest::addColumn<int>("state");
  QTest::addColumn<int>("lineWidth");
  QTest::addColumn<bool>("rightToLeft");
  QTest::addColumn<QPoint>("shift");
  const int on = QStyle::State_Enabled;
  // Rows of one size in turn: each state has its own copy.
  QTest::newRow("row box") << QSize(400, 21) << on << 1 << false << QPoint();
  QTest::newRow("row box again, elsewhere") << QSize(400, 21) << on << 1 << false << QPoint(5, 3);
  QTest::newRow("focused") << QSize(400, 21) << (on | QStyle::State_HasFocus) << 1 << false << QPoint();
  QTest::newRow("disabled") << QSize(400, 21) << int(QStyle::State_None) << 1 << false << QPoint();
  QTest::newRow("frameless (a spin box's)") << QSize(400, 21) << on << 0 << false << QPoint();
  QTest::newRow("right to left") << QSize(400, 21) << on << 1 << true << QPoint();
  QTest::newRow("small") << QSize(30, 12) << on << 1 << false << QPoint(1, 1);
}

void AppStyleTest::lineEditPanel() {
  QFETCH(QSize, size);
  QFETCH(int, state);
  QFETCH(int, lineWidth);
  QFETCH(bool, rightToLeft);
  QFETCH(QPoint, shift);
  QLineEdit edit;
  edit.resize(size);
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.rect = QRect(QPoint(3, 4), size);
  option.state = QStyle::State(state);
  option.lineWidth = lineWidth;
  option.direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
  if (!(state & QStyle::State_Enabled)) option.palette.setCurrentColorGroup(QPalette::Disabled);
  const QImage expected = Panel(*fusion_, option, edit, shift);
  // Drawn, then copied.
  QCOMPARE(Panel(*QApplication::style(), option, edit, shift), expected);
  QCOMPARE(Panel(*QApplication::style(), option, edit, shift), expected);
}

// The window's sixteen row boxes: one panel drawn, fifteen copied; a box of another size or
// state is drawn for itself.
void AppStyleTest::alikeBoxesAreDrawnOnce() {
  auto* counting = new CountingStyle;
  tindral::AppStyle style(counting);
  QWidget window;
  window.resize(500, 600);
  std::vector<QLineEdit*> boxes;
  for (int i = 0; i < 16; ++i) {
    boxes.push_back(new QLineEdit(&window));
    boxes.back()->setStyle(&style);
    boxes.back()->setGeometry(10, 10 + 26 * i, 401, 21);
  }
  window.grab();
  QCOMPARE(counting->panels, 1);
  boxes.front()->setEnabled(false);
  boxes.back()->resize(300, 21);
  window.grab();
  QCOMPARE(counting->panels, 3);
}

QTEST_MAIN(AppStyleTest)
#include "tst_app_style.moc"
