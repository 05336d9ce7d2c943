#pragma once

#include <QByteArray>
#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <map>
#include <cstddef>
#include <optional>

#include "EditableText.h"
#include "FileStamp.h"
#include "PlaySession.h"

class QFileSystemWatcher;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTimer;

namespace tindral {

class ScoreEditor;

// The editors beside the score: a tab per row that has a score, each holding the row's text as
// the row reads it, a list of the likely mistakes below, and saving. The rows' texts live in the
// session: an edit asks for it through textEdited, and Reload shows what the rows read then.
// User-interface thread only.
class ScoreEditorPane : public QWidget {
  Q_OBJECT

 public:
  // Asks the user `text` with `buttons` and returns the one chosen (by default a message box).
  using Question = std::function<QMessageBox::StandardButton(const QString& text,
                                                             QMessageBox::StandardButtons buttons)>;

  // `session` must outlive the pane.
  explicit ScoreEditorPane(const tindral::PlaySession& session, QWidget* parent = nullptr);
  ~ScoreEditorPane() override;

  void SetQuestion(Question question) { question_ = std::move(question); }
  // Asks for the name of a new score's file at its first save (by default a save dialog),
  // given the suffix of its language ("jly" for jianpu-ly text, "txt" for a classic score); none
  // when the user cancels. A name without a suffix is given that one.
  using NameChooser = std::function<std::optional<QString>(const QString& suffix)>;
  void SetNameChooser(NameChooser chooser) { chooseName_ = std::move(chooser); }
  void SetNameChooser(std::function<std::optional<QString>()> chooser) {
    chooseName_ = [chooser = std::move(chooser)](const QString&) { return chooser(); };
  }
  // The save dialog's filter for a new file of `suffix`'s language.
  static QString NewFileFilter(const QString& suffix);

  // A tab for every row that has a reading, made from the text its file held; every tab shows
  // its row's reading. A tab whose row read its file anew takes the new text unless it holds
  // changes of its own. With `row`, only that row has a new reading. A text of more than
  // kMaxEditedBytes is not edited here: its tab says so (TooLongNote), and nothing of the text
  // is decoded or shown.
  void Reload(int row = -1);

  // Opening a tab lays out and colours the whole text, and every edit makes the row read the
  // whole text again and colours what that reading wrote, all on this thread: on our machines
  // about 1 s to open and 80 ms a keystroke per megabyte (a file of 100 MB would hold the
  // window for minutes and take gigabytes). Above a megabyte typing lags; real scores are a few
  // kilobytes. Desktop editors draw such a line too (large-file modes). Bytes of the file.
  static constexpr std::size_t kMaxEditedBytes = std::size_t{1} << 20;
  // What the tab of a row too long to edit says, for `bytes` of text (Chinese).
  static QString TooLongNote(std::size_t bytes);
  // The note of `row`'s tab when its text is too long to edit here; null otherwise.
  QLabel* TooLongLabelOf(int row) const;

  ScoreEditor* EditorOf(int row) const;
  ScoreEditor* CurrentEditor() const;
  void ShowRow(int row);  // the row's tab comes to the front

  // Writes the row's text to its file in the file's own charset and line ends, in full or not at
  // all. False when it was not written (the user said no, or it could not be: the user is told).
  // A file that changed since the tab read it (another program, another window) is not written
  // over without a question: 保存我的 (QMessageBox::Save) / 重新载入 (Reset: the tab takes
  // the file's text) / 取消.
  bool Save(int row);
  // 转换为 jianpu-ly 文本: the classic text of `row`'s tab becomes jianpu-ly text that plays the
  // same notes (ClassicAsJianpuLy), as one edit that undo takes back. False, and the user told,
  // when the row holds no classic score.
  bool ConvertToJianpuLy(int row);
  bool SaveAll();  // every tab with changes; false at the first that was not saved
  bool HasChanges() const;
  // With changes, asks 保存 / 不保存 / 取消, naming the scores; true when the pane may close
  // (saved or dropped).
  bool MayClose();

  // Looks at the tabs' files now (the watcher does it a moment after each change, or PollTimer
  // every second for names Qt cannot give back as their bytes): a file that
  // changed while its tab holds no changes is read again; with changes, ChangedBar offers
  // 重新载入 / 保留我的修改; a file gone, or no longer a regular file, is said in the tab.
  void CheckFiles();

  QTabWidget* Tabs;
  QListWidget* Findings;  // the current tab's likely mistakes; a click puts the cursor there
  QWidget* ChangedBar;    // over the tabs while the current tab's file changed under its changes
  QPushButton* BtnReload;
  QPushButton* BtnKeepMine;
  QTimer* PollTimer;  // runs while a tab's file (or its folder) has a name that is not UTF-8

 signals:
  // The text of `row`'s editor changed: UTF-8, "\n" line ends.
  void textEdited(int row, const QByteArray& utf8);
  // The file of `row` changed on disk while its tab held no changes: the row is to read it anew.
  void fileChangedOutside(int row);
  // The cursor of the current tab moved (the view outlines the note it stands on).
  void cursorMoved(int row);
  // A new score was saved for the first time, as `file` (the name's bytes): the row is to be
  // named so.
  void fileNamed(int row, const QByteArray& file);

 private:
  struct Tab {
    ScoreEditor* editor = nullptr;  // null for a text too long to edit here
    QLabel* tooLong = nullptr;      // in its place, saying so
    QWidget* Page() const;
    bool Modified() const;
    tindral::EditableText original;  // as the file was when last opened or saved
    std::string fileName;
    QString sent;  // the text last given to the row (colouring also says the text changed)
    // The file as last seen (opened, saved, read again): what tells a change from outside; none
    // while it names no regular file. And its bytes as last read or written: what a save
    // would write over.
    std::optional<tindral::FileStamp> stamp;
    std::string readBytes;
    QString trouble;         // said in the tab: "文件已删除", "不是普通文件", or nothing
    bool changedOutside = false;  // the file changed while the tab held changes
  };
  void AddChangedBar();
  void AddWatch();
  void RememberFile(Tab& tab);  // remembers the file as it is now (what tells a change from outside)
  // The text a tab holds changes of its own against, read again from its file, as the
  // 重新载入 button does.
  void TakeFilesText(int row);
  // Whether the tab's file holds other bytes than the tab last read or wrote (the file's text
  // now, when it is a regular file, in `now`).
  bool ChangedSinceRead(const Tab& tab, std::string* now = nullptr) const;
  void ShowChangedBar();
  void SendText(int row, bool always = false);  // gives the row its editor's text, when it is new
  void CloseTabsOfOtherFiles();
  // The tab, holding no changes, takes its row's new reading of its file.
  void TakeNewReading(Tab& tab, const tindral::Row& row);
  // Save's steps: the name of a new score's file; whether a file changed since it was read may
  // be written over (asks); the bytes to write (may ask to write UTF-8); the writing (the user
  // is told why it failed). False or none: not saved.
  bool NameNewFile(Tab& tab);
  QString NewFileSuffix(const Tab& tab) const;
  bool MayWriteOver(int row, const Tab& tab);
  std::optional<tindral::SavedBytes> BytesToSave(const Tab& tab);
  bool WriteFile(Tab& tab, const std::string& bytes, bool named);
  ScoreEditor* OpenTab(const tindral::Row& row);  // null for a text too long to edit
  void CloseTab(int row);
  void Retitle(int row);
  void ShowFindings();
  void Watch();

  const tindral::PlaySession& session_;
  std::map<int, Tab> tabs_;  // by row
  Question question_;
  NameChooser chooseName_;
  QFileSystemWatcher* watcher_;
  QLabel* changedLabel_;
};

}  // namespace tindral
