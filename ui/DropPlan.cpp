/*
 * Sorts dropped files in two passes: the check first splits them into usable ones and left-out
 * ones, then the usable ones are dealt to rows in the order they were dropped. Those that find no
 * row join the left-out list, from which the note and the details are made at the end.
 * DroppedLocalFiles supplies the names from the drop's URLs.
 */
#include "DropPlan.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include "FileNameBytes.h"
#include "FileProblemText.h"
#include "ScoreFileCheck.h"
#include "SongFile.h"

namespace tindral {

namespace {

// What was left out (per file its name and reason), counted by kind, as the status line says it.
struct LeftOut {
  // Parallel lists: Add appends to both, so names[k] belongs with why[k].
  QStringList why, names;
  int noRoom = 0, folders = 0, binaries = 0, others = 0;

  void Add(const std::string& file, const QString& reason) {
    why << reason;
    names << QFile::decodeName(file.c_str());
  }
  QString Note() const {
    QStringList counts, shortNames;
    if (noRoom > 0) counts << QCoreApplication::translate("DropPlan", "%1 个文件（没有空行）").arg(noRoom);
    if (folders > 0) counts << QCoreApplication::translate("DropPlan", "%1 个文件夹").arg(folders);
    if (binaries > 0) counts << QCoreApplication::translate("DropPlan", "%1 个不是文本的文件").arg(binaries);
    if (others > 0) counts << QCoreApplication::translate("DropPlan", "%1 个不是可读的普通文件").arg(others);
    for (int k = 0; k < names.size() && k < 3; ++k) shortNames << QFileInfo(names[k]).fileName();
    // One arg() call fills all the places in a single pass, so a "%1" inside a file name is not
    // taken for a place.
    return QCoreApplication::translate("DropPlan", "未放入：%1（%2%3）")
        .arg(counts.join(QCoreApplication::translate("DropPlan", "、")), shortNames.join(QCoreApplication::translate("DropPlan", "、")),
             names.size() > 3 ? QCoreApplication::translate("DropPlan", " 等") : QString());
  }
  QString Details() const {
    QStringList details;
    for (int k = 0; k < names.size(); ++k) details << QCoreApplication::translate("DropPlan", "%1：%2").arg(names[k], why[k]);
    return details.join(QLatin1Char('\n'));
  }
};

}  // namespace

DropPlan DropPlan::For(const std::vector<std::string>& files, int onto,
                       const std::array<bool, kRowCount>& empty) {
  DropPlan plan;
  // A song dropped along with other files gets no special treatment: it goes through the check
  // like them.
  if (files.size() == 1 && IsSongFileName(files.front())) {
    plan.song = files.front();
    return plan;
  }
  std::vector<std::string> taken;
  LeftOut left;
  for (const std::string& file : files) {
    const ScoreFileCheck check = FindFileProblem(file, true);
    if (check.problem == FileProblem::kNone) {
      taken.push_back(file);
      continue;
    }
    ++(check.problem == FileProblem::kFolder    ? left.folders
       : check.problem == FileProblem::kNotText ? left.binaries
                                                : left.others);
    left.Add(file, FileProblemText(check));
  }
  auto next = taken.begin();
  // The row dropped on is filled even if it has a file. With A, B, C dropped on row 2 and only row
  // 0 empty, A goes to 2, B to 0 and C is left out.
  if (onto >= 0 && next != taken.end()) plan.rows.emplace_back(onto, *next++);
  for (int row = 0; row < kRowCount && next != taken.end(); ++row)
    if (row != onto && empty[row]) plan.rows.emplace_back(row, *next++);
  // Counted before the loop below moves `next` to the end.
  left.noRoom = static_cast<int>(taken.end() - next);
  for (; next != taken.end(); ++next) left.Add(*next, QCoreApplication::translate("DropPlan", "没有空行"));
  if (!left.names.isEmpty()) {
    plan.note = left.Note();
    plan.details = left.Details();
  }
  return plan;
}

std::vector<std::string> DroppedLocalFiles(const QMimeData* mime) {
  std::vector<std::string> files;
  if (!mime || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls()) {
    // One URL that is not a local file voids the whole drop, including names already collected.
    if (!url.isLocalFile()) return {};
    files.push_back(FileNameBytes(url));
  }
  return files;
}

}  // namespace tindral
