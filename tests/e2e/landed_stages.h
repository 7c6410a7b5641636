#ifndef LOGTALLY_TESTS_E2E_LANDED_STAGES_H_
#define LOGTALLY_TESTS_E2E_LANDED_STAGES_H_

// Which stages of the run the program has, for the end-to-end cases that
// need a stage to show their fault. A case whose stage is missing is
// skipped with a message naming it.

#include <string>

namespace logtally::e2e {

enum Stage : unsigned {
  kNoStage = 0,
  kCallersStage = 1,   // LASTCALL.BBS
  kReportStage = 2,    // the report files
  kNodelistStage = 4,  // NODEINC.RA, NODEIDX.RA and the listed nodelists
  kLookupStage = 8,    // names from the nodelist
  kMailStage = 16,     // DBRIDGE.DL1 and DL2
};

inline unsigned LandedStages() {
  unsigned stages = 0;
#if __has_include("activity/caller_log.h")
  stages |= kCallersStage;
#endif
#if __has_include("report/report_writer.h")
  stages |= kReportStage;
#endif
#if __has_include("nodelist/nodelist_index.h")
  stages |= kNodelistStage;
#endif
#if __has_include("nodelist/system_name_lookup.h")
  stages |= kLookupStage;
#endif
#if __has_include("activity/mailer_log.h")
  stages |= kMailStage;
#endif
  return stages;
}

// The names of the stages in `needs` that have not landed, or "".
inline std::string MissingStages(unsigned needs) {
  static const char* const kNames[] = {"callers", "report", "nodelist", "lookup", "mail"};
  std::string missing;
  for (int i = 0; i < 5; ++i)
    if ((needs & (1u << i)) && !(LandedStages() & (1u << i)))
      missing += std::string(missing.empty() ? "" : ", ") + kNames[i];
  return missing;
}

#define SKIP_UNLESS_LANDED(needs)                                              \
  do {                                                                         \
    std::string missing = ::logtally::e2e::MissingStages(needs);               \
    if (!missing.empty()) GTEST_SKIP() << "stage not in the program yet: " << missing; \
  } while (0)

}  // namespace logtally::e2e

#endif  // LOGTALLY_TESTS_E2E_LANDED_STAGES_H_
