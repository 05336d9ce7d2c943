/*
 * Opens, saves and starts songs, keeping the session's rows, document_, songPath_ and the window
 * title in step. An open reads the file first, asks about unsaved work, then replaces the rows
 * between rowsGoing and rowsReplaced. A save writes the file first and records it in document_
 * only once that has succeeded. Both finish in SongSaved, which takes the rows as saved, puts the
 * song among the recent ones and renews the title. The recent list lives in the settings and is
 * loaded again before each use, since other processes share it.
 */
#include "SongActions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QVariant>
#include <sys/stat.h>

#include "ExportError.h"
#include "FileNameBytes.h"
#include "OutputFile.h"
#include "SystemErrorText.h"
#include "WindowMemory.h"

namespace tindral {

namespace {

const QString kRecentKey = QStringLiteral("recentSongs");  // decoded names, as kept before
// Bytes, because a file name need not be valid text in the locale's encoding, and decoding such a
// name could not be undone.
const QString kRecentFilesKey = QStringLiteral("recentSongFiles");  // the names' bytes
QString SongFilter() { return QCoreApplication::translate("SongActions", "Tindral 曲目 (*.tindral)"); }

// QSettings can be neither copied nor moved; returning a temporary builds it directly in the
// caller's variable.
QSettings Settings() { return QSettings(QStringLiteral("Tindral"), QStringLiteral("Tindral")); }

// The recent songs as the settings keep them now (another Tindral may have changed them).
std::vector<std::string> LoadRecent() {
  const QSettings settings = Settings();
  std::vector<std::string> files;
  // The newer key wins as soon as it exists, even with an empty list; the older one is read only
  // until the first StoreRecent.
  if (settings.contains(kRecentFilesKey)) {
    for (const QVariant& file : settings.value(kRecentFilesKey).toList())
      files.push_back(file.toByteArray().toStdString());
  } else {  // as an earlier Tindral kept them, decoded
    for (const QString& path : settings.value(kRecentKey).toStringList())
      files.push_back(QFile::encodeName(path).toStdString());
  }
  return files;
}

// Writing the new key and removing the old one completes the change of format.
void StoreRecent(const std::vector<std::string>& files) {
  QVariantList kept;
  for (const std::string& f : files) kept << QByteArray::fromStdString(f);
  QSettings settings = Settings();
  settings.setValue(kRecentFilesKey, kept);
  settings.remove(kRecentKey);
}

}  // namespace

SongActions::SongActions(PlaySession& session, const SessionSignals& events,
                         const WindowPrompts& prompts, QWidget* window)
    : QObject(window), session_(session), prompts_(prompts), window_(window) {
  // Saving starts from the song's full path, so its present name is proposed; opening needs only
  // the folder. An empty name is a cancelled dialog.
  chooseSong_ = [this](bool forSaving) -> std::optional<QString> {
    // The song's own folder; without a song, the folder of the one chosen last.
    const QString lastFolder = memory_ ? memory_->LastFolder(QStringLiteral("songs")) : QString();
    const QString folder = songPath_.isEmpty() ? lastFolder : QFileInfo(songPath_).absolutePath();
    const QString name =
        forSaving ? QFileDialog::getSaveFileName(window_, QCoreApplication::translate("SongActions", "保存曲目"),
                                                 songPath_.isEmpty() ? lastFolder : songPath_, SongFilter())
                  : QFileDialog::getOpenFileName(window_, QCoreApplication::translate("SongActions", "打开曲目"), folder, SongFilter());
    if (name.isEmpty()) return std::nullopt;
    return name;
  };
  // The rows as they are at the start count as saved, so that only later changes bring up the
  // question in MayDropRows.
  TakeRowsAsSaved();
  connect(&events, &SessionSignals::rowChanged, this, &SongActions::ShowState);
}

// Belongs before the first open or save: both end in FillRecentMenu, which uses the menu made
// here.
void SongActions::AddTo(QMenu* file) {
  file->addAction(QCoreApplication::translate("SongActions", "新建曲目"), this, &SongActions::NewSong);
  file->addAction(QCoreApplication::translate("SongActions", "打开曲目…"), QKeySequence::Open, this, [this] {
    if (const std::optional<QString> path = ChooseSong(false)) OpenSong(*path);
  });
  file->addAction(QCoreApplication::translate("SongActions", "保存曲目"), QKeySequence::Save, this, &SongActions::SaveSong);
  file->addAction(QCoreApplication::translate("SongActions", "另存为…"), this, &SongActions::SaveSongAs);
  recentMenu_ = file->addMenu(QCoreApplication::translate("SongActions", "最近的曲目"));
  FillRecentMenu();
}

// No song file yet: the title is the program's alone, as it always was.
void SongActions::ShowState() {
  if (songPath_.isEmpty()) {
    emit titleChanged(kWindowTitle, false);
    return;
  }
  // Qt shows the [*] as a modified mark only while the window is set modified, which the second
  // argument tells. completeBaseName drops only the last suffix: "a.b.tindral" gives "a.b".
  emit titleChanged(QFileInfo(songPath_).completeBaseName() + QStringLiteral("[*] - ") + kWindowTitle,
                    SongChanged());
}

bool SongActions::OpenSong(const QString& path) {
  const std::optional<std::string> file = prompts_.ChosenFile(QFileInfo(path).absoluteFilePath());
  return file && OpenSongFile(*file);
}

bool SongActions::OpenSongFile(const std::string& name) {
  const std::string file = AbsoluteFileName(name);
  // Read first: a song that cannot be read changes nothing and asks nothing.
  SongFileReading reading;
  try {
    reading = SongDocument::Read(file);
  } catch (const SongError& e) {
    prompts_.error(kWindowTitle, QCoreApplication::translate("SongActions", "无法打开曲目：\n") + WithChineseReasons(e.what()));
    return false;
  }
  // The editors' unsaved text, then the rows.
  if (mayReplaceRows_ && !mayReplaceRows_()) return false;
  // Has to come before document_.Opened: the user may choose to save here, and that save still
  // needs the old song's name and rows.
  if (!MayDropRows()) return false;
  emit rowsGoing();
  document_.Opened(file, reading.song);
  songPath_ = QFile::decodeName(file.c_str());
  PutRows(SongDocument::RowsOf(reading.song));
  // After PutRows, so that the rows just put in are the ones taken as saved and the title shows no
  // change.
  SongSaved(file);
  emit rowsReplaced();
  // Warnings do not undo the open: the song is already in place, and the result is still true.
  if (!reading.warnings.empty()) {
    QStringList lines;
    for (const std::string& w : reading.warnings) lines << QString::fromLocal8Bit(w.c_str());
    prompts_.notice(kWindowTitle, QCoreApplication::translate("SongActions", "曲目里有本程序不认识的内容，已原样保留，保存时写回：\n") +
                                      lines.join(QLatin1Char('\n')));
  }
  return true;
}

// Writes only the rows present in `rows`, each at its own index; a row left out would keep what it
// had.
void SongActions::PutRows(const RowSet& rows) {
  for (const Row& row : rows) {
    session_.SetFileName(row.Index(), row.FileName());
    session_.SetPart(row.Index(), row.Part());
    session_.SetInstrument(row.Index(), row.Instrument());
    session_.SetVolume(row.Index(), row.Volume());
    session_.SetSolo(row.Index(), row.Solo());
    session_.SetMute(row.Index(), row.Muted());
  }
}

bool SongActions::SaveSong() {
  if (document_.File().empty()) return SaveSongAs();
  // Another window (or program) saved the song since it was read: theirs is not lost unasked.
  if (document_.ChangedOutside()) {
    const QMessageBox::StandardButton answer = prompts_.question(
        QCoreApplication::translate("SongActions", "曲目“%1”在打开后已被其他程序（或另一个窗口）修改。保存会覆盖那些修改。\n"
                       "保存我的：用这里的各行覆盖文件；重新载入：放弃这里的修改，打开文件现在的内容。")
            .arg(QFileInfo(songPath_).completeBaseName()),
        QMessageBox::Save | QMessageBox::Reset | QMessageBox::Cancel);
    if (answer == QMessageBox::Reset) {
      // With the rows taken as saved, SongChanged is false, so MayDropRows lets OpenSongFile pass.
      // The result is false even after reloading: nothing was saved, and a caller waiting in
      // MayDropRows must not go on to replace the rows.
      TakeRowsAsSaved();  // dropped without a second question
      OpenSongFile(std::string(document_.File()));
    }
    if (answer != QMessageBox::Save) return false;
  }
  // Passes a copy of the name, since WriteSong still uses it after document_.Saved has changed the
  // document.
  return WriteSong(std::string(document_.File()));
}

std::optional<QString> SongActions::ChooseSong(bool forSaving) {
  std::optional<QString> path = chooseSong_(forSaving);
  // Both opening and saving move the remembered folder; a cancelled dialog leaves it.
  if (path && memory_) memory_->KeepChoice(QStringLiteral("songs"), *path);
  return path;
}

bool SongActions::SaveSongAs() {
  const std::optional<QString> name = ChooseSong(true);
  if (!name) return false;
  std::optional<std::string> file = prompts_.ChosenFile(QFileInfo(*name).absoluteFilePath());
  if (!file) return false;
  // A name typed without the song extension gets it here, so what is written and remembered is the
  // full name.
  if (!IsSongFileName(*file)) *file += kSongExtension;
  return WriteSong(*file);
}

// Until Commit has returned, document_, songPath_ and the saved state are untouched, so after a
// failure the song still counts as changed under its old name. The text is moved into document_
// only when the file no longer needs it.
bool SongActions::WriteSong(const std::string& file) {
  std::string text = document_.Text(session_.Rows(), file);
  try {
    OutputFile out(file, OutputFile::Accepts::kFileOnly);
    out.Write(text);
    out.Commit();
  } catch (const OutputRefused& e) {
    prompts_.error(kWindowTitle, QCoreApplication::translate("SongActions", "曲目没有保存：\n") + QString::fromUtf8(e.Chinese()));
    return false;
  } catch (const ExportError& e) {
    prompts_.error(kWindowTitle, QCoreApplication::translate("SongActions", "曲目没有保存：\n") + WithChineseReasons(e.what()));
    return false;
  }
  document_.Saved(file, std::move(text), session_.Rows());
  songPath_ = QFile::decodeName(file.c_str());
  SongSaved(file);
  return true;
}

// The rows are taken as saved before ShowState, which compares against them for the modified mark.
void SongActions::SongSaved(const std::string& file) {
  TakeRowsAsSaved();
  KeepRecent(file, true);
  ShowState();
}

void SongActions::NewSong() {
  if (mayReplaceRows_ && !mayReplaceRows_()) return;
  if (!MayDropRows()) return;
  emit rowsGoing();
  // An empty song goes through PutRows just as an opened one does. The rows are taken as saved
  // only after that, or the new song would count as changed at once.
  PutRows(SongDocument::RowsOf(SongRows{}));
  document_.Clear();
  songPath_.clear();
  TakeRowsAsSaved();
  ShowState();
  emit rowsReplaced();
}

// True when the rows may go. Choosing to save passes on SaveSong's result, so a cancelled name
// dialog or a failed write keeps the rows; cancelling the question does too.
bool SongActions::MayDropRows() {
  if (!SongChanged()) return true;
  const QString text =
      songPath_.isEmpty()
          ? QCoreApplication::translate("SongActions", "各行的乐谱、乐器和音量还没有保存为曲目。要保存吗？")
          : QCoreApplication::translate("SongActions", "曲目“%1”有未保存的修改。要保存吗？")
                .arg(QFileInfo(songPath_).completeBaseName());
  const QMessageBox::StandardButton answer =
      prompts_.question(text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  if (answer == QMessageBox::Save) return SaveSong();
  return answer == QMessageBox::Discard;
}

QStringList SongActions::RecentSongs() const {
  QStringList songs;
  for (const std::string& file : LoadRecent()) songs << QFile::decodeName(file.c_str());
  return songs;
}

// Adds or removes one name. The list is loaded from the settings just before the change, so that
// names stored by another window meanwhile are not overwritten with an older list.
void SongActions::KeepRecent(const std::string& file, bool remember) {
  document_.SetRecent(LoadRecent());
  remember ? document_.Remember(file) : document_.Forget(file);
  StoreRecent(document_.Recent());
  FillRecentMenu();
}

void SongActions::FillRecentMenu() {
  recentMenu_->clear();
  document_.SetRecent(LoadRecent());
  // Each action holds its own copy of the name's bytes, because the list it comes from is replaced
  // at the next fill.
  for (const std::string& file : document_.Recent())
    recentMenu_->addAction(ShownWithBytes(file), this, [this, file] { OpenRecent(file); });
  recentMenu_->setEnabled(!document_.Recent().empty());
}

// The file is looked up by its bytes, so a name that does not decode is still found. If the lookup
// fails, the name leaves the list and the menu before the notice appears.
void SongActions::OpenRecent(const std::string& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) == 0) {
    OpenSongFile(file);
    return;
  }
  KeepRecent(file, false);
  prompts_.notice(kWindowTitle, QCoreApplication::translate("SongActions", "曲目文件已不存在，已从“最近的曲目”中移除：\n") +
                                    ShownWithBytes(file));
}

}  // namespace tindral
