#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "RowLoader.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tindral {

// The reading of long score files while the window goes on answering: a RowLoader reads them on
// a thread of its own, and this bar (in the place of the playing progress) says how far it is,
// "正在读取乐谱…" and a progress bar, with 取消 beside it. It asks the loader every 50 ms; once everything is
// read it hides and hands the loads on. One reading at a time. User-interface thread only.
class ReadingBar : public QWidget {
  Q_OBJECT

 public:
  explicit ReadingBar(QWidget* parent = nullptr);
  ~ReadingBar() override;  // waits for the loaders' threads to end

  using Done = std::function<void(std::vector<tindral::RowLoad>)>;
  // Shows and starts polling `loader`: `done` gets its loads once it has read them; Cancel
  // calls `cancelled` instead. A reading still under way is cancelled first.
  void Start(std::unique_ptr<tindral::RowLoader> loader, Done done, std::function<void()> cancelled);
  bool Running() const { return loader_ != nullptr; }
  // The reading under way (if any) comes to nothing: it hides at once, and the loader's thread
  // ends within milliseconds, in the middle of a file.
  void Cancel();

  QLabel* Text;
  QProgressBar* Bar;  // 0-100, or busy (0-0) until the loader tells its first progress
  QPushButton* BtnCancel;
  QTimer* PollTimer;

 private:
  void Poll();

  std::unique_ptr<tindral::RowLoader> loader_;
  Done done_;
  std::function<void()> cancelled_;
  std::vector<std::unique_ptr<tindral::RowLoader>> abandoned_;  // cancelled, still ending
};

}  // namespace tindral
