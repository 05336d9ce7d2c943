#pragma once

#include <QWidget>
#include <cstddef>
#include <utility>
#include <vector>

#include "Engraving.h"
#include "WrittenScore.h"

class QPushButton;
class QScrollArea;
class QTimer;
class TFmMain;

namespace tindral {
class ScoreCanvas;
}

// The score view (乐谱): the rows that have a file, stacked as the parts of one score in
// numbered notation. While the music plays, every row's sounding note is lit, in step with
// what is heard (the players' own clock, less the output's latency), and the view scrolls to
// keep it in sight; a click on a note plays every row from that moment; 停止 ends them all.
// Not modal; it reads the files again at every Play. Runs on the user-interface thread.
class TFmScore : public QWidget {
  Q_OBJECT

 public:
  explicit TFmScore(TFmMain& main);
  ~TFmScore() override;

  // Reads the rows' files again and lays them out.
  void Reload();
  // Lights the notes sounding now and keeps them in sight (also run by HighlightTimer).
  void UpdateHighlight();

  // What the view shows: one part per row that has a file.
  struct Part {
    int row;  // 0-15
    tindral::WrittenScore score;
  };
  const std::vector<Part>& Parts() const { return parts_; }
  const tindral::Engraving& Layout() const { return engraving_; }
  // The lit notes: (part, event).
  const std::vector<std::pair<int, std::size_t>>& Highlighted() const { return highlighted_; }

  // Plays every row from the start of `event` of part `part` (what a click on it does).
  void PlayFromNote(int part, std::size_t event);

  QPushButton* BtnStop;
  QScrollArea* ScrollArea;
  QTimer* HighlightTimer;  // once a frame (16 ms) while the view shows

 protected:
  // The layout follows the width of the scroll area's viewport.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Lay();

  TFmMain& main_;
  std::vector<Part> parts_;
  tindral::Engraving engraving_;
  tindral::ScoreCanvas* canvas_;
  std::vector<std::pair<int, std::size_t>> highlighted_;
};
