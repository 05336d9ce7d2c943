#pragma once

#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QAbstractSlider;

namespace tindral {

// 跟随 (follow): whether the score view keeps the lit notes in sight as the music plays, and
// where it scrolls to do so. A scroll of the user's (the wheel, the keys, the scroll bar) while
// the rows play turns it off, so that they can look ahead; the next Play, or a click on the
// button, turns it back on. The button is its state. User-interface thread only.
class FollowPolicy : public QObject {
  Q_OBJECT

 public:
  // `button` (checkable) shows and sets it; a scroll of the user's on `bar` while `playing()`
  // turns it off. Both must outlive the policy.
  FollowPolicy(QAbstractButton& button, QAbstractSlider& bar, std::function<bool()> playing,
               QObject* parent = nullptr);

  bool On() const;
  void SetOn(bool on);

  // Where a window of `window` pixels scrolls to keep the notes of these boxes in sight: the
  // centre to show and the margins about it (QScrollArea::ensureVisible's). Every note as far
  // as the window allows: the lines of several rows stack one above the other, and the first
  // row's note alone could leave the others below the window's edge; when they do not fit,
  // the top one leads (a margin wider than the window would make the view jump to and fro).
  // `unit`: the layout's unit, pixels. None for no notes.
  struct Sight {
    QPoint centre;
    int xMargin = 0, yMargin = 0;
    bool operator==(const Sight&) const = default;
  };
  static std::optional<Sight> SightOf(const std::vector<QRectF>& notes, QSize window, double unit);

 signals:
  void turnedOn();  // the lit notes are to be scrolled to now

 private:
  QAbstractButton& button_;
};

}  // namespace tindral
