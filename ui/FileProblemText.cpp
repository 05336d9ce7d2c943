#include "FileProblemText.h"

#include <QCoreApplication>
#include <cerrno>

#include "SystemErrorText.h"

namespace tindral {

QString FileProblemText(const ScoreFileCheck& check) {
  switch (check.problem) {
    case FileProblem::kNone:
      return {};
    case FileProblem::kMissing:
      return QCoreApplication::translate("FileProblemText", "文件不存在");
    case FileProblem::kFolder:
      return QCoreApplication::translate("FileProblemText", "不是文件（是文件夹）");
    case FileProblem::kNotRegular:
      return QCoreApplication::translate("FileProblemText", "不是普通文件（管道/设备）");
    case FileProblem::kNoPermission:
      return QCoreApplication::translate("FileProblemText", "没有读取权限");
    case FileProblem::kNotText:
      return QCoreApplication::translate("FileProblemText", "不是文本文件");
    case FileProblem::kReadError:
      break;
  }
  const QString reason = check.errorNumber == EIO      ? QCoreApplication::translate("FileProblemText", "输入/输出错误")
                         : check.errorNumber == ENOMEM ? QCoreApplication::translate("FileProblemText", "内存不足，文件太大")
                                                       : SystemErrorReason(check.errorNumber);
  return QCoreApplication::translate("FileProblemText", "读取出错（%1）").arg(reason);
}

}  // namespace tindral
