#pragma once

#include <QObject>

class QLabel;
class QWidget;

namespace tindral {

// The main window's heading, laid out at design time: the piano keys (a click asks for help),
// the line that says what the program does, the rule under it and the columns' headings. On
// the user-interface thread.
class WindowHeading : public QObject {
  Q_OBJECT

 public:
  explicit WindowHeading(QWidget* window);

  QLabel* Image1;   // piano keys
  QLabel* Image3;   // the rule under the heading
  QLabel* Label17;  // column headings: 音量, 乐器, 乐谱
  QLabel* Label18;
  QLabel* Label19;
  QLabel* Label20;  // the heading

 signals:
  void keysClicked();  // a left click on the keys, released over them

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tindral
