/*
 * Asks the session for a loader and, if it gives one, hands it to a bar made once and reused;
 * ReadThen builds on ReadLong and falls back to reading directly.
 */
#include "RowsReader.h"

#include <QWidget>
#include <utility>

namespace tindral {

RowsReader::RowsReader(PlaySession& session, QWidget* window, const QWidget* place)
    : QObject(window), session_(session), window_(window), place_(place) {}

bool RowsReader::ReadLong(ReadingBar::Done done, std::function<void()> cancelled) {
  std::unique_ptr<RowLoader> loader = session_.LoadRows();
  if (!loader) return false;
  if (!bar_) {
    bar_ = new ReadingBar(window_);
    bar_->setGeometry(place_->geometry());  // in the place of the progress, while it reads
    emit barMade(bar_);
  }
  bar_->Start(
      std::move(loader),
      [this, done = std::move(done)](std::vector<RowLoad> loads) {
        // Told before done runs, since done may begin another reading, whose true must not be
        // followed by this false.
        emit readingShown(false);
        done(std::move(loads));
      },
      [this, cancelled = std::move(cancelled)] {
        emit readingShown(false);
        if (cancelled) cancelled();
      });
  emit readingShown(true);
  return true;
}

bool RowsReader::ReadThen(std::function<void()> then) {
  const bool long_ = ReadLong(
      [this, then](std::vector<RowLoad> loads) {
        session_.Read(loads);
        if (then) then();
      },
      {});
  // On this path `then` is not run: the caller sees false and goes on itself.
  if (!long_) session_.Read();
  return long_;
}

}  // namespace tindral
