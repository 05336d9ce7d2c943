/*
 * Builds the strip at the window's top from labels at fixed pixel positions, and turns a click on
 * the keyboard picture into keysClicked. QLabel has no click signal, so the constructor installs
 * this object as the picture's event filter, and eventFilter picks the clicks out of the picture's
 * events. The labels are the window's children, which also destroys them.
 */
#include "WindowHeading.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include "KeyboardPicture.h"

namespace tindral {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                  Qt::Alignment alignment = Qt::AlignLeft) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  // `alignment` gives the horizontal part only; vertical centring is added for every label.
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

}  // namespace

WindowHeading::WindowHeading(QWidget* window) : QObject(window) {
  Image1 = new QLabel(window);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(24, 21, 50, 32);
  Image1->setPixmap(QPixmap::fromImage(KeyboardPicture(kMainWindowKeys)));
  Image1->setCursor(Qt::PointingHandCursor);
  Image1->setAccessibleName(QCoreApplication::translate("WindowHeading", "帮助"));
  Image1->setAccessibleDescription(QCoreApplication::translate("WindowHeading", "琴键图：点击打开帮助"));
  Image1->installEventFilter(this);

  Label20 = MakeLabel(window, "Label20",
                      QCoreApplication::translate("WindowHeading", "打开简谱文件，将尝试播放此文件。最多支持同时播放16个乐谱，"
                                     "其中第10个乐谱为打击乐器专用。"),
                      {88, 21, 777, 13});

  Image3 = new QLabel(window);
  Image3->setObjectName(QStringLiteral("Image3"));
  Image3->setGeometry(80, 40, 785, 1);
  // A line in the text's colour, whatever the theme.
  Image3->setAutoFillBackground(true);
  Image3->setBackgroundRole(QPalette::WindowText);

  Label19 = MakeLabel(window, "Label19", QCoreApplication::translate("WindowHeading", "乐谱"), {24, 47, 449, 13}, Qt::AlignHCenter);
  Label18 = MakeLabel(window, "Label18", QCoreApplication::translate("WindowHeading", "乐器"), {560, 47, 137, 13}, Qt::AlignHCenter);
  Label17 = MakeLabel(window, "Label17", QCoreApplication::translate("WindowHeading", "音量"), {706, 47, 90, 13}, Qt::AlignHCenter);
}

// Qt sends the release to the widget that was pressed, even when the pointer has left it, hence
// the rect check: on the 50 by 32 picture a release at (60, 10) is no click. The base class
// returns false, so the event still reaches the label.
bool WindowHeading::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && Image1->rect().contains(mouse->position().toPoint()))
      emit keysClicked();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tindral
