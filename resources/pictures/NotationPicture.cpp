#include "NotationPicture.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <map>

namespace tindral {

namespace {

// Reads one melody line; returns no items when the line holds no note or rest.
std::vector<PrintedItem> ReadLine(QStringView line) {
  std::vector<PrintedItem> items;
  bool anyNote = false;
  for (QChar c : line) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'7') {
      items.push_back({.degree = u - u'0', .beats = 1});
      anyNote = true;
      continue;
    }
    if (u == u'|') {
      items.push_back({.bar = true});
      continue;
    }
    if (items.empty() || items.back().bar) continue;
    PrintedItem& n = items.back();
    switch (u) {
      case u'^': ++n.octave; break;
      case u'v': case u'V': --n.octave; break;
      case u'#': ++n.accidental; break;
      case u'b': case u'B': --n.accidental; break;
      case u'-': ++n.underlines; n.beats /= 2; break;
      case u'.': ++n.dots; n.beats *= 1.5; break;
      case u'+': ++n.dashes; n.beats += 1; break;
      default: break;
    }
  }
  if (!anyNote) items.clear();
  return items;
}

QString PrintedKey(QStringView keyLine) {
  QString accidentals;
  QChar letter;
  for (QChar c : keyLine.mid(2)) {
    if (letter.isNull()) {
      if (c.toUpper() >= u'A' && c.toUpper() <= u'G') letter = c.toUpper();
    } else if (c == u'#') {
      accidentals += u'♯';
    } else if (c == u'b' || c == u'B') {
      accidentals += u'♭';
    }
  }
  return letter.isNull() ? QStringLiteral("C") : accidentals + letter;
}

// The commonest length of a whole bar, in beats.
int BeatsPerBar(const std::vector<std::vector<PrintedItem>>& lines) {
  std::map<int, int> count;
  int best = 0;
  for (const auto& line : lines) {
    double sum = 0;
    for (const PrintedItem& item : line) {
      if (!item.bar) {
        sum += item.beats;
        continue;
      }
      const int beats = static_cast<int>(std::lround(sum));
      if (beats > 0 && ++count[beats] > count[best]) best = beats;
      sum = 0;
    }
  }
  return best;
}

QFont PrintFont(int pixelSize) {
  QFont f;
  f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                 QStringLiteral("sans-serif")});
  f.setPixelSize(pixelSize);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

void Dot(QPainter& p, double cx, double cy, double radius) {
  p.drawEllipse(QPointF(cx, cy), radius, radius);
}

// Draws a flat sign standing on `base`, `height` pixels tall, from `left`; returns its width.
// Drawn by hand because the fonts' own flat is thin and faint at these sizes.
int Flat(QPainter& p, double left, double base, double height) {
  const double w = std::round(height * 0.45);
  p.save();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 1.4));
  const double stem = left + 0.7;
  p.drawLine(QPointF(stem, base - height), QPointF(stem, base));
  QPainterPath bowl;
  bowl.moveTo(stem, base - height * 0.42);
  bowl.cubicTo(stem + w * 0.9, base - height * 0.62, stem + w * 1.25, base - height * 0.2,
               stem, base);
  p.drawPath(bowl);
  p.restore();
  return static_cast<int>(w) + 1;
}

// Measures of the printed page, in pixels.
struct Page {
  int margin = 10;      // left and right
  int digitSize = 17;   // pixel size of the note digits
  int noteGap = 1;      // least gap between notes under one underline
  int beatGap = 7;      // least gap between beats
  int barGap = 6;       // least gap on either side of a bar line
  int dotGap = 2;       // digit to augmentation dot
  int underlineStep = 3;
};

// Where each item of a line goes: its left edge and width.
struct Placed {
  double left = 0;
  double width = 0;
};

}  // namespace

PrintedScore ReadPrintedScore(QStringView text) {
  PrintedScore score;
  const auto rows = text.split(u'\n');
  score.key = PrintedKey(rows.value(0).trimmed());
  for (qsizetype i = 2; i < rows.size(); ++i) {
    auto items = ReadLine(rows[i]);
    if (!items.empty()) score.lines.push_back(std::move(items));
  }
  score.beatsPerBar = BeatsPerBar(score.lines);
  return score;
}

QImage NotationPicture(const PrintedScore& score, QSize size) {
  const Page page;
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  // Heading: key and time signature at the top left, as a printed song sheet has them.
  const QFont headFont = PrintFont(14);
  p.setFont(headFont);
  p.setPen(Qt::black);
  const QFontMetrics hm(headFont);
  const int headBase = page.margin + hm.ascent();
  int hx = page.margin;
  auto head = [&](const QString& s, const QFont& f) {
    p.setFont(f);
    p.drawText(hx, headBase, s);
    hx += QFontMetrics(f).horizontalAdvance(s);
  };
  head(QStringLiteral("1="), headFont);
  for (QChar c : score.key) {
    if (c == u'♭') {
      hx += 1;
      hx += Flat(p, hx, headBase, hm.ascent()) + 1;
    } else {
      head(QString(c), headFont);
    }
  }
  hx += 16;
  if (score.beatsPerBar > 0) head(QStringLiteral("%1/4").arg(score.beatsPerBar), headFont);

  const QFont digitFont = PrintFont(page.digitSize);
  const QFont accidentalFont = PrintFont(page.digitSize * 3 / 5);
  const QFontMetrics dm(digitFont);
  const QFontMetrics am(accidentalFont);
  int cell = 0;
  for (char16_t d = u'0'; d <= u'7'; ++d) cell = std::max(cell, dm.horizontalAdvance(QChar(d)));
  const int digitHeight = dm.tightBoundingRect(QStringLiteral("1234567")).height();
  const double dotRadius = 1.6;
  const int flatWidth = static_cast<int>(std::round(digitHeight * 0.6 * 0.45)) + 1;

  // Lines spread evenly over the space under the heading.
  const int lineCount = static_cast<int>(score.lines.size());
  const int top = headBase + hm.descent() + 8;
  const int pitch = lineCount > 0 ? (size.height() - top - 8) / lineCount : 0;
  const int right = size.width() - page.margin;

  for (int li = 0; li < lineCount; ++li) {
    const auto& items = score.lines[li];
    const bool lastLine = li + 1 == lineCount;
    const int base = top + li * pitch + pitch / 2 + digitHeight / 2;

    // Beat each note starts in, counted from its bar; notes with underlines that start in the
    // same beat share their underlines.
    std::vector<int> beatOf(items.size(), -1);
    double pos = 0;
    int beatIndex = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].bar) {
        pos = 0;
        beatIndex += 1000;
        continue;
      }
      beatOf[i] = beatIndex + static_cast<int>(std::floor(pos + 1e-9));
      pos += items[i].beats;
    }
    auto joined = [&](size_t a, size_t b) {
      return !items[a].bar && !items[b].bar && items[a].underlines > 0 &&
             items[b].underlines > 0 && beatOf[a] == beatOf[b];
    };

    // Natural widths and the gaps after each item; the spare width goes to the gaps, twice as
    // much between beats and around bars as inside a beat.
    std::vector<Placed> placed(items.size());
    std::vector<double> gap(items.size(), 0);
    std::vector<int> weight(items.size(), 0);
    double natural = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const PrintedItem& it = items[i];
      if (it.bar) {
        placed[i].width = (lastLine && i + 1 == items.size()) ? 6 : 1;
      } else {
        double w = cell;
        if (it.accidental > 0) w += am.horizontalAdvance(QString(it.accidental, u'♯'));
        if (it.accidental < 0) w += -it.accidental * (flatWidth + 1);
        w += it.dots * (page.dotGap + 2 * dotRadius);
        w += it.dashes * (page.beatGap + cell);
        placed[i].width = w;
      }
      natural += placed[i].width;
      if (i + 1 < items.size()) {
        if (joined(i, i + 1)) {
          gap[i] = page.noteGap;
          weight[i] = 1;
        } else if (it.bar || items[i + 1].bar) {
          gap[i] = page.barGap;
          weight[i] = 2;
        } else {
          gap[i] = page.beatGap;
          weight[i] = 2;
        }
        natural += gap[i];
      }
    }
    int weights = 0;
    for (int w : weight) weights += w;
    const double spare = std::max(0.0, (right - page.margin) - natural);
    double x = page.margin;
    for (size_t i = 0; i < items.size(); ++i) {
      placed[i].left = x;
      x += placed[i].width + gap[i] + (weights > 0 ? spare * weight[i] / weights : 0);
    }
    // Whole pixels keep the digits, bar lines and underlines crisp.
    for (Placed& pl : placed) pl.left = std::round(pl.left);

    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const int barTop = base - digitHeight - 5;
    const int barBottom = base + 6;
    for (size_t i = 0; i < items.size(); ++i) {
      const PrintedItem& it = items[i];
      const Placed& pl = placed[i];
      if (it.bar) {
        if (pl.width > 1) {  // the closing double bar: thin, then thick
          p.fillRect(QRectF(pl.left, barTop, 1, barBottom - barTop), Qt::black);
          p.fillRect(QRectF(pl.left + 3, barTop, 3, barBottom - barTop), Qt::black);
        } else {
          p.fillRect(QRectF(pl.left, barTop, 1, barBottom - barTop), Qt::black);
        }
        continue;
      }
      double dx = pl.left;
      p.setPen(Qt::black);
      // Sharps and flats stand raised before the digit, half its height.
      if (it.accidental > 0) {
        const QString sign(it.accidental, u'♯');
        p.setFont(accidentalFont);
        p.drawText(QPointF(dx, base - digitHeight / 2.0), sign);
        dx += am.horizontalAdvance(sign);
      }
      for (int f = 0; f < -it.accidental; ++f)
        dx += Flat(p, dx, base - digitHeight / 2.0, digitHeight * 0.6) + 1;
      p.setPen(Qt::black);
      p.setFont(digitFont);
      const QString digit(QChar(u'0' + it.degree));
      const double digitLeft = dx + (cell - dm.horizontalAdvance(digit)) / 2.0;
      p.drawText(QPointF(std::round(digitLeft), base), digit);
      p.setPen(Qt::NoPen);
      const double centre = dx + cell / 2.0;
      double after = dx + cell;
      for (int d = 0; d < it.dots; ++d) {
        Dot(p, after + page.dotGap + dotRadius, base - digitHeight / 2.0, dotRadius);
        after += page.dotGap + 2 * dotRadius;
      }
      for (int d = 0; d < it.dashes; ++d) {
        const double left = after + page.beatGap;
        p.fillRect(QRectF(left + 2, base - digitHeight / 2 - 1, cell - 4, 2), Qt::black);
        after = left + cell;
      }
      // Underlines: level k runs on through the following notes of the beat that have it too.
      for (int level = 1; level <= it.underlines; ++level) {
        const int y = base + 2 + level * page.underlineStep - 1;
        const bool continues =
            i + 1 < items.size() && joined(i, i + 1) && items[i + 1].underlines >= level;
        const double end = continues ? placed[i + 1].left : pl.left + pl.width;
        p.fillRect(QRectF(pl.left, y, end - pl.left, 1), Qt::black);
      }
      for (int o = 0; o < std::abs(it.octave); ++o) {
        const double cy = it.octave > 0
            ? base - digitHeight - 4 - dotRadius - o * 4
            : base + 2 + it.underlines * page.underlineStep + 3 + dotRadius + o * 4;
        Dot(p, centre, cy, dotRadius);
      }
    }
  }
  return image;
}

}  // namespace tindral
