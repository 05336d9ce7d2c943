/*
 * Builds the message once, at construction, and keeps the name and errno for callers to query.
 */
#include "ScoreReadError.h"

#include <cstring>

namespace tindral {

ScoreReadError::ScoreReadError(const std::string& fileName, int errorNumber)
    : std::runtime_error("cannot read " + fileName + ": " + std::strerror(errorNumber)),
      fileName_(fileName),
      errorNumber_(errorNumber) {}

}  // namespace tindral
