#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace tindral {

// The font named `family` (often missing on Linux: "Tahoma", "黑体") at `pixelSize` pixels, with
// a CJK sans-serif standing in, so Chinese text always has glyphs; the system sans-serif when
// neither is installed.
//
// Only installed families are named: for a missing one Qt asks fontconfig for a list of
// stand-ins (a sort of every installed font, milliseconds at the window's start) before it
// takes the next family named, which is the font the text gets either way. Each family named
// after the first costs one such list too, for each script the text uses.
inline QFont UiFont(const QString& family, int pixelSize) {
  const QStringList installed = QFontDatabase::families();
  QStringList families;
  for (const QString& name : {family, QStringLiteral("Noto Sans CJK SC")})
    if (installed.contains(name, Qt::CaseInsensitive)) families << name;
  if (families.isEmpty()) families << QStringLiteral("sans-serif");
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace tindral
