#pragma once

#include <stdexcept>
#include <string>

namespace tindral {

// A score file that exists but cannot be opened or read (no permission, an I/O error).
// what() names the file and the system's reason, e.g.
// "cannot read /home/me/曲.txt: Permission denied".
class ScoreReadError : public std::runtime_error {
 public:
  ScoreReadError(const std::string& fileName, int errorNumber);

  const std::string& fileName() const { return fileName_; }
  int errorNumber() const { return errorNumber_; }  // errno

 private:
  std::string fileName_;
  int errorNumber_;
};

}  // namespace tindral
