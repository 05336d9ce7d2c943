#include "PlayControls.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include "PlayControl.h"

namespace tindral {

namespace {

QString PauseCaption() { return QCoreApplication::translate("PlayControls", "暂停"); }
QString ContinueCaption() { return QCoreApplication::translate("PlayControls", "继续"); }

}  // namespace

PlayControls::PlayControls(QWidget* window) : QObject(window), window_(window) {
  BtnPlay = new QPushButton(QCoreApplication::translate("PlayControls", "播放"), window);
  BtnPlay->setObjectName(QStringLiteral("BtnPlay"));
  BtnPlay->setGeometry(24, 494, 75, 25);
  BtnPlay->setDefault(true);  // drawn as the default; the window routes Enter to it

  BtnPause = new QPushButton(PauseCaption(), window);
  BtnPause->setObjectName(QStringLiteral("BtnPause"));
  BtnPause->setGeometry(105, 494, 75, 25);

  TrackBar1 = new QSlider(Qt::Horizontal, window);
  TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
  TrackBar1->setAccessibleName(QCoreApplication::translate("PlayControls", "播放进度"));
  TrackBar1->setGeometry(186, 494, 679, 24);
  TrackBar1->setRange(0, 100);
  TrackBar1->setPageStep(2);
  TrackBar1->setTickPosition(QSlider::NoTicks);
}

void PlayControls::ShowPaused(bool paused) { BtnPause->setText(paused ? ContinueCaption() : PauseCaption()); }

void PlayControls::ShowProgress(double played, double total) {
  if (total <= 0) return;
  TrackBar1->setValue(ProgressPosition(played, total, TrackBar1->minimum(), TrackBar1->maximum()));
}

void PlayControls::ShowStopped() { TrackBar1->setValue(TrackBar1->minimum()); }

void PlayControls::DisablePlay() {
  if (BtnPlay->hasFocus()) window_->setFocus(Qt::OtherFocusReason);
  BtnPlay->setEnabled(false);
}

void PlayControls::EnablePlay() {
  BtnPlay->setEnabled(true);
  if (window_->focusWidget() == window_ || window_->focusWidget() == nullptr)
    BtnPlay->setFocus(Qt::OtherFocusReason);
}

}  // namespace tindral
