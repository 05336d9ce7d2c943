#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "Subcommand.h"

namespace tindral {

// `tindral-cli render`: draws the rows' scores in numbered notation to an SVG, PNG or PDF file,
// chosen by the output's extension (DrawRows). Exit status as `midi` and `wav`: 0 written, 1 a
// file could not be used (nothing is left behind), 2 wrong usage. Makes a QGuiApplication on
// Qt's offscreen platform when there is none; call it from the main thread.
std::unique_ptr<Subcommand> MakeRenderCommand();
int RenderCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
std::string RenderHelp();

}  // namespace tindral
