#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "Engraving.h"

namespace tindral {

struct PaintOptions {
  // Notes drawn on a coloured ground: (part, event) pairs, e.g. the notes sounding now.
  std::vector<std::pair<int, std::size_t>> highlighted;
  QColor highlight{255, 226, 140};
  // Syllables drawn on the same ground, e.g. the one sung now: (part, event, verse) as
  // Engraving::FindSyllable takes them.
  struct Syllable {
    int part = 0;
    std::size_t event = 0;
    int verse = 0;
    bool operator==(const Syllable&) const = default;
  };
  std::vector<Syllable> litSyllables;
  // A note framed, e.g. the one under an editor's cursor: (part, event).
  std::optional<std::pair<int, std::size_t>> outlined;
  QColor outline{40, 110, 220};
  bool marks = true;  // outline the likely mistakes in red
};

// Paints what of the engraving meets `area` (engraving coordinates) with `painter` as it is set
// up (its transform maps engraving coordinates to the device). The ground is left as it is.
// Fonts: DejaVu Sans for digits and signs, the system's sans-serif (Noto Sans CJK for Chinese)
// for texts; needs a QGuiApplication.
void PaintEngraving(QPainter& painter, const Engraving& engraving, const QRectF& area,
                    const PaintOptions& options = {});

}  // namespace tindral
