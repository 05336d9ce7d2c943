#pragma once

#include <optional>
#include <string>

#include "ExportProgress.h"
#include "PlayRules.h"
#include "Row.h"
#include "WindowExport.h"

namespace tindral {

// The export of `kind` of `rows` to `path` (UTF-8), as they play at `practice` (what is heard
// is what is written), for a worker thread: reports to and stops at `progress`; throws
// ExportError, and ExportCancelled once cancelled. Pictures need the QGuiApplication.
// `loudness`: audio only (LUFS), none for the player's level. Part of the engine: the window
// calls it through Engine().exportRowsAs.
void ExportRowsAs(ExportKind kind, RowSet rows, const std::string& path, const Practice& practice,
                  std::optional<double> loudness, ExportProgress& progress);

}  // namespace tindral
