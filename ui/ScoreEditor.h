#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "JlyReader.h"
#include "WrittenScore.h"

class QSyntaxHighlighter;

namespace tindral {

// One row's score text in an editor, shown as the reader reads it: the key line, the tempo,
// notes, their signs and bar lines in colours of their own, every character the reader ignores
// halfway to the background, the likely mistakes underlined (the reason as a tip), and the
// sounding note lit; every colour follows the palette, readable on a light or a dark theme.
// The reading it shows must be of this editor's own text (UTF-8 of toPlainText()), so that its
// byte offsets fall on this text. User-interface thread only.
class ScoreEditor : public QPlainTextEdit {
  Q_OBJECT

 public:
  ScoreEditor(int row, QWidget* parent = nullptr);
  ~ScoreEditor() override;

  int Row() const { return row_; }

  // The text as the row reads it: UTF-8, "\n" line ends.
  std::string Utf8() const { return toPlainText().toStdString(); }

  // Colours and marks the text by `score`, a reading of exactly this text (not kept).
  void ShowReading(const tindral::WrittenScore& score);
  // The same for a jianpu-ly text, by the spans of the song the reader made of it: notes,
  // their lengths, octave and accidental marks, bar lines, headers, lyric lines, commands and
  // the LilyPond blocks kept, each in a colour of its own; the findings underlined. The cursor
  // maps to the events of part `part` (from 0), the one the row plays (its Written() events,
  // one per event of the part), and a syllable of its verses to the note that takes it.
  void ShowSong(const tindral::SongReading& reading, std::size_t part);

  // The event whose digit or signs the cursor stands on or just after, or whose syllable in a
  // lyric line the cursor stands in or just after; none elsewhere.
  std::optional<std::size_t> EventAtCursor() const;
  // Puts the cursor on the event's digit and scrolls it into sight.
  void PutCursorOn(std::size_t event);
  // Puts the cursor at a place of the text (line and column in characters, 1-based).
  void PutCursorAt(tindral::TextPos where);
  // Puts the cursor at byte `offset` of the text's UTF-8 as last shown, and scrolls it into sight.
  void PutCursorAtByte(std::size_t offset);
  // Lights the event sounding now (none: nothing lit).
  void LightEvent(std::optional<std::size_t> event);
  // Lights the syllable sung now in its lyric line: bytes [begin, end) of the text's UTF-8 as
  // last shown (none: nothing lit).
  void LightSyllable(std::optional<std::pair<std::size_t, std::size_t>> bytes);
  const std::optional<std::pair<std::size_t, std::size_t>>& LitSyllable() const { return litSyllable_; }

  // What the marks say, for the list below the text: place and reason (Chinese).
  struct Mark {
    tindral::TextPos where;
    QString reason;
  };
  const std::vector<Mark>& Marks() const { return marks_; }

  // Characters of one colour within a line (UTF-16 positions from the line's start).
  struct Span {
    int start = 0, length = 0;
    int kind = 0;  // which colour: key, tempo, note, sign, bar line (and a jianpu-ly text's own)
    bool operator==(const Span&) const = default;
  };

 protected:
  bool viewportEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;  // a new palette: the colours follow it

 private:
  int DocumentPosition(std::size_t byteOffset) const;
  int DocumentPosition(tindral::TextPos where) const;
  std::size_t ByteOffset(int documentPosition) const;
  // ShowReading's steps, for `score` of this text (`utf8`).
  void ColourText(const tindral::WrittenScore& score, const std::string& utf8);
  void UnderlineFindings(const tindral::WrittenScore& score);
  void MapBytes();  // utf16OfByte_ for the text now
  void ColourSong(const tindral::SongReading& reading, std::size_t part, const std::string& utf8);
  void UnderlineSongFindings(const tindral::SongReading& reading);
  // Hands the spans of each block to the highlighter.
  void ApplySpans(std::vector<std::vector<Span>> spans);
  void UpdateSelections();

  int row_;
  QSyntaxHighlighter* highlighter_;
  // UTF-16 position of each byte offset of the text's UTF-8, and the reverse; made by
  // ShowReading for the text it was given.
  std::vector<int> utf16OfByte_;
  std::vector<std::size_t> eventBegins_, eventEnds_;  // byte offsets, one per event
  // Of a jianpu-ly text, the syllables of the played part's verses by their bytes, with the
  // event that takes each (kNoEvent for none), in text order.
  struct Syllable {
    std::size_t begin, end;
    std::uint32_t event;
  };
  std::vector<Syllable> syllables_;
  struct Underline {
    int start, length;
    QString reason;
  };
  std::vector<Underline> underlines_;
  std::vector<Mark> marks_;
  std::optional<std::size_t> lit_;
  std::optional<std::pair<std::size_t, std::size_t>> litSyllable_;  // bytes of the text
};

}  // namespace tindral
