#include <algorithm>

#include "MusicXmlImportSteps.h"

namespace tindral::xmlimport {

namespace {

// Repeats beyond this many measures played are cut: no score editor writes them, and a file
// could ask for any number.
constexpr std::size_t kMaxPlayedMeasures = 20000;

// What every part says of each measure, together: a repeat sign or a jump is often written
// in the top part only.
std::vector<XmlFlow> FlowOf(const XmlScore& score) {
  std::vector<XmlFlow> flow;
  for (const XmlPart& part : score.parts) {
    if (flow.size() < part.flow.size()) flow.resize(part.flow.size());
    for (std::size_t m = 0; m < part.flow.size(); ++m) {
      const XmlFlow& f = part.flow[m];
      XmlFlow& all = flow[m];
      all.forward = all.forward || f.forward;
      all.backward = std::max(all.backward, f.backward);
      if (all.ending.empty()) all.ending = f.ending;
      all.endingEnds = all.endingEnds || f.endingEnds;
      for (auto [from, into] : {std::pair{&f.segno, &all.segno},
                                {&f.coda, &all.coda},
                                {&f.toCoda, &all.toCoda},
                                {&f.dalSegno, &all.dalSegno}})
        if (into->empty()) *into = *from;
      all.daCapo = all.daCapo || f.daCapo;
      all.fine = all.fine || f.fine;
    }
  }
  return flow;
}

// The measure named `name` by `field`, else the first that has one; npos when none.
std::size_t Find(const std::vector<XmlFlow>& flow, std::string XmlFlow::*field,
                 const std::string& name) {
  std::size_t any = std::string::npos;
  for (std::size_t m = 0; m < flow.size(); ++m) {
    if ((flow[m].*field).empty()) continue;
    if (flow[m].*field == name) return m;
    if (any == std::string::npos) any = m;
  }
  return any;
}

// The last measure of the ending that `m` belongs to.
std::size_t EndingEnd(const std::vector<XmlFlow>& flow, std::size_t m) {
  while (!flow[m].endingEnds && m + 1 < flow.size() && flow[m + 1].ending == flow[m].ending) ++m;
  return m;
}

// Walks the measures as a score editor plays them: each section between repeat signs as often
// as its end says, the ending of each pass, then D.C. or D.S. once, to Fine or by the coda,
// without the repeats.
class Player {
 public:
  explicit Player(std::vector<XmlFlow> flow) : flow_(std::move(flow)), taken_(flow_.size(), 0) {}

  std::vector<std::size_t> Play() {
    std::size_t m = 0;
    bool repeated = false;  // arrived by a repeat sign, not from the measure before
    while (m < flow_.size() && order_.size() < kMaxPlayedMeasures) {
      const XmlFlow& f = flow_[m];
      if (f.forward && !repeated) sectionStart_ = m, pass_ = 1;
      repeated = false;
      if (!f.ending.empty() && !Plays(m)) {
        m = EndingEnd(flow_, m) + 1;
        continue;
      }
      order_.push_back(m);
      const std::size_t next = After(m, repeated);
      if (next == std::string::npos) break;
      m = next;
    }
    return order_;
  }

  bool cut() const { return order_.size() >= kMaxPlayedMeasures; }

 private:
  // Whether the ending at `m` is played: the one of this pass; after a jump, the last.
  bool Plays(std::size_t m) const {
    const std::vector<int>& numbers = flow_[m].ending;
    if (!jumped_) return std::find(numbers.begin(), numbers.end(), pass_) != numbers.end();
    const std::size_t after = EndingEnd(flow_, m) + 1;
    return after >= flow_.size() || flow_[after].ending.empty();
  }

  // Where the music goes after measure `m`; npos at the end.
  std::size_t After(std::size_t m, bool& repeated) {
    const XmlFlow& f = flow_[m];
    if (jumped_ && f.fine) return std::string::npos;
    if (jumped_ && !f.toCoda.empty()) {
      const std::size_t coda = Find(flow_, &XmlFlow::coda, f.toCoda);
      if (coda != std::string::npos && coda > m) return coda;
    }
    if (f.backward > 0 && !jumped_) {
      int times = f.backward;
      for (int n : f.ending) times = std::max(times, n + 1);
      if (++taken_[m] < times) {
        ++pass_;
        repeated = true;
        return sectionStart_;
      }
      pass_ = 1;  // a repeat sign further on goes back to the same start, as MuseScore plays
    } else if (!f.ending.empty() && EndingEnd(flow_, m) == m &&
               (m + 1 >= flow_.size() || flow_[m + 1].ending.empty())) {
      pass_ = 1;  // past the last ending
    }
    if (!jumped_ && (f.daCapo || !f.dalSegno.empty())) {
      const std::size_t to = f.daCapo ? 0 : Find(flow_, &XmlFlow::segno, f.dalSegno);
      if (to != std::string::npos) {
        jumped_ = true;
        NewSection(to);
        return to;
      }
    }
    return m + 1;
  }

  void NewSection(std::size_t start) { sectionStart_ = start, pass_ = 1; }

  std::vector<XmlFlow> flow_;
  std::vector<std::size_t> order_;
  std::vector<int> taken_;  // by measure: how often its repeat sign was played through
  std::size_t sectionStart_ = 0;
  int pass_ = 1;
  bool jumped_ = false;
};

// The part played in `order`: its measures, notes, keys, tempi and marks moved to where they
// are played.
// What part `p` writes in each of its measures, to be moved where the measure is played.
struct ByMeasure {
  std::vector<std::vector<const XmlNote*>> notes;
  std::vector<std::vector<XmlKey>> keys;
  std::vector<std::vector<XmlUnplayed>> unplayed;
  std::vector<std::vector<XmlTempo>> tempi;
  std::vector<bool> grace;
  std::vector<std::vector<XmlGrace>> graces;
  std::vector<std::vector<XmlDynamic>> dynamics;
  std::vector<std::vector<XmlTime>> times;

  ByMeasure(const XmlScore& score, std::size_t p) {
    const XmlPart& part = score.parts[p];
    const std::size_t count = part.measures.size();
    notes.resize(count), keys.resize(count), unplayed.resize(count), tempi.resize(count);
    grace.resize(count), graces.resize(count), dynamics.resize(count), times.resize(count);
    for (const XmlNote& n : part.notes)
      if (n.measure < count) notes[n.measure].push_back(&n);
    for (const XmlKey& k : part.keys)
      if (k.measure < count) keys[k.measure].push_back(k);
    for (const auto& [m, kind] : part.unplayed)
      if (m < count) unplayed[m].push_back(kind);
    for (const XmlTempo& t : score.tempi)
      if (t.part == p && t.measure < count) tempi[t.measure].push_back(t);
    for (std::size_t m : part.graceMeasures)
      if (m < count) grace[m] = true;
    for (const XmlGrace& g : part.graces)
      if (g.measure < count) graces[g.measure].push_back(g);
    for (const XmlDynamic& d : part.dynamics)
      if (d.measure < count) dynamics[d.measure].push_back(d);
    for (const XmlTime& t : part.times)
      if (t.measure < count) times[t.measure].push_back(t);
  }
};

// The part played in `order`: its measures, notes, keys, tempi and marks moved to where they
// are played.
XmlPart PartPlayed(const XmlScore& score, std::size_t p, const std::vector<std::size_t>& order,
                   std::vector<XmlTempo>& tempi) {
  const XmlPart& written = score.parts[p];
  const ByMeasure of(score, p);
  XmlPart part{written.id, written.name, written.program, written.channel, written.percussion};
  double at = 0;
  for (const std::size_t m : order) {
    if (m >= written.measures.size()) continue;
    const double start = written.measureStarts[m];
    const double end =
        m + 1 < written.measureStarts.size() ? written.measureStarts[m + 1] : written.end;
    const double shift = at - start;
    const std::size_t measure = part.measures.size();
    part.measures.push_back(written.measures[m]);
    part.measureStarts.push_back(at);
    part.flow.emplace_back();
    for (const XmlNote* n : of.notes[m]) {
      part.notes.push_back(*n);
      part.notes.back().start += shift;
      part.notes.back().measure = measure;
    }
    for (XmlKey k : of.keys[m]) k.measure = measure, part.keys.push_back(k);
    for (XmlUnplayed kind : of.unplayed[m]) part.unplayed.push_back({measure, kind});
    for (XmlTempo t : of.tempi[m]) t.at += shift, t.measure = measure, tempi.push_back(t);
    if (of.grace[m]) part.graceMeasures.push_back(measure);
    for (XmlGrace g : of.graces[m]) g.at += shift, g.measure = measure, part.graces.push_back(g);
    for (XmlDynamic d : of.dynamics[m]) d.at += shift, d.measure = measure, part.dynamics.push_back(d);
    for (XmlTime t : of.times[m]) t.measure = measure, part.times.push_back(t);
    at += end - start;
  }
  part.end = at;
  return part;
}

// "1–3, 2–3, 4" from the measures' numbers, the first kMaxRanges ranges.
std::string Ranges(const XmlPart& part, const std::vector<std::size_t>& order) {
  constexpr std::size_t kMaxRanges = 12;
  auto name = [&](std::size_t m) {
    return m < part.measures.size() && !part.measures[m].empty() ? part.measures[m]
                                                                 : std::to_string(m + 1);
  };
  std::string text;
  std::size_t ranges = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::size_t j = i;
    while (j + 1 < order.size() && order[j + 1] == order[j] + 1) ++j;
    if (ranges++ == kMaxRanges) return text + ", ...";
    text += (text.empty() ? "" : ", ") + name(order[i]) + (j > i ? "-" + name(order[j]) : "");
    i = j;
  }
  return text;
}

}  // namespace

PlayOrder PlayOrderOf(const XmlScore& score) {
  const std::vector<XmlFlow> flow = FlowOf(score);
  const auto first =
      std::find_if(flow.begin(), flow.end(), [](const XmlFlow& f) { return f.Any(); });
  if (first == flow.end()) return {};
  Player player(flow);
  PlayOrder order{player.Play(), player.cut(), 0};
  bool straight = !order.cut && order.measures.size() == flow.size();
  for (std::size_t i = 0; straight && i < flow.size(); ++i) straight = order.measures[i] == i;
  if (straight) return {};
  const auto at = std::find(order.measures.begin(), order.measures.end(),
                            static_cast<std::size_t>(first - flow.begin()));
  order.firstMark =
      at == order.measures.end() ? 0 : static_cast<std::size_t>(at - order.measures.begin());
  return order;
}

XmlScore PlayedOut(const XmlScore& score, const PlayOrder& order) {
  XmlScore played;
  for (std::size_t p = 0; p < score.parts.size(); ++p)
    played.parts.push_back(PartPlayed(score, p, order.measures, played.tempi));
  return played;
}

void ReportPlayOrder(const XmlScore& written, const PlayOrder& order, Findings& findings) {
  if (order.measures.empty()) return;
  const std::string count = std::to_string(order.measures.size());
  for (std::size_t p = 0; p < written.parts.size(); ++p) {
    const std::string ranges = Ranges(written.parts[p], order.measures);
    findings.Add(p, order.firstMark,
                 "repeats and jumps played out: measures " + ranges + " (" + count + " played" +
                     (order.cut ? ", cut there" : "") + ")",
                 "反复与跳跃按顺序展开：小节 " + ranges + "（共 " + count + " 小节" +
                     (order.cut ? "，至此截止" : "") + "）");
  }
}

}  // namespace tindral::xmlimport
