/*
 * Gives WrittenScore and its reader second names, adding no behaviour.
 */
#pragma once

#include "WrittenScore.h"

namespace tindral {

using NotatedScore = WrittenScore;
inline NotatedScore ReadNotatedScore(std::string_view bytes) { return ReadWrittenScore(bytes); }

}  // namespace tindral
