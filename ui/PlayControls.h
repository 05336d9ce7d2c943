#pragma once

#include <QObject>

class QPushButton;
class QSlider;
class QWidget;

namespace tindral {

// 播放, 暂停 (继续 while paused) and the progress (0-100) under the rows, made in the window at
// their places of design time, in tab order. The buttons say what the user asks (clicked); the
// controls show what they are told. On the user-interface thread.
class PlayControls : public QObject {
  Q_OBJECT

 public:
  explicit PlayControls(QWidget* window);

  QPushButton* BtnPlay;
  QPushButton* BtnPause;
  QSlider* TrackBar1;

  void ShowPaused(bool paused);
  // `played` of `total` seconds; nothing while total is none.
  void ShowProgress(double played, double total);
  void ShowStopped();  // the progress back to its start
  // A disabled Play keeps the keyboard focus in the window itself (Qt would hand it on to
  // Pause, and Enter would then pause), and gets it back when it comes back, so that Enter
  // always means Play unless the user has put the focus on another control.
  void DisablePlay();
  void EnablePlay();

 private:
  QWidget* window_;
};

}  // namespace tindral
