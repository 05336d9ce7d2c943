/*
 * Reads the link /proc/self/exe and cuts the path after its last slash.
 */
#include "ProgramFolder.h"

#include <unistd.h>

#include <cstddef>

namespace tindral {

std::string ProgramFolder() {
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string folder = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : "";
  // Without a slash, npos + 1 wraps to 0 and the whole string goes.
  folder.erase(folder.rfind('/') + 1);
  return folder;
}

}  // namespace tindral
