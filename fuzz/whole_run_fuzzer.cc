// The whole program, in-process, over a BBS tree made from the input (see
// bbs_tree.h). Whatever the files hold, the run ends with one of its exit
// codes, changes no input file, writes nothing but the two reports, leaves
// no file open, and writes no report when it stops on a fatal condition.

#include <cstdint>
#include <set>
#include <string>

#include "bbs_tree.h"
#include "fuzz_check.h"
#include "run/program_run.h"

using namespace logtally;

namespace {

bool AllowedExit(int code) {
  static const std::set<int> kCodes = {0,   10,  241, 242, 244, 245, 246, 247, 248, 250,
                                       // the DOS error numbers of unchecked failures
                                       2,   3,   4,   5,   100, 101, 103};
  return kCodes.count(code) != 0;
}

bool FatalExit(int code) { return code == 10 || (code >= 241 && code <= 250); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakePlatform fake;
  fuzz::BbsTree tree = fuzz::BuildTree(data, size, fake);

  int code = RunProgram(fake.platform(), tree.titles_286 ? k286Titles : kStandardTitles);

  if (!AllowedExit(code)) {
    std::fprintf(stderr, "exit code %d\n", code);
    FUZZ_CHECK(AllowedExit(code));
  }
  FUZZ_CHECK(fake.files.open_files == 0);
  for (const auto& [path, bytes] : tree.inputs) {
    MemoryFileSystem::Node* node = fake.files.Find(path);
    FUZZ_CHECK(node != nullptr && !node->is_dir && node->bytes == bytes);
  }
  const std::set<std::string> reports = {fuzz::kReportAsc, fuzz::kReportAns};
  for (const std::string& created : fake.files.created) FUZZ_CHECK(reports.count(created) != 0);
  for (const auto& [path, sizes] : fake.files.writes) FUZZ_CHECK(reports.count(path) != 0);
  for (const std::string& removed : fake.files.removed) FUZZ_CHECK(removed == "/cwd/LOGTALLY.$1$");
  if (FatalExit(code)) FUZZ_CHECK(fake.files.created.empty());
  // The cursor comes back on every way out.
  FUZZ_CHECK(!fake.console.events.empty() && fake.console.events.back() == "cursor");
  return 0;
}
