#ifndef LOGTALLY_RUN_BINKD_LOGS_H_
#define LOGTALLY_RUN_BINKD_LOGS_H_

// Which binkd logs a run reads: those of --binkd-log, else those of
// LOGTALLY_BINKD_LOG. Without either, the run reads D'Bridge's logs alone,
// exactly as before.

#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace logtally {

// The variable of binkd's logs: one or more host paths, separated as the
// directories of PATH are on the host (":" on POSIX, ";" on Windows).
inline constexpr char kBinkdLogVariable[] = "LOGTALLY_BINKD_LOG";

struct BinkdLogs {
  std::vector<std::string> paths;
  // Where they came from, for the set-up check: "--binkd-log" or the
  // variable; empty when there are none.
  std::string source;
};

// The logs of the command line's --binkd-log when it has any, else the
// non-empty elements of LOGTALLY_BINKD_LOG.
BinkdLogs FindBinkdLogs(const Platform& platform, std::span<const std::string> options);

}  // namespace logtally

#endif  // LOGTALLY_RUN_BINKD_LOGS_H_
