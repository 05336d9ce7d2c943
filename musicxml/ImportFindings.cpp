/*
 * Gathers what an import has to say about a score and turns it into lines in one language. Add
 * only stores, in whatever order the steps report; Lines sorts by part, then measure, then order
 * of adding, and drops lines that read the same.
 */
#include <algorithm>
#include <set>
#include <tuple>

#include "MusicXmlImportSteps.h"

namespace tindral::xmlimport {

Findings::Findings(const XmlScore& score, std::string source, CheckLanguage language)
    : score_(score), source_(std::move(source)), zh_(language == CheckLanguage::Chinese) {}

// `part` must be an index into the score's parts: Lines looks it up unchecked. `measure` may lie
// beyond the part's list.
void Findings::Add(std::size_t part, std::size_t measure, const std::string& en,
                   const std::string& zh) {
  // The size before the push numbers the finding, which settles the order within one measure.
  list_.push_back({part, measure, list_.size(), zh_ ? zh : en});
}

std::vector<std::string> Findings::Lines() {
  std::stable_sort(list_.begin(), list_.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.part, a.measure, a.order) < std::tie(b.part, b.measure, b.order);
  });
  std::vector<std::string> lines;
  std::set<std::string> said;
  for (const Finding& f : list_) {
    const XmlPart& part = score_.parts[f.part];
    // A measure with no number of its own is named by its place: index 4 gives "5".
    const std::string measure =
        f.measure < part.measures.size() && !part.measures[f.measure].empty()
            ? part.measures[f.measure]
            : std::to_string(f.measure + 1);
    const std::string name = part.name.empty() ? part.id : part.name;
    std::string line = source_ + ": " +
                       (zh_ ? "分谱“" + name + "”第 " + measure + " 小节: "
                            : "part \"" + name + "\", measure " + measure + ": ") +
                       f.message;
    // A measure played again says what it said the first time once.
    if (said.insert(line).second) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace tindral::xmlimport
