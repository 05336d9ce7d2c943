#include "AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <utility>

namespace tindral {
namespace {

// Watches its widget (its parent) for the first paint event, then leaves.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QWidget* widget, std::function<void()> work)
      : QObject(widget), work_(std::move(work)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched == parent() && work_) {
      watched->removeEventFilter(this);
      // The widget's children paint after it, in the same pass: the timer runs once the
      // whole window has been drawn and flushed.
      QTimer::singleShot(0, parent(), std::exchange(work_, nullptr));
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> work_;
};

}  // namespace

void AfterFirstPaint(QWidget* widget, std::function<void()> work) {
  new FirstPaintWatch(widget, std::move(work));
}

}  // namespace tindral
