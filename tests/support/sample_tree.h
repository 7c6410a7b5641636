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

// An empty day on drive C: ("/bbs"): RemoteAccess in C:\RA with its report
// directory C:\RA\TXT and LASTCALL.BBS beside CONFIG.RA (none yet), an empty
// nodelist index in C:\NODELIST, D'Bridge in C:\DB with no logs; LOGTALLY and
// DB set. `config` gives the names and the sysop filter; its paths are set
// here.
inline void AddEmptyDay(FakePlatform& fake, records::Config config) {
  fake.files.drives['C'] = "/bbs";
  fake.env.vars["LOGTALLY"] = "C:\\RA";
  fake.env.vars["DB"] = "C:\\DB";
  config.report_path = "C:\\RA\\TXT";
  config.nodelist_path = "C:\\NODELIST";
  config.lastcall_path = "C:\\RA";
  fake.files.AddFile("/bbs/RA/CONFIG.RA", records::Encode(config));
  fake.files.AddDir("/bbs/RA/TXT");
  fake.files.AddFile("/bbs/NODELIST/NODEINC.RA", "");
  fake.files.AddFile("/bbs/NODELIST/NODEIDX.RA", "");
  fake.files.AddDir("/bbs/DB");
}

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_SAMPLE_TREE_H_
