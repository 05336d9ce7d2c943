/*
 * Asks the questions an export or import needs, one dialog after another, and gives the work to
 * the one ExportRunner only when all are answered. Giving up at any question ends the attempt with
 * false and starts nothing. The questions go through replaceable functions, which MakeChoosers
 * first sets to the real dialogs. Failures of either kind of work come back through Finished,
 * which words them with path_ and verb_ as set before the start; an import's results go to its own
 * closing step.
 */
#include "ExportActions.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "AudioExport.h"
#include "ExportSettings.h"
#include "OutputFile.h"
#include "SoundEngine.h"
#include "SystemErrorText.h"
#include "WindowMemory.h"

namespace tindral {

namespace {

// Keys under which WindowMemory keeps the last folder of each dialog, so exports and imports
// remember separate ones.
const QString kExportDialog = QStringLiteral("export");
const QString kImportDialog = QStringLiteral("import");

// How loud an audio file is to be: the player's level, or a loudness (EBU R128).
std::optional<std::optional<double>> AskLoudness(QWidget* parent) {
  // The outer optional is empty when the dialog is cancelled; the inner one is empty for the
  // player's own level and otherwise holds the LUFS value.
  QDialog dialog(parent);
  dialog.setWindowTitle(QCoreApplication::translate("ExportActions", "音频"));
  auto* normalise = new QCheckBox(QCoreApplication::translate("ExportActions", "统一响度 (EBU R128)"), &dialog);
  auto* lufs = new QDoubleSpinBox(&dialog);
  lufs->setRange(kMinLoudnessLufs, kMaxLoudnessLufs);
  lufs->setDecimals(1);
  lufs->setValue(-16);
  lufs->setSuffix(QStringLiteral(" LUFS"));
  lufs->setEnabled(false);
  QObject::connect(normalise, &QCheckBox::toggled, lufs, &QWidget::setEnabled);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(normalise);
  layout->addWidget(lufs);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Both branches make an optional<double>, which becomes the inner value: an unticked box gives a
  // set outer optional with nothing in it, unlike the plain nullopt of a cancel above.
  return normalise->isChecked() ? std::optional<double>(lufs->value()) : std::nullopt;
}

// Qt's folder dialog refuses a name that names nothing yet; the import makes the folder, as the
// command line's does: this one takes such a name too.
class FolderDialog : public QFileDialog {
 public:
  FolderDialog(QWidget* parent, const QString& caption, const QString& start)
      : QFileDialog(parent, caption, start) {
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
  }
  void accept() override {
    const QStringList names = selectedFiles();
    // A single name that does not exist yet is kept here and the dialog closed through
    // QDialog::accept, which skips QFileDialog's own check of the name. Existing folders take the
    // usual way below.
    if (names.size() == 1 && !QFileInfo::exists(names.front())) {
      newFolder_ = names.front();
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }
  // value(0) gives an empty string when nothing is selected, which AskNewOrExistingFolder treats
  // like a cancel.
  QString Chosen() const { return newFolder_.isEmpty() ? selectedFiles().value(0) : newFolder_; }

 private:
  QString newFolder_;
};

std::optional<QString> AskNewOrExistingFolder(QWidget* parent, const QString& caption,
                                              const QString& start) {
  FolderDialog dialog(parent, caption, start);
  dialog.setObjectName(QStringLiteral("FolderDialog"));
  if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty()) return std::nullopt;
  return dialog.Chosen();
}

void ShowFindings(QWidget* parent, const QStringList& findings) {
  QDialog box(parent);
  box.setWindowTitle(QCoreApplication::translate("ExportActions", "导入时的发现"));
  auto* list = new QListWidget(&box);
  list->addItems(findings);
  list->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
  // The Close button has the reject role, so it is rejected, not accepted, that it sends.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(new QLabel(QCoreApplication::translate("ExportActions", "简谱写不下的地方已尽量接近，如下："), &box));
  layout->addWidget(list);
  layout->addWidget(buttons);
  box.resize(640, 360);
  box.exec();
}

}  // namespace

ExportActions::ExportActions(const WindowPrompts& prompts, QWidget* window)
    : QObject(window), prompts_(prompts), window_(window) {
  MakeChoosers();
  runner_ = new ExportRunner(window);
  // Only the error text matters here; the two flags are for other listeners of the signal.
  connect(runner_, &ExportRunner::finished, this,
          [this](bool, bool, const QString& error) { Finished(error); });
}

// These lambdas read memory_ and window_ when they are called, not now, so SetMemory may come
// after construction. Without a memory the dialogs get no remembered folder.
void ExportActions::MakeChoosers() {
  chooseExport_ = [this](ExportKind kind, const QString& suggested) -> std::optional<QString> {
    QString filter;
    // The suggested name in the folder exported to last, if any.
    const QString folder = memory_ ? memory_->LastFolder(kExportDialog) : QString();
    // The dialog also writes the filter the user picked into `filter`, from which a missing
    // extension is chosen below.
    QString name = QFileDialog::getSaveFileName(
        window_, QCoreApplication::translate("ExportActions", "导出"),
        folder.isEmpty() ? suggested : folder + QLatin1Char('/') + QFileInfo(suggested).fileName(),
        ExportFilters(kind), &filter);
    if (name.isEmpty()) return std::nullopt;
    // Only a name without any suffix gets one: "waltz" is extended, while "waltz.v2" already has
    // the suffix "v2" and stays as typed.
    if (QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + ExportExtension(kind, filter);
    return name;
  };
  chooseLoudness_ = [this] { return AskLoudness(window_); };
  chooseImport_ = [this]() -> std::optional<ImportChoice> {
    const QString score = QFileDialog::getOpenFileName(
        window_, QCoreApplication::translate("ExportActions", "导入 MusicXML"), memory_ ? memory_->LastFolder(kImportDialog) : QString(),
        QCoreApplication::translate("ExportActions", "MusicXML 乐谱 (*.musicxml *.xml *.mxl)"));
    if (score.isEmpty()) return std::nullopt;
    // The folder question starts in the score's own folder. Cancelling it drops the score chosen
    // above too.
    const std::optional<QString> folder = AskNewOrExistingFolder(
        window_, QCoreApplication::translate("ExportActions", "把乐谱写入文件夹"), QFileInfo(score).absolutePath());
    if (!folder) return std::nullopt;
    return ImportChoice{score, *folder};
  };
  findingsBox_ = [this](const QStringList& findings) { ShowFindings(window_, findings); };
}

void ExportActions::AddTo(QMenu* file) {
  file->addAction(QCoreApplication::translate("ExportActions", "导入 MusicXML…"), this, &ExportActions::importWanted);
  QMenu* menu = file->addMenu(QCoreApplication::translate("ExportActions", "导出"));
  const std::pair<const char*, ExportKind> kinds[] = {
      {"MIDI…", ExportKind::Midi}, {QT_TRANSLATE_NOOP("ExportActions", "音频…"), ExportKind::Audio},       {"PDF…", ExportKind::Pdf},
      {"SVG…", ExportKind::Svg},   {"PNG…", ExportKind::Png}, {"MusicXML…", ExportKind::MusicXml}};
  // The entry fires long after this loop and its array are gone, so the lambda holds its own copy
  // of `kind`.
  for (const auto& [text, kind] : kinds)
    menu->addAction(QCoreApplication::translate("ExportActions", text), this, [this, kind = kind] { emit exportWanted(kind); });
}

// Neither ExportRows nor Import calls this; they just pass on what Start returns.
bool ExportActions::SayIfRunning() {
  if (!runner_->Running()) return false;
  prompts_.notice(kWindowTitle, QCoreApplication::translate("ExportActions", "正在导出，请等它写完或取消。"));
  return true;
}

bool ExportActions::ExportRows(ExportKind kind, const RowSet& rows, const Practice& practice,
                               const QString& songPath) {
  // One row with a reading is enough to export; the first such row also lends its name when there
  // is no song.
  const auto read = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.Reading() != nullptr; });
  if (read == rows.end()) {
    prompts_.notice(kWindowTitle, QCoreApplication::translate("ExportActions", "没有可导出的乐谱：请先为一行选择乐谱文件。"));
    return false;
  }
  // Named after the song, else the first score, in its folder.
  const QFileInfo base(songPath.isEmpty() ? QFile::decodeName(read->FileName().c_str()) : songPath);
  // completeBaseName drops only the last suffix: "/music/my.waltz.txt" leads to "/music/my.waltz."
  // plus the kind's extension.
  const QString suggested = base.absolutePath() + QLatin1Char('/') + base.completeBaseName() +
                            QLatin1Char('.') + ExportExtension(kind, ExportFilters(kind));
  const std::optional<QString> name = chooseExport_(kind, suggested);
  if (!name) return false;
  // Remembered as soon as a name is chosen, so the folder is kept even if the export is refused
  // further down.
  if (memory_) memory_->KeepChoice(kExportDialog, *name);
  const std::optional<std::string> chosen = prompts_.ChosenFile(*name);
  if (!chosen) return false;
  const std::filesystem::path target(*chosen);
  // The pages of a picture are checked by the same rule once the export knows them.
  try {
    // Comes before the loudness question, so that nobody answers it for a target that is then
    // refused.
    RequireNoRowWritten(target.native(), rows);
  } catch (const OutputRefused&) {
    prompts_.error(kWindowTitle, QCoreApplication::translate("ExportActions", "不能导出到乐谱文件本身：%1").arg(*name));
    return false;
  }
  std::optional<double> loudness;
  if (kind == ExportKind::Audio) {
    // Only a cancel stops the export here. An answer with an empty inner value goes on, and
    // `loudness` stays empty for the player's level.
    const std::optional<std::optional<double>> chosenLoudness = chooseLoudness_();
    if (!chosenLoudness) return false;
    loudness = *chosenLoudness;
  }
  // Finished reads these two when the work ends, so they must be set before Start.
  path_ = *name;
  verb_ = QCoreApplication::translate("ExportActions", "导出", "verb of 无法%1 %2");
  // The work runs on another thread and can outlast this call, so it captures copies and no
  // references to the arguments.
  return runner_->Start(QCoreApplication::translate("ExportActions", "导出 %1").arg(QFileInfo(*name).fileName()),
                        [kind, rows, path = target.string(), practice, loudness](ExportProgress& progress) {
                          Engine().exportRowsAs(kind, rows, path, practice, loudness, progress);
                        });
}

bool ExportActions::Import() {
  const std::optional<ImportChoice> choice = chooseImport_();
  if (!choice) return false;
  if (memory_) memory_->KeepChoice(kImportDialog, choice->score);
  // A folder of scores is written into only when the user says so: files of the same names
  // are replaced, the others kept.
  const QStringList scores = QDir(choice->folder).entryList({QStringLiteral("*.txt"), QStringLiteral("*.tindral")}, QDir::Files);
  // False for a folder without scores; true goes on to importScore only after the user has
  // answered Yes, since any other answer returns.
  const bool force = !scores.isEmpty();
  if (force && prompts_.question(QCoreApplication::translate("ExportActions", "文件夹“%1”里已有乐谱文件（%2）。替换同名的文件吗？其他文件保留。")
                                     .arg(choice->folder, scores.mid(0, 3).join(QCoreApplication::translate("ExportActions", "、"))),
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return false;
  path_ = choice->score;
  verb_ = QCoreApplication::translate("ExportActions", "导入", "verb of 无法%1 %2");
  // The work fills the result and the closing step reads it. Both can run after Import has
  // returned, so they share its ownership.
  auto result = std::make_shared<ImportResult>();
  const std::optional<std::string> scoreFile = prompts_.ChosenFile(choice->score);
  if (!scoreFile) return false;
  const std::optional<std::string> folderFile = prompts_.ChosenFile(choice->folder);
  if (!folderFile) return false;
  const std::string score = *scoreFile, folder = *folderFile;
  return runner_->Start(
      QCoreApplication::translate("ExportActions", "导入 %1").arg(QFileInfo(choice->score).fileName()),
      [result, score, folder, force](ExportProgress& progress) {
        // importScore is given no progress object, so the progress goes from 0 straight to 1
        // around it.
        ReportProgress(&progress, 0);
        *result = Engine().importScore(score, folder, force, CheckLanguage::Chinese);
        progress.Report(1);
      },
      [this, result] {
        // Sent before the findings are shown: the default box is modal and does not return until
        // closed, which would hold the signal back.
        emit imported(QByteArray::fromStdString(result->songFile));
        if (!result->plan.findings.empty()) {
          QStringList findings;
          for (const std::string& line : result->plan.findings) findings << QString::fromStdString(line);
          findingsBox_(findings);
        }
      });
}

void ExportActions::Finished(const QString& error) {
  // An empty text means there is no error to tell, and nothing is shown.
  if (!error.isEmpty())
    prompts_.error(kWindowTitle, QCoreApplication::translate("ExportActions", "无法%1 %2：%3")
                                     .arg(verb_, QFileInfo(path_).fileName(), WithChineseReasons(error)));
}

}  // namespace tindral
