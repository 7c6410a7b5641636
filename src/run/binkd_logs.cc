#include "run/binkd_logs.h"

namespace logtally {

BinkdLogs FindBinkdLogs(const Platform& platform, std::span<const std::string> options) {
  BinkdLogs logs;
  if (!options.empty()) {
    logs.paths.assign(options.begin(), options.end());
    logs.source = "--binkd-log";
    return logs;
  }
  const std::string list = platform.env.Get(kBinkdLogVariable).value_or("");
  const char separator = platform.env.PathListSeparator();
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(separator, start);
    if (end == std::string::npos) end = list.size();
    if (end > start) logs.paths.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  if (!logs.paths.empty()) logs.source = kBinkdLogVariable;
  return logs;
}

}  // namespace logtally
