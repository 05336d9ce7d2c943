// Songs in the window: opened into the rows and saved again unchanged, the title and its *,
// the question on closing with changes, 新建曲目, 最近的曲目, a dropped song and the menu bar.

#include <QComboBox>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "ScoreEditor.h"
#include "ScoreEditorPane.h"
#include "SongFile.h"
#include "TFmScore.h"
#include "TMyEdit.h"
#include "TMyTrackBar.h"
#include "UiTestSupport.h"

using tindral::ScoreEditor;

namespace {

// Every song file the tests write by hand starts with this, except the damaged and the too deep
// one. Saved files are compared with it byte for byte, so it has to be exactly what the window
// writes, comment line included.
const QByteArray kHead =
    "# A Tindral song: its rows, each a score file with an instrument and a volume.\nformat = 1\n";
// Three notes, ending in a newline: text typed at its end in an editor starts a line of its own.
const QByteArray kScore = "1=C\n120\n1 2 3\n";

// A file that cannot be opened reads as empty. The callers expect text in it, so a missing file
// still fails their comparison.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the function returns, so the window can read it straight away.
bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The song's folder with `files` in it (names as bytes), and the song.
QString MakeSong(const QTemporaryDir& dir, const QByteArray& text, const QList<QByteArray>& files) {
  // The names are kept as bytes up to the file system, so one that is not UTF-8, such as
  // "caf\xE9.txt", is created exactly as given; a detour through QString would change it.
  for (const QByteArray& name : files) {
    const std::filesystem::path path = (dir.path().toLocal8Bit() + "/" + name).toStdString();
    // Makes the folder for a name like "sub/m.txt"; for a plain name the parent is the song's
    // folder, which is there already.
    std::filesystem::create_directories(path.parent_path());
    // The unnamed stream closes at the end of the statement, so the score is complete on disk
    // before a window opens the song.
    std::ofstream(path, std::ios::binary) << kScore.toStdString();
  }
  // The name is the same for every song made here, which is why the tests expect the title "a" and
  // questions about 曲目“a”.
  const QString song = dir.filePath(QStringLiteral("a.tindral"));
  WriteAll(song, text);
  return song;
}

// Texts are compared whole, with the "&F" of the mnemonic and the "…" of the entry, and the first
// match wins. The callers use the result at once, so an entry renamed in the window has to be
// renamed in the tests too.
QAction* MenuAction(QMenuBar* bar, const QString& menu, const QString& text) {
  for (QAction* top : bar->actions())
    if (top->text() == menu && top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->text() == text) return a;
  return nullptr;
}

}  // namespace

// Qt Test runs each private slot as a test, feeds it the rows of the slot of the same name ending
// in _data, and calls init() before every test and every such row. The tests share the settings
// folder only; windows and songs are made anew in each.
class SongTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void openAndSaveAgain_data();
  void openAndSaveAgain();
  void changesMarkTheTitle();
  void closeWithChanges_data();
  void closeWithChanges();
  void saveAsksForANameTheFirstTime();
  void failedSaveSaysWhy();
  void damagedSongChangesNothing();
  void newSongEmptiesTheRows();
  void recentSongs();
  void droppedSongOpens();
  void songInAFolderNamedNotUtf8();
  void songsNamedAlikeAreToldApart();
  void savingOverAChangedSongAsks_data();
  void savingOverAChangedSongAsks();
  void aSongTooDeepKeepsTheEditorsText();
  void theViewShowsTheSongOpened();
  void menuBar_data();
  void menuBar();
  void menuActions();

 private:
  // A member, so that the settings folder lasts as long as the test object and is removed with it.
  QTemporaryDir config_;
};

// Qt Test calls this once before the first init(), which constructs a QSettings itself, so the
// variable is set by then.
void SongTest::initTestCase() {
  // The recent songs go to settings of the test's own.
  // Before the first QSettings. (Not QStandardPaths' test mode: its one folder, ~/.qttest, is
  // every such test's, and tests run in parallel.)
  qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
}

// Empties the list of recent songs left by the test or data row before. Without it recentSongs and
// songsNamedAlikeAreToldApart would depend on what ran earlier, since they compare the whole list
// or its length.
void SongTest::init() { QSettings(QStringLiteral("Tindral"), QStringLiteral("Tindral")).clear(); }

// Each text has to be in the very form the window saves: the keys in its order, and those at their
// default left out. Otherwise the comparison of bytes at the end of the test fails although
// nothing was lost.
void SongTest::openAndSaveAgain_data() {
  QTest::addColumn<QByteArray>("text");  // as the window writes it; "@E" stands for elsewhere/
  QTest::addColumn<QList<QByteArray>>("files");
  // Counted from 0 as the window's arrays are, while `row` in the file counts from 1: the missing
  // file of "row = 2" is 1 here.
  QTest::addColumn<int>("missingRow");  // -1 for none

  QTest::newRow("relative") << kHead + "\n[[row]]\nrow = 1\nfile = \"sub/m.txt\"\ninstrument = "
                                       "40\nvolume = 7\n"
                            << QList<QByteArray>{"sub/m.txt"} << -1;
  // "@Eb.txt" is "@E" followed by "b.txt". The file lies outside the song's folder, so its full
  // path is expected back. The list of files is empty because the test writes b.txt itself.
  QTest::newRow("absolute") << kHead + "\n[[row]]\nrow = 3\nfile = \"@Eb.txt\"\ninstrument = 32\n"
                            << QList<QByteArray>{} << -1;
  // No score is made for this one. The song still opens, and the row keeps the name, so it is
  // saved again as it was.
  QTest::newRow("missing file") << kHead + "\n[[row]]\nrow = 2\nfile = \"gone.txt\"\nvolume = 3\n"
                                << QList<QByteArray>{} << 1;
  // A name that is not UTF-8 stands under a key of its own with the byte percent-encoded: %E9 here
  // is the \xE9 of the file made.
  QTest::newRow("not UTF-8") << kHead + "\n[[row]]\nrow = 4\nfile_escaped = \"caf%E9.txt\"\n"
                             << QList<QByteArray>{"caf\xE9.txt"} << -1;
  // The title key is one the reader knows, so no notice is expected, and the window is still
  // titled after the file, "a".
  QTest::newRow("Chinese") << kHead + "title = \"小星星\"\n\n[[row]]\nrow = 10\nfile = \"鼓.txt\"\n"
                           << QList<QByteArray>{"鼓.txt"} << -1;
  // One unknown key at the top and one within a row. Both have to come back in their places on
  // saving, and together they give a single notice.
  QTest::newRow("unknown keys")
      << kHead + "mood = \"calm\"\n\n[[row]]\nrow = 1\nfile = \"m.txt\"\npan = -3\n"
      << QList<QByteArray>{"m.txt"} << -1;
  QByteArray sixteen = kHead;
  QList<QByteArray> files;
  // Instruments run from 7 to 112 in steps of 7, so that a mix-up of rows shows. Volumes are the
  // last digit of the row number, which makes row 10 the case of volume 0: it must be written, not
  // taken for a value left out.
  for (int i = 1; i <= 16; ++i) {
    const QByteArray n = QByteArray::number(i);
    files << "r" + n + ".txt";
    sixteen += "\n[[row]]\nrow = " + n + "\nfile = \"r" + n + ".txt\"\n";
    // Row 10 carries no instrument, like the percussion row that the test leaves out when it looks
    // at the instrument boxes.
    if (i != 10) sixteen += "instrument = " + QByteArray::number(i * 7) + "\n";
    sixteen += "volume = " + QByteArray::number(i % 10) + "\n";
  }
  QTest::newRow("16 rows") << sixteen << files << -1;
}

// The rows show what the song holds, and saving writes the same bytes back.
void SongTest::openAndSaveAgain() {
  QFETCH(QByteArray, text);
  QFETCH(QList<QByteArray>, files);
  QFETCH(int, missingRow);
  QTemporaryDir dir, elsewhere;
  WriteAll(elsewhere.filePath(QStringLiteral("b.txt")), kScore);
  // Has to come before the song is written, since the folder's path is known only now. Texts
  // without "@E" stay as they are.
  text.replace("@E", elsewhere.path().toLocal8Bit() + "/");
  const QString song = MakeSong(dir, text, files);
  // Read by the song reader directly, so the loop below checks that the window passes on what the
  // reader found. Taken now because the file is overwritten further down.
  const tindral::SongRows expected = tindral::ReadSong(song.toStdString()).song;

  uitest::Harness h;
  QStringList notices;
  // Collects the notices in place of a box that would wait for a click.
  h.window.SetNoticeBox([&](const QString&, const QString& t) { notices << t; });
  QVERIFY(h.window.OpenSong(song));
  QVERIFY(h.errors.empty());
  QCOMPARE(notices.size(), text.contains("mood") ? 1 : 0);  // unknown keys are said once
  // Goes over all the rows, so those the song does not name are checked as well, against the
  // defaults the reader gives them.
  for (int i = 0; i < tindral::kRowCount; ++i) {
    const tindral::Row& row = h.window.Session().GetRow(i);
    QCOMPARE(row.FileName(), expected.rows[i].file);
    QCOMPARE(row.Instrument(), expected.rows[i].instrument);
    QCOMPARE(row.Volume(), expected.rows[i].volume);
    if (i != tindral::kPercussionRow)
      QCOMPARE(h.window.InstrumentBoxes[i]->currentIndex(), expected.rows[i].instrument);
    QCOMPARE(h.window.VolumeBars[i]->value(), expected.rows[i].volume);
    QCOMPARE(h.window.Edits[i]->toolTip(),
             i == missingRow ? QStringLiteral("文件不存在") : QString());
  }
  // windowTitle() returns Qt's placeholder "[*]" as it stands, changed or not, so whether the song
  // counts as changed is asked of isWindowModified().
  QCOMPARE(h.window.windowTitle(), QStringLiteral("a[*] - Tindral"));
  QVERIFY(!h.window.isWindowModified());

  // Saved over a change on disk only when the user says so (保存我的).
  QVERIFY(WriteAll(song, "changed on disk"));
  int asked = 0;
  h.window.SetQuestion([&](const QString&, QMessageBox::StandardButtons) {
    ++asked;
    return QMessageBox::Save;
  });
  QVERIFY(h.window.SaveSong());
  QCOMPARE(asked, 1);
  // The file held other bytes a moment ago, so these come from what the window kept, the unknown
  // keys among them.
  QCOMPARE(ReadAll(song), text);
}

void SongTest::changesMarkTheTitle() {
  QTemporaryDir dir;
  const QString song = MakeSong(dir, kHead + "\n[[row]]\nrow = 1\nfile = \"m.txt\"\n", {"m.txt"});
  uitest::Harness h;
  QVERIFY(h.window.OpenSong(song));
  // The song gives no volume for the row, so it opened at kMaxVolume and 4 is a change.
  h.window.VolumeBars[0]->setValue(4);
  QVERIFY(h.window.SongChanged());
  QVERIFY(h.window.isWindowModified());
  // Back at the value the song has, the mark goes away: what counts is whether the rows differ
  // from the song, not that something was touched.
  h.window.VolumeBars[0]->setValue(tindral::kMaxVolume);
  QVERIFY(!h.window.isWindowModified());
  h.window.Edits[5]->setText(dir.filePath(QStringLiteral("m.txt")));
  QVERIFY(h.window.isWindowModified());
}

void SongTest::closeWithChanges_data() {
  QTest::addColumn<bool>("change");
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("closes");
  QTest::addColumn<bool>("saved");
  QTest::newRow("保存") << true << int(QMessageBox::Save) << true << true;
  QTest::newRow("不保存") << true << int(QMessageBox::Discard) << true << false;
  QTest::newRow("取消") << true << int(QMessageBox::Cancel) << false << false;
  // Cancel would keep the window open if the question came, so the window closing shows that none
  // was asked.
  QTest::newRow("no change, no question") << false << int(QMessageBox::Cancel) << true << false;
}

void SongTest::closeWithChanges() {
  QFETCH(bool, change);
  QFETCH(int, answer);
  QFETCH(bool, closes);
  QFETCH(bool, saved);
  QTemporaryDir dir;
  const QByteArray text = kHead + "\n[[row]]\nrow = 1\nfile = \"m.txt\"\n";
  const QString song = MakeSong(dir, text, {"m.txt"});
  uitest::Harness h;
  QStringList asked;
  // Answers with a button only if the question offers it, and with NoButton otherwise, so a case
  // cannot pass by pressing a button the user would not see.
  h.window.SetQuestion([&](const QString& question, QMessageBox::StandardButtons buttons) {
    asked << question;
    return buttons.testFlag(QMessageBox::StandardButton(answer))
               ? QMessageBox::StandardButton(answer)
               : QMessageBox::NoButton;
  });
  QVERIFY(h.window.OpenSong(song));
  // The window has to be visible before close(), or isVisible() afterwards would be false whatever
  // the answer was.
  h.window.show();
  if (change) h.window.InstrumentBoxes[0]->setCurrentIndex(40);
  QCOMPARE(h.window.close(), closes);
  QCOMPARE(asked.size(), change ? 1 : 0);
  if (change) QVERIFY(asked.first().contains(QStringLiteral("曲目“a”")));
  QCOMPARE(h.window.isVisible(), !closes);
  // Saving adds just the line for the instrument changed; the volume, still at its default, is not
  // written.
  QCOMPARE(ReadAll(song), saved ? QByteArray(text + "instrument = 40\n") : text);
}

void SongTest::saveAsksForANameTheFirstTime() {
  QTemporaryDir dir;
  uitest::Harness h;
  int asked = 0;
  // Stands in for the file dialog; no value means that the user cancelled it.
  h.window.SetSongChooser([&](bool forSaving) -> std::optional<QString> {
    ++asked;
    if (!forSaving) return std::nullopt;
    return dir.filePath(QStringLiteral("新曲"));  // the extension is added
  });
  h.window.Edits[0]->setText(uitest::WriteScore(dir, QStringLiteral("m.txt"), kScore));
  QVERIFY(h.window.SaveSong());
  QCOMPARE(asked, 1);
  const QString song = dir.filePath(QStringLiteral("新曲.tindral"));
  // The edit holds the full path, but the score lies in the folder the song is saved to, so the
  // song names it relative to itself. Instrument and volume are at their defaults and get no line.
  QCOMPARE(ReadAll(song), kHead + "\n[[row]]\nrow = 1\nfile = \"m.txt\"\n");
  QCOMPARE(h.window.SongPath(), song);
  QCOMPARE(h.window.windowTitle(), QStringLiteral("新曲[*] - Tindral"));
  QVERIFY(h.window.SaveSong());
  QCOMPARE(asked, 1);  // it has a name now
}

void SongTest::failedSaveSaysWhy() {
  QTemporaryDir dir;
  uitest::Harness h;
  // The chosen folder does not exist, so writing fails whatever rights the test runs with.
  h.window.SetSongChooser([&](bool) -> std::optional<QString> {
    return dir.filePath(QStringLiteral("no/such/folder/a.tindral"));
  });
  QVERIFY(!h.window.SaveSong());
  QCOMPARE(h.errors.size(), std::size_t{1});
  QVERIFY(h.errors[0].text.startsWith(QStringLiteral("曲目没有保存")));
  QVERIFY(h.errors[0].text.contains(QStringLiteral("no/such/folder")));
  QVERIFY(h.errors[0].text.contains(QStringLiteral("没有这个文件或文件夹")));  // not strerror's English
  // After the failure the window has not taken on the chosen name.
  QVERIFY(h.window.SongPath().isEmpty());
}

void SongTest::damagedSongChangesNothing() {
  QTemporaryDir dir;
  // The volume is out of range. It stands in the fourth line, and after "volume = " its value
  // starts at column 10, hence the ":4:10:" looked for in the message.
  const QString song = MakeSong(dir, "format = 1\n[[row]]\nrow = 1\nvolume = 99\n", {});
  uitest::Harness h;
  // With Discard the window is free to go on, so what stops the opening is the damaged file and
  // not the answer.
  h.window.SetQuestion([](const QString&, QMessageBox::StandardButtons) {
    return QMessageBox::Discard;  // the rows typed in are no song yet
  });
  const QString score = uitest::WriteScore(dir, QStringLiteral("m.txt"), kScore);
  h.window.Edits[2]->setText(score);
  QVERIFY(!h.window.OpenSong(song));
  QCOMPARE(h.errors.size(), std::size_t{1});
  QVERIFY(h.errors[0].text.contains(song + QStringLiteral(":4:10:")));
  // The row typed in before is still there: the song is refused before any row is replaced.
  QCOMPARE(h.window.Edits[2]->text(), score);
  QVERIFY(h.window.SongPath().isEmpty());
}

void SongTest::newSongEmptiesTheRows() {
  QTemporaryDir dir;
  // File, instrument and volume all differ from an empty row's, so a value left behind by
  // NewSong() would show.
  const QString song = MakeSong(
      dir, kHead + "\n[[row]]\nrow = 2\nfile = \"m.txt\"\ninstrument = 5\nvolume = 2\n", {"m.txt"});
  uitest::Harness h;
  int asked = 0;
  h.window.SetQuestion([&](const QString&, QMessageBox::StandardButtons) {
    ++asked;
    return QMessageBox::Discard;
  });
  QVERIFY(h.window.OpenSong(song));
  h.window.NewSong();
  QCOMPARE(asked, 0);  // unchanged: nothing to ask
  for (int i = 0; i < tindral::kRowCount; ++i) {
    QVERIFY(h.window.Edits[i]->text().isEmpty());
    QCOMPARE(h.window.InstrumentBoxes[i]->currentIndex(), 0);
    QCOMPARE(h.window.VolumeBars[i]->value(), tindral::kMaxVolume);
  }
  QCOMPARE(h.window.windowTitle(), QStringLiteral("Tindral"));
  QVERIFY(h.window.SongPath().isEmpty());

  QVERIFY(h.window.OpenSong(song));
  // Row 2 goes from volume 2 to 9, so this time there is something to lose and the question comes.
  h.window.VolumeBars[1]->setValue(9);
  h.window.NewSong();
  QCOMPARE(asked, 1);
  QCOMPARE(ReadAll(song).contains("volume = 2"), true);  // 不保存: the song stays as it was
}

void SongTest::recentSongs() {
  QTemporaryDir dir;
  uitest::Harness h;
  QStringList notices;
  h.window.SetNoticeBox([&](const QString&, const QString& t) { notices << t; });
  QStringList songs;
  // Prepending keeps `songs` in the order of the list, newest first: s9 is songs[0] and s0 is
  // songs[9] after the loop.
  for (int i = 0; i < 10; ++i) {
    songs.prepend(dir.filePath(QStringLiteral("s%1.tindral").arg(i)));
    QVERIFY(WriteAll(songs.first(), kHead));
    QVERIFY(h.window.OpenSong(songs.first()));
  }
  // songs[3] is s6. The order becomes s6, s9, s8, s7, s5, s4, s3, s2, and the move below repeats
  // that in `songs`; s1 and s0 fall out, as the list holds eight.
  QVERIFY(h.window.OpenSong(songs[3]));  // again: to the top, once
  songs.move(3, 0);
  QCOMPARE(h.window.RecentSongs(), songs.mid(0, 8));
  QCOMPARE(h.window.RecentMenu->actions().size(), 8);

  // A vanished file: removed from the list when chosen, and the user is told.
  QVERIFY(QFile::remove(songs[1]));
  // Entry 1 is s9, whose file is gone. Entry 0 is the song already open, s6, which has to stay
  // open.
  h.window.RecentMenu->actions().at(1)->trigger();
  QCOMPARE(notices.size(), 1);
  QVERIFY(notices[0].contains(songs[1]));
  QVERIFY(!h.window.RecentSongs().contains(songs[1]));
  QCOMPARE(h.window.SongPath(), songs[0]);

  // With s9 out of the list, entry 1 is s8. The actions are asked for again because the menu has
  // changed since.
  h.window.RecentMenu->actions().at(1)->trigger();  // now the one after it
  QCOMPARE(h.window.SongPath(), songs[2]);
}

void SongTest::droppedSongOpens() {
  QTemporaryDir dir;
  const QString song = MakeSong(dir, kHead + "\n[[row]]\nrow = 7\nfile = \"m.txt\"\n", {"m.txt"});
  uitest::Harness h;
  h.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.window));
  // Dropping on the first row's edit matters on its own: an edit takes files for its row, and a
  // song must go to the window instead.
  for (QWidget* target : {static_cast<QWidget*>(&h.window), static_cast<QWidget*>(h.window.Edits[0])}) {
    // Closes the song of the pass before, which would otherwise satisfy the checks without the
    // drop doing anything.
    h.window.NewSong();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(song)});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers at once, so the result can be checked in the next line, and `mime` on
    // the stack outlives both events that point to it.
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCOMPARE(h.window.SongPath(), song);
    // Row 7 of the song is the edit with index 6.
    QCOMPARE(h.window.Edits[6]->text(), dir.filePath(QStringLiteral("m.txt")));
    QVERIFY(h.window.Edits[0]->text().isEmpty());  // not a row's file
  }
}

// A song in a folder whose name is not UTF-8 (Qt shows each such byte as U+FFFD): it opens from
// the dialog's decoded name and from a drop, its rows name the files' bytes, and it saves where
// it was and under a new name there.
void SongTest::songInAFolderNamedNotUtf8() {
  QTemporaryDir dir;
  const std::string folder = QFile::encodeName(dir.path()).toStdString() + "/lieder\xff";
  QVERIFY(std::filesystem::create_directory(folder));
  // QTemporaryDir cannot remove a name that is not UTF-8: this does.
  const struct Remover {
    std::string name;
    // Declared after `dir` and before the window, so it runs once the window is gone and before
    // QTemporaryDir clears its own folder.
    ~Remover() { std::filesystem::remove_all(name); }
  } remover{folder};
  const std::string song = folder + "/a.tindral";
  std::ofstream(folder + "/m.txt", std::ios::binary) << kScore.toStdString();
  const QByteArray text = kHead + "\n[[row]]\nrow = 2\nfile = \"m.txt\"\n";
  std::ofstream(song, std::ios::binary) << text.toStdString();
  // Decoding loses the byte: \xff becomes U+FFFD, and encoding this name again gives another one.
  // The next line checks that this is really so here, since the test would prove nothing
  // otherwise.
  const QString shown = QFile::decodeName(song.c_str());
  QVERIFY(shown.contains(QChar::ReplacementCharacter));

  uitest::Harness h;
  // No file has the name as passed; the window has to find the folder it was decoded from.
  QVERIFY(h.window.OpenSong(shown));  // as the dialog or 最近的曲目 give it
  QVERIFY(h.errors.empty());
  QVERIFY(h.window.Session().GetRow(1).FileName() == folder + "/m.txt");
  h.window.NewSong();
  QMimeData mime;  // as a file manager sends it: the bytes percent-encoded
  // Set as raw data because QUrl::fromLocalFile() of the decoded name would encode U+FFFD itself
  // and not the byte FF.
  mime.setData(QStringLiteral("text/uri-list"),
               QUrl::fromLocalFile(dir.path()).toEncoded() + "/lieder%FF/a.tindral\r\n");
  QVERIFY(uitest::Drop(&h.window, mime));
  QVERIFY(h.window.Session().GetRow(1).FileName() == folder + "/m.txt");

  // Changes row 2 in the session directly, so that there is a line more to find in the file saved.
  h.window.Session().SetVolume(1, 3);
  QVERIFY(h.window.SaveSong());
  QVERIFY(h.errors.empty());
  // Read by its bytes, as ReadAll() takes a QString and this path does not survive in one.
  std::ifstream saved(song, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(saved), {}};
  QCOMPARE(QByteArray::fromStdString(written), text + "volume = 3\n");
  h.window.SetSongChooser([&](bool) -> std::optional<QString> {
    // The file does not exist yet, but its folder does, so the folder part of the decoded name has
    // to be traced back to the real one.
    return QFile::decodeName((folder + "/b.tindral").c_str());
  });
  QVERIFY(h.window.SaveSongAs());
  QVERIFY(h.errors.empty());
  QVERIFY(std::filesystem::is_regular_file(folder + "/b.tindral"));
}

// Two songs whose names differ only in bytes that are not UTF-8 (Qt shows both as "s�.tindral"):
// a drop and 最近的曲目 keep the bytes, and each opens and saves its own file; the decoded name
// (as the dialog gives it) fits both, and is refused with the two names.
void SongTest::songsNamedAlikeAreToldApart() {
  QTemporaryDir dir;
  const std::string folder = QFile::encodeName(dir.path()).toStdString() + "/songs";
  QVERIFY(std::filesystem::create_directory(folder));
  const struct Remover {  // QTemporaryDir cannot remove a name that is not UTF-8
    std::string name;
    ~Remover() { std::filesystem::remove_all(name); }
  } remover{folder};
  const std::string names[] = {folder + "/s\xfe.tindral", folder + "/s\xff.tindral"};
  // The first song fills row 1 alone and the second row 2 alone, so the row filled tells which of
  // them was opened.
  const QByteArray texts[] = {kHead + "\n[[row]]\nrow = 1\nfile = \"a.txt\"\n",
                              kHead + "\n[[row]]\nrow = 2\nfile = \"b.txt\"\n"};
  for (int k = 0; k < 2; ++k) std::ofstream(names[k], std::ios::binary) << texts[k].toStdString();
  // Does what ReadAll() does, but for a name given in bytes.
  const auto contents = [](const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return QByteArray::fromStdString({std::istreambuf_iterator<char>(in), {}});
  };

  uitest::Harness h;
  h.window.SetQuestion([](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Discard; });
  for (int k = 0; k < 2; ++k) {
    QMimeData mime;  // as a file manager sends it: the bytes percent-encoded
    mime.setData(QStringLiteral("text/uri-list"),
                 QUrl::fromLocalFile(QFile::decodeName(folder.c_str())).toEncoded() +
                     (k == 0 ? "/s%FE.tindral\r\n" : "/s%FF.tindral\r\n"));
    QVERIFY(uitest::Drop(&h.window, mime));
    // SongFile() gives the name's bytes; the decoded names of the two songs are equal and could
    // not tell them apart.
    QCOMPARE(h.window.SongFile(), names[k]);
    QVERIFY(!h.window.Session().GetRow(k).FileName().empty());
    QVERIFY(h.window.Session().GetRow(1 - k).FileName().empty());
    h.window.Session().SetVolume(k, 3);
    QVERIFY(h.window.SaveSong());
    QCOMPARE(contents(names[k]), texts[k] + "volume = 3\n");
    // Saving one song must leave the other alone. In the first pass the other is still as written;
    // in the second it is the first song, with the volume saved to it in the pass before.
    QCOMPARE(contents(names[1 - k]), k == 0 ? texts[1] : texts[0] + "volume = 3\n");
  }
  QVERIFY(h.errors.empty());

  // 最近的曲目 lists both, told apart, and opens each.
  QCOMPARE(h.window.RecentMenu->actions().size(), 2);
  // The song opened last is at the top, so entry 1 is names[0]. Its byte is spelled out as \xfe,
  // because decoded both entries would read the same.
  QCOMPARE(h.window.RecentMenu->actions().at(1)->text(), QFile::decodeName(folder.c_str()) + "/s\\xfe.tindral");
  // Opening names[0] moves it to the top and names[1] down to entry 1, so the same index opens the
  // other song next.
  h.window.RecentMenu->actions().at(1)->trigger();
  QCOMPARE(h.window.SongFile(), names[0]);
  h.window.RecentMenu->actions().at(1)->trigger();
  QCOMPARE(h.window.SongFile(), names[1]);

  // The dialog's decoded name: which one is meant cannot be known.
  QVERIFY(!h.window.OpenSong(QFile::decodeName(names[0].c_str())));
  QCOMPARE(h.errors.size(), std::size_t{1});
  QVERIFY(h.errors[0].text.startsWith(QStringLiteral("无法确定是哪个文件")));
  QVERIFY(h.errors[0].text.contains(QStringLiteral("s\\xfe.tindral")));
  QVERIFY(h.errors[0].text.contains(QStringLiteral("s\\xff.tindral")));
  // The song open before the refusal stays open.
  QCOMPARE(h.window.SongFile(), names[1]);
  // Saving under such a name is refused as well, rather than overwriting one of the two by chance.
  h.window.SetSongChooser([&](bool) { return std::optional<QString>(QFile::decodeName(names[0].c_str())); });
  QVERIFY(!h.window.SaveSongAs());
  QCOMPARE(h.errors.size(), std::size_t{2});
  QCOMPARE(contents(names[0]), texts[0] + "volume = 3\n");
}

void SongTest::savingOverAChangedSongAsks_data() {
  QTest::addColumn<int>("answer");
  QTest::newRow("保存我的") << int(QMessageBox::Save);
  QTest::newRow("重新载入") << int(QMessageBox::Reset);
  QTest::newRow("取消") << int(QMessageBox::Cancel);
}

// Two windows with one song: the second to save asks 保存我的 / 重新载入 / 取消 rather than
// losing the first's saved rows without a word.
void SongTest::savingOverAChangedSongAsks() {
  QFETCH(int, answer);
  QTemporaryDir dir;
  const QByteArray text = kHead + "\n[[row]]\nrow = 1\nfile = \"m.txt\"\n";
  const QString song = MakeSong(dir, text, {"m.txt"});
  // Both windows read the song before either saves, so the second one's idea of the file is out of
  // date once the first has saved.
  uitest::Harness first, second;
  QVERIFY(first.window.OpenSong(song));
  QVERIFY(second.window.OpenSong(song));
  first.window.VolumeBars[0]->setValue(3);
  QVERIFY(first.window.SaveSong());  // unchanged since it read it: no question
  const QByteArray theirs = text + "volume = 3\n";
  QCOMPARE(ReadAll(song), theirs);

  QStringList asked;
  second.window.SetQuestion([&](const QString& question, QMessageBox::StandardButtons buttons) {
    asked << question;
    return buttons.testFlag(QMessageBox::StandardButton(answer)) ? QMessageBox::StandardButton(answer)
                                                                 : QMessageBox::NoButton;
  });
  // The first window changed the volume and this one the instrument, so the values afterwards tell
  // whose rows were kept.
  second.window.InstrumentBoxes[0]->setCurrentIndex(40);
  // Reloading and cancelling both count as not saved.
  QCOMPARE(second.window.SaveSong(), answer == QMessageBox::Save);
  QCOMPARE(asked.size(), 1);
  QVERIFY(asked[0].contains(QStringLiteral("曲目“a”")));
  const QByteArray mine = text + "instrument = 40\n";
  QCOMPARE(ReadAll(song), answer == QMessageBox::Save ? mine : theirs);
  // Only reloading brings in the first window's volume 3, and it gives up the instrument 40 for
  // the song's 0. With the other two answers this window's rows stay as they were.
  QCOMPARE(second.window.VolumeBars[0]->value(), answer == QMessageBox::Reset ? 3 : tindral::kMaxVolume);
  QCOMPARE(second.window.InstrumentBoxes[0]->currentIndex(), answer == QMessageBox::Reset ? 0 : 40);
  // After saving or reloading, rows and file agree; after 取消 they still differ.
  QCOMPARE(second.window.SongChanged(), answer == QMessageBox::Cancel);
  QCOMPARE(asked.size(), 1);
}

// A song nested 50,000 deep is refused where it goes too deep, and the editors' unsaved text and
// the rows stay as they were.
void SongTest::aSongTooDeepKeepsTheEditorsText() {
  QTemporaryDir dir;
  QByteArray deep = "format = 1\na";
  // Builds one dotted key, a.a.a and so on, each part of which nests one table deeper.
  for (int i = 0; i < 50000; ++i) deep += ".a";
  const QString song = MakeSong(dir, deep + " = 1\n", {});
  uitest::Harness h;
  int asked = 0;
  h.window.SetQuestion([&](const QString&, QMessageBox::StandardButtons) {
    ++asked;
    return QMessageBox::Discard;
  });
  h.window.Edits[0]->setText(uitest::WriteScore(dir, QStringLiteral("m.txt"), kScore));
  h.window.ShowScore(0);
  h.window.FmScore->ShowEditor(0);
  ScoreEditor* editor = h.window.FmScore->EditorPane->EditorOf(0);
  QVERIFY(editor);
  editor->moveCursor(QTextCursor::End);
  // Typed and not saved, so the text exists nowhere but in this editor.
  QTest::keyClicks(editor, "4");
  QVERIFY(!h.window.OpenSong(song));
  QCOMPARE(h.errors.size(), std::size_t{1});
  // The n-th part of the key starts at column 2n - 1, so column 201 is the 101st: reading stops
  // there and not at the end of the key.
  QVERIFY(h.errors[0].text.contains(song + QStringLiteral(":2:201:")));
  // The song is read before the question about changes is put. Were it asked first, the Discard
  // above would give up the editor's text for a song that cannot open.
  QCOMPARE(asked, 0);
  QCOMPARE(editor->toPlainText(), QString::fromUtf8(kScore) + "4");
  QVERIFY(editor->document()->isModified());
  // The row still takes its score from the editor and not from the file.
  QVERIFY(h.window.Session().GetRow(0).InEditor());
}

// The view shows the rows of the song opened (and of 新建曲目), not those of the song before,
// and a click on a note plays the song shown.
void SongTest::theViewShowsTheSongOpened() {
  QTemporaryDir dir;
  WriteAll(dir.filePath(QStringLiteral("m.txt")), kScore);
  WriteAll(dir.filePath(QStringLiteral("n.txt")), "1=C\n120\n5 6\n");
  const QString a = dir.filePath(QStringLiteral("a.tindral")), b = dir.filePath(QStringLiteral("b.tindral"));
  WriteAll(a, kHead + "\n[[row]]\nrow = 1\nfile = \"m.txt\"\n");
  WriteAll(b, kHead + "\n[[row]]\nrow = 3\nfile = \"n.txt\"\n");
  uitest::Harness h;
  QVERIFY(h.window.OpenSong(a));
  h.window.ShowScore();
  TFmScore& view = *h.window.FmScore;
  view.ShowEditor();
  // The view has parts only for rows with a score, and each part's `row` counts from 0: row 1 of
  // the song is 0, row 3 of the next is 2.
  QCOMPARE(view.Parts().size(), std::size_t{1});
  QCOMPARE(view.Parts()[0].row, 0);
  QVERIFY(h.window.OpenSong(b));
  QCOMPARE(view.Parts().size(), std::size_t{1});
  QCOMPARE(view.Parts()[0].row, 2);
  // n.txt has two notes and m.txt three, so the count shows that the part was read from the new
  // song.
  QCOMPARE(view.Parts()[0].score.events.size(), std::size_t{2});
  // The first argument is the place among the parts, 0 here, and not the row, 2; the second is the
  // event, the later of the two notes.
  QVERIFY(view.Layout().FindNote(0, 1));
  QCOMPARE(view.EditorPane->Tabs->count(), 1);  // row 3's; row 1's went with its song
  QVERIFY(view.EditorPane->EditorOf(2));
  h.window.NewSong();
  QVERIFY(view.Parts().empty());
  QCOMPARE(view.EditorPane->Tabs->count(), 0);
}

void SongTest::menuBar_data() {
  QTest::addColumn<QString>("menu");
  QTest::addColumn<QStringList>("actions");
  // An empty text stands for a separator. Order counts, and an entry that opens a menu, such as
  // 最近的曲目, is listed by its own text without what is in it.
  QTest::newRow("文件") << "文件(&F)"
                      << QStringList{"新建曲目", "打开曲目…", "保存曲目", "另存为…", "最近的曲目",
                                     "", "新建乐谱", "新建经典乐谱", "", "导入 MusicXML…", "导出", "", "打印(&P)…",
                                     "打印预览(&V)…", "", "设置(&S)…", "退出"};
  QTest::newRow("播放") << "播放(&P)"
                      << QStringList{"播放", "暂停/继续", "停止", "", "播放/暂停", "放慢", "加快",
                                     "原速", "升高半音", "降低半音", "循环播放选段", "预备拍", "节拍器",
                                     "加大拍子音量", "减小拍子音量", "独奏本行", "静音本行"};
  QTest::newRow("查看") << "查看(&V)" << QStringList{"乐谱"};
  QTest::newRow("帮助") << "帮助(&H)" << QStringList{"帮助", "使用手册", "关于 Tindral"};
}

void SongTest::menuBar() {
  QFETCH(QString, menu);
  QFETCH(QStringList, actions);
  uitest::Harness h;
  // Stays empty if no menu has the title, so a renamed menu fails the comparison too.
  QStringList found;
  for (QAction* top : h.window.MenuBar->actions())
    if (top->text() == menu && top->menu())
      for (QAction* a : top->menu()->actions()) found << a->text();
  QCOMPARE(found, actions);
}

void SongTest::menuActions() {
  uitest::Harness h;
  // Compared with Qt's standard key, so the test holds on platforms where the keys differ.
  QCOMPARE(MenuAction(h.window.MenuBar, "文件(&F)", "打开曲目…")->shortcut(), QKeySequence(QKeySequence::Open));
  QCOMPARE(MenuAction(h.window.MenuBar, "文件(&F)", "保存曲目")->shortcut(), QKeySequence(QKeySequence::Save));

  // 播放 does what the buttons do.
  QTemporaryDir dir;
  // There must be a score in a row for 播放 to start a player. The steps below build on one another:
  // pausing needs the playing begun here, and stopping ends it.
  h.window.Edits[0]->setText(uitest::WriteScore(dir, QStringLiteral("m.txt"), kScore));
  MenuAction(h.window.MenuBar, "播放(&P)", "播放")->trigger();
  QVERIFY(h.window.Session().Player(0) != nullptr);
  QVERIFY(!h.window.BtnPlay->isEnabled());
  MenuAction(h.window.MenuBar, "播放(&P)", "暂停/继续")->trigger();
  QVERIFY(h.window.Session().Paused());
  MenuAction(h.window.MenuBar, "播放(&P)", "停止")->trigger();
  QVERIFY(h.window.Session().Player(0) == nullptr);
  QVERIFY(h.window.BtnPlay->isEnabled());
}

// The class is declared in this .cpp and has Q_OBJECT, so the generated .moc has to be included
// after it for the test to link.
QTEST_MAIN(SongTest)
#include "tst_song.moc"
