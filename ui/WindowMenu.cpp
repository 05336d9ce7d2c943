#include "WindowMenu.h"

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "ExportActions.h"
#include "ManualWindow.h"
#include "PrintActions.h"
#include "SongActions.h"
#include "TindralVersion.h"

namespace tindral {

WindowMenu::WindowMenu(QWidget* window, SongActions& songs, ExportActions& exports,
                       const std::vector<QAction*>& playKeys, PrintActions* prints)
    : QObject(window), window_(window) {
  bar_ = new QMenuBar(window);
  bar_->setObjectName(QStringLiteral("MenuBar"));
  bar_->setNativeMenuBar(false);

  QMenu* file = bar_->addMenu(QStringLiteral("文件(&F)"));
  songs.AddTo(file);
  file->addSeparator();
  file->addAction(QStringLiteral("新建乐谱"), QKeySequence(Qt::CTRL | Qt::Key_N), this,
                  [this] { emit newScoreWanted(false); });
  file->addAction(QStringLiteral("新建经典乐谱"), this, [this] { emit newScoreWanted(true); });
  file->addSeparator();
  exports.AddTo(file);
  if (prints) {
    file->addSeparator();
    prints->AddTo(file);
  }
  file->addSeparator();
  file->addAction(QStringLiteral("设置(&S)…"), this, &WindowMenu::settingsWanted);
  file->addAction(QStringLiteral("退出"), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &WindowMenu::quitWanted);

  QMenu* play = bar_->addMenu(QStringLiteral("播放(&P)"));
  play->addAction(QStringLiteral("播放"), this, &WindowMenu::playWanted);
  play->addAction(QStringLiteral("暂停/继续"), this, &WindowMenu::pauseWanted);
  play->addAction(QStringLiteral("停止"), this, &WindowMenu::stopWanted);
  play->addSeparator();
  for (QAction* action : playKeys) play->addAction(action);

  QMenu* view = bar_->addMenu(QStringLiteral("查看(&V)"));
  view->addAction(QStringLiteral("乐谱"), this, &WindowMenu::scoreWanted);

  QMenu* help = bar_->addMenu(QStringLiteral("帮助(&H)"));
  help->addAction(QStringLiteral("帮助"), this, &WindowMenu::helpWanted);
  help->addAction(QStringLiteral("使用手册"), QKeySequence::HelpContents, this, [this] { ShowManual(window_); });
  help->addAction(QStringLiteral("关于 Tindral"), this, &WindowMenu::ShowAbout);
}

void WindowMenu::ShowAbout() {
  QMessageBox::about(window_, QStringLiteral("关于 Tindral"),
                     QStringLiteral("Tindral %1\n\n简谱播放器：把写在文本文件里的简谱用 MIDI "
                                    "播放出来，最多同时播放 16 个乐谱。")
                         .arg(QString::fromLatin1(tindral::kVersion)));
}

}  // namespace tindral
