// What the window saves over: a song or a score whose name has become a FIFO that nobody reads
// is refused at once, saying what the name is (the window used to wait for a reader, then say
// it saved), and so is a file that is read-only.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "ScoreEditor.h"
#include "ScoreEditorPane.h"
#include "TFmScore.h"
#include "UiTestSupport.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes `path` what `kind` says: "fifo" a FIFO, "read-only" a file of mode 0444.
bool Make(const QString& path, const QString& kind) {
  const QByteArray name = QFile::encodeName(path);
  QFile::remove(path);
  if (kind == QStringLiteral("fifo")) return mkfifo(name.constData(), 0600) == 0;
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("earlier") == 7 && (file.close(), true) &&
         chmod(name.constData(), 0444) == 0;
}

// While it lives: after 20 s, opens `path` for reading once, so that a save that waits on a
// FIFO goes on and the test fails instead of hanging.
class Unblocker {
 public:
  explicit Unblocker(const QString& path)
      : path_(QFile::encodeName(path).toStdString()), thread_([this] {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (!done_.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          if (!done_.load()) {
            waited_.store(true);
            const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (fd >= 0) close(fd);
          }
        }) {}
  ~Unblocker() {
    done_.store(true);
    thread_.join();
  }
  bool Waited() const { return waited_.load(); }

 private:
  std::string path_;
  std::atomic<bool> done_{false}, waited_{false};
  std::thread thread_;
};

const QString kWhat[] = {QStringLiteral("fifo"), QStringLiteral("read-only")};

QString Refusal(const QString& path, const QString& kind) {
  return QStringLiteral("“%1”").arg(path) +
         (kind == QStringLiteral("fifo") ? QStringLiteral("是一个命名管道，不能保存到那里")
                                         : QStringLiteral("是只读文件（没有写入权限），不能保存到那里"));
}

}  // namespace

class SaveTargetsTest : public QObject {
  Q_OBJECT

 private slots:
  void songSaveRefuses_data();
  void songSaveRefuses();
  void editorSaveRefuses_data();
  void editorSaveRefuses();
};

void SaveTargetsTest::songSaveRefuses_data() {
  QTest::addColumn<QString>("kind");
  for (const QString& kind : kWhat) QTest::newRow(qPrintable(kind)) << kind;
}

void SaveTargetsTest::songSaveRefuses() {
  QFETCH(QString, kind);
  QTemporaryDir dir;
  const QString song = dir.filePath(QStringLiteral("a.tindral"));
  QVERIFY(Make(song, kind));
  uitest::Harness h;
  h.window.SetSongChooser([&](bool) -> std::optional<QString> { return song; });
  bool saved = true;
  {
    const Unblocker unblocker(song);
    saved = h.window.SaveSong();
    QVERIFY2(!unblocker.Waited(), "the save waited on the FIFO");
  }
  QVERIFY(!saved);
  QCOMPARE(h.errors.size(), std::size_t{1});
  QCOMPARE(h.errors[0].text, QStringLiteral("曲目没有保存：\n") + Refusal(song, kind));
  if (kind != QStringLiteral("fifo")) QCOMPARE(ReadAll(song), QByteArray("earlier"));
}

void SaveTargetsTest::editorSaveRefuses_data() { songSaveRefuses_data(); }

// The score's name turns into a FIFO (or the file is made read-only) while its tab holds
// changes: Ctrl+S says so.
void SaveTargetsTest::editorSaveRefuses() {
  QFETCH(QString, kind);
  QTemporaryDir dir;
  uitest::Harness h;
  const QString score = uitest::WriteScore(dir, QStringLiteral("a.txt"), "1=C\n120\n1 2 3\n");
  h.window.Edits[0]->setText(score);
  h.window.show();
  h.window.ShowScore();
  TFmScore& view = *h.window.FmScore;
  view.BtnEdit->click();
  QStringList asked;
  // The file's content changed since the tab read it: the editor first asks whether to save
  // over it (保存我的), then says why it cannot.
  view.EditorPane->SetQuestion([&](const QString& text, QMessageBox::StandardButtons buttons) {
    if (buttons.testFlag(QMessageBox::Reset)) return QMessageBox::Save;
    asked << text;
    return QMessageBox::Ok;
  });
  view.EditorPane->EditorOf(0)->moveCursor(QTextCursor::End);
  QTest::keyClicks(view.EditorPane->EditorOf(0), " 4");
  QVERIFY(Make(score, kind));
  bool saved = true;
  {
    const Unblocker unblocker(score);
    saved = view.EditorPane->Save(0);
    QVERIFY2(!unblocker.Waited(), "the save waited on the FIFO");
  }
  QVERIFY(!saved);
  QCOMPARE(asked, QStringList{QStringLiteral("无法保存：") + Refusal(score, kind)});
  if (kind != QStringLiteral("fifo")) QCOMPARE(ReadAll(score), QByteArray("earlier"));
}

QTEST_MAIN(SaveTargetsTest)
#include "tst_save_targets.moc"
