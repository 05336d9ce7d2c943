// libFuzzer target for the MusicXML import: any bytes at all must be read, or refused with an
// error, without a crash, a hang or undefined behaviour; what is read must plan rows that are
// in row order on rows 1-16, each under a safe file name and reading back as it was written
// (the import checks that itself and says "internal error" otherwise).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "MusicXmlImport.h"
#include "OutputFile.h"
#include "PlayRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tindral::XmlScore score;
  try {
    score = tindral::ParseMusicXml(bytes, "fuzz");
  } catch (const tindral::ExportError&) {
    return 0;  // refused, with a reason
  }
  tindral::ImportPlan plan;
  try {
    plan = tindral::PlanImport(score, "fuzz", tindral::CheckLanguage::English);
  } catch (const tindral::ExportError&) {
    std::abort();  // only ever "internal error": a row that reads back otherwise
  }
  int last = -1;
  std::set<std::string> names;
  for (const tindral::ImportedRow& row : plan.rows) {
    if (row.row <= last || row.row >= tindral::kRowCount) std::abort();
    last = row.row;
    if (row.program < 0 || row.program > 127) std::abort();
    if (row.fileName.empty() || row.fileName.front() == '.' ||
        row.fileName.find('/') != std::string::npos || !names.insert(row.fileName).second)
      std::abort();
  }
  for (const std::string& line : plan.findings)
    if (line.rfind("fuzz: ", 0) != 0) std::abort();
  return 0;
}
