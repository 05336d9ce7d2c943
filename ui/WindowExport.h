#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ExportProgress.h"
#include "Row.h"

class QProgressDialog;
class QTimer;
class QWidget;

namespace tindral {

// What 文件 ▸ 导出 writes: the same exports as the command line's, from the rows as the session
// holds them (an editor's unsaved text included).
enum class ExportKind { Midi, Audio, Pdf, Svg, Png, MusicXml };

// The save dialog's filters of a kind ("MIDI 文件 (*.mid)", ...) and the extension a name without
// one is given ("mid").
QString ExportFilters(ExportKind kind);
QString ExportExtension(ExportKind kind, const QString& filter);

// One export at a time, on a thread of its own: the window stays responsive, and work that
// takes more than half a second shows a progress dialog with 取消 (cancelled, it leaves no file
// and no temporary). `finished` comes on the user-interface thread.
class ExportRunner : public QObject {
  Q_OBJECT

 public:
  explicit ExportRunner(QWidget* window);
  ~ExportRunner() override;  // cancels a running export and waits for its end

  // Starts `work` unless one runs (false then). `what` names it in the progress dialog;
  // `written`, when given, runs on the user-interface thread once the work has done it all,
  // before `finished`.
  bool Start(const QString& what, std::function<void(tindral::ExportProgress&)> work,
             std::function<void()> written = {});
  bool Running() const;
  // Shown after half a second of work, until the end; null before the first export.
  QProgressDialog* Dialog() const { return dialog_; }

 signals:
  // The export ended: written, cancelled, or failed with `error` (the reason, in English as the
  // exports give it; empty otherwise).
  void finished(bool written, bool cancelled, const QString& error);

 private:
  struct Job;
  void Poll();

  QWidget* window_;
  QProgressDialog* dialog_ = nullptr;
  QTimer* poll_;
  QElapsedTimer started_;
  std::shared_ptr<Job> job_;
};

}  // namespace tindral
