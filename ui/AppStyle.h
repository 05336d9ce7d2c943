#pragma once

#include <QIcon>
#include <QProxyStyle>

namespace tindral {

// The application's style: the one Qt picks (Fusion on most desktops), drawing exactly as it
// does, with two shortcuts that matter at the program's start, when the main window is made
// and drawn for the first time. UI thread only, like every style.
//  - A toolbar extension arrow (the menu bar's "more" button, hidden unless the bar is too
//    narrow) is read from Qt's resources when first drawn, not when the bar is made: reading
//    it at once loads every image format plugin Qt has to find out that a PNG is a PNG.
//  - A line edit's panel (its base and rounded frame, antialiased) is drawn once for each size,
//    state and palette and then copied: the window has sixteen alike, and Fusion draws each
//    from paths (about 0.5 M instructions apiece).
class AppStyle : public QProxyStyle {
 public:
  // Takes `base` over; null: the application's default style.
  explicit AppStyle(QStyle* base = nullptr);

  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace tindral
