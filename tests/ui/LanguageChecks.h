#pragma once

// What the language tests ask of a text: is it Chinese at all, is it Simplified Chinese.
#include <QString>
#include <algorithm>

namespace uitest {

// Han characters and the full-width punctuation of Chinese text (，。：、（）); the curly quotes
// and the ellipsis are English too, and do not count.
inline bool IsChinese(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x3000 && u <= 0x303F) || (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0xFF00 && u <= 0xFF65);
}

// Characters written only in Simplified Chinese, common in the window's texts: a translation
// into Traditional Chinese holds none of them.
inline const QString kSimplifiedOnly = QStringLiteral(
    "乐谱声设开读写输择认这时为没从还个么对关档录转换载键钢号电线务术进选删帮试页显视编辑"
    "图标调节练习预备独静击贝长圆铜双单箫风鸟枪铃话钟扬异复杂处错误权览");

inline bool HasSimplifiedOnly(const QString& text) {
  for (const QChar c : text)
    if (kSimplifiedOnly.contains(c)) return true;
  return false;
}

inline bool HasChinese(const QString& text) { return std::any_of(text.begin(), text.end(), IsChinese); }

}  // namespace uitest
