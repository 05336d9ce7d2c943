#include "SystemErrorText.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace tindral {

namespace {

constexpr std::pair<int, const char16_t*> kReasons[] = {
    {ENOENT, u"没有这个文件或文件夹"},
    {EACCES, u"没有权限"},
    {EPERM, u"不允许这样操作"},
    {ENOSPC, u"磁盘已满"},
    {EROFS, u"文件系统是只读的"},
    {EISDIR, u"这是一个文件夹，不是文件"},
    {ENOTDIR, u"路径中有一部分不是文件夹"},
    {EEXIST, u"文件已存在"},
    {EDQUOT, u"超出了磁盘配额"},
    {ENAMETOOLONG, u"文件名太长"},
    {ELOOP, u"符号链接太多（也许链接成了一个圈）"},
    {EIO, u"输入/输出错误（磁盘或设备读写出错）"},
    {EMFILE, u"打开的文件太多"},
};

}  // namespace

QString SystemErrorReason(int errorNumber) {
  for (const auto& [number, reason] : kReasons)
    if (number == errorNumber) return QString::fromUtf16(reason);
  return QString::fromLocal8Bit(std::strerror(errorNumber));
}

QString WithChineseReasons(const QString& message) {
  QString said = message;
  for (const auto& [number, reason] : kReasons) {
    const QString english = QString::fromLocal8Bit(std::strerror(number));
    said.replace(QStringLiteral(": ") + english, QStringLiteral("：") + QString::fromUtf16(reason));
  }
  return said;
}

QString WithChineseReasons(const char* message) {
  return WithChineseReasons(QString::fromLocal8Bit(message));
}

}  // namespace tindral
