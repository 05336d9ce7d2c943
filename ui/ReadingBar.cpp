#include "ReadingBar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <utility>
#include <vector>

namespace tindral {

namespace {

constexpr int kPollMs = 50;

}  // namespace

ReadingBar::ReadingBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ReadingBar"));
  setAutoFillBackground(true);  // over the progress it stands in for
  Text = new QLabel(QCoreApplication::translate("ReadingBar", "正在读取乐谱…"), this);
  Bar = new QProgressBar(this);
  Bar->setObjectName(QStringLiteral("ReadingProgress"));
  Bar->setRange(0, 100);
  Bar->setTextVisible(true);
  BtnCancel = new QPushButton(QCoreApplication::translate("ReadingBar", "取消"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancelReading"));
  BtnCancel->setToolTip(QCoreApplication::translate("ReadingBar", "停止读取 (Esc)"));
  connect(BtnCancel, &QPushButton::clicked, this, &ReadingBar::Cancel);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Text);
  layout->addWidget(Bar, 1);
  layout->addWidget(BtnCancel);
  PollTimer = new QTimer(this);
  PollTimer->setInterval(kPollMs);
  connect(PollTimer, &QTimer::timeout, this, &ReadingBar::Poll);
  hide();
}

ReadingBar::~ReadingBar() = default;

void ReadingBar::Start(std::unique_ptr<tindral::RowLoader> loader, Done done,
                       std::function<void()> cancelled) {
  Cancel();
  loader_ = std::move(loader);
  done_ = std::move(done);
  cancelled_ = std::move(cancelled);
  // Busy until the loader tells how far it is (its first megabytes), then the share of the
  // bytes read and walked.
  Bar->setRange(0, 0);
  show();
  raise();
  PollTimer->start();
}

void ReadingBar::Cancel() {
  if (!loader_) return;
  PollTimer->stop();
  hide();
  loader_->Cancel();
  // Its thread ends at the loader's next report; the loader is dropped once it has, so that the
  // window need not wait for it.
  abandoned_.push_back(std::move(loader_));
  PollTimer->start();
  done_ = nullptr;
  if (auto cancelled = std::exchange(cancelled_, nullptr)) cancelled();
}

void ReadingBar::Poll() {
  std::erase_if(abandoned_, [](const auto& loader) { return loader->Done(); });
  if (!loader_) {
    if (abandoned_.empty()) PollTimer->stop();
    return;
  }
  if (!loader_->Done()) {
    if (const double done = loader_->Progress(); done > 0) {
      Bar->setRange(0, 100);
      Bar->setValue(static_cast<int>(std::floor(100 * done)));
    }
    return;
  }
  if (abandoned_.empty()) PollTimer->stop();
  hide();
  std::vector<tindral::RowLoad> loads = loader_->Take();
  loader_.reset();
  cancelled_ = nullptr;
  if (auto done = std::exchange(done_, nullptr)) done(std::move(loads));
}

}  // namespace tindral
