// time_mail_stage: times the mail-session stage of a run on the host, for
// the benchmark (bench/hub_day.sh). With LOGTALLY_DRIVE_C, LOGTALLY and DB
// set as for logtally, it loads the nodelist index and then reads today's
// sessions REPEAT times (default 5), each with a fresh lookup, and prints
// the least and the median processor time (user and system) of the session
// stage in seconds, and the number of sessions listed.

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "activity/dbridge_log.h"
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
  if (status.ok()) status = ReadConfiguration(platform, directories.ra_directory, &config);
  if (status.ok()) status = LoadNodelistIndex(platform, config.nodelist_path, &index);
  if (!status.ok()) {
    std::fprintf(stderr, "time_mail_stage: setup failed (%d) %s\n", status.error_number(), status.message().c_str());
    return 1;
  }
  std::vector<double> seconds;
  uint32_t sessions = 0;
  for (int i = 0; i < repeat; ++i) {
    std::clock_t start = std::clock();
    SystemNameLookup lookup(platform, index);
    ActivityLists lists;
    status = ReadTodaysMailSessions(
        platform, directories.dbridge_directory,
        [&](const FidoAddress& address, SystemName* name) {
          return lookup.LookupSystemName(address, name);
        },
        &lists);
    std::clock_t end = std::clock();
    if (!status.ok()) {
      std::fprintf(stderr, "time_mail_stage: failed (%d) %s\n", status.error_number(), status.message().c_str());
      return 1;
    }
    sessions = lists.outbound.count + lists.inbound.count;
    seconds.push_back(double(end - start) / CLOCKS_PER_SEC);
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("%.6f %.6f %u\n", seconds.front(), seconds[seconds.size() / 2], sessions);
  return 0;
}
