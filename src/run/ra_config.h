#ifndef LOGTALLY_RUN_RA_CONFIG_H_
#define LOGTALLY_RUN_RA_CONFIG_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/exit_code.h"
#include "platform/platform.h"
#include "platform/stage_report.h"

namespace logtally {

// The six values the run takes from RemoteAccess's CONFIG.RA.
struct RaConfig {
  std::string report_path;     // directory of the report files
  std::string nodelist_path;   // directory of NODEINC.RA, NODEIDX.RA and the nodelists
  std::string last_call_path;  // directory of LASTCALL.BBS
  std::string system_name;
  std::string sysop_name;
  uint8_t exclude_sysop = 0;  // 0 every caller; 1 not the sysop; other: nobody
};

// The size of the CONFIG.RA record that is read, RemoteAccess 2.x's.
constexpr size_t kConfigRecordSize = 6331;
// The size of CONFIG.RA as RemoteAccess 1.x writes it.
constexpr size_t kRemoteAccess1ConfigSize = 3191;
// The wait after each failed attempt to open CONFIG.RA.
constexpr int kConfigWaitMs = 250;

// Takes the six fields from a whole record of kConfigRecordSize bytes.
RaConfig ParseConfigRecord(std::span<const uint8_t> record);

// Opens `ra_directory` + "CONFIG.RA" by the open-with-retries rule and reads
// its first record. Any failure to open or to read it whole gives
// Status::Fatal(244).
Status ReadConfiguration(const Platform& platform, std::string_view ra_directory,
                         RaConfig* config);

// The set-up check of CONFIG.RA in `ra_directory`: where it lies, its
// size, its fields and whether the directories it names exist; a record a
// run could not read is a problem and a stop with 244. True when *config
// was read.
bool CheckConfiguration(const Platform& platform, StageReport& report, std::string_view ra_directory,
                        RaConfig* config);

}  // namespace logtally

#endif  // LOGTALLY_RUN_RA_CONFIG_H_
