/*
 * Words a row's part and language from its reading, falling back on the row's own part index while
 * there is none.
 */
#include "RowCaption.h"

#include <QCoreApplication>
#include <QFile>

namespace tindral {

bool PlaysOnePartOfSeveral(const Row& row) {
  if (row.FileName().empty()) return false;
  const auto& reading = row.Reading();
  // Unread, the part count is unknown: only an index above 0 shows there are several, so part 0
  // gives false until the file is read.
  return reading ? reading->PartCount() > 1 : row.Part() > 0;
}

QString RowFileCaption(const Row& row) {
  QString caption = QFile::decodeName(row.ShortName().c_str());
  if (!PlaysOnePartOfSeveral(row)) return caption;
  const auto& reading = row.Reading();
  // Parts are indexed from 0, so index 1 is shown as 2.
  caption += QCoreApplication::translate("RowCaption", " · %1").arg((reading ? reading->Part() : row.Part()) + 1);
  if (reading && !reading->PartName().empty()) caption += QLatin1Char(' ') + QString::fromStdString(reading->PartName());
  return caption;
}

QString RowLanguageText(const Row& row) {
  const auto& reading = row.Reading();
  if (!reading) return {};
  return reading->Language() == ScoreLanguage::JianpuLy ? QCoreApplication::translate("RowCaption", "简谱文本（jianpu-ly）")
                                                        : QCoreApplication::translate("RowCaption", "经典格式");
}

}  // namespace tindral
