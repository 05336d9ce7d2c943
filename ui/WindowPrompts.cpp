/*
 * Turns a name shown in a file dialog back into the file's exact bytes, or tells the user which
 * files share that name.
 */
#include "WindowPrompts.h"

#include <QCoreApplication>
#include <QStringList>
#include <vector>

#include "FileNameBytes.h"

namespace tindral {

std::optional<std::string> WindowPrompts::ChosenFile(const QString& name) const {
  std::vector<std::string> alike;
  if (std::optional<std::string> file = ExactFileNameBytes(name, &alike)) return file;
  QStringList names;
  for (const std::string& file : alike) names << ShownWithBytes(file);
  // The two-argument arg() fills %1 and %2 in one pass, so a "%2" inside a file name stays as it
  // is.
  error(kWindowTitle, QCoreApplication::translate("WindowPrompts", "无法确定是哪个文件：“%1”的名字里有不是 UTF-8 的字节（显示为 �），"
                                     "下面这些文件显示出来都是这个名字：\n%2\n"
                                     "请给文件改名，或者把文件从文件管理器拖进窗口。")
                          .arg(name, names.join(QLatin1Char('\n'))));
  return std::nullopt;
}

}  // namespace tindral
