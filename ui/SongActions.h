#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PlaySession.h"
#include "SessionSignals.h"
#include "SongDocument.h"
#include "WindowPrompts.h"

class QMenu;
class QWidget;

namespace tindral {

class WindowMemory;

// The songs of 文件: 新建曲目, 打开曲目…, 保存曲目, 另存为… and 最近的曲目 (kept in the settings as
// the names' bytes). It owns the song document, puts a song's rows into the session, and says
// the window's title (the song's name, * for changes) as the rows change. The window stops the
// rows before a song replaces them (rowsGoing) and shows the new ones (rowsReplaced). On the
// user-interface thread.
class SongActions : public QObject {
  Q_OBJECT

 public:
  // Asks for a song file to open, or (`forSaving`) a name to save as; none when cancelled.
  using SongChooser = std::function<std::optional<QString>(bool forSaving)>;

  // `session`, `events` (its listener) and `prompts` must outlive the actions; dialogs open
  // over `window`.
  SongActions(PlaySession& session, const SessionSignals& events, const WindowPrompts& prompts,
              QWidget* window);

  // Adds the songs' entries to the 文件 menu.
  void AddTo(QMenu* file);
  QMenu* RecentMenu() const { return recentMenu_; }
  void SetSongChooser(SongChooser chooser) { chooseSong_ = std::move(chooser); }
  // The dialogs open in the folder of the song chosen last, also at a later start (WindowMemory;
  // `memory` must outlive the actions).
  void SetMemory(WindowMemory* memory) { memory_ = memory; }
  // Asked before a song or 新建曲目 replaces the rows: false keeps them (the editors' unsaved
  // text was not let go).
  void SetMayReplaceRows(std::function<bool()> ask) { mayReplaceRows_ = std::move(ask); }

  // As TFmMain's of the same names (UntMain.h).
  bool OpenSong(const QString& path);
  bool OpenSongFile(const std::string& file);
  bool SaveSong();
  bool SaveSongAs();
  void NewSong();
  const QString& SongPath() const { return songPath_; }
  const std::string& SongFile() const { return document_.File(); }
  bool SongChanged() const { return document_.Changed(session_.Rows()); }
  bool MayCloseSong() { return songPath_.isEmpty() || MayDropRows(); }
  // With changes, asks 保存 / 不保存 / 取消; true when the rows may go.
  bool MayDropRows();
  QStringList RecentSongs() const;
  // The rows as they are now are no change to the song (the rows the program starts with, or
  // rows to go without a second question).
  void TakeRowsAsSaved() { document_.MarkSaved(session_.Rows()); }

 signals:
  void rowsGoing();     // a song or 新建曲目 is about to replace the rows
  void rowsReplaced();  // it has
  void titleChanged(const QString& title, bool modified);  // modified: the title's [*] shows

 private:
  void PutRows(const RowSet& rows);
  std::optional<QString> ChooseSong(bool forSaving);  // chooseSong_, the choice remembered  // into the session, then rowsReplaced
  bool WriteSong(const std::string& file);
  void SongSaved(const std::string& file);  // remembered, and the title
  void ShowState();
  void KeepRecent(const std::string& file, bool remember);
  void FillRecentMenu();
  void OpenRecent(const std::string& file);

  PlaySession& session_;
  const WindowPrompts& prompts_;
  QWidget* window_;
  WindowMemory* memory_ = nullptr;
  SongDocument document_;
  QString songPath_;  // absolute; "" for none; as shown (document_.File() decoded)
  QMenu* recentMenu_ = nullptr;
  SongChooser chooseSong_;
  std::function<bool()> mayReplaceRows_;
};

}  // namespace tindral
