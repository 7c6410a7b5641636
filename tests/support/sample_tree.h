#ifndef LOGTALLY_TESTS_SUPPORT_SAMPLE_TREE_H_
#define LOGTALLY_TESTS_SUPPORT_SAMPLE_TREE_H_

// The trees of tools/sample_bbs.h installed where a run finds them: in the
// fake file system of an in-process run, or in a temporary directory for a
// run of the built program. Either way drive C: is the tree's root and the
// run is pointed at it with LOGTALLY=C:\RA and DB=C:\DB.

#include <string>
#include <vector>

#include "sample_bbs.h"
#include "support/fake_platform.h"
#include "support/run_binary.h"

namespace logtally {

// Drive C: of the fake file system at `root`, holding the tree; LOGTALLY
// and DB set.
inline void InstallTree(FakePlatform& fake, const std::vector<records::SampleFile>& tree,
                        const std::string& root = "/c") {
  fake.files.drives['C'] = root;
  for (const records::SampleFile& file : tree) {
    if (file.is_directory)
      fake.files.AddDir(root + "/" + file.path);
    else
      fake.files.AddFile(root + "/" + file.path, file.bytes);
  }
  fake.env.vars["LOGTALLY"] = "C:\\RA";
  fake.env.vars["DB"] = "C:\\DB";
}

// The tree written into `dir`, or into its folder `under` ("c/"), which
// becomes drive C: through the environment of BbsEnvironment().
inline void InstallTree(const TempDir& dir, const std::vector<records::SampleFile>& tree,
                        const std::string& under = "") {
  for (const records::SampleFile& file : tree) {
    if (file.is_directory)
      dir.MakeDir(under + file.path);
    else
      dir.WriteFile(under + file.path, file.bytes);
  }
}

// The environment of a run of the built program on a tree in `root`: the
// drive, LOGTALLY and DB, nothing else.
inline std::vector<std::string> BbsEnvironment(const std::string& root) {
  return {"LOGTALLY_DRIVE_C=" + root, "LOGTALLY=C:\\RA", "DB=C:\\DB"};
}

// The sample BBS on drive C: ("/c"), dated on the fake clock's day.
inline void AddSampleBbs(FakePlatform& fake) {
  InstallTree(fake, records::SampleBbs(fake.clock.today.year, fake.clock.today.month,
                                       fake.clock.today.day));
}

// An empty day (records::EmptyDayBbs) with `config` on drive C: ("/bbs").
inline void AddEmptyDay(FakePlatform& fake, const records::Config& config) {
  InstallTree(fake, records::EmptyDayBbs(config), "/bbs");
}

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_SAMPLE_TREE_H_
