/*
 * Keeps tabs for the session's rows, holding either an editable text or a note that the score is
 * too long, and carries text between files, editors and session. A reading arrives through Reload,
 * which fills or colours the tab; edits leave through SendText as textEdited, and a wish to have a
 * file read again leaves as fileChangedOutside. The state they share is tabs_, which remembers the
 * stamp and bytes of each file and the text last sent. A watcher, helped by a timer, runs
 * CheckFiles, and Save compares bytes before it writes over a file.
 */
#include "ScoreEditorPane.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <sys/stat.h>

#include <vector>

#include "ClassicSong.h"
#include "ExportError.h"
#include "FileNameBytes.h"
#include "OutputFile.h"
#include "ReadScoreFile.h"
#include "SaveQuestion.h"
#include "ScoreReadError.h"
#include "SystemErrorText.h"
#include "ScoreEditor.h"

namespace tindral {

// The session is held by reference and must outlive the pane. Questions and the choice of a new
// name go through the two callables set here, so the saving code never opens a dialog of its own.
ScoreEditorPane::ScoreEditorPane(const tindral::PlaySession& session, QWidget* parent)
    : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("ScoreEditorPane"));
  question_ = [this](const QString& text, QMessageBox::StandardButtons buttons) {
    return tindral::AskInMessageBox(this, QCoreApplication::translate("ScoreEditorPane", "乐谱"), text, buttons);
  };
  chooseName_ = [this](const QString& suffix) -> std::optional<QString> {
    const QString name = QFileDialog::getSaveFileName(this, QCoreApplication::translate("ScoreEditorPane", "保存乐谱"), QString(),
                                                      NewFileFilter(suffix));
    // An empty name is how the dialog tells that it was cancelled.
    if (name.isEmpty()) return std::nullopt;
    return name;
  };
  Tabs = new QTabWidget(this);
  Tabs->setObjectName(QStringLiteral("EditorTabs"));
  Findings = new QListWidget(this);
  Findings->setObjectName(QStringLiteral("Findings"));
  Findings->setMaximumHeight(110);
  // Makes ChangedBar, so it has to run before the layout below takes that widget.
  AddChangedBar();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ChangedBar);
  layout->addWidget(Tabs, 1);
  layout->addWidget(Findings);

  // Also runs when the last tab goes or a too-long note comes to the front. There is no current
  // editor then, so the list empties, the bar hides and no cursor is reported.
  connect(Tabs, &QTabWidget::currentChanged, this, [this] {
    ShowFindings();
    ShowChangedBar();
    if (ScoreEditor* editor = CurrentEditor()) emit cursorMoved(editor->Row());
  });
  connect(Findings, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    ScoreEditor* editor = CurrentEditor();
    // ShowFindings adds one item per mark in order, so the item's row is the mark's index. The
    // bounds are checked because the editor may have been given other marks since the list was
    // filled.
    const int mark = Findings->row(item);
    if (!editor || mark < 0 || mark >= static_cast<int>(editor->Marks().size())) return;
    editor->PutCursorAt(editor->Marks()[mark].where);
    editor->setFocus();
  });
  AddWatch();
}

ScoreEditorPane::~ScoreEditorPane() = default;

// One bar serves all the tabs. It is shown only for the tab in front, so both buttons act on the
// current editor.
void ScoreEditorPane::AddChangedBar() {
  ChangedBar = new QWidget(this);
  ChangedBar->setObjectName(QStringLiteral("ChangedBar"));
  // In the colours of a tip, which a theme makes stand out and stay readable, dark or light.
  ChangedBar->setAutoFillBackground(true);
  ChangedBar->setBackgroundRole(QPalette::ToolTipBase);
  changedLabel_ = new QLabel(QCoreApplication::translate("ScoreEditorPane", "文件已被其他程序修改。"), ChangedBar);
  changedLabel_->setForegroundRole(QPalette::ToolTipText);
  BtnReload = new QPushButton(QCoreApplication::translate("ScoreEditorPane", "重新载入"), ChangedBar);
  BtnKeepMine = new QPushButton(QCoreApplication::translate("ScoreEditorPane", "保留我的修改"), ChangedBar);
  auto* bar = new QHBoxLayout(ChangedBar);
  bar->addWidget(changedLabel_, 1);
  bar->addWidget(BtnReload);
  bar->addWidget(BtnKeepMine);
  ChangedBar->hide();
  connect(BtnReload, &QPushButton::clicked, this, [this] {
    if (ScoreEditor* editor = CurrentEditor()) TakeFilesText(editor->Row());
  });
  // Mine are kept: a save writes them over what the file holds now, without asking again.
  connect(BtnKeepMine, &QPushButton::clicked, this, [this] {
    if (ScoreEditor* editor = CurrentEditor()) {
      Tab& tab = tabs_.at(editor->Row());
      tab.changedOutside = false;
      std::string now;
      // What the file holds now becomes the base for comparison, so ChangedSinceRead finds nothing
      // at the next save unless the file changes once more. If the file is gone or unreadable, the
      // old base stays.
      if (ChangedSinceRead(tab, &now)) tab.readBytes = std::move(now);
    }
    ShowChangedBar();
  });
}

void ScoreEditorPane::AddWatch() {
  // Editors that save by writing a new file and renaming it end the watch of the old one: the
  // names are watched again at every look, and their folders too, for a file that comes back.
  watcher_ = new QFileSystemWatcher(this);
  // The wait of 100 ms gives a program that saves in several steps time to finish. Several signals
  // lead to several looks, but a look that finds the stamp already remembered reports nothing.
  const auto later = [this] { QTimer::singleShot(100, this, &ScoreEditorPane::CheckFiles); };
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, later);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, later);
  // The watcher takes names as Qt shows them, and one that is not UTF-8 shown names no file.
  PollTimer = new QTimer(this);
  PollTimer->setObjectName(QStringLiteral("PollTimer"));
  PollTimer->setInterval(1000);
  connect(PollTimer, &QTimer::timeout, this, &ScoreEditorPane::CheckFiles);
}

// Call this whenever the tab's text and the file have been brought together, after a read or a
// write: CheckFiles takes any other stamp for a change from outside.
void ScoreEditorPane::RememberFile(Tab& tab) { tab.stamp = tindral::StampOf(tab.fileName); }

// Compares the whole contents, not the stamp. `now` is written only when the result is true. It
// may be tab.readBytes itself, as in OpenTab, because the comparison is over before the bytes are
// moved.
bool ScoreEditorPane::ChangedSinceRead(const Tab& tab, std::string* now) const {
  std::string bytes;
  try {
    if (!tindral::ReadScoreFile(tab.fileName, bytes)) return false;  // nothing there to lose
  } catch (const tindral::ScoreReadError&) {
    return false;  // what cannot be read cannot be compared; the save says what it meets
  }
  if (bytes == tab.readBytes) return false;
  if (now) *now = std::move(bytes);
  return true;
}

// Gives up the tab's own changes. The text is not replaced here: that happens when the row has
// read its file and Reload is called. The modified mark must go before the signal, since Reload
// leaves a modified document's text alone.
void ScoreEditorPane::TakeFilesText(int row) {
  Tab& tab = tabs_.at(row);
  tab.changedOutside = false;
  if (tab.editor) tab.editor->document()->setModified(false);
  ShowChangedBar();
  emit fileChangedOutside(row);
}

void ScoreEditorPane::CheckFiles() {
  for (auto& [row, tab] : tabs_) {
    if (tab.fileName.empty()) continue;
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file counts as a regular file.
    const bool exists = ::stat(tab.fileName.c_str(), &status) == 0;
    const QString trouble = !exists                  ? QCoreApplication::translate("ScoreEditorPane", "文件已删除")
                            : !S_ISREG(status.st_mode) ? QCoreApplication::translate("ScoreEditorPane", "不是普通文件")
                                                     : QString();
    // The title is remade only when the trouble differs from the one shown, whether it has come,
    // changed or gone.
    if (trouble != tab.trouble) {
      tab.trouble = trouble;
      Retitle(row);
    }
    // The stamp is left as it was too, so a file that comes back with another stamp is taken for
    // changed at a later look.
    if (!trouble.isEmpty()) continue;  // the text stays as it is
    if (tindral::StampOf(tab.fileName) == tab.stamp) continue;
    // Remembered before anything is reported, so that one change is reported once: the next look
    // finds the same stamp.
    RememberFile(tab);
    if (tab.Modified()) {
      // Only for other bytes: a touch or a change of permissions is no edit to offer.
      if (ChangedSinceRead(tab)) tab.changedOutside = true;
    } else {
      // With nothing to lose, the row simply reads again, without a question. Too-long tabs come
      // this way as well, as they never count as modified.
      emit fileChangedOutside(row);
    }
  }
  ShowChangedBar();
  Watch();
}

// Must be called after a change of the current tab or of a changedOutside flag. An editor in Tabs
// needs its entry in tabs_, or at() throws.
void ScoreEditorPane::ShowChangedBar() {
  const ScoreEditor* editor = CurrentEditor();
  ChangedBar->setVisible(editor && tabs_.at(editor->Row()).changedOutside);
}

ScoreEditor* ScoreEditorPane::EditorOf(int row) const {
  const auto tab = tabs_.find(row);
  return tab == tabs_.end() ? nullptr : tab->second.editor;
}

ScoreEditor* ScoreEditorPane::CurrentEditor() const {
  // The cast gives null both for no tab at all and for a too-long note, which is a plain QLabel.
  return qobject_cast<ScoreEditor*>(Tabs->currentWidget());
}

void ScoreEditorPane::ShowRow(int row) {
  if (const auto tab = tabs_.find(row); tab != tabs_.end()) Tabs->setCurrentWidget(tab->second.Page());
}

// A tab made by OpenTab has either an editor or a note, never both.
QWidget* ScoreEditorPane::Tab::Page() const {
  return editor ? static_cast<QWidget*>(editor) : tooLong;
}

bool ScoreEditorPane::Tab::Modified() const { return editor && editor->document()->isModified(); }

// Sizes are in units of 1 << 20 bytes: 1572864 bytes are shown as 1.5. The limit is shifted down
// to a whole number.
QString ScoreEditorPane::TooLongNote(std::size_t bytes) {
  return QCoreApplication::translate("ScoreEditorPane", "这个乐谱文件太长（%1 MB），不能在这里编辑：请用文本编辑器修改它，"
                        "保存后这里会自动读入。编辑器最多打开 %2 MB 的乐谱。")
      .arg(static_cast<double>(bytes) / (1 << 20), 0, 'f', 1)
      .arg(kMaxEditedBytes >> 20);
}

QLabel* ScoreEditorPane::TooLongLabelOf(int row) const {
  const auto tab = tabs_.find(row);
  return tab == tabs_.end() ? nullptr : tab->second.tooLong;
}

void ScoreEditorPane::CloseTab(int row) {
  const auto tab = tabs_.find(row);
  if (tab == tabs_.end()) return;
  QWidget* page = tab->second.Page();
  Tabs->removeTab(Tabs->indexOf(page));
  // removeTab does not delete the page. It is deleted only when control is back in the event loop,
  // so a handler of the page that is still running can finish.
  page->deleteLater();
  tabs_.erase(tab);
}

// The row must have a reading. Returns null when the text is too long to edit, which tells Reload
// that there is no editor text to send.
ScoreEditor* ScoreEditorPane::OpenTab(const tindral::Row& row) {
  const int index = row.Index();
  Tab& tab = tabs_[index];
  // Clears what an earlier tab of this row left. The entry exists before the page is inserted,
  // because insertTab may emit currentChanged, whose handler looks the row up in tabs_.
  tab = Tab{};
  tab.fileName = row.FileName();
  RememberFile(tab);
  // readBytes has to be the file's own content. A row that reads an editor's text cannot supply
  // it, so in that case it is fetched from the file.
  if (!row.InEditor()) tab.readBytes = row.Reading()->Text();
  else if (!tab.fileName.empty()) (void)ChangedSinceRead(tab, &tab.readBytes);  // as it is now
  const std::size_t bytes = row.Reading()->Text().size();
  if (bytes > kMaxEditedBytes) {
    tab.tooLong = new QLabel(TooLongNote(bytes));
    tab.tooLong->setObjectName(QStringLiteral("TooLongToEdit"));
    tab.tooLong->setWordWrap(true);
    tab.tooLong->setAlignment(Qt::AlignCenter);
    tab.tooLong->setMargin(24);
  } else {
    tab.editor = new ScoreEditor(index);
    // Kept for saving: BytesToSave encodes the edited text by it and learns from it whether the
    // file's bytes could be held without loss.
    tab.original = tindral::TextForEditing(row.Reading()->Text());
    // Filled before textChanged is connected, so this sends nothing; Reload sends the text once it
    // has gone through its rows.
    tab.editor->setPlainText(QString::fromStdString(tab.original.utf8));
    // A new score, with no file yet, holds what would be lost.
    tab.editor->document()->setModified(row.FileName().empty());
  }
  QWidget* page = tab.Page();
  page->setProperty("row", index);
  // Tabs stand in row order.
  int at = 0;
  while (at < Tabs->count() && Tabs->widget(at)->property("row").toInt() < index) ++at;
  // With rows 0 and 3 open, row 2 stops at the page of row 3 and goes in at 1. The title is set
  // afterwards, as Retitle finds the tab by its page.
  Tabs->insertTab(at, page, QString());
  Retitle(index);
  ScoreEditor* editor = tab.editor;
  if (!editor) return nullptr;
  connect(editor, &QPlainTextEdit::textChanged, this, [this, index] { SendText(index); });
  connect(editor->document(), &QTextDocument::modificationChanged, this,
          [this, index] { Retitle(index); });
  // A cursor that moves in a tab behind the current one is not reported.
  connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this, editor] {
    if (editor == CurrentEditor()) emit cursorMoved(editor->Row());
  });
  return editor;
}

// Row 1 with changed a.txt gives “乐谱2: a.txt*”, and the trouble follows in brackets if the file
// has one. The page must already be in Tabs.
void ScoreEditorPane::Retitle(int row) {
  const Tab& tab = tabs_.at(row);
  const QString name = QFileInfo(QFile::decodeName(tab.fileName.c_str())).fileName();
  Tabs->setTabText(Tabs->indexOf(tab.Page()),
                   QCoreApplication::translate("ScoreEditorPane", "乐谱%1: %2%3%4")
                       .arg(row + 1)
                       .arg(name.isEmpty() ? QCoreApplication::translate("ScoreEditorPane", "未命名") : name)
                       .arg(tab.Modified() ? QStringLiteral("*") : QString())
                       .arg(tab.trouble.isEmpty() ? QString() : QCoreApplication::translate("ScoreEditorPane", "（%1）").arg(tab.trouble)));
}

// A tab of a file its row no longer names (another song, 新建曲目) goes, unless it holds
// changes.
void ScoreEditorPane::CloseTabsOfOtherFiles() {
  for (auto tab = tabs_.begin(); tab != tabs_.end();) {
    const tindral::Row& row = session_.GetRow(tab->first);
    const int index = tab->first;
    // Stepped on before CloseTab may erase the entry, which would leave the iterator invalid.
    ++tab;
    const Tab& was = tabs_.at(index);
    // A row that has a reading is left to Reload, which puts the new text into the tab that is
    // there.
    if (!row.Reading() && !was.Modified() && row.FileName() != was.fileName) CloseTab(index);
  }
}

// A negative changedRow goes through all the rows, otherwise only that row is looked at. A row
// that has read its file gives its text to the tab, which sends it back so that the row reads the
// editor's text; a row that already does so is only coloured.
void ScoreEditorPane::Reload(int changedRow) {
  if (changedRow < 0) CloseTabsOfOtherFiles();
  std::vector<int> taken;  // rows that are to hold their editor's text
  for (const tindral::Row& row : session_.Rows()) {
    const int index = row.Index();
    if (!row.Reading() || (changedRow >= 0 && index != changedRow)) continue;
    auto found = tabs_.find(index);
    // A file that grew too long to edit here, or came back within bounds: the tab is made anew.
    const bool tooLong = row.Reading()->Text().size() > kMaxEditedBytes;
    // Closing the tab in front brings another one forward, so it is noted here and the new tab is
    // shown in its place.
    bool current = false;
    if (found != tabs_.end() && !row.InEditor() && !found->second.Modified() &&
        tooLong != (found->second.tooLong != nullptr)) {
      current = Tabs->currentWidget() == found->second.Page();
      CloseTab(index);
      found = tabs_.end();
    }
    if (found == tabs_.end()) {
      if (OpenTab(row)) taken.push_back(index);
      if (current) ShowRow(index);
      continue;
    }
    Tab& tab = found->second;
    // There is no text to exchange, but the stamp must be renewed, or CheckFiles would report the
    // same change again.
    if (tab.tooLong) {  // its note says the size of the text now
      tab.tooLong->setText(TooLongNote(row.Reading()->Text().size()));
      tab.fileName = row.FileName();
      RememberFile(tab);
      Retitle(index);
      continue;
    }
    // The editor places colours and marks by byte offsets into its own text, so it may only be
    // shown a reading of that text. A file's bytes can differ from it in charset or line ends,
    // which is why other rows send their text first.
    if (row.InEditor()) {
      const tindral::RowReading& reading = *row.Reading();
      if (reading.JianpuLy()) {
        tab.editor->ShowSong(*reading.JianpuLy(), reading.Part());
      } else {
        tab.editor->ShowReading(reading.Written());
      }
      continue;
    }
    // The row read its file anew (changed outside, or another name): the tab takes it, cursor
    // and scroll kept, unless it holds changes of its own.
    if (!tab.editor->document()->isModified()) TakeNewReading(tab, row);
    // A tab with changes of its own is sent as well, so that the row reads those changes and not
    // the file.
    taken.push_back(index);
  }
  if (changedRow < 0) Watch();
  // The list shows the current tab's marks, so news of another row leaves it alone.
  if (changedRow < 0 || (CurrentEditor() && CurrentEditor()->Row() == changedRow)) ShowFindings();
  // Last: each of these makes the session read again, and the pane show it.
  for (int row : taken) SendText(row, true);
}

void ScoreEditorPane::TakeNewReading(Tab& tab, const tindral::Row& row) {
  ScoreEditor* editor = tab.editor;
  tab.original = tindral::TextForEditing(row.Reading()->Text());
  tab.readBytes = row.Reading()->Text();
  tab.fileName = row.FileName();
  RememberFile(tab);
  const QString text = QString::fromStdString(tab.original.utf8);
  // Setting the same text again would throw away the undo history and the cursor for nothing.
  if (text != editor->toPlainText()) {
    const int cursor = editor->textCursor().position();
    const int scroll = editor->verticalScrollBar()->value();
    // Keeps textChanged from reaching SendText in the middle of the exchange; Reload sends the
    // text at its end.
    editor->blockSignals(true);
    editor->setPlainText(text);
    editor->blockSignals(false);
    QTextCursor moved = editor->textCursor();
    // Both numbers count UTF-16 units. A cursor at 120 in a text that is now 80 long goes to 80,
    // since Qt refuses a position past the end.
    moved.setPosition(std::min(cursor, static_cast<int>(text.size())));
    editor->setTextCursor(moved);
    // Comes after the cursor, so that placing the cursor cannot shift the view again.
    editor->verticalScrollBar()->setValue(scroll);
    editor->document()->setModified(false);
  }
  Retitle(row.Index());
}

// textChanged also comes when only formatting changes, as it may when a reading is coloured. The
// comparison with the text last sent keeps that from starting another reading; `always` passes it
// by for a row that must take the text even if it is the same.
void ScoreEditorPane::SendText(int row, bool always) {
  Tab& tab = tabs_.at(row);
  if (!tab.editor) return;
  QString text = tab.editor->toPlainText();
  if (text == tab.sent && !always) return;
  // Stored before the signal, so that a textChanged raised while it is handled finds nothing new.
  tab.sent = text;
  emit textEdited(row, text.toUtf8());
}

void ScoreEditorPane::Watch() {
  const QStringList watched = watcher_->files() + watcher_->directories();
  // Qt warns about an empty list, hence the check here and before addPaths.
  if (!watched.isEmpty()) watcher_->removePaths(watched);
  QStringList names;
  bool poll = false;
  // Tells whether a name survives the way through QString. Where names are UTF-8, a lone byte FF
  // is decoded to a replacement character and comes back as three other bytes, so the watcher
  // would look for a different name.
  const auto givenBack = [](const std::string& bytes) {
    return QFile::encodeName(QFile::decodeName(bytes.c_str())).toStdString() == bytes;
  };
  for (const auto& [row, tab] : tabs_) {
    if (tab.fileName.empty()) continue;
    // “/a/x.txt” gives “/a/”. Without a slash, npos + 1 wraps to 0 and the folder is empty.
    const std::string folder = tab.fileName.substr(0, tab.fileName.rfind('/') + 1);
    if (!givenBack(tab.fileName) || !givenBack(folder)) {
      poll = true;
      continue;
    }
    const QFileInfo file(QFile::decodeName(tab.fileName.c_str()));
    // A missing file cannot be watched; its folder is, and tells when the name returns. Files in
    // the same folder add it once.
    if (file.exists()) names << file.filePath();
    if (!names.contains(file.absolutePath())) names << file.absolutePath();
  }
  if (!names.isEmpty()) watcher_->addPaths(names);
  // The timer runs only while at least one open name cannot be watched. It is left alone if
  // nothing changes, because start() on a running timer would begin its interval anew.
  if (poll != PollTimer->isActive()) poll ? PollTimer->start() : PollTimer->stop();
}

void ScoreEditorPane::ShowFindings() {
  Findings->clear();
  const ScoreEditor* editor = CurrentEditor();
  if (!editor) return;
  for (const ScoreEditor::Mark& mark : editor->Marks()) {
    Findings->addItem(QCoreApplication::translate("ScoreEditorPane", "第 %1 行第 %2 列：%3")
                          .arg(mark.where.line)
                          .arg(mark.where.column)
                          .arg(mark.reason));
  }
}

// Returns true when the row has nothing to save here, and false when the user declines or the
// writing fails. The name or the leave to overwrite is settled first, then the encoding, then the
// file is written; only after that does the tab count as saved.
bool ScoreEditorPane::Save(int row) {
  const auto found = tabs_.find(row);
  if (found == tabs_.end()) return true;
  Tab& tab = found->second;
  if (!tab.editor) return true;  // nothing edited here
  const bool named = tab.fileName.empty();
  if (named ? !NameNewFile(tab) : !MayWriteOver(row, tab)) return false;
  const std::optional<tindral::SavedBytes> saved = BytesToSave(tab);
  if (!saved || !WriteFile(tab, saved->bytes, named)) return false;
  // The bytes just written are the new base for the encoding of the next save and for finding
  // changes from outside.
  tab.original = tindral::TextForEditing(saved->bytes);
  tab.readBytes = saved->bytes;
  tab.editor->document()->setModified(false);
  tab.changedOutside = false;
  tab.trouble.clear();
  // Without this the next look would take our own writing for another program's.
  RememberFile(tab);
  Retitle(row);
  ShowChangedBar();
  if (named) emit fileNamed(row, QByteArray::fromStdString(tab.fileName));
  return true;
}

QString ScoreEditorPane::NewFileFilter(const QString& suffix) {
  return suffix == QLatin1String("jly") ? QCoreApplication::translate("ScoreEditorPane", "jianpu-ly 乐谱 (*.jly);;所有文件 (*)")
                                        : QCoreApplication::translate("ScoreEditorPane", "乐谱 (*.txt);;所有文件 (*)");
}

// The tab must have an editor. A row with no reading gets txt.
QString ScoreEditorPane::NewFileSuffix(const Tab& tab) const {
  const tindral::Row& row = session_.GetRow(tab.editor->Row());
  const bool song = row.Reading() && row.Reading()->Language() == tindral::ScoreLanguage::JianpuLy;
  return song ? QStringLiteral("jly") : QStringLiteral("txt");
}

bool ScoreEditorPane::ConvertToJianpuLy(int row) {
  const auto found = tabs_.find(row);
  ScoreEditor* editor = found == tabs_.end() ? nullptr : found->second.editor;
  const auto& reading = session_.GetRow(row).Reading();
  if (!editor || !reading) return false;
  if (reading->Language() != tindral::ScoreLanguage::Classic) {
    question_(QCoreApplication::translate("ScoreEditorPane", "乐谱%1已经是 jianpu-ly 文本，不需要转换。").arg(row + 1), QMessageBox::Ok);
    return false;
  }
  // Built in full before the document is touched, because the edit sends the new text and the row
  // may then get another reading.
  const std::string text = tindral::ClassicAsJianpuLy(reading->Written(), reading->Text());
  QTextCursor cursor(editor->document());
  cursor.select(QTextCursor::Document);
  // Replaces the selected whole through a cursor, not with setPlainText, so the conversion can be
  // undone.
  cursor.insertText(QString::fromStdString(text));
  editor->moveCursor(QTextCursor::Start);
  return true;
}

bool ScoreEditorPane::NameNewFile(Tab& tab) {
  const QString suffix = NewFileSuffix(tab);
  std::optional<QString> name = chooseName_(suffix);
  if (!name) return false;
  // A name given without a suffix takes the one of its language: a jianpu-ly text saved as
  // "歌" is read back as jianpu-ly from "歌.jly" whatever it holds.
  if (QFileInfo(*name).suffix().isEmpty()) *name += QLatin1Char('.') + suffix;
  std::vector<std::string> alike;
  // Several names on disk can look the same once shown. If it is unclear which is meant, the names
  // alike are listed with their bytes and the tab stays without a name.
  const std::optional<std::string> file = tindral::ExactFileNameBytes(*name, &alike);
  if (!file) {
    QStringList names;
    for (const std::string& a : alike) names << tindral::ShownWithBytes(a);
    question_(QCoreApplication::translate("ScoreEditorPane", "无法保存：无法确定“%1”是哪个文件，下面这些文件的名字里有不是 UTF-8 "
                             "的字节，显示出来都是这个名字：\n%2\n请换一个名字。")
                  .arg(*name, names.join(QLatin1Char('\n'))),
              QMessageBox::Ok);
    return false;
  }
  tab.fileName = *file;
  return true;
}

// The flag covers changes CheckFiles has already seen, the comparison those it has not met yet.
// After “保留我的修改” neither holds, unless the file has changed again, so the save goes ahead.
bool ScoreEditorPane::MayWriteOver(int row, const Tab& tab) {
  if (!tab.changedOutside && !ChangedSinceRead(tab)) return true;
  // Another program or window saved since: theirs would be lost without a word.
  const QString name = QFileInfo(QFile::decodeName(tab.fileName.c_str())).fileName();
  const QMessageBox::StandardButton answer = question_(
      QCoreApplication::translate("ScoreEditorPane", "乐谱“%1”在读入后已被其他程序（或另一个窗口）修改。保存会覆盖那些修改。\n"
                     "保存我的：用这里的文字覆盖文件；重新载入：放弃这里的修改，读入文件现在的内容。")
          .arg(name),
      QMessageBox::Save | QMessageBox::Reset | QMessageBox::Cancel);
  // Reloading also ends this save: the result is false, as it is for a cancel.
  if (answer == QMessageBox::Reset) TakeFilesText(row);
  return answer == QMessageBox::Save;
}

std::optional<tindral::SavedBytes> ScoreEditorPane::BytesToSave(const Tab& tab) {
  const std::string text = tab.editor->Utf8();
  // First tried in keeping with the original. If that fails, either the bytes would be read back
  // as UTF-8 or some characters cannot be written, and the question names the reason before UTF-8
  // is offered.
  tindral::SavedBytes saved = tindral::BytesForSaving(text, tab.original);
  if (!saved.ok()) {
    const QString why =
        saved.readsAsUtf8
            ? QCoreApplication::translate("ScoreEditorPane", "用 GBK 保存后，这个文件会被当作 UTF-8 读出，文字会变。")
            : QCoreApplication::translate("ScoreEditorPane", "有 %1 个字符无法用 GBK 保存（第一个在第 %2 行第 %3 列：%4）。")
                  .arg(saved.unwritableCount)
                  .arg(saved.unwritable.front().where.line)
                  .arg(saved.unwritable.front().where.column)
                  .arg(QString::fromStdString(saved.unwritable.front().utf8));
    if (question_(why + QCoreApplication::translate("ScoreEditorPane", "改用 UTF-8 保存吗？"), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
      return std::nullopt;
    saved = tindral::BytesForSaving(text, tab.original, tindral::Charset::Utf8);
  } else if (!tab.original.lossless &&
             question_(QCoreApplication::translate("ScoreEditorPane", "文件中有编辑器无法原样保留的字节（如混用的换行或 GBK 中无字的字节），"
                                      "保存会改变它们。仍要保存吗？"),
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    return std::nullopt;
  }
  return saved;
}

// Reports a failure itself and returns false. `named` says the name was chosen in this very save:
// it is then cleared, so that the next save asks for a name again.
bool ScoreEditorPane::WriteFile(Tab& tab, const std::string& bytes, bool named) {
  try {
    tindral::OutputFile file(tab.fileName, tindral::OutputFile::Accepts::kFileOnly);
    file.Write(bytes);
    file.Commit();
  } catch (const tindral::OutputRefused& e) {
    question_(QCoreApplication::translate("ScoreEditorPane", "无法保存：") + QString::fromUtf8(e.Chinese()), QMessageBox::Ok);
    if (named) tab.fileName.clear();
    return false;
  } catch (const tindral::ExportError& e) {
    question_(QCoreApplication::translate("ScoreEditorPane", "无法保存：") + tindral::WithChineseReasons(e.what()), QMessageBox::Ok);
    if (named) tab.fileName.clear();
    return false;
  }
  return true;
}

// Stops at the first tab whose save is declined or fails. Tabs before it stay saved, those after
// it are not tried.
bool ScoreEditorPane::SaveAll() {
  for (const auto& [row, tab] : tabs_)
    if (tab.Modified() && !Save(row)) return false;
  return true;
}

bool ScoreEditorPane::HasChanges() const {
  for (const auto& [row, tab] : tabs_)
    if (tab.Modified()) return true;
  return false;
}

bool ScoreEditorPane::MayClose() {
  if (!HasChanges()) return true;
  QStringList names;
  for (const auto& [row, tab] : tabs_) {
    if (!tab.Modified()) continue;
    const QString name = QFileInfo(QFile::decodeName(tab.fileName.c_str())).fileName();
    names << QCoreApplication::translate("ScoreEditorPane", "乐谱%1“%2”").arg(row + 1).arg(name.isEmpty() ? QCoreApplication::translate("ScoreEditorPane", "未命名") : name);
  }
  const QMessageBox::StandardButton answer =
      question_(names.join(QCoreApplication::translate("ScoreEditorPane", "、")) + QCoreApplication::translate("ScoreEditorPane", "有未保存的修改。要保存吗？"),
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  // A save that fails or is declined keeps the pane open.
  if (answer == QMessageBox::Save) return SaveAll();
  if (answer != QMessageBox::Discard) return false;
  // Dropped: the rows read their files again.
  for (const auto& [row, tab] : tabs_) {
    if (!tab.Modified()) continue;
    // Cleared before the signal, since Reload would otherwise keep the text that was to be
    // dropped.
    tab.editor->document()->setModified(false);
    emit fileChangedOutside(row);
  }
  return true;
}

}  // namespace tindral
