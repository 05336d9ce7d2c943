/*
 * Runs an export on a thread of its own while the window stays usable, and gives the save dialog
 * its filters and extensions. Start makes a Job, hands the work to a thread and starts a timer. On
 * each tick Poll carries the share done to the dialog and the dialog's cancelling to the work. The
 * thread leaves its outcome in the Job and sets `done` last; Poll then joins it, empties job_ and
 * reports the result.
 */
#include "WindowExport.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <thread>

#include "ExportError.h"
#include "OutputFile.h"

namespace tindral {

QString ExportFilters(ExportKind kind) {
  switch (kind) {
    case ExportKind::Midi: return QCoreApplication::translate("WindowExport", "MIDI 文件 (*.mid)");
    case ExportKind::Audio:
      return QCoreApplication::translate("WindowExport", "WAV 音频 (*.wav);;FLAC 音频 (*.flac);;Ogg Vorbis 音频 (*.ogg);;"
                            "Opus 音频 (*.opus);;MP3 音频 (*.mp3)");
    case ExportKind::Pdf: return QCoreApplication::translate("WindowExport", "PDF 文档 (*.pdf)");
    case ExportKind::Svg: return QCoreApplication::translate("WindowExport", "SVG 图片 (*.svg)");
    case ExportKind::Png: return QCoreApplication::translate("WindowExport", "PNG 图片 (*.png)");
    case ExportKind::MusicXml: return QCoreApplication::translate("WindowExport", "MusicXML 乐谱 (*.musicxml)");
  }
  return {};
}

QString ExportExtension(ExportKind kind, const QString& filter) {
  // The filter's first pattern: "WAV 音频 (*.wav)" gives "wav".
  const qsizetype star = filter.indexOf(QStringLiteral("*."));
  if (star >= 0) {
    const qsizetype end = filter.indexOf(QLatin1Char(')'), star);
    // In "PNG 图片 (*.png)" star is 8 and end is 13, so this takes 13 - 8 - 2 = 3 characters from
    // 10: "png". Without a closing bracket, -1 takes the rest.
    return filter.mid(star + 2, end < 0 ? -1 : end - star - 2);
  }
  // Without a pattern, audio falls back to its first filter's extension; another kind asks again
  // with its own filter. That second call ends above only if the filter's translation keeps its
  // "*." pattern.
  return kind == ExportKind::Audio ? QStringLiteral("wav") : ExportExtension(kind, ExportFilters(kind));
}

namespace {

constexpr int kSteps = 1000;          // the progress dialog's range
constexpr int kShowAfterMs = 500;     // work shorter than this shows no dialog
constexpr int kPollMs = 50;

}  // namespace

// One export: its thread and what it came to. Shared with the thread, which may outlive a
// poll.
struct ExportRunner::Job {
  class Progress : public tindral::ExportProgress {
   public:
    void Report(double share) override { share_.store(share, std::memory_order_relaxed); }
    double Share() const { return share_.load(std::memory_order_relaxed); }

   private:
    std::atomic<double> share_{0};
  };

  Progress progress;
  std::thread thread;
  std::atomic<bool> done{false};
  // Written by the thread before `done`, read after it.
  bool written = false, cancelled = false;
  QString error;
  std::function<void()> then;  // on the user-interface thread, once written
};

ExportRunner::ExportRunner(QWidget* window) : QObject(window), window_(window) {
  poll_ = new QTimer(this);
  poll_->setInterval(kPollMs);
  connect(poll_, &QTimer::timeout, this, &ExportRunner::Poll);
}

// Destroying a std::thread that is still joinable ends the program, so the destructor blocks until
// the work notices the cancel and returns. `finished` is not emitted for that export.
ExportRunner::~ExportRunner() {
  if (!job_) return;
  job_->progress.Cancel();
  if (job_->thread.joinable()) job_->thread.join();
}

bool ExportRunner::Running() const { return job_ != nullptr; }

bool ExportRunner::Start(const QString& what, std::function<void(tindral::ExportProgress&)> work,
                         std::function<void()> written) {
  if (job_) return false;
  if (!dialog_) {
    // Not modal: the window goes on answering (and playing) while the file is written.
    dialog_ = new QProgressDialog(window_);
    dialog_->setObjectName(QStringLiteral("ExportProgress"));
    dialog_->setWindowModality(Qt::NonModal);
    dialog_->setCancelButtonText(QCoreApplication::translate("WindowExport", "取消"));
    dialog_->setRange(0, kSteps);
    // Shown by Poll, once the work has taken half a second (its own timing needs progress).
    dialog_->setMinimumDuration(std::numeric_limits<int>::max());
    // Poll alone decides when the dialog is reset and hidden, so reaching a value must not do it.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    connect(dialog_, &QProgressDialog::canceled, this, [this] {
      if (job_) job_->progress.Cancel();
    });
  }
  dialog_->setWindowTitle(what);
  dialog_->setLabelText(what + QCoreApplication::translate("WindowExport", "…"));
  // The dialog is reused: reset() clears the last export's cancelled state, which Poll would
  // otherwise read through wasCanceled() and pass on to the new job.
  dialog_->reset();
  dialog_->setValue(0);
  started_.start();

  job_ = std::make_shared<Job>();
  job_->then = std::move(written);
  job_->thread = std::thread([job = job_, work = std::move(work)] {
    try {
      work(job->progress);
      // The outcome follows from how the work ended, not from whether a cancel was asked for: one
      // that comes too late to stop it still counts as written.
      job->written = true;
    } catch (const tindral::ExportCancelled&) {
      job->cancelled = true;
    } catch (const tindral::OutputRefused& e) {
      job->error = QString::fromUtf8(e.Chinese());
    } catch (const tindral::ExportError& e) {
      job->error = QString::fromUtf8(e.what());
    } catch (const std::bad_alloc&) {
      // Must stand before std::exception, its base class, as handlers are tried in order. The
      // literal needs no allocation.
      job->error = QStringLiteral("not enough memory");
    } catch (const std::exception& e) {
      job->error = QString::fromUtf8(e.what());
    }
    job->done.store(true, std::memory_order_release);
  });
  poll_->start();
  return true;
}

void ExportRunner::Poll() {
  if (!job_) return;
  if (!job_->done.load(std::memory_order_acquire)) {
    if (dialog_->wasCanceled()) job_->progress.Cancel();  // Esc on the dialog, as well as 取消
    // A share of 0.25 sets step 250; a share of 1 gives 1000 and is held at 999, so the bar is not
    // full before the thread is done. After a cancel the bar stays still while the thread winds
    // down.
    if (!job_->progress.Cancelled())
      dialog_->setValue(std::clamp(static_cast<int>(job_->progress.Share() * kSteps), 0, kSteps - 1));
    if (dialog_->isHidden() && !job_->progress.Cancelled() && started_.elapsed() >= kShowAfterMs)
      dialog_->show();
    return;
  }
  poll_->stop();
  job_->thread.join();
  // Moving the job out makes Running() false before `then` and `finished` run, so either may call
  // Start again; the local pointer keeps this result alive meanwhile.
  const std::shared_ptr<Job> job = std::move(job_);
  dialog_->reset();
  dialog_->hide();
  if (job->written && job->then) job->then();
  emit finished(job->written, job->cancelled, job->error);
}

}  // namespace tindral
