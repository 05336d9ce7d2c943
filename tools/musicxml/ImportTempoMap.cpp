/*
 * Turns a score's tempo changes into time-ordered points that store their own start in
 * milliseconds, so timing a position needs only the last point at or before it.
 */
#include <algorithm>
#include <cmath>

#include "MusicXmlImportSteps.h"

namespace tindral::xmlimport {

std::vector<XmlTempo> TempiInTimeOrder(const std::vector<XmlTempo>& tempi) {
  std::vector<XmlTempo> sorted = tempi;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const XmlTempo& a, const XmlTempo& b) { return a.at < b.at - kEpsilon; });
  return sorted;
}

TempoMap::TempoMap(const std::vector<XmlTempo>& tempi) {
  points_.push_back({0, kDefaultTempo, 0});
  bool given = false;  // whether the last point comes from the score
  for (const XmlTempo& t : TempiInTimeOrder(tempi)) {
    if (std::abs(t.at - points_.back().at) < kEpsilon) {
      if (!given) points_.back().bpm = t.bpm;
    } else {
      // Ms runs before the push, so the previous tempo times the new start: 120 up to quarter 4
      // gives 2000 ms.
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
