/*
 * Checks the output's name against the score files and the song together, turning a refusal into a
 * UsageError.
 */
#include "ExportOptions.h"

#include <span>

#include "OutputFile.h"

namespace tindral {

void RequireOutputIsNoInput(const ExportOptions& options) {
  std::vector<std::string> inputs = options.files;
  inputs.push_back(options.song);
  try {
    RequireNoInputWritten(std::span(&options.output, 1), inputs);
  } catch (const OutputRefused& e) {
    throw UsageError(e.what());
  }
}

}  // namespace tindral
