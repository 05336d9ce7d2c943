#include "FileNameBytes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace tindral {

namespace {

bool Exists(const std::string& name) {
  struct stat status{};
  return ::lstat(name.c_str(), &status) == 0;
}

// The entry of `folder` that Qt shows as `shown`; "" when there is none.
std::string EntryShownAs(const std::string& folder, const QString& shown) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "/" : folder.c_str()),
                                                &::closedir);
  if (!dir) return {};
  while (const dirent* entry = ::readdir(dir.get())) {
    if (QFile::decodeName(entry->d_name) == shown) return entry->d_name;
  }
  return {};
}

}  // namespace

std::string FileNameBytes(const QString& shown) {
  const std::string encoded = QFile::encodeName(shown).toStdString();
  if (!shown.contains(QChar::ReplacementCharacter) || !shown.startsWith(QLatin1Char('/')) ||
      Exists(encoded))
    return encoded;
  std::string found;  // the bytes of the components so far, from the root
  for (const QString& part : shown.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    std::string next = found + '/' + QFile::encodeName(part).toStdString();
    if (part.contains(QChar::ReplacementCharacter) && !Exists(next)) {
      const std::string entry = EntryShownAs(found, part);
      if (entry.empty()) return encoded;
      next = found + '/' + entry;
    }
    found = std::move(next);
  }
  return found;
}

std::string FileNameBytes(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  const std::string bytes =
      QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
  if (!bytes.empty() && Exists(bytes)) return bytes;
  const std::string found = FileNameBytes(url.toLocalFile());
  return bytes.empty() || Exists(found) ? found : bytes;
}

}  // namespace tindral
