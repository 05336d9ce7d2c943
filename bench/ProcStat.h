#pragma once

// The kernel's figures of a process from /proc/PID/stat, for the benchmarks that time or weigh
// whole processes.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tindral::bench {

// The fields of /proc/`pid`/stat after the command name (which may hold spaces): element 0 is
// field 3 of proc(5), the state; empty when the process is not there.
inline std::vector<std::string> ProcStatFields(const std::string& pid = "self") {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return {};
  std::istringstream rest(line.substr(nameEnd + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// Field `number` (as proc(5) counts, from 3) as a number; 0 when it is missing.
inline unsigned long long ProcStatNumber(const std::vector<std::string>& fields, std::size_t number) {
  return number >= 3 && number - 3 < fields.size() ? std::stoull(fields[number - 3]) : 0;
}

}  // namespace tindral::bench
