#pragma once

namespace tindral {

// tindral-cli's exit statuses, the same for every command.
inline constexpr int kExitOk = 0;     // done (check: nothing found)
inline constexpr int kExitFailed = 1; // a file could not be used (check: also something found)
inline constexpr int kExitUsage = 2;  // wrong usage

}  // namespace tindral
