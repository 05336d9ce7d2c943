#include <algorithm>

#include "EngravingLayout.h"
#include "KeyName.h"

// Steps 2, 6 and 7 of the engraver: what stands on the page around the systems.

namespace tindral {

QString KeyText(const WrittenScore& s, bool unicode, int* accidentals, int transpose) {
  char letter = s.keyLetter ? s.keyLetter : 'C';
  int base = 60;
  for (const auto& k : KeyLetters)
    if (k.letter == letter) base = k.key;
  int shift = ((s.book.midTune - base) % 12 + 12) % 12;
  if (shift > 6) shift -= 12;
  if (transpose != 0) {
    const KeyName name = UsualKeyName(s.book.midTune + transpose);
    letter = name.letter;
    shift = name.accidental;
  }
  if (accidentals) *accidentals = shift;
  QString text;
  if (unicode) text = QString(std::abs(shift), shift > 0 ? u'♯' : u'♭');
  return text + QChar(letter);
}

namespace {

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The song the heading is of: the first part's that comes from one.
const EngravingRow* SongRow(std::span<const EngravingRow> parts) {
  for (const EngravingRow& part : parts)
    if (part.song) return &part;
  return nullptr;
}

const SongPart* SongPartOf(const EngravingRow& part) {
  return part.song && part.songPart < part.song->parts.size() ? &part.song->parts[part.songPart] : nullptr;
}

// A part's starting state: its changes before its first event (each part begins with the key,
// time and tempo that hold where it starts, then those written before its first note).
bool Starting(const SongChange& c) { return c.event == 0; }

// The last of the starting changes of that kind.
const SongChange* FirstChange(const SongPart& part, SongChangeKind kind) {
  const SongChange* found = nullptr;
  for (const SongChange& c : part.changes) {
    if (!Starting(c)) break;
    if (c.kind == kind) found = &c;
  }
  return found;
}

// The written bytes of a span, when the part knows its text.
std::string_view Bytes(const EngravingRow& part, Span span) {
  if (span.end <= span.begin || span.end > part.songText.size()) return {};
  return part.songText.substr(span.begin, span.end - span.begin);
}

// A key change as written: its degree (1, or 6 for a minor key), letter and accidentals; the
// letter spelled as the text spells it, or by its usual name once moved `transpose` semitones.
struct KeyWords {
  int degree = 1;
  char letter = 'C';
  int accidentals = 0;
};

KeyWords KeyOf(const EngravingRow& part, const SongChange& c, int transpose) {
  KeyWords k;
  k.degree = c.minor ? 6 : 1;
  const std::string_view token = Bytes(part, c.span);
  const std::size_t eq = token.find('=');
  if (transpose == 0 && eq != std::string_view::npos && eq + 1 < token.size()) {
    const char letter = static_cast<char>(token[eq + 1] & ~0x20);
    if (letter >= 'A' && letter <= 'G') {
      k.letter = letter;
      for (char ch : token.substr(eq + 2)) k.accidentals += ch == '#' ? 1 : ch == 'b' ? -1 : 0;
      return k;
    }
  }
  const KeyName name = UsualKeyName(c.tonic + (c.minor ? 9 : 0) + transpose);
  k.letter = name.letter;
  k.accidentals = name.accidental;
  return k;
}

QString KeyString(const KeyWords& k) {
  return QStringLiteral("%1=").arg(k.degree) + QString(std::abs(k.accidentals), k.accidentals > 0 ? u'♯' : u'♭') +
         QChar(k.letter);
}

QString Number(double v) {
  return std::abs(v - std::round(v)) < 1e-6 ? QString::number(std::llround(v)) : QString::number(v, 'f', 1);
}

// "♩=100", "♩.=60", "♪=120"; another beat unit as its fraction of a whole note.
QString TempoString(const SongChange& c) {
  const Fraction b = c.beat;
  QString unit;
  if (b == Fraction(1, 4)) unit = QStringLiteral("♩");
  else if (b == Fraction(3, 8)) unit = QStringLiteral("♩.");
  else if (b == Fraction(1, 8)) unit = QStringLiteral("♪");
  else if (b == Fraction(3, 16)) unit = QStringLiteral("♪.");
  else unit = QStringLiteral("%1/%2").arg(b.num).arg(b.den);
  return unit + QStringLiteral("=") + Number(c.beatsPerMinute);
}

QString TimeString(const SongChange& c) { return QStringLiteral("%1/%2").arg(c.beats).arg(c.beatUnit); }

// What a part's heading or caption says of its key, time and tempo.
struct PartWords {
  KeyWords key;
  QString time, tempo;
  bool operator==(const PartWords& o) const {
    return key.degree == o.key.degree && key.letter == o.key.letter && key.accidentals == o.key.accidentals &&
           time == o.time && tempo == o.tempo;
  }
};

PartWords WordsOf(const EngravingRow& part, const RowLayout& row) {
  PartWords w;
  const SongPart* song = SongPartOf(part);
  const SongChange* key = song ? FirstChange(*song, SongChangeKind::Key) : nullptr;
  if (key) {
    w.key = KeyOf(part, *key, part.transpose);
  } else {
    int accidentals = 0;
    w.key.letter = KeyText(*part.score, false, &accidentals, part.transpose).back().toLatin1();
    w.key.accidentals = accidentals;
  }
  const SongChange* time = song ? FirstChange(*song, SongChangeKind::Time) : nullptr;
  if (time) w.time = TimeString(*time);
  else if (song) w.time = QStringLiteral("4/4");  // a song's metre when it names none
  else if (row.beatsPerBar > 0) w.time = QStringLiteral("%1/4").arg(row.beatsPerBar);
  if (song) {
    // A song without a tempo token shows none (it plays at the default).
    const SongChange* tempo = FirstChange(*song, SongChangeKind::Tempo);
    if (tempo && tempo->span.end > tempo->span.begin) w.tempo = TempoString(*tempo);
  } else {
    w.tempo = QStringLiteral("♩=%1").arg(part.score->book.beat);
  }
  return w;
}

QString WordsText(const PartWords& w) {
  QString text = KeyString(w.key);
  if (!w.time.isEmpty()) text += QStringLiteral("  ") + w.time;
  if (!w.tempo.isEmpty()) text += QStringLiteral("  ") + w.tempo;
  return text;
}

// Room for `text` at `size` pixels, generous for any sans-serif font: a Chinese character is
// as wide as the size.
double TextWidth(const QString& text, double size) {
  double w = 0;
  for (QChar c : text) w += c.unicode() >= 0x2E80 ? 1.0 : 0.62;
  return w * size;
}

constexpr double kNameSize = 0.7;  // of the unit: instrument names left of the staves
constexpr double kIndent = 2.0;    // units: the first system of a page to hand out

}  // namespace

bool HasLayoutWord(const EngravingRow& part, std::string_view word) {
  if (!part.song) return false;
  for (const Span& s : part.song->layout)
    if (Bytes(part, s) == word) return true;
  return false;
}

PageFrame FramePage(std::span<const EngravingRow> parts, const std::vector<RowLayout>& rows,
                    const EngravingStyle& style, const Measures& m) {
  PageFrame f;
  const bool several = parts.size() > 1;
  const EngravingRow* song = SongRow(parts);
  f.barNumbers = !(song && HasLayoutWord(*song, "NoBarNums"));
  f.bracket = several;
  if (style.forWindow) {
    f.sharedHeading = parts.size() == 1;
    f.rowNumbers = several;
    f.firstLeft = f.laterLeft = style.margin + (several ? m.rowLabel : 0);
    return f;
  }
  f.sharedHeading = parts.size() == 1;
  if (several) {
    f.sharedHeading = true;
    const PartWords first = WordsOf(parts[0], rows[0]);
    for (std::size_t p = 1; p < parts.size(); ++p) f.sharedHeading = f.sharedHeading && WordsOf(parts[p], rows[p]) == first;
  }
  for (const EngravingRow& part : parts) {
    const SongPart* sp = SongPartOf(part);
    QString name = sp && !sp->instrument.empty() ? OneLine(Utf8(sp->instrument)) : QString();
    // A lone part is named only when its text names it; several are told apart by their
    // instruments.
    if (name.isEmpty() && several) name = OneLine(part.instrument);
    f.nameWidth = std::max(f.nameWidth, name.isEmpty() ? 0.0 : TextWidth(name, kNameSize * m.u) + 0.4 * m.u);
    f.names.push_back(std::move(name));
  }
  const double bracketRoom = several ? 0.9 * m.u : 0;
  const double indent = song && HasLayoutWord(*song, "NoIndent") ? 0 : kIndent * m.u;
  f.laterLeft = style.margin + bracketRoom;
  f.firstLeft = style.margin + std::max(indent, f.nameWidth) + bracketRoom;
  // A name never takes more than half the page.
  f.firstLeft = std::min(f.firstLeft, style.margin + 0.5 * (style.width - 2 * style.margin));
  return f;
}

void SpanSystem(LayoutContext& ctx, bool first) {
  ctx.left = first ? ctx.frame.firstLeft : ctx.frame.laterLeft;
  ctx.available = std::max(ctx.m.u * 4, ctx.style.width - ctx.style.margin - ctx.left);
}

void IndexBars(LayoutContext& ctx, std::size_t p) {
  if (ctx.barTokens.size() < ctx.rows.size()) ctx.barTokens.resize(ctx.rows.size());
  std::vector<std::uint32_t>& bars = ctx.barTokens[p];
  bars.clear();
  const std::vector<Token>& tokens = ctx.rows[p].tokens;
  for (std::size_t k = 0; k < tokens.size(); ++k)
    if (tokens[k].kind == TokenKind::Bar) bars.push_back(static_cast<std::uint32_t>(k));
}

int BarNumberAt(const LayoutContext& ctx, std::size_t p, std::size_t token) {
  const std::vector<std::uint32_t>& bars = ctx.barTokens[p];
  const auto before = std::lower_bound(bars.begin(), bars.end(), token) - bars.begin();
  const SongPart* song = SongPartOf(ctx.parts[p]);
  const bool pickup = song && !song->bars.empty() && song->bars.front().pickup;
  return static_cast<int>(before) + (pickup ? 0 : 1);
}

QString StaffCaption(const LayoutContext& ctx, std::size_t p) {
  if (ctx.parts.size() < 2 || ctx.frame.sharedHeading) return {};
  if (ctx.style.forWindow) return PartCaption(ctx.parts[p], ctx.rows[p]);
  return WordsText(WordsOf(ctx.parts[p], ctx.rows[p]));
}

std::vector<ChangeMark> ChangesWithin(const EngravingRow& part, std::size_t first, std::size_t last) {
  std::vector<ChangeMark> out;
  const SongPart* song = SongPartOf(part);
  if (!song) return out;
  for (const SongChange& c : song->changes) {
    if (Starting(c) || c.event < first || c.event > last) continue;
    QString text;
    switch (c.kind) {
      case SongChangeKind::Key: text = KeyString(KeyOf(part, c, part.transpose)); break;
      case SongChangeKind::Time: text = TimeString(c); break;
      case SongChangeKind::Tempo: text = TempoString(c); break;
    }
    if (!out.empty() && out.back().event == c.event) {
      out.back().text += QStringLiteral("  ") + text;
    } else {
      out.push_back({c.event, text});
    }
  }
  return out;
}

QString HeadingWords(const LayoutContext& ctx) {
  QString words = ctx.style.title;
  if (const EngravingRow* song = SongRow(ctx.parts))
    for (const SongHeader& h : song->song->headers) words += QStringLiteral("\n") + Utf8(h.name) + u'=' + Utf8(h.value);
  if (ctx.frame.sharedHeading)
    for (std::size_t p = 0; p < ctx.parts.size(); ++p) words += u'\n' + WordsText(WordsOf(ctx.parts[p], ctx.rows[p]));
  return words;
}

double LayHeading(LayoutContext& ctx, std::vector<Glyph>& glyphs) {
  const EngravingStyle& style = ctx.style;
  const Measures& m = ctx.m;
  double y = style.margin;
  const double inner = style.width - 2 * style.margin;
  const EngravingRow* songRow = SongRow(ctx.parts);
  const Song* song = songRow ? songRow->song : nullptr;
  const auto header = [&](std::string_view name) { return song ? OneLine(Utf8(song->Header(name))) : QString(); };
  const auto line = [&](const QString& text, double size, double height, bool centred, bool right) {
    glyphs.push_back({GlyphKind::Text, QRectF(style.margin, y, inner, height), text, size, centred, -1, {}, right});
  };
  QString title = header("title");
  if (title.isEmpty()) {
    title = OneLine(style.title);
  } else if (style.forWindow && !style.title.isEmpty()) {
    // The window's own words for a lone part (its row, instrument and file) over the song's.
    line(OneLine(style.title), 0.6 * m.u, 0.8 * m.u, false, false);
    y += 0.9 * m.u;
  }
  if (const QString dedication = header("dedication"); !dedication.isEmpty()) {
    line(dedication, 0.6 * m.u, 0.8 * m.u, true, false);
    y += 0.9 * m.u;
  }
  if (!title.isEmpty()) {
    line(title, 1.1 * m.u, 1.4 * m.u, true, false);
    y += 1.6 * m.u;
  }
  for (const char* name : {"subtitle", "subsubtitle"}) {
    if (const QString sub = header(name); !sub.isEmpty()) {
      line(sub, 0.8 * m.u, 1.0 * m.u, true, false);
      y += 1.1 * m.u;
    }
  }
  // Poet and lyricist at the left, composer and arranger at the right, one a line.
  std::vector<QString> left, right;
  for (const char* name : {"poet", "lyricist", "meter", "piece"})
    if (QString v = header(name); !v.isEmpty()) left.push_back(std::move(v));
  for (const char* name : {"composer", "arranger", "opus"})
    if (QString v = header(name); !v.isEmpty()) right.push_back(std::move(v));
  for (std::size_t k = 0; k < std::max(left.size(), right.size()); ++k) {
    if (k < left.size()) line(left[k], 0.65 * m.u, 0.9 * m.u, false, false);
    if (k < right.size()) line(right[k], 0.65 * m.u, 0.9 * m.u, false, true);
    y += 0.95 * m.u;
  }
  if (!ctx.frame.sharedHeading) return y;

  // Key and time at the left, the tempo under them.
  const PartWords words = WordsOf(ctx.parts[0], ctx.rows[0]);
  const double textSize = 0.8 * m.u;
  const double charWidth = 0.75 * textSize;  // generous: room for any sans-serif font
  const double h = 1.1 * m.u;
  double x = style.margin;
  const auto text = [&](const QString& t, double size) {
    const QRectF box(x, y, charWidth * size / textSize * t.size(), h);
    glyphs.push_back({GlyphKind::Text, box, t, size, false, 0, {}});
    x += box.width();
    return box;
  };
  QRectF key = text(QStringLiteral("%1=").arg(words.key.degree), textSize);
  const int accidentals = words.key.accidentals;
  const double accH = 0.7 * h;
  for (int k = 0; k < std::abs(accidentals); ++k) {
    const double w = accidentals > 0 ? m.sharpWidth : m.flatWidth;
    glyphs.push_back({accidentals > 0 ? GlyphKind::Sharp : GlyphKind::Flat,
                      QRectF(x, y + 0.05 * h, w * 0.9, accH), {}, 0, false, 0, {}});
    x += w;
  }
  key = key.united(text(QString(QChar(words.key.letter)), textSize));
  x += 0.6 * m.u;
  if (!words.time.isEmpty()) text(words.time, textSize);
  y += h;
  x = style.margin;
  QRectF tempo = key;
  if (!words.tempo.isEmpty()) {
    tempo = text(words.tempo, 0.7 * m.u);
    y += h;
  }
  for (std::size_t p = 0; p < ctx.parts.size(); ++p) ctx.headerMarks.push_back({static_cast<int>(p), key, tempo});
  return y + 0.3 * m.u;
}

// The staves' notes and bar lines are read-only to the engraving's users; the blocks behind
// the views are the engraving's own.
void MoveDown(EngravedSystem& system, double dy) {
  system.box.translate(0, dy);
  for (EngravedStaff& staff : system.staves) {
    staff.top += dy;
    staff.baseline += dy;
    staff.bottom += dy;
    for (QRectF& u : staff.underlines) u.translate(0, dy);
    for (Glyph& g : staff.texts) g.box.translate(0, dy);
    for (Glyph& g : staff.songGlyphs) g.box.translate(0, dy);
    for (const EngravedNote& n : staff.notes) {
      auto& note = const_cast<EngravedNote&>(n);
      note.digit.translate(0, dy);
      note.box.translate(0, dy);
    }
    for (const EngravedBarLine& bar : staff.barLines) const_cast<EngravedBarLine&>(bar).box.translate(0, dy);
  }
}

// Does nothing if the content already fills the height, or if there are no systems, which also
// keeps n from being zero in the division.
void SpreadLines(LayoutContext& ctx, Engraving& e) {
  const double height = ctx.style.height;
  if (height <= e.size.height() || e.systems.empty()) return;
  // Equal gaps below the header and between lines; the last line's own gap below its
  // staves is no longer needed at the foot.
  const double gap = ctx.SystemGap();
  const auto n = static_cast<double>(e.systems.size());
  const double each = (height - e.size.height() + gap + (n - 1) * gap) / n;
  // Line s moves by the s + 1 new gaps above it less the s old ones. With 300 to spare, a gap of
  // 20 and 3 lines, `each` is 360 / 3 = 120 and the shifts are 120, 220 and 320, the last being
  // the spare height plus the foot's old gap. Rounding down keeps the shifts whole.
  const auto shift = [&](std::size_t s) { return std::floor((s + 1) * each - s * gap); };
  // A single part's key stands within the header, above this limit, and stays where it is.
  for (HeaderMark& h : ctx.headerMarks)  // the parts' captions, in the first line
    if (h.key.top() >= e.header.bottom()) h.key.translate(0, shift(0)), h.tempo.translate(0, shift(0));
  for (std::size_t s = 0; s < e.systems.size(); ++s) MoveDown(e.systems[s], shift(s));
  e.size.setHeight(height);
}

void PlaceMarks(const LayoutContext& ctx, Engraving& e) {
  const Measures& m = ctx.m;
  for (std::size_t p = 0; p < ctx.parts.size(); ++p) {
    const WrittenScore& score = *ctx.parts[p].score;
    const HeaderMark* head = nullptr;
    for (const HeaderMark& h : ctx.headerMarks)
      if (h.part == static_cast<int>(p)) head = &h;
    for (const Finding& f : score.findings) {
      EngravedMark mark{QRectF(), f.where, f.kind, QString::fromStdString(f.chinese),
                        QString::fromStdString(f.english), static_cast<int>(p), std::nullopt};
      switch (f.kind) {
        case FindingKind::NoKey:
          if (head) mark.box = head->key;
          break;
        case FindingKind::TempoMissing:
        case FindingKind::TempoNotNumber:
          if (head) mark.box = head->tempo;
          break;
        case FindingKind::ReadingEnded: {
          if (e.systems.front().staves.empty()) break;  // dropped: marked once laid out again
          const EngravedStaff& staff = e.systems.front().staves[p];
          mark.box = QRectF(ctx.frame.firstLeft, staff.baseline - m.digitHeight - 0.1 * m.u, 2 * m.cell,
                            m.digitHeight + 0.2 * m.u);
          break;
        }
        case FindingKind::SignInWord:
        case FindingKind::KeyOutOfRange:
        case FindingKind::DurationNotPositive:
        case FindingKind::Song:
          if (const EngravedNote* note = e.NoteAtText(static_cast<int>(p), f.where)) {
            mark.box = note->box.adjusted(-0.1 * m.u, -0.1 * m.u, 0.1 * m.u, 0.1 * m.u);
            mark.event = note->event;
          }
          break;
      }
      if (!mark.box.isNull()) e.marks.push_back(std::move(mark));
    }
  }
}

}  // namespace tindral
