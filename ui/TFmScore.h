#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Engraving.h"
#include "PlaySession.h"
#include "WrittenScore.h"

class QPushButton;
class QScrollArea;
class QTimer;

namespace tindral {
class ScoreCanvas;
}

// The score view (乐谱): the rows that have a file, stacked as the parts of one score in
// numbered notation. While the music plays, every row's sounding note is lit, in step with
// what is heard (the players' own clock, less the output's latency), and the view scrolls to
// keep it in sight; a click on a note asks to play every row from that moment; 停止 asks to
// end them all. It shows the session's rows as they were last read and reads no file itself:
// whoever owns the session calls Reload when the rows are read again. Not modal; runs on the
// user-interface thread.
class TFmScore : public QWidget {
  Q_OBJECT

 public:
  // `session` must outlive the view.
  explicit TFmScore(const tindral::PlaySession& session, QWidget* parent = nullptr);
  ~TFmScore() override;

  // Lays out the rows' current readings (their instruments and names too).
  void Reload();
  // Lights the notes sounding now and keeps them in sight (also run by HighlightTimer).
  void UpdateHighlight();

  // What the view shows: one part per row that has a file.
  struct Part {
    int row;  // 0-15
    std::shared_ptr<const tindral::RowReading> reading;  // kept while shown
    const tindral::WrittenScore& score;                  // reading->Written()
  };
  const std::vector<Part>& Parts() const { return parts_; }
  const tindral::Engraving& Layout() const { return engraving_; }
  // The lit notes: (part, event).
  const std::vector<std::pair<int, std::size_t>>& Highlighted() const { return highlighted_; }

  // Asks to play every row from the start of `event` of part `part` (what a click on it does).
  void PlayFromNote(int part, std::size_t event);

  QPushButton* BtnStop;
  QScrollArea* ScrollArea;
  QTimer* HighlightTimer;  // once a frame (16 ms) while the view shows

 signals:
  void stopRequested();
  // Every row is to play from `ms` into its score.
  void playFromRequested(qint64 ms);

 protected:
  // The layout follows the width of the scroll area's viewport.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Lay();

  const tindral::PlaySession& session_;
  std::vector<Part> parts_;
  tindral::Engraving engraving_;
  tindral::ScoreCanvas* canvas_;
  std::vector<std::pair<int, std::size_t>> highlighted_;
};
