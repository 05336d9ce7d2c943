#pragma once

#include <QFont>
#include <QString>

namespace tindral {

// The font named `family` (often missing on Linux: "Tahoma", "黑体") at `pixelSize` pixels, with
// a CJK sans-serif and the system sans-serif standing in, so Chinese text always has glyphs.
inline QFont UiFont(const QString& family, int pixelSize) {
  QFont font;
  font.setFamilies({family, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")});
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace tindral
