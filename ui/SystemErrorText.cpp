/*
 * Turns errno values, and messages that already contain strerror's text, into Chinese reasons
 * through one shared table.
 */
#include "SystemErrorText.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tindral {

namespace {

// QT_TRANSLATE_NOOP just marks the texts for translation; they are translated at each lookup, so
// the translation installed at that moment applies.
constexpr std::pair<int, const char*> kReasons[] = {
    {ENOENT, QT_TRANSLATE_NOOP("SystemErrorText", "没有这个文件或文件夹")},
    {EACCES, QT_TRANSLATE_NOOP("SystemErrorText", "没有权限")},
    {EPERM, QT_TRANSLATE_NOOP("SystemErrorText", "不允许这样操作")},
    {ENOSPC, QT_TRANSLATE_NOOP("SystemErrorText", "磁盘已满")},
    {EROFS, QT_TRANSLATE_NOOP("SystemErrorText", "文件系统是只读的")},
    {EISDIR, QT_TRANSLATE_NOOP("SystemErrorText", "这是一个文件夹，不是文件")},
    {ENOTDIR, QT_TRANSLATE_NOOP("SystemErrorText", "路径中有一部分不是文件夹")},
    {EEXIST, QT_TRANSLATE_NOOP("SystemErrorText", "文件已存在")},
    {EDQUOT, QT_TRANSLATE_NOOP("SystemErrorText", "超出了磁盘配额")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("SystemErrorText", "文件名太长")},
    {ELOOP, QT_TRANSLATE_NOOP("SystemErrorText", "符号链接太多（也许链接成了一个圈）")},
    {EIO, QT_TRANSLATE_NOOP("SystemErrorText", "输入/输出错误（磁盘或设备读写出错）")},
    {EMFILE, QT_TRANSLATE_NOOP("SystemErrorText", "打开的文件太多")},
};

}  // namespace

QString SystemErrorReason(int errorNumber) {
  for (const auto& [number, reason] : kReasons)
    if (number == errorNumber) return QCoreApplication::translate("SystemErrorText", reason);
  // A number outside the table gets the system's own text, in the language of its locale.
  return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// Looks for strerror's words after a colon and a space, so the same words without that lead stay.
// With English system texts, “a.mid: No such file or directory” becomes “a.mid：没有这个文件或文件夹”.
QString WithChineseReasons(const QString& message) {
  QString said = message;
  for (const auto& [number, reason] : kReasons) {
    const QString english = QString::fromLocal8Bit(std::strerror(number));
    said.replace(QStringLiteral(": ") + english, QCoreApplication::translate("SystemErrorText", "：") + QCoreApplication::translate("SystemErrorText", reason));
  }
  return said;
}

QString WithChineseReasons(const char* message) {
  return WithChineseReasons(QString::fromLocal8Bit(message));
}

}  // namespace tindral
