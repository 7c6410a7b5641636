#ifndef LOGTALLY_TESTS_SUPPORT_SAMPLE_TREE_H_
#define LOGTALLY_TESTS_SUPPORT_SAMPLE_TREE_H_

#include "sample_bbs.h"
#include "support/fake_platform.h"

namespace logtally {

// The sample BBS in the fake file system on drive C: ("/c"), dated on the
// fake clock's day, with LOGTALLY=C:\RA and DB=C:\DB set.
inline void AddSampleBbs(FakePlatform& fake) {
  fake.files.drives['C'] = "/c";
  for (const auto& file : records::SampleBbs(fake.clock.today.year, fake.clock.today.month,
                                             fake.clock.today.day))
    fake.files.AddFile("/c/" + file.path, file.bytes);
  fake.env.vars["LOGTALLY"] = "C:\\RA";
  fake.env.vars["DB"] = "C:\\DB";
}

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_SAMPLE_TREE_H_
