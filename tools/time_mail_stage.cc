// time_mail_stage: times the mail-session stage of a run on the host, for
// the benchmark (bench/hub_day.sh). With LOGTALLY_DRIVE_C, LOGTALLY and DB
// set as for logtally, it loads the nodelist index and then reads today's
// sessions REPEAT times (default 5), each with a fresh lookup, and prints
// the fastest and the median time of the session stage in seconds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "activity/mailer_log.h"
#include "nodelist/nodelist_index.h"
#include "nodelist/system_name_lookup.h"
#include "platform/real_platform.h"
#include "run/directories.h"
#include "run/ra_config.h"

int main(int argc, char** argv) {
  using namespace logtally;
  int repeat = argc > 1 ? std::atoi(argv[1]) : 5;
  RealPlatform host;
  Platform platform = host.platform();
  Directories directories;
  RaConfig config;
  NodelistIndex index;
  Status status = LocateDirectories(platform, &directories);
  if (status.ok()) status = ReadConfiguration(platform, directories.RaDirectory, &config);
  if (status.ok()) status = LoadNodelistIndex(platform, config.NodelistPath, &index);
  if (!status.ok()) {
    std::fprintf(stderr, "time_mail_stage: setup failed (%d) %s\n", status.error_number(), status.message().c_str());
    return 1;
  }
  std::vector<double> seconds;
  uint32_t sessions = 0;
  for (int i = 0; i < repeat; ++i) {
    auto start = std::chrono::steady_clock::now();
    SystemNameLookup lookup(platform, index);
    ActivityLists lists;
    status = ReadTodaysMailSessions(
        platform, directories.DBridgeDirectory,
        [&](int16_t zone, int16_t net, int16_t node, int16_t point, SystemName* name) {
          return lookup.LookupSystemName(zone, net, node, point, name);
        },
        &lists);
    auto end = std::chrono::steady_clock::now();
    if (!status.ok()) {
      std::fprintf(stderr, "time_mail_stage: failed (%d) %s\n", status.error_number(), status.message().c_str());
      return 1;
    }
    sessions = lists.OutboundCount + lists.InboundCount;
    seconds.push_back(std::chrono::duration<double>(end - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("%.6f %.6f %u\n", seconds.front(), seconds[seconds.size() / 2], sessions);
  return 0;
}
