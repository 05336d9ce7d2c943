/*
 * Draws a laid-out engraving with a QPainter, given the part of the page to show. The backgrounds
 * of lit notes and syllables and the outlined note's frame go down first, then the glyphs of that
 * area in the engraving's order. On a raster device the digits are held back and drawn as one
 * glyph run, which goes out before a finding's mark and once more at the end; elsewhere they are
 * drawn at once as text. The caller's painter state is saved before all this and restored after
 * it.
 */
#include "EngravingPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace tindral {

namespace {

QFont PrintFont(double pixelSize) {
  QFont f;
  f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"),
                 QStringLiteral("sans-serif")});
  // The pixel size has to be a positive whole number: 13.6 becomes 14, and 0.3, which would round
  // to 0, becomes 1.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  return f;
}

// Drawn by hand: the fonts' own flat is thin and faint at these sizes.
void PaintFlat(QPainter& p, const QRectF& box, double pen) {
  p.setPen(QPen(Qt::black, pen));
  p.setBrush(Qt::NoBrush);
  // Half a pen inward, so that the stem's left edge lies on the box's edge rather than outside it.
  const double stem = box.left() + pen / 2;
  const double base = box.bottom(), height = box.height(), w = box.width() * 0.85;
  p.drawLine(QPointF(stem, base - height), QPointF(stem, base));
  QPainterPath bowl;
  bowl.moveTo(stem, base - height * 0.42);
  // The bowl leaves the stem 42% of the way up and returns to its foot. The second control point
  // lies at 1.25 w, but a cubic only leans towards its control points: halfway along it is 0.375 *
  // (0.9 + 1.25), about 0.81 w, from the stem.
  bowl.cubicTo(stem + w * 0.9, base - height * 0.62, stem + w * 1.25, base - height * 0.2, stem, base);
  p.drawPath(bowl);
}

void PaintSharp(QPainter& p, const QRectF& box, double pen) {
  p.setPen(QPen(Qt::black, pen));
  const double w = box.width(), h = box.height();
  // The uprights are staggered, the left one starting 8% lower and the right one ending 8% higher,
  // and both cross strokes rise by a tenth of the height, drawn heavier than the uprights.
  const double x1 = box.left() + w * 0.35, x2 = box.left() + w * 0.7;
  p.drawLine(QPointF(x1, box.top() + h * 0.08), QPointF(x1, box.bottom()));
  p.drawLine(QPointF(x2, box.top()), QPointF(x2, box.bottom() - h * 0.08));
  QPen thick(Qt::black, pen * 1.8);
  p.setPen(thick);
  p.drawLine(QPointF(box.left() + w * 0.1, box.top() + h * 0.4), QPointF(box.right(), box.top() + h * 0.3));
  p.drawLine(QPointF(box.left() + w * 0.1, box.top() + h * 0.75), QPointF(box.right(), box.top() + h * 0.65));
}

// A tie's or slur's arc: a crescent from the box's bottom corners, thickest at its middle.
void PaintArc(QPainter& p, const QRectF& b, double pen) {
  const double w = b.width(), h = b.height();
  // The middle of a cubic gets three quarters of its control points' height, so 1.3 h gives a top
  // at 0.975 h, just inside the box. The lower edge's control points are `thick` further down,
  // which leaves 0.75 of that in the middle: with h 10 and pen 1, `thick` is 1.6 and the crescent
  // is 1.2 deep there, before its outline. The cap at half the height keeps a flat arc from
  // filling up.
  const double thick = std::min(h * 0.5, pen * 1.6);
  QPainterPath path;
  path.moveTo(b.left(), b.bottom());
  path.cubicTo(b.left() + w * 0.2, b.bottom() - h * 1.3, b.right() - w * 0.2, b.bottom() - h * 1.3, b.right(), b.bottom());
  path.cubicTo(b.right() - w * 0.2, b.bottom() - h * 1.3 + thick, b.left() + w * 0.2, b.bottom() - h * 1.3 + thick,
               b.left(), b.bottom());
  p.setPen(QPen(Qt::black, pen * 0.5));
  p.setBrush(Qt::black);
  p.drawPath(path);
}

// Repeat bar lines: thick, thin and dots facing the music repeated.
void PaintRepeat(QPainter& p, const QRectF& b, double pen, GlyphKind kind, double unit) {
  const double thick = 2.5 * pen, gap = 0.15 * unit, r = std::max(1.2, 0.085 * unit);
  const double midY = b.center().y();
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const auto dots = [&](double x) {
    p.drawEllipse(QPointF(x, midY - 0.22 * unit), r, r);
    p.drawEllipse(QPointF(x, midY + 0.22 * unit), r, r);
  };
  if (kind == GlyphKind::RepeatBegin) {
    double x = b.left();
    p.fillRect(QRectF(x, b.top(), thick, b.height()), Qt::black);
    x += thick + gap;
    p.fillRect(QRectF(x, b.top(), pen, b.height()), Qt::black);
    dots(x + pen + gap + r);
  } else if (kind == GlyphKind::RepeatEnd) {
    // The mirror image of RepeatBegin, worked out leftwards from the right edge, so that the thick
    // line ends flush with the box.
    double x = b.right() - thick;
    p.fillRect(QRectF(x, b.top(), thick, b.height()), Qt::black);
    x -= gap + pen;
    p.fillRect(QRectF(x, b.top(), pen, b.height()), Qt::black);
    dots(x - gap - r);
  } else {
    // Both ways: laid outwards from the box's centre, without regard to the box's width.
    const double cx = b.center().x();
    p.fillRect(QRectF(cx - thick / 2, b.top(), thick, b.height()), Qt::black);
    p.fillRect(QRectF(cx - thick / 2 - gap - pen, b.top(), pen, b.height()), Qt::black);
    p.fillRect(QRectF(cx + thick / 2 + gap, b.top(), pen, b.height()), Qt::black);
    dots(cx - thick / 2 - gap - pen - gap - r);
    dots(cx + thick / 2 + gap + pen + gap + r);
  }
}

// 𝄋: a slanted S through a stroke, a dot either side.
void PaintSegno(QPainter& p, const QRectF& b, double pen) {
  const double w = b.width(), h = b.height();
  QPainterPath s;
  s.moveTo(b.left() + w * 0.8, b.top() + h * 0.25);
  s.cubicTo(b.left() + w * 0.7, b.top(), b.left() + w * 0.15, b.top() + h * 0.05, b.left() + w * 0.25, b.top() + h * 0.35);
  s.cubicTo(b.left() + w * 0.35, b.top() + h * 0.55, b.left() + w * 0.85, b.top() + h * 0.5, b.left() + w * 0.75, b.top() + h * 0.75);
  s.cubicTo(b.left() + w * 0.65, b.top() + h * 1.0, b.left() + w * 0.2, b.top() + h * 0.95, b.left() + w * 0.2, b.top() + h * 0.75);
  // Without this a brush left by an earlier glyph would fill the S.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, pen * 1.4));
  p.drawPath(s);
  p.setPen(QPen(Qt::black, pen));
  p.drawLine(QPointF(b.left() + w * 0.1, b.bottom()), QPointF(b.right() - w * 0.1, b.top()));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const double r = std::max(1.0, w * 0.09);
  p.drawEllipse(QPointF(b.left() + w * 0.12, b.top() + h * 0.55), r, r);
  p.drawEllipse(QPointF(b.right() - w * 0.12, b.top() + h * 0.45), r, r);
}

// 𝄌: a ring crossed by a vertical and a horizontal stroke reaching past it.
void PaintCoda(QPainter& p, const QRectF& b, double pen) {
  const QPointF c = b.center();
  // The ring takes 64% of the box each way, so the strokes stand out 18% of it at either end.
  const double rx = b.width() * 0.32, ry = b.height() * 0.32;
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, pen * 1.3));
  p.drawEllipse(c, rx, ry);
  p.setPen(QPen(Qt::black, pen));
  p.drawLine(QPointF(c.x(), b.top()), QPointF(c.x(), b.bottom()));
  p.drawLine(QPointF(b.left(), c.y()), QPointF(b.right(), c.y()));
}

// The digits 0-7 of `font` shaped once, and drawn together: a digit drawn as text is shaped
// again at every drawing, which costs a screen of a few hundred digits more than the rest of
// its painting. Drawn where drawText would draw them (baseline at the given point).
class DigitRun {
 public:
  // Only on a screen or image: files (SVG, PDF) keep the digits as text.
  DigitRun(const QFont& font, const QPainter& p) {
    // Returning here leaves `glyphs_` empty, which is how Usable() says that the digits must be
    // drawn as text.
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster) return;
    // The string is in digit order, so the glyph at index d is that of digit d; Add relies on
    // this.
    QTextLayout layout(QStringLiteral("01234567"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // One glyph a digit from one font, else drawText is the way.
    if (runs.size() == 1 && runs.front().glyphIndexes().size() == 8) {
      run_ = runs.front();
      glyphs_ = run_.glyphIndexes();
    }
  }
  bool Usable() const { return !glyphs_.isEmpty(); }

  // Only when Usable(), and with a digit from 0 to 7: it is an index into `glyphs_` and is not
  // checked here.
  void Add(int digit, QPointF baseline) {
    indexes_.push_back(glyphs_[digit]);
    positions_.push_back(baseline);
  }
  void Draw(QPainter& p) {
    if (indexes_.isEmpty()) return;
    // `run_` gives up its eight shaped glyphs for the queued ones, while `glyphs_` keeps the table
    // for later digits. The positions are already page coordinates, hence the origin at (0, 0)
    // below.
    run_.setGlyphIndexes(indexes_);
    run_.setPositions(positions_);
    p.setPen(Qt::black);
    p.drawGlyphRun(QPointF(0, 0), run_);
    // The queue is emptied so that the next Draw, after a mark or at the end, does not paint these
    // digits again.
    indexes_.clear();
    positions_.clear();
  }

 private:
  QGlyphRun run_;
  QList<quint32> glyphs_, indexes_;
  QList<QPointF> positions_;
};

// The highlighted notes' backgrounds and the outlined note's frame, under the glyphs.
void PaintHighlights(QPainter& p, const Engraving& e, const QRectF& area, const PaintOptions& options, double pen) {
  for (const auto& [part, event] : options.highlighted) {
    // The lookup may give null, for an event without a note here; such an entry is passed over.
    if (const EngravedNote* note = e.FindNote(part, event); note && note->box.intersects(area))
      p.fillRect(note->box, options.highlight);
  }
  for (const auto& [part, event, verse] : options.litSyllables) {
    if (const Glyph* syllable = e.FindSyllable(part, event, verse); syllable && syllable->box.intersects(area))
      p.fillRect(syllable->box, options.highlight);
  }
  if (!options.outlined) return;
  const auto [part, event] = *options.outlined;
  if (const EngravedNote* note = e.FindNote(part, event); note && note->box.intersects(area)) {
    p.setPen(QPen(options.outline, pen * 1.5));
    p.setBrush(Qt::NoBrush);
    // The box grows by one pen and the stroke is 1.5 pens wide, so its inner edge stays a quarter
    // of a pen clear of the note's box.
    p.drawRoundedRect(note->box.adjusted(-pen, -pen, pen, pen), 2 * pen, 2 * pen);
  }
}

// Paints the glyphs of an engraving one after another, in black; the digits go into one run
// where the device allows it, drawn before the marks that lie over them and at the end.
class GlyphPainter {
 public:
  // `unit`: the engraving's unit in pixels; `pen`: the width of its lines.
  GlyphPainter(QPainter& p, double unit, double pen, bool marks)
      : p_(p), u_(unit), pen_(pen), marks_(marks), digitFont_(PrintFont(unit)), digits_(digitFont_, p) {
    // The digits' advances, measured once; the font is set again only after a text of its own.
    const QFontMetricsF digitMetrics(digitFont_);
    for (int d = 0; d < 8; ++d) advance_[d] = digitMetrics.horizontalAdvance(QChar(u'0' + d));
  }

  // The painter keeps the pen and brush of the glyph before, so a case sets those it draws with;
  // fillRect needs neither. Where digits are queued, a glyph painted here ends up under the digits
  // still waiting, even those that came before it. A kind that must lie over them has to draw the
  // queue first, as Mark does.
  void Paint(const Glyph& g) {
    const QRectF& b = g.box;
    switch (g.kind) {
      case GlyphKind::Digit: Digit(g); break;
      case GlyphKind::Text: Text(g); break;
      case GlyphKind::Sharp: PaintSharp(p_, b, pen_ * 0.8); break;
      case GlyphKind::Flat: PaintFlat(p_, b, pen_ * 1.1); break;
      case GlyphKind::OctaveDotAbove:
      case GlyphKind::OctaveDotBelow:
      case GlyphKind::AugmentationDot:
        p_.setPen(Qt::NoPen);
        p_.setBrush(Qt::black);
        p_.drawEllipse(b);
        break;
      case GlyphKind::Dash:
      case GlyphKind::Underline:
      case GlyphKind::BarLine:
      case GlyphKind::Bracket:
        p_.fillRect(b, Qt::black);
        break;
      case GlyphKind::DoubleBarLine:
        // Both strokes lie inside the box, and what is left between them is the gap. At unit 20
        // Measures::BarWidth gives 6, and two strokes of 1.2 leave 3.6.
        p_.fillRect(QRectF(b.left(), b.top(), pen_, b.height()), Qt::black);
        p_.fillRect(QRectF(b.right() - pen_, b.top(), pen_, b.height()), Qt::black);
        break;
      case GlyphKind::FinalBarLine:
        p_.fillRect(QRectF(b.left(), b.top(), pen_, b.height()), Qt::black);
        p_.fillRect(QRectF(b.right() - 2.5 * pen_, b.top(), 2.5 * pen_, b.height()), Qt::black);
        break;
      case GlyphKind::Mark: Mark(b); break;
      case GlyphKind::Arc: PaintArc(p_, b, pen_); break;
      case GlyphKind::Rule: p_.fillRect(b, Qt::black); break;
      case GlyphKind::Volta:
      case GlyphKind::VoltaClosed:
        p_.setPen(QPen(Qt::black, pen_));
        p_.setBrush(Qt::NoBrush);
        p_.drawLine(QPointF(b.left(), b.bottom()), b.topLeft());
        p_.drawLine(b.topLeft(), b.topRight());
        if (g.kind == GlyphKind::VoltaClosed) p_.drawLine(b.topRight(), QPointF(b.right(), b.bottom()));
        break;
      case GlyphKind::RepeatBegin:
      case GlyphKind::RepeatEnd:
      case GlyphKind::RepeatBoth: PaintRepeat(p_, b, pen_, g.kind, u_); break;
      case GlyphKind::Crescendo:
      case GlyphKind::Decrescendo: {
        p_.setPen(QPen(Qt::black, pen_));
        const bool opens = g.kind == GlyphKind::Crescendo;
        // The two lines meet at the left for a crescendo and at the right for a decrescendo, and
        // run to the corners of the other end.
        const QPointF point(opens ? b.left() : b.right(), b.center().y());
        const double x = opens ? b.right() : b.left();
        p_.drawLine(point, QPointF(x, b.top()));
        p_.drawLine(point, QPointF(x, b.bottom()));
        break;
      }
      case GlyphKind::Segno: PaintSegno(p_, b, pen_); break;
      case GlyphKind::Coda: PaintCoda(p_, b, pen_); break;
      case GlyphKind::Fermata: {
        PaintArc(p_, b, pen_);
        p_.setPen(Qt::NoPen);
        p_.setBrush(Qt::black);
        const double r = std::max(1.2, 0.07 * u_);
        p_.drawEllipse(QPointF(b.center().x(), b.bottom() - r), r, r);
        break;
      }
      case GlyphKind::ItalicText: Text(g, true); break;
    }
  }

  // Must follow the last Paint: nothing else draws the digits queued since the last mark. With no
  // queue it does nothing.
  void Finish() { digits_.Draw(p_); }

 private:
  void Digit(const Glyph& g) {
    const QRectF& b = g.box;
    // The result indexes `advance_` and the run's glyphs, so it is held to 0-7: empty text counts
    // as 0, and a "9" as 7.
    const int d = g.text.isEmpty() ? 0 : std::clamp(g.text[0].unicode() - u'0', 0, 7);
    if (digits_.Usable()) {
      // Centred by the digit's advance, with the box's bottom as baseline: an advance of 12 in a
      // box from 100 to 112.8 starts at 100.4.
      digits_.Add(d, QPointF(b.center().x() - advance_[d] / 2, b.bottom()));
      return;
    }
    if (!digitFontSet_) {
      p_.setFont(digitFont_);
      digitFontSet_ = true;
    }
    p_.setPen(Qt::black);
    p_.drawText(QPointF(b.center().x() - advance_[d] / 2, b.bottom()), g.text);
  }

  void Text(const Glyph& g, bool italic = false) {
    QFont font = PrintFont(g.textSize);
    if (italic) {
      font.setItalic(true);
      font.setBold(true);
    }
    p_.setFont(font);
    // The painter now holds another font, so the next digit drawn as text has to set its own
    // again. Any other code here that changes the font must clear this too.
    digitFontSet_ = false;
    p_.setPen(Qt::black);
    // `centred` wins when both flags are set.
    const Qt::Alignment across = g.centred ? Qt::AlignHCenter : g.rightAligned ? Qt::AlignRight : Qt::AlignLeft;
    p_.drawText(g.box, across | Qt::AlignVCenter, g.text);
  }

  // A finding's frame, over the digits drawn so far.
  void Mark(const QRectF& b) {
    // Digits that come after the mark start a new run. The queue is drawn even with marks turned
    // off.
    digits_.Draw(p_);
    if (!marks_) return;
    p_.setPen(QPen(QColor(210, 30, 30), pen_));
    p_.setBrush(Qt::NoBrush);
    p_.drawRoundedRect(b, 0.15 * u_, 0.15 * u_);
  }

  QPainter& p_;
  const double u_, pen_;
  const bool marks_;
  const QFont digitFont_;
  double advance_[8] = {};
  bool digitFontSet_ = false;
  // Has to stay declared after `digitFont_`: members are initialised in the order of their
  // declaration, and this one shapes its digits with that font.
  DigitRun digits_;
};

}  // namespace

void PaintEngraving(QPainter& p, const Engraving& e, const QRectF& area, const PaintOptions& options) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double u = e.Unit();
  // Never thinner than 1: a unit of 10 would give 0.6 and gets 1, a unit of 30 gets 1.8. Unlike
  // Measures::line it is not rounded.
  const double pen = std::max(1.0, 0.06 * u);
  PaintHighlights(p, e, area, options, pen);
  // Made anew for each painting, since it looks at this painter's device to choose between a glyph
  // run and text; the digits are shaped once here, however many follow.
  GlyphPainter glyphs(p, u, pen, options.marks);
  for (const Glyph& g : e.Glyphs(area)) glyphs.Paint(g);
  glyphs.Finish();
  p.restore();
}

}  // namespace tindral
