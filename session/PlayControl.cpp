/*
 * Turns a score's length and progress into numbers for display, and read failures into message
 * text, keeping no state between calls.
 */
#include "PlayControl.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "PlaySchedule.h"

namespace tindral {

double PlayingTime(const TMusicBook& book) {
  return static_cast<double>(PlayLengthMs(book)) / 1000.0;
}

int ProgressPosition(double played, double total, int minimum, int maximum) {
  // nearbyint rounds in the default mode, to nearest with halves to even.
  return static_cast<int>(std::nearbyint(played / total * (maximum - minimum)));
}

std::string ErrorBoxText(std::string message) {
  // The cast makes UTF-8 bytes compare as 128 and up; where char is signed they would be negative
  // and get no full stop.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

namespace {

const char* ReadErrorReason(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
      return "文件不存在";
    case EACCES:
    case EPERM:
      return "没有读取这个文件的权限";
    case EISDIR:
      return "这是一个文件夹，不是文件";
    case EIO:
      return "输入/输出错误（磁盘或设备读不出数据）";
    case ENOMEM:
      return "内存不足，文件太大";
    default:
      return std::strerror(errorNumber);
  }
}

}  // namespace

std::string ReadErrorBoxText(const std::string& fileName, int errorNumber) {
  return ErrorBoxText("无法读取乐谱文件“" + fileName + "”：" + ReadErrorReason(errorNumber));
}

}  // namespace tindral
