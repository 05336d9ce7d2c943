#include "AppStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QStyleOption>
#include <optional>

namespace tindral {
namespace {

// An icon that the style makes at its first use: its sizes, pixmaps and painting are those of
// base->standardIcon(which, nullptr, widget) from then on.
class DeferredIconEngine : public QIconEngine {
 public:
  DeferredIconEngine(const QStyle* base, QStyle::StandardPixmap which, const QWidget* widget)
      : base_(base), which_(which), widget_(widget) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  bool isNull() override { return Icon().isNull(); }
  QString key() const override { return QStringLiteral("tindral-deferred-standard-icon"); }
  QIconEngine* clone() const override {
    auto* copy = new DeferredIconEngine(base_, which_, widget_);
    copy->icon_ = icon_;
    return copy;
  }

 private:
  const QIcon& Icon() {
    if (!icon_) {
      // A style replaced since (QApplication::setStyle deletes the old one): the current one's.
      const QStyle* style = base_ ? base_.data() : QApplication::style();
      icon_ = style->standardIcon(which_, nullptr, widget_.data());
    }
    return *icon_;
  }

  QPointer<const QStyle> base_;
  QStyle::StandardPixmap which_;
  QPointer<const QWidget> widget_;
  std::optional<QIcon> icon_;
};

}  // namespace

AppStyle::AppStyle(QStyle* base) : QProxyStyle(base) {}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                             const QWidget* widget) const {
  // Only these two, and only without an option: nothing else is kept to read later.
  if (!option &&
      (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton))
    return QIcon(new DeferredIconEngine(baseStyle(), icon, widget));
  return QProxyStyle::standardIcon(icon, option, widget);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                             QPainter* painter, const QWidget* widget) const {
  const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
  // Copied only onto a painter that is moved but neither turned nor scaled, and for a panel of
  // a line edit's size; anything else is drawn as the base style draws it.
  if (element != PE_PanelLineEdit || !frame || !qobject_cast<const QLineEdit*>(widget) ||
      painter->transform().type() > QTransform::TxTranslate || option->rect.isEmpty() ||
      option->rect.width() > 2048 || option->rect.height() > 256) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  const qreal ratio = painter->device()->devicePixelRatio();
  const QString key = QStringLiteral("tindral-line-edit-panel-%1x%2-%3-%4-%5-%6-%7-%8-%9")
                          .arg(option->rect.width())
                          .arg(option->rect.height())
                          .arg(uint(option->state))
                          .arg(int(option->direction))
                          .arg(option->palette.cacheKey())
                          .arg(frame->lineWidth)
                          .arg(frame->midLineWidth)
                          .arg(uint(frame->features))
                          .arg(ratio);
  QPixmap panel;
  if (!QPixmapCache::find(key, &panel)) {
    panel = QPixmap((QSizeF(option->rect.size()) * ratio).toSize());
    panel.setDevicePixelRatio(ratio);
    panel.fill(Qt::transparent);
    QPainter onPanel(&panel);
    QStyleOptionFrame atOrigin(*frame);
    atOrigin.rect.moveTopLeft(QPoint(0, 0));
    QProxyStyle::drawPrimitive(element, &atOrigin, &onPanel, widget);
    onPanel.end();
    QPixmapCache::insert(key, panel);
  }
  painter->drawPixmap(option->rect.topLeft(), panel);
}

}  // namespace tindral
