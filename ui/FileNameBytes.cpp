/*
 * Finds the bytes of a file name as the disk has them, starting from the text Qt shows, in which
 * bytes that do not decode have become U+FFFD. Such a name is walked from the root, comparing each
 * folder's decoded entries with the part shown, and several readings may be followed side by side.
 * A URL is tried by its own bytes first. Two helpers write names out: one for showing odd bytes,
 * one for absolute paths.
 */
#include "FileNameBytes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <string_view>

#include "ScoreText.h"

namespace tindral {

namespace {

// Name candidates followed at once, beyond which a name counts as not told apart.
constexpr std::size_t kMostCandidates = 64;

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool Exists(const std::string& name) {
  struct stat status{};
  return ::lstat(name.c_str(), &status) == 0;
}

// The entries of `folder` that Qt shows as `shown`.
std::vector<std::string> EntriesShownAs(const std::string& folder, const QString& shown) {
  // An empty `folder` stands for the root, as the walk begins with "". A folder that cannot be
  // opened gives no entries.
  std::vector<std::string> found;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "/" : folder.c_str()),
                                                &::closedir);
  if (!dir) return found;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (QFile::decodeName(entry->d_name) == shown) found.push_back(entry->d_name);
  }
  return found;
}

}  // namespace

std::optional<std::string> ExactFileNameBytes(const QString& shown,
                                              std::vector<std::string>* alike) {
  const std::string encoded = QFile::encodeName(shown).toStdString();
  // The walk is needed only for an absolute name with a replacement character whose plain encoding
  // is not on disk.
  if (!shown.contains(QChar::ReplacementCharacter) || !shown.startsWith(QLatin1Char('/')) ||
      Exists(encoded))
    return encoded;
  // Every way the components so far can be read, from the root.
  std::vector<std::string> candidates{std::string()};
  for (const QString& part : shown.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    const std::string bytes = QFile::encodeName(part).toStdString();
    std::vector<std::string> next;
    for (const std::string& folder : candidates) {
      std::vector<std::string> entries;
      if (part.contains(QChar::ReplacementCharacter) && !Exists(folder + '/' + bytes))
        entries = EntriesShownAs(folder, part);
      if (entries.empty()) entries.push_back(bytes);  // as written: a name to be made
      // Each reading of a folder is joined with each matching entry: two folders with two matches
      // apiece make four candidates.
      for (const std::string& entry : entries) next.push_back(folder + '/' + entry);
    }
    if (next.size() > kMostCandidates) next.resize(kMostCandidates);
    candidates = std::move(next);
  }
  std::vector<std::string> existing;
  for (const std::string& name : candidates)
    if (Exists(name)) existing.push_back(name);
  // One existing name wins; if none exists, a sole candidate is a new name. Otherwise the choice
  // is open, and `alike` receives the names in question.
  if (existing.size() == 1) return existing.front();
  if (existing.empty() && candidates.size() == 1) return candidates.front();
  if (alike) *alike = existing.empty() ? candidates : existing;
  return std::nullopt;
}

std::string FileNameBytes(const QString& shown) {
  return ExactFileNameBytes(shown).value_or(QFile::encodeName(shown).toStdString());
}

std::string FileNameBytes(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  // Percent decoding gives raw bytes: "%E9" becomes the single byte E9 without passing through
  // text.
  const std::string bytes =
      QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
  if (!bytes.empty() && Exists(bytes)) return bytes;
  const std::string found = FileNameBytes(url.toLocalFile());
  // The name found through text counts only if it exists; otherwise the URL's bytes stand.
  return bytes.empty() || Exists(found) ? found : bytes;
}

QString ShownWithBytes(const std::string& bytes) {
  QString shown;
  const std::string_view text(bytes);
  for (std::size_t at = 0; at < text.size();) {
    // Looks for the shortest valid sequence of up to four bytes. In "caf\xE9.txt" none starts at
    // E9, so that byte is written as "\xe9" and reading goes on at the dot.
    std::size_t length = 1;
    while (length <= 4 && at + length <= text.size() && !IsValidUtf8(text.substr(at, length))) ++length;
    if (length > 4 || at + length > text.size()) {
      shown += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(text[at]), 2, 16, QLatin1Char('0'));
      ++at;
      continue;
    }
    shown += QString::fromUtf8(text.data() + at, static_cast<qsizetype>(length));
    at += length;
  }
  return shown;
}

std::string AbsoluteFileName(const std::string& name) {
  // Joined to the current folder, an empty name would turn into that folder.
  if (name.empty()) return name;
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  // An absolute `name` replaces `here`. From "/music/a", "../b/./c.txt" gives "/music/b/c.txt";
  // this works on the text alone and follows no links.
  return (here / name).lexically_normal().string();
}

}  // namespace tindral
