#include "FollowPolicy.h"

#include <QAbstractButton>
#include <QAbstractSlider>

namespace tindral {

FollowPolicy::FollowPolicy(QAbstractButton& button, QAbstractSlider& bar, std::function<bool()> playing,
                           QObject* parent)
    : QObject(parent), button_(button) {
  connect(&button_, &QAbstractButton::toggled, this, [this](bool on) {
    if (on) emit turnedOn();
  });
  // The user's own scrolling comes as actions; the view's own (ensureVisible) sets the value
  // and comes as none.
  connect(&bar, &QAbstractSlider::actionTriggered, this, [this, playing = std::move(playing)](int action) {
    if (action != QAbstractSlider::SliderNoAction && playing()) SetOn(false);
  });
}

bool FollowPolicy::On() const { return button_.isChecked(); }

void FollowPolicy::SetOn(bool on) { button_.setChecked(on); }

std::optional<FollowPolicy::Sight> FollowPolicy::SightOf(const std::vector<QRectF>& notes, QSize window,
                                                         double unit) {
  QRectF area, first;
  for (const QRectF& box : notes) {
    area = area.united(box);
    if (first.isNull() || box.top() < first.top()) first = box;
  }
  const double margin = 3 * unit;
  if (area.height() + 2 * margin > window.height() || area.width() + 40 > window.width()) area = first;
  if (area.isNull()) return std::nullopt;
  return Sight{QPoint(static_cast<int>(area.center().x()), static_cast<int>(area.center().y())),
               static_cast<int>(area.width() / 2 + 20), static_cast<int>(area.height() / 2 + margin)};
}

}  // namespace tindral
