#pragma once

#include <QString>

#include "Row.h"

namespace tindral {

// How the window names what a row plays, the same in the row strip and the score view.

// The file and, of a song of several parts, the part: "hymn.jly · 2 Alto" (the part's number
// from 1, then its instrument= name when it has one). Known once the row has read its file; a
// row of a part past the first that has not read it yet shows the number alone. Otherwise the
// file's name without its folder.
QString RowFileCaption(const Row& row);
// Whether the row plays one part of a song of several (RowFileCaption names the part then).
bool PlaysOnePartOfSeveral(const Row& row);
// The language the row's file is read in, as the window words it: "简谱文本（jianpu-ly）" or
// "经典格式"; "" until the row has read its file.
QString RowLanguageText(const Row& row);

}  // namespace tindral
