#pragma once

#include <QString>

#include "ScoreFileCheck.h"

namespace tindral {

// Why a row's file is not read, as its box's tooltip and the status line say it (Chinese); ""
// when it is.
QString FileProblemText(const ScoreFileCheck& check);

}  // namespace tindral
