/*
 * Keeps a runtime directory already named in the environment, or else exports a per-user folder
 * under the temporary directory once it passes the checks.
 */
#include "QtRuntimeDirectory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tindral {

void SetQtRuntimeDirectory() {
  if (const char* named = std::getenv("XDG_RUNTIME_DIR"); named && *named) return;
  const char* temp = std::getenv("TMPDIR");
  const uid_t uid = geteuid();
  const passwd* user = getpwuid(uid);
  // Without TMPDIR or a passwd entry, uid 1000 gives /tmp/runtime-1000.
  const std::string folder = std::string(temp && *temp ? temp : "/tmp") + "/runtime-" +
                             (user ? std::string(user->pw_name) : std::to_string(uid));
  ::mkdir(folder.c_str(), 0700);  // it may be there already: checked below either way
  struct stat status{};
  // lstat doesn't follow a symbolic link, so a link fails S_ISDIR; the mask keeps the sticky and
  // set-id bits, so 01700 is refused like 0755.
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != uid ||
      (status.st_mode & 07777) != 0700)
    return;
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

}  // namespace tindral
