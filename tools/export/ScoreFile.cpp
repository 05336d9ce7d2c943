#include "ScoreFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "AtomicFile.h"

namespace tindral {

std::string ReadScoreBytes(const std::string& path) {
  auto fail = [&path] { throw ExportError(path + ": " + std::strerror(errno)); };
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                        &std::fclose);
  if (!file) fail();
  std::string bytes;
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
  if (std::ferror(file.get())) fail();  // a folder fails here with EISDIR
  return bytes;
}

void LoadScoreFile(const std::string& path, TMusicBook& book) {
  book.LoadText(ReadScoreBytes(path));
}

}  // namespace tindral
