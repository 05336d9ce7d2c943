/*
 * Finds out why a name would not be read as a score by walking through open, fstat and a trial
 * read of the head, returning at the first obstacle. Failures come back as values carrying the
 * errno of the step that stopped, not as exceptions. Only a regular file gets as far as the read,
 * and its bytes are judged by LooksLikeText only when text was asked for.
 */
#include "ScoreFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tindral {

namespace {

constexpr std::size_t kHeadBytes = 4096;

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

NotRegularKind KindOf(mode_t mode) {
  return S_ISFIFO(mode) ? NotRegularKind::kFifo
         : S_ISSOCK(mode) ? NotRegularKind::kSocket
                          : NotRegularKind::kDevice;
}

// A name that opened as no file does (a socket, a device with nothing behind it).
ScoreFileCheck NotRegular(const std::string& name, int errorNumber) {
  // The open gave no descriptor to fstat, so the name is looked up again; if that fails too,
  // kDevice is the answer.
  struct stat status {};
  const bool known = ::stat(name.c_str(), &status) == 0;
  return {FileProblem::kNotRegular, errorNumber,
          known ? KindOf(status.st_mode) : NotRegularKind::kDevice};
}

}  // namespace

bool LooksLikeText(std::string_view head) {
  if (head.find('\0') != std::string_view::npos) return false;
  // Some literals are split because a hex escape takes every hex digit after it: "\x7fELF" would
  // swallow the E.
  static constexpr std::string_view kSignatures[] = {
      "%PDF-",          "PK\x03\x04",       "\x89PNG",    "GIF8",      "\xff\xd8\xff",
      "\x7f" "ELF",     "MThd",             "RIFF",       "OggS",      "fLaC",
      "ID3",            "\x1f\x8b",         "BZh",        "\xfd" "7zXZ", "7z\xbc\xaf",
      "Rar!",           "\xd0\xcf\x11\xe0", "\xff\xfb",   "\xff\xf3",  "\xff\xf2",
  };
  for (std::string_view signature : kSignatures)
    if (head.substr(0, signature.size()) == signature) return false;
  return true;
}

ScoreFileCheck FindFileProblem(const std::string& name, bool wantText) {
  if (name.empty() || name.find('\0') != std::string::npos) return {FileProblem::kMissing, ENOENT};
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
      case ENAMETOOLONG:
      case ELOOP:
        return {FileProblem::kMissing, errno};
      case EACCES:
      case EPERM:
        return {FileProblem::kNoPermission, errno};
      case ENXIO:  // a device with nothing behind it, a socket
      case ENODEV:
        return NotRegular(name, errno);
      default:
        return {FileProblem::kReadError, errno};
    }
  }
  const FileCloser closer{fd};
  struct stat status{};
  if (::fstat(fd, &status) != 0) return {FileProblem::kReadError, errno};
  // A folder opens read-only without error, so no call has set errno and EISDIR is supplied here.
  if (S_ISDIR(status.st_mode)) return {FileProblem::kFolder, EISDIR};
  if (!S_ISREG(status.st_mode)) return {FileProblem::kNotRegular, 0, KindOf(status.st_mode)};
  char head[kHeadBytes];
  ssize_t got;
  do {
    // Done even without wantText, since an I/O error shows only on reading. From here `got`, not
    // the buffer's size, bounds the valid bytes.
    got = ::read(fd, head, sizeof head);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return {FileProblem::kReadError, errno};
  if (wantText && !LooksLikeText(std::string_view(head, static_cast<std::size_t>(got))))
    return {FileProblem::kNotText, 0};
  return {};
}

}  // namespace tindral
