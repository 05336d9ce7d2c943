#include "ScoreEditor.h"

#include <QHelpEvent>
#include <QPalette>
#include <QSignalBlocker>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <string_view>

#include "ScoreText.h"
#include "UiFont.h"

namespace tindral {

namespace {

enum Kind {
  kIgnored, kKey, kTempo, kNote, kSign, kBar,
  // A jianpu-ly text's own: a note's length marks (q s d h, dots, dashes), its octave marks
  // (' , < >), its accidentals (# b), headers (title= ...), lyric lines, commands (marks,
  // jumps, \ words), and LilyPond blocks kept as written.
  kLength, kOctave, kAccidental, kHeader, kLyric, kCommand, kLilyPond,
};

// `colour` (drawn for a light background) as it reads on `base`: on a dark background the
// same hue and saturation at the mirrored lightness, and never darker than 180 of 255, so that
// a dark blue becomes a light one (a contrast of 4.5 or more on a background darker than 50).
QColor OnBase(const QColor& colour, const QColor& base) {
  if (base.lightness() >= 128) return colour;
  const QColor hsl = colour.toHsl();
  return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), std::max(255 - hsl.lightness(), 180));
}

// The sounding note's background: a light yellow under dark text, a dark one under light text.
QColor LitBackground(const QPalette& palette) {
  const QColor light(255, 226, 140);
  if (palette.color(QPalette::Base).lightness() >= 128) return light;
  const QColor hsl = light.toHsl();
  return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), 255 - hsl.lightness());
}

// The colours of each kind in `palette`: the notes in the text's own colour, what the reader
// ignores halfway between the text and the background, the rest in hues of their own that
// keep their contrast on a light or a dark background.
QTextCharFormat FormatOf(int kind, const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base), text = palette.color(QPalette::Text);
  QTextCharFormat f;
  switch (kind) {
    case kKey: f.setForeground(OnBase(QColor(0, 110, 150), base)); f.setFontWeight(QFont::Bold); break;
    case kTempo: f.setForeground(OnBase(QColor(140, 60, 160), base)); f.setFontWeight(QFont::Bold); break;
    case kNote: f.setForeground(text); f.setFontWeight(QFont::Bold); break;
    case kSign: f.setForeground(OnBase(QColor(0, 130, 60), base)); break;
    case kBar: f.setForeground(OnBase(QColor(90, 90, 200), base)); break;
    case kLength: f.setForeground(OnBase(QColor(0, 120, 120), base)); break;
    case kOctave: f.setForeground(OnBase(QColor(0, 130, 60), base)); f.setFontWeight(QFont::Bold); break;
    case kAccidental: f.setForeground(OnBase(QColor(180, 70, 0), base)); f.setFontWeight(QFont::Bold); break;
    case kHeader: f.setForeground(OnBase(QColor(120, 80, 0), base)); break;
    case kLyric: f.setForeground(OnBase(QColor(150, 30, 90), base)); break;
    case kCommand: f.setForeground(OnBase(QColor(140, 60, 160), base)); f.setFontItalic(true); break;
    case kLilyPond:
      f.setForeground(OnBase(QColor(110, 110, 70), base));
      f.setFontItalic(true);
      break;
    default:
      f.setForeground(QColor((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                             (text.blue() + base.blue()) / 2));
      break;
  }
  return f;
}

// Colours each block by the spans of the last reading, in positions within the block. A block
// keeps the spans it was coloured with, so that a new reading colours again only the blocks
// whose spans changed (typing changes one line; colouring every line again would cost more
// than reading and engraving the score).
class Highlighter : public QSyntaxHighlighter {
 public:
  // Colours `editor`'s document in the editor's palette.
  explicit Highlighter(QPlainTextEdit* editor)
      : QSyntaxHighlighter(editor->document()), editor_(editor) {}
  using Spans = std::vector<ScoreEditor::Span>;

  // `spans`: one list per block, by start, not overlapping.
  void SetSpans(std::vector<Spans> spans) {
    // While no line came or went since the last spans, each block holds the spans it had then
    // at its number (a block the editor changed meanwhile was coloured again with them): the
    // blocks to colour again are among those whose spans differ from the last, found by
    // comparing the lists, without walking the whole document's blocks.
    const bool sameLines = spans.size() == spans_.size() && document()->blockCount() == static_cast<int>(spans.size());
    std::swap(spans_, spans);
    if (sameLines) {
      for (std::size_t k = 0; k < spans_.size(); ++k) {
        if (spans_[k] == spans[k]) continue;
        const QTextBlock block = document()->findBlockByNumber(static_cast<int>(k));
        const auto* applied = static_cast<const Applied*>(block.userData());
        if (block.isValid() && (!applied || applied->spans != spans_[k])) rehighlightBlock(block);
      }
      return;
    }
    int number = 0;  // counted: asking a block its number is a search of the document
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next(), ++number) {
      const auto* applied = static_cast<const Applied*>(block.userData());
      if (!applied || applied->spans != SpansOf(number)) rehighlightBlock(block);
    }
  }

 protected:
  void highlightBlock(const QString& text) override {
    // Everything not read as something is ignored by the reader.
    const QPalette& palette = editor_->palette();
    setFormat(0, static_cast<int>(text.size()), FormatOf(kIgnored, palette));
    const Spans& spans = SpansOf(currentBlock().blockNumber());
    for (const ScoreEditor::Span& span : spans)
      setFormat(span.start, span.length, FormatOf(span.kind, palette));
    auto* applied = new Applied;
    applied->spans = spans;
    setCurrentBlockUserData(applied);
  }

 private:
  struct Applied : QTextBlockUserData {
    Spans spans;
  };
  const Spans& SpansOf(int block) const {
    static const Spans none;
    return block >= 0 && block < static_cast<int>(spans_.size()) ? spans_[block] : none;
  }

  QPlainTextEdit* editor_;
  std::vector<Spans> spans_;
};

bool IsSign(char c) {
  return std::string_view("^vV#bB-+.").find(c) != std::string_view::npos;
}

}  // namespace

ScoreEditor::ScoreEditor(int row, QWidget* parent) : QPlainTextEdit(parent), row_(row) {
  setObjectName(QStringLiteral("ScoreEditor%1").arg(row + 1));
  QFont font = tindral::UiFont(QStringLiteral("Monospace"), 14);
  font.setStyleHint(QFont::Monospace);
  setFont(font);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  highlighter_ = new Highlighter(this);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateSelections(); });
  // A line keeps its shaped glyphs: by default a text layout shapes its line again at every
  // paint, and a keystroke paints every line shown (a few hundred glyphs each) to draw one.
  connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
    const QTextBlock last = document()->findBlock(from + added);
    for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
      block.layout()->setCacheEnabled(true);
      if (block == last) break;
    }
  });
}

ScoreEditor::~ScoreEditor() = default;

void ScoreEditor::MapBytes() {
  // Where each byte of the text's UTF-8 stands in the document (UTF-16), and one past the end.
  const QString text = toPlainText();
  utf16OfByte_.clear();
  for (int i = 0; i < text.size(); ++i) {
    const char32_t c = text[i].isHighSurrogate() && i + 1 < text.size()
                           ? QChar::surrogateToUcs4(text[i], text[i + 1])
                           : text[i].unicode();
    const int bytes = tindral::Utf8Length(c);
    for (int b = 0; b < bytes; ++b) utf16OfByte_.push_back(i);
    if (c >= 0x10000) ++i;
  }
  utf16OfByte_.push_back(static_cast<int>(text.size()));
}

void ScoreEditor::ShowReading(const tindral::WrittenScore& score) {
  MapBytes();
  syllables_.clear();
  const std::string utf8 = toPlainText().toStdString();
  ColourText(score, utf8);
  UnderlineFindings(score);
  UpdateSelections();
}

void ScoreEditor::ShowSong(const tindral::SongReading& reading, std::size_t part) {
  MapBytes();
  const std::string utf8 = toPlainText().toStdString();
  ColourSong(reading, part, utf8);
  UnderlineSongFindings(reading);
  UpdateSelections();
}

// The text's characters in the colours of what the reader read them as, and where each event
// begins and ends.
void ScoreEditor::ColourText(const tindral::WrittenScore& score, const std::string& utf8) {
  // The spans of each block, in positions within it.
  // The spans come in the text's order, so the block walks forwards with them (a search per
  // span costs more on a long text).
  std::vector<std::vector<Span>> spans(static_cast<std::size_t>(document()->blockCount()));
  QTextBlock block = document()->firstBlock();
  std::size_t number = 0;
  // The block's place, kept: asking the document for it costs a search every time.
  int blockStart = block.position(), blockEnd = blockStart + block.length();
  const auto add = [&](std::size_t from, std::size_t to, int kind) {
    if (from >= to || to > utf8.size()) return;
    const int start = DocumentPosition(from), end = DocumentPosition(to);
    if (!block.isValid() || start < blockStart) {
      block = document()->findBlock(start);
      number = static_cast<std::size_t>(block.blockNumber());
      blockStart = block.position();
      blockEnd = blockStart + block.length();
    }
    while (block.isValid() && start >= blockEnd) {
      block = block.next();
      ++number;
      blockStart = blockEnd;
      blockEnd = blockStart + block.length();
    }
    if (!block.isValid() || number >= spans.size()) return;
    spans[number].push_back({start - blockStart, end - start, kind});
  };
  const std::size_t keyEnd = std::min(utf8.find('\n'), utf8.size());
  add(0, keyEnd, kKey);
  add(score.tempoBegin, score.tempoEnd, kTempo);

  eventBegins_.clear();
  eventEnds_.clear();
  std::size_t bar = 0;
  for (const tindral::WrittenEvent& e : score.events) {
    for (; bar < score.barLines.size() && score.barLines[bar].offset < e.begin; ++bar)
      add(score.barLines[bar].offset, score.barLines[bar].offset + 1, kBar);
    eventBegins_.push_back(e.begin);
    eventEnds_.push_back(e.end);
    add(e.begin, e.begin + 1, kNote);
    for (std::size_t k = e.begin + 1; k < e.end && k < utf8.size(); ++k)
      if (IsSign(utf8[k])) add(k, k + 1, kSign);
  }
  for (; bar < score.barLines.size(); ++bar)
    add(score.barLines[bar].offset, score.barLines[bar].offset + 1, kBar);
  ApplySpans(std::move(spans));
}

void ScoreEditor::ApplySpans(std::vector<std::vector<Span>> spans) {
  // Stable: of two spans at one place the later given is coloured over the earlier.
  // A line holds a few dozen spans: sorted by insertion, in place (a stable sort's buffer for
  // each of a long text's lines costs more than the sorting).
  for (auto& block : spans)
    for (std::size_t k = 1; k < block.size(); ++k)
      for (std::size_t j = k; j > 0 && block[j].start < block[j - 1].start; --j) std::swap(block[j], block[j - 1]);
  // Colouring a line tells textChanged, though the text stays: heard by the pane, which
  // compares the whole text each time, a long text's colouring would cost its length squared.
  const QSignalBlocker quiet(this);
  static_cast<Highlighter*>(highlighter_)->SetSpans(std::move(spans));
}

namespace {

// What a character of a note's (or grace note's) bytes is: the digit, a length mark, an octave
// mark, an accidental, a tie or slur; none for the spaces between a note and its dashes.
std::optional<int> NoteCharKind(char c) {
  if ((c >= '0' && c <= '9') || c == 'x') return kNote;
  if (std::string_view("qsdh.-").find(c) != std::string_view::npos) return kLength;
  if (std::string_view("',<>").find(c) != std::string_view::npos) return kOctave;
  if (c == '#' || c == 'b') return kAccidental;
  if (c == '~' || c == '(' || c == ')') return kSign;
  return std::nullopt;
}

}  // namespace

// The characters of a jianpu-ly text in the colours of what the reader read them as, from the
// spans of the song it made (every element keeps its bytes), and where the played part's events
// and syllables are.
void ScoreEditor::ColourSong(const tindral::SongReading& reading, std::size_t played,
                             const std::string& utf8) {
  std::vector<std::vector<Span>> spans(static_cast<std::size_t>(document()->blockCount()));
  // The first byte of each line, which is a block of the document: a span's block is searched
  // for here. The spans come kind by kind, not in the text's order, and the document's own
  // search (findBlock, then the block's number and place) costs more on a long text than all
  // the rest of the colouring.
  std::vector<std::size_t> lineStarts{0};
  for (std::size_t k = utf8.find('\n'); k != std::string::npos; k = utf8.find('\n', k + 1))
    lineStarts.push_back(k + 1);
  // DocumentPosition, with the document's length asked once (each asking is a search too).
  const int last = document()->characterCount() - 1;
  const auto position = [&](std::size_t byte) {
    return utf16OfByte_.empty() ? 0 : std::min(utf16OfByte_[std::min(byte, utf16OfByte_.size() - 1)], last);
  };
  // Bytes [from, to) in `kind`, line by line (a lyric line or a LilyPond block may hold several).
  const auto add = [&](std::size_t from, std::size_t to, int kind) {
    to = std::min(to, utf8.size());
    if (from >= to) return;
    auto number = static_cast<std::size_t>(
        std::upper_bound(lineStarts.begin(), lineStarts.end(), from) - lineStarts.begin() - 1);
    for (; from < to; ++number) {
      const std::size_t lineEnd =
          number + 1 < lineStarts.size() ? std::min(lineStarts[number + 1] - 1, to) : to;
      if (lineEnd > from) {
        const int start = position(from), end = position(lineEnd);
        if (number < spans.size() && end > start)
          spans[number].push_back({start - position(lineStarts[number]), end - start, kind});
      }
      from = lineEnd + 1;
    }
  };
  const auto addSpan = [&](tindral::Span s, int kind) { add(s.begin, s.end, kind); };
  // A note's bytes, character by character (runs of one kind together).
  const auto addNote = [&](tindral::Span s) {
    std::size_t k = s.begin;
    const std::size_t end = std::min<std::size_t>(s.end, utf8.size());
    while (k < end) {
      const std::optional<int> kind = NoteCharKind(utf8[k]);
      std::size_t run = k + 1;
      while (run < end && NoteCharKind(utf8[run]) == kind) ++run;
      if (kind) add(k, run, *kind);
      k = run;
    }
  };
  // A token that opens a bracket (R{, 3[, A{): its first word.
  const auto firstWord = [&](tindral::Span s) {
    std::size_t end = s.begin;
    while (end < s.end && end < utf8.size() && utf8[end] != ' ' && utf8[end] != '\t' && utf8[end] != '\n')
      ++end;
    return tindral::Span(s.begin, end);
  };
  const tindral::Song& song = reading.song;
  if (!song.parts.empty()) played = std::min(played, song.parts.size() - 1);
  for (const tindral::SongKept& k : song.kept) addSpan(k.span, k.kind == "frets" ? kHeader : kLilyPond);
  for (const tindral::SongHeader& h : song.headers) addSpan(h.span, kHeader);
  eventBegins_.clear();
  eventEnds_.clear();
  syllables_.clear();
  for (std::size_t p = 0; p < song.parts.size(); ++p) {
    const tindral::SongPart& part = song.parts[p];
    if (part.instrumentSpan.end > part.instrumentSpan.begin) addSpan(part.instrumentSpan, kHeader);
    for (const tindral::SongVerse& v : part.verses) addSpan(v.span, kLyric);
    for (const tindral::SongChange& c : part.changes)
      addSpan(c.span, c.kind == tindral::SongChangeKind::Key ? kKey : kTempo);
    for (const tindral::SongBar& b : part.bars) addSpan(b.line, kBar);
    for (const tindral::SongStructure& st : part.structure) {
      using K = tindral::SongStructureKind;
      const bool bracket = st.kind == K::RepeatBegin || st.kind == K::RepeatEnd || st.kind == K::EndingsBegin ||
                           st.kind == K::EndingNext || st.kind == K::EndingsEnd;
      addSpan(bracket ? firstWord(st.span) : st.span, bracket ? kBar : kCommand);
    }
    for (const tindral::SongTuplet& t : part.tuplets) {
      addSpan(firstWord(t.span), kCommand);
      if (t.span.end > t.span.begin) add(t.span.end - 1, t.span.end, kCommand);
    }
    for (const tindral::SongMark& m : part.marks) addSpan(m.span, kCommand);
    for (const tindral::SongChordSymbol& c : part.chords) addSpan(c.span, kCommand);
    for (const tindral::SongGrace& g : part.graces) {
      addSpan(g.span, kCommand);  // the g and its brackets; its notes over them
      addNote(g.span);
    }
    for (const tindral::SongEvent& e : part.events) {
      if (e.kind == tindral::SongEventKind::BarsRest) {
        addSpan(e.span, kLength);
        add(e.span.begin, e.span.begin + 1, kNote);
      } else {
        addNote(e.span);
      }
    }
    for (const tindral::SongSlur& s : part.slurs) {
      addSpan(s.open, kSign);
      addSpan(s.close, kSign);
    }
    if (p != played) continue;
    for (const tindral::SongEvent& e : part.events) {
      eventBegins_.push_back(e.span.begin);
      eventEnds_.push_back(e.span.end);
    }
    for (const tindral::SongVerse& v : part.verses)
      for (const tindral::SongSyllable& syl : v.syllables) syllables_.push_back({syl.text.begin, syl.text.end, syl.event});
  }
  // Events come in text order, and a dash after a bar line makes an event of its own: the
  // begins stay sorted, as EventAtCursor's search needs.
  std::sort(syllables_.begin(), syllables_.end(),
            [](const Syllable& a, const Syllable& b) { return a.begin < b.begin; });
  ApplySpans(std::move(spans));
}

void ScoreEditor::UnderlineSongFindings(const tindral::SongReading& reading) {
  underlines_.clear();
  marks_.clear();
  for (const tindral::SongFinding& f : reading.findings) {
    const QString reason = QString::fromStdString(f.chinese);
    const int at = DocumentPosition(f.span.begin);
    const int length = std::max(1, DocumentPosition(f.span.end) - at);
    underlines_.push_back({at, length, reason});
    marks_.push_back({f.where, reason});
  }
}

// The likely mistakes the reader found, underlined, and listed (Marks).
void ScoreEditor::UnderlineFindings(const tindral::WrittenScore& score) {
  underlines_.clear();
  marks_.clear();
  for (const tindral::Finding& f : score.findings) {
    const int at = DocumentPosition(f.where);
    const QString reason = QString::fromStdString(f.chinese);
    // A note's finding underlines the note and its signs; others the character they are at.
    int length = 1;
    const std::size_t byte = ByteOffset(at);
    const auto event = std::lower_bound(eventBegins_.begin(), eventBegins_.end(), byte);
    if (event != eventBegins_.end() && *event == byte)
      length = std::max(1, DocumentPosition(eventEnds_[event - eventBegins_.begin()]) - at);
    underlines_.push_back({at, length, reason});
    marks_.push_back({f.where, reason});
  }
}

int ScoreEditor::DocumentPosition(std::size_t byteOffset) const {
  if (utf16OfByte_.empty()) return 0;
  // Never beyond the text, which an edit may have shortened since the reading.
  return std::min(utf16OfByte_[std::min(byteOffset, utf16OfByte_.size() - 1)],
                  document()->characterCount() - 1);
}

int ScoreEditor::DocumentPosition(tindral::TextPos where) const {
  const QTextBlock block = document()->findBlockByNumber(static_cast<int>(where.line) - 1);
  if (!block.isValid()) return document()->characterCount() - 1;
  // Columns count characters; the document counts UTF-16 units.
  const QString text = block.text();
  int position = 0;
  for (std::size_t column = 1; column < where.column && position < text.size(); ++column)
    position += text[position].isHighSurrogate() ? 2 : 1;
  return block.position() + position;
}

std::size_t ScoreEditor::ByteOffset(int documentPosition) const {
  const auto at = std::lower_bound(utf16OfByte_.begin(), utf16OfByte_.end(), documentPosition);
  return static_cast<std::size_t>(at - utf16OfByte_.begin());
}

std::optional<std::size_t> ScoreEditor::EventAtCursor() const {
  if (utf16OfByte_.empty()) return std::nullopt;
  const std::size_t byte = ByteOffset(textCursor().position());
  // The last event that begins at or before the cursor, if the cursor is within it or just after.
  const auto next = std::upper_bound(eventBegins_.begin(), eventBegins_.end(), byte);
  if (next != eventBegins_.begin()) {
    const std::size_t event = static_cast<std::size_t>(next - eventBegins_.begin()) - 1;
    if (byte <= eventEnds_[event]) return event;
  }
  // In a lyric line: the note of the syllable the cursor stands in or just after.
  const auto syllable = std::upper_bound(syllables_.begin(), syllables_.end(), byte,
                                         [](std::size_t b, const Syllable& s) { return b < s.begin; });
  if (syllable == syllables_.begin()) return std::nullopt;
  const Syllable& s = *(syllable - 1);
  if (byte > s.end || s.event == tindral::kNoEvent || s.event >= eventBegins_.size()) return std::nullopt;
  return s.event;
}

void ScoreEditor::PutCursorOn(std::size_t event) {
  if (event >= eventBegins_.size()) return;
  QTextCursor cursor = textCursor();
  cursor.setPosition(DocumentPosition(eventBegins_[event]));
  setTextCursor(cursor);
  ensureCursorVisible();
}

void ScoreEditor::PutCursorAtByte(std::size_t offset) {
  QTextCursor cursor = textCursor();
  cursor.setPosition(DocumentPosition(offset));
  setTextCursor(cursor);
  ensureCursorVisible();
}

void ScoreEditor::PutCursorAt(tindral::TextPos where) {
  QTextCursor cursor = textCursor();
  cursor.setPosition(DocumentPosition(where));
  setTextCursor(cursor);
  ensureCursorVisible();
}

void ScoreEditor::LightEvent(std::optional<std::size_t> event) {
  if (event && *event >= eventBegins_.size()) event.reset();
  if (event == lit_) return;
  lit_ = event;
  UpdateSelections();
}

void ScoreEditor::LightSyllable(std::optional<std::pair<std::size_t, std::size_t>> bytes) {
  if (bytes == litSyllable_) return;
  litSyllable_ = bytes;
  UpdateSelections();
}

// The marks that lie over the colours: the likely mistakes, the sounding note and the syllable
// sung.
void ScoreEditor::UpdateSelections() {
  QList<QTextEdit::ExtraSelection> selections;
  // Between an edit and its reading (an undo moves the cursor first) the marks are of the text
  // before: those beyond the text now wait for the reading.
  const int end = document()->characterCount() - 1;
  for (const Underline& u : underlines_) {
    if (u.start + u.length > end) continue;
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(document());
    s.cursor.setPosition(u.start);
    s.cursor.setPosition(u.start + u.length, QTextCursor::KeepAnchor);
    s.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    s.format.setUnderlineColor(Qt::red);
    selections << s;
  }
  if (lit_ && DocumentPosition(eventEnds_[*lit_]) <= end) {
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(document());
    s.cursor.setPosition(DocumentPosition(eventBegins_[*lit_]));
    s.cursor.setPosition(DocumentPosition(eventEnds_[*lit_]), QTextCursor::KeepAnchor);
    s.format.setBackground(LitBackground(palette()));
    selections << s;
  }
  if (litSyllable_ && DocumentPosition(litSyllable_->second) <= end) {
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(document());
    s.cursor.setPosition(DocumentPosition(litSyllable_->first));
    s.cursor.setPosition(DocumentPosition(litSyllable_->second), QTextCursor::KeepAnchor);
    s.format.setBackground(LitBackground(palette()));
    selections << s;
  }
  setExtraSelections(selections);
}

void ScoreEditor::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  // A new theme colours the text and the lit note again.
  if (event->type() == QEvent::PaletteChange) {
    const QSignalBlocker quiet(this);  // the text stays (see ColourText)
    highlighter_->rehighlight();
    UpdateSelections();
  }
}

bool ScoreEditor::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int at = cursorForPosition(help->pos()).position();
    for (const Underline& u : underlines_) {
      if (at >= u.start && at <= u.start + u.length) {
        QToolTip::showText(help->globalPos(), u.reason, viewport());
        return true;
      }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QPlainTextEdit::viewportEvent(event);
}

}  // namespace tindral
