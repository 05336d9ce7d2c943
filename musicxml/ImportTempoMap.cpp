/*
 * Brings a score's tempi into the playable range and converts positions in the score to
 * milliseconds. HoldTempi changes the list in place and reports each change; TempoMap does not
 * clamp, so tempi out of range must be held before it is built. Its points each store the time
 * reached so far, and Ms counts on from the last one.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "MusicXmlImportSteps.h"

namespace tindral::xmlimport {

std::vector<XmlTempo> TempiInTimeOrder(const std::vector<XmlTempo>& tempi) {
  std::vector<XmlTempo> sorted = tempi;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const XmlTempo& a, const XmlTempo& b) { return a.at < b.at - kEpsilon; });
  return sorted;
}

void HoldTempi(std::vector<XmlTempo>& tempi, Findings& findings) {
  for (XmlTempo& t : tempi) {
    const double held = std::clamp(t.bpm, kMinTempo, kMaxTempo);
    if (held == t.bpm) continue;
    char given[32];
    std::snprintf(given, sizeof given, "%g", t.bpm);
    const std::string to = Format(held, 0);
    findings.Add(t.part, t.measure,
                 std::string("tempo ") + given + " held to " + to + ": Tindral plays tempi from " +
                     Format(kMinTempo, 0) + " to " + Format(kMaxTempo, 0),
                 std::string("速度 ") + given + " 改为 " + to + "：Tindral 的速度范围为 " +
                     Format(kMinTempo, 0) + " 到 " + Format(kMaxTempo, 0));
    t.bpm = held;
  }
}

TempoMap::TempoMap(const std::vector<XmlTempo>& tempi) {
  points_.push_back({0, kDefaultTempo, 0});
  bool given = false;  // whether the last point comes from the score
  for (const XmlTempo& t : TempiInTimeOrder(tempi)) {
    // Of several tempi at one place the first counts; one at 0 replaces the default.
    if (std::abs(t.at - points_.back().at) < kEpsilon) {
      if (!given) points_.back().bpm = t.bpm;
    } else {
      // Ms still sees only the earlier points here: at 120 from 0, a change at 4 is stored with 4
      // * 60000 / 120 = 2000 ms.
      points_.push_back({t.at, t.bpm, Ms(t.at)});
    }
    given = true;
  }
}

double TempoMap::Ms(double at) const {
  const Point* p = &points_.front();
  for (const Point& q : points_)
    if (q.at <= at + kEpsilon) p = &q;
  return p->ms + (at - p->at) * 60000.0 / p->bpm;
}

}  // namespace tindral::xmlimport
