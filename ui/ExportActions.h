#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "PlayRules.h"
#include "Row.h"
#include "WindowExport.h"
#include "WindowPrompts.h"

class QMenu;
class QWidget;

namespace tindral {

class WindowMemory;

// 文件 ▸ 导入 MusicXML… and 导出 ▸ MIDI…, 音频…, PDF…, SVG…, PNG…, MusicXML…: the dialogs that
// ask for names and a loudness, and the one export or import at a time on a thread of its own
// (ExportRunner). The menu's entries only ask (exportWanted, importWanted): the window reads
// the rows first and hands them over. On the user-interface thread.
class ExportActions : public QObject {
  Q_OBJECT

 public:
  // As TFmMain's of the same names (UntMain.h).
  using ExportChooser = std::function<std::optional<QString>(ExportKind kind, const QString& suggested)>;
  using LoudnessChooser = std::function<std::optional<std::optional<double>>()>;
  struct ImportChoice {
    QString score, folder;
  };
  using ImportChooser = std::function<std::optional<ImportChoice>()>;
  using FindingsBox = std::function<void(const QStringList& findings)>;

  // `prompts` must outlive the actions; dialogs open over `window`.
  ExportActions(const WindowPrompts& prompts, QWidget* window);

  void AddTo(QMenu* file);  // 导入 MusicXML… and the 导出 menu
  ExportRunner* Runner() const { return runner_; }
  void SetExportChooser(ExportChooser chooser) { chooseExport_ = std::move(chooser); }
  void SetLoudnessChooser(LoudnessChooser chooser) { chooseLoudness_ = std::move(chooser); }
  void SetImportChooser(ImportChooser chooser) { chooseImport_ = std::move(chooser); }
  // The export and import dialogs open in the folders chosen in them last, also at a later
  // start (WindowMemory; `memory` must outlive the actions).
  void SetMemory(WindowMemory* memory) { memory_ = memory; }
  void SetFindingsBox(FindingsBox box) { findingsBox_ = std::move(box); }

  // True (and the user is told to wait) while an export or import runs.
  bool SayIfRunning();
  // Asks for the file (named after `songPath`, else the first score, in its folder) and exports
  // `rows` (as read) at `practice` to it; false when it did not start: no score, no name, the
  // name one of the scores. What came of it: the error box, and Runner()'s finished.
  bool ExportRows(ExportKind kind, const RowSet& rows, const Practice& practice,
                  const QString& songPath);
  // Asks for the score and the folder (and, over scores there, whether to replace them) and
  // imports; once written, imported(song file) and then the findings.
  bool Import();

 signals:
  void exportWanted(ExportKind kind);
  void importWanted();
  void imported(const QByteArray& songFile);  // the file system's bytes

 private:
  void MakeChoosers();
  void Finished(const QString& error);

  const WindowPrompts& prompts_;
  QWidget* window_;
  WindowMemory* memory_ = nullptr;
  ExportRunner* runner_;
  ExportChooser chooseExport_;
  LoudnessChooser chooseLoudness_;
  ImportChooser chooseImport_;
  FindingsBox findingsBox_;
  QString path_;  // the file being written (or imported), for what the window says of it
  QString verb_;  // 导出 or 导入
};

}  // namespace tindral
