#pragma once

#include <QString>
#include <string>

namespace tindral {

// The reason of a system error (an errno value) as the window's dialogs say it: in Chinese for
// the common ones (a missing file, no permission, a full or read-only disk, ...), else as the C
// library says it (strerror). The command line keeps the C library's words.
QString SystemErrorReason(int errorNumber);

// A message of the libraries ("NAME: REASON", REASON as strerror says it) for a dialog: each
// common reason in it said as SystemErrorReason says it; the rest as it is.
QString WithChineseReasons(const char* message);  // bytes as the C library gives them
QString WithChineseReasons(const QString& message);

}  // namespace tindral
