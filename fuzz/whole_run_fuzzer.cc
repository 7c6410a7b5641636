// The whole program, in-process, over a BBS tree made from the input (see
// bbs_tree.h). Whatever the files hold, the run ends with one of its exit
// codes, changes no input file, writes nothing but the two reports, leaves
// no file open, and writes no report when it stops on a fatal condition.

#include <cstdint>
#include <set>
#include <string>

#include "bbs_tree.h"
#include "fuzz_check.h"
#include "platform/dos_path.h"
#include "platform/output_names.h"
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
  // The reports go where CONFIG.RA says, under their own two names; no
  // other file is created, written or deleted.
  auto is_report = [&](const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return tree.inputs.count(path) == 0 &&
           (EqualsIgnoringCase(name, "LOGTALLY.ASC") || EqualsIgnoringCase(name, "LOGTALLY.ANS"));
  };
  for (const std::string& created : fake.files.created) FUZZ_CHECK(is_report(created));
  for (const auto& [path, sizes] : fake.files.writes) FUZZ_CHECK(is_report(path));
  // Deleted are the DOS program's scratch file and the report stage's own
  // new files and old copies, none of them a file the run did not make.
  for (const std::string& removed : fake.files.removed)
    FUZZ_CHECK(removed == "/cwd/LOGTALLY.$1$" || (tree.inputs.count(removed) == 0 &&
                                                  IsOutputTemporaryName(removed.substr(removed.rfind('/') + 1))));
  if (FatalExit(code)) FUZZ_CHECK(fake.files.created.empty());
  // No new file of the report stage is left, nor its lock held.
  for (const auto& [path, bytes] : fake.files.Snapshot())
    FUZZ_CHECK(!IsOutputTemporaryName(path.substr(path.rfind('/') + 1)));
  FUZZ_CHECK(fake.files.locked.empty());
  // A run that ends well has written both reports.
  if (code == 0) {
    FUZZ_CHECK(fake.files.created.size() == 2);
    for (const std::string& report : fake.files.created) {
      MemoryFileSystem::Node* node = fake.files.Find(report);
      FUZZ_CHECK(node != nullptr && !node->is_dir && !node->bytes.empty());
      // The plain report holds its three pages whole, each ending in the
      // prompt and the wait for Enter.
      if (EqualsIgnoringCase(report.substr(report.size() - 4), ".ASC")) {
        const std::string prompt = "Press [ENTER] To Continue:\x01\r\n";
        size_t pages = 0;
        for (size_t at = node->bytes.find(prompt); at != std::string::npos;
             at = node->bytes.find(prompt, at + 1))
          ++pages;
        FUZZ_CHECK(pages == 3);
        FUZZ_CHECK(node->bytes.size() >= prompt.size() &&
                   node->bytes.compare(node->bytes.size() - prompt.size(), prompt.size(), prompt) == 0);
      }
    }
  }
  // The cursor comes back on every way out.
  FUZZ_CHECK(!fake.console.events.empty() && fake.console.events.back() == "cursor");
  return 0;
}
