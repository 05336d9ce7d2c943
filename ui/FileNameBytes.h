#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

class QUrl;

namespace tindral {

// The file system's bytes of a name that Qt hands over as a QString (the file dialog, a drop).
// Qt decodes names as UTF-8 and puts U+FFFD for bytes that are not, so a name such as
// "bad\xff\xfe.txt" comes as "bad��.txt", whose UTF-8 names no file. Such a name is found again
// component by component: a component that names nothing as encoded is the entry of its folder
// that Qt shows the same. Two entries shown alike ("s\xfe.txt", "s\xff.txt") cannot be told
// apart from the text: then no entry is taken, and the encoded name (which names neither) is
// returned, as it is when nothing better is found.
std::string FileNameBytes(const QString& shown);

// As above, but none when the name fits two or more files (entries shown alike on its way, and
// not one of them alone exists with the rest of the name); `alike` then gets those files' names.
// A name that exists nowhere (a file to be made) is its folder's bytes and its own encoded.
std::optional<std::string> ExactFileNameBytes(const QString& shown,
                                              std::vector<std::string>* alike = nullptr);

// A local file's URL (a drop's text/uri-list keeps the bytes percent-encoded): its path's
// bytes; else (a URL made from a decoded name) as above. "" when it is no local file.
std::string FileNameBytes(const QUrl& url);

// A name's bytes for the user to read: UTF-8 as it is, every other byte as \xHH, so that names
// Qt shows alike read differently.
QString ShownWithBytes(const std::string& bytes);

// A name from the command line (or a drop) as the rows hold it: absolute, "." and ".." taken
// out; "" stays "".
std::string AbsoluteFileName(const std::string& name);

}  // namespace tindral
