#pragma once

#include <QImage>
#include <QSize>
#include <string_view>

#include "Engraving.h"
#include "WrittenScore.h"

namespace tindral {

// The help window's picture: the score text (the example file's bytes), read as the player
// reads it and drawn by the engraver black on white, `size` pixels, with no marks.
QImage NotationPicture(std::string_view scoreBytes, QSize size);

// A song's picture for the manual: `songBytes` (jianpu-ly text) read as a row reads it, its
// first part drawn with its words `width` pixels wide and as tall as it is, under its title.
QImage SongPicture(std::string_view songBytes, int width);

// The layout that picture draws (`score` must outlive nothing: the layout holds no pointer).
Engraving NotationPictureLayout(const WrittenScore& score, QSize size);

}  // namespace tindral
