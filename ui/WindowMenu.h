#pragma once

#include <QObject>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;

namespace tindral {

class ExportActions;
class PrintActions;
class SongActions;

// The main window's menu bar: 文件 (the songs' and the exports' entries, 打印… Ctrl+P and 打印预览…
// when given their actions, 设置…, 退出 Ctrl+Q), 播放
// (播放, 暂停/继续, 停止 and the window's keys), 查看 (乐谱) and 帮助 (帮助, 关于 Tindral, which it
// shows itself; 使用手册 F1, which it opens itself), 语言 (简体中文, 繁體中文, English: for the
// next start); Alt with F, P, V, L or H opens each. Its entries only ask; the window connects them. On the user-interface thread.
class WindowMenu : public QObject {
  Q_OBJECT

 public:
  // The bar in `window`, not native (it stands in the window, where the rows are measured from).
  WindowMenu(QWidget* window, SongActions& songs, ExportActions& exports,
             const std::vector<QAction*>& playKeys, PrintActions* prints = nullptr);

  QMenuBar* Bar() const { return bar_; }

 signals:
  void playWanted();
  void pauseWanted();
  void stopWanted();
  void quitWanted();
  void settingsWanted();
  void scoreWanted();
  // 文件 ▸ 新建乐谱 (jianpu-ly) or 新建经典乐谱 (`classic`).
  void newScoreWanted(bool classic);
  void helpWanted();

 private:
  void ShowAbout();

  QWidget* window_;
  QMenuBar* bar_;
};

}  // namespace tindral
