#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tindral {

// A failure that the user must see: the message names the file and the reason.
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An output file that is written in full or not at all: the bytes go to a temporary file
// beside the target, which Commit renames over the target. Destroying it uncommitted removes
// the temporary file and leaves the target as it was. Errors throw ExportError.
class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::string_view bytes);
  void WriteAt(std::uint64_t offset, std::string_view bytes);  // overwrites earlier bytes
  void Commit();

 private:
  [[noreturn]] void Fail(const std::string& path) const;

  std::string target_;
  std::string temp_;
  int fd_ = -1;
};

}  // namespace tindral
