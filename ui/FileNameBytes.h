#pragma once

#include <QString>
#include <string>

class QUrl;

namespace tindral {

// The file system's bytes of a name that Qt hands over as a QString (the file dialog, a drop).
// Qt decodes names as UTF-8 and puts U+FFFD for bytes that are not, so a name such as
// "bad\xff\xfe.txt" comes as "bad��.txt", whose UTF-8 names no file. Such a name is found again
// component by component: a component that names nothing as encoded is the entry of its folder
// that Qt shows the same (the first one, should two show alike). Returns the encoded name when
// nothing better is found.
std::string FileNameBytes(const QString& shown);

// A local file's URL (a drop's text/uri-list keeps the bytes percent-encoded): its path's
// bytes; else (a URL made from a decoded name) as above. "" when it is no local file.
std::string FileNameBytes(const QUrl& url);

}  // namespace tindral
