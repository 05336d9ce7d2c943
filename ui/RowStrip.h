#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

#include "PlaySession.h"
#include "PlayRules.h"
#include "SessionSignals.h"
#include "TBrowseBtn.h"
#include "TMyEdit.h"
#include "TMyTrackBar.h"

class QAction;
class QComboBox;
class QLabel;
class QToolButton;
class QWidget;

namespace tindral {

// The main window's sixteen rows: each row's label, file box, 浏览... button, instrument list (typing
// on it searches the names: InstrumentFilter), volume slider with its value, and the 独奏 and 静音
// toggles, made in the window at their places of design time (after the controls made
// before them, in tab order). They show the session's rows, hearing its changes themselves, and say
// what the user asks of a row through the signals; whoever owns the session connects them. On
// the user-interface thread.
class RowStrip : public QObject {
  Q_OBJECT

 public:
  // Makes the rows in `window`. `session` and `events` (its listener) must outlive the strip.
  RowStrip(const PlaySession& session, const SessionSignals& events, QWidget* window);

  const std::array<QLabel*, kRowCount>& Labels() const { return labels_; }  // 乐谱1: ... 乐谱16:
  const std::array<TMyEdit*, kRowCount>& Edits() const { return edits_; }
  const std::array<TBrowseBtn*, kRowCount>& BrowseBtns() const { return browse_; }
  const std::array<QComboBox*, kRowCount>& InstrumentBoxes() const { return instruments_; }
  const std::array<TMyTrackBar*, kRowCount>& VolumeBars() const { return volumes_; }
  const std::array<QLabel*, kRowCount>& VolumeTexts() const { return volumeTexts_; }  // "10"
  const std::array<QToolButton*, kRowCount>& SoloButtons() const { return solos_; }
  const std::array<QToolButton*, kRowCount>& MuteButtons() const { return mutes_; }
  // The keys of the row that has the focus (the last one that had it; the first row before):
  // 独奏 Alt+S and 静音 Alt+M, for the window to add and its menu to list.
  const std::vector<QAction*>& RowKeys() const { return rowKeys_; }
  // Inside each file box at its right, shown for a row that plays one part of a song of several:
  // the file and the part (RowFileCaption), "hymn.jly · 2 Alto".
  const std::array<QLabel*, kRowCount>& PartCaptions() const { return partCaptions_; }

  // Marks row `row`'s box with why Play would not read its file (FindFileProblem), or clears it.
  void CheckFile(int row);
  // Marks it with `why` ("" clears it): what Play found.
  void MarkFile(int row, const QString& why) { edits_[row]->SetFileProblem(why); }
  // Every row that did not start says why on its box.
  void ShowPlayed(const PlaySession::PlayResult& result);
  // Which rows' boxes are empty.
  std::array<bool, kRowCount> EmptyRows() const;

 signals:
  // The user typed a name (the file system's bytes) into row `row`'s box.
  void fileNameEdited(int row, const QByteArray& name);
  void browseClicked(int row);
  void instrumentChosen(int row, int program);
  void volumeChosen(int row, int position);
  void soloChosen(int row, bool on);
  void muteChosen(int row, bool on);
  // A click on the row's label, or its box's context menu: 显示乐谱; and 新建乐谱 (jianpu-ly)
  // or 新建经典乐谱 (`classic`) for an empty row with no score; 转换为 jianpu-ly 文本 for a row
  // whose score is classic.
  void scoreWanted(int row);
  void newScoreWanted(int row, bool classic);
  void convertWanted(int row);
  // Local files (the file system's bytes) dropped on row `row`'s box.
  void filesDropped(const std::vector<std::string>& files, int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;  // drops on the boxes, label clicks

 private:
  void MakeLabels(QWidget* window);
  void MakeRow(int row, const QStringList& instrumentNames, QWidget* window);
  void ShowMenu(TMyEdit* edit, const QPoint& at);
  void MakeToggles(int row, QWidget* window);
  void MakeKeys(QWidget* window);
  void ShowRow(int row);  // the row's name, instrument, volume, solo and mute as the session has them
  // What the row's reading tells: its part's caption, and the language in the label's tooltip.
  void ShowReading(int row);

  const PlaySession& session_;
  std::array<QLabel*, kRowCount> labels_{};
  std::array<TMyEdit*, kRowCount> edits_{};
  std::array<TBrowseBtn*, kRowCount> browse_{};
  std::array<QComboBox*, kRowCount> instruments_{};
  std::array<TMyTrackBar*, kRowCount> volumes_{};
  std::array<QLabel*, kRowCount> partCaptions_{};
  std::array<QLabel*, kRowCount> volumeTexts_{};
  std::array<QToolButton*, kRowCount> solos_{};
  std::array<QToolButton*, kRowCount> mutes_{};
  std::vector<QAction*> rowKeys_;
  int focusedRow_ = 0;  // the row whose controls last had the focus
};

}  // namespace tindral
