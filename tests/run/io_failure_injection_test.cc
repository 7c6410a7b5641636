// Every file operation of a whole run over the sample day fails in turn,
// with each error a host can give it: the run ends with that failure's
// DOS error number, or the fatal code the open rule gives the file, or goes
// on where the failure is one the run allows for; and it never leaves
// yesterday's bulletin half-replaced, an input changed, a file open, a new
// file of its own behind, or the report directory locked.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/output_names.h"
#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/faulting_files.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

using Operation = FaultingFileSystem::Operation;

const std::string kPlain = "/c/RA/TXT/LOGTALLY.ASC";
const std::string kColoured = "/c/RA/TXT/LOGTALLY.ANS";
const std::string kScratch = "/cwd/LOGTALLY.$1$";
const std::string kLeftover = "/c/RA/TXT/" + OutputTemporaryName(99);

// The sample day with yesterday's bulletin in place, the scratch file of an
// earlier run and a new file a killed run left in the report directory.
void AddDay(FakePlatform& fake) {
  AddSampleBbs(fake);
  fake.files.AddFile(kPlain, "yesterday's plain bulletin");
  fake.files.AddFile(kColoured, "yesterday's coloured bulletin");
  fake.files.AddFile(kScratch, "scratch");
  fake.files.AddFile(kLeftover, "half of an earlier bulletin");
}

// The inputs: everything but the bulletin, the scratch file and new files.
std::map<std::string, std::string> Inputs(const MemoryFileSystem& files) {
  std::map<std::string, std::string> inputs = files.Snapshot();
  for (auto it = inputs.begin(); it != inputs.end();) {
    std::string base = it->first.substr(it->first.rfind('/') + 1);
    if (it->first == kPlain || it->first == kColoured || it->first == kScratch ||
        IsOutputTemporaryName(base))
      it = inputs.erase(it);
    else
      ++it;
  }
  return inputs;
}

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The fatal codes the open rule gives a failure on this file.
std::set<int> FatalCodesFor(const std::string& name) {
  std::string upper = Upper(name);
  if (upper.find("CONFIG.RA") != std::string::npos) return {241, 244};
  if (upper.find("DBRIDGE.PRM") != std::string::npos) return {242};
  if (upper.find("NODEINC.RA") != std::string::npos) return {245, 247};
  if (upper.find("NODEIDX.RA") != std::string::npos) return {246, 248};
  if (upper.find("LASTCALL.BBS") != std::string::npos || upper.find("DBRIDGE.DL") != std::string::npos)
    return {250};
  if (upper.find("NODELIST.") != std::string::npos) return {10};
  return {};
}

TEST(IoFailureInjectionTest, EveryOperationOfASampleDayFailsInTurn) {
  // The run with no failure: its operations and today's bulletin.
  FakePlatform clean;
  AddDay(clean);
  FaultingFileSystem counting(clean.files);
  Platform clean_platform{clean.env, counting, clean.clock, clean.console};
  ASSERT_EQ(RunProgram(clean_platform, kStandardTitles), 0) << clean.console.PlainText();
  const std::string today_plain = clean.files.Bytes(kPlain);
  const std::string today_coloured = clean.files.Bytes(kColoured);
  const std::vector<FaultingFileSystem::Done> operations = counting.done;
  std::set<Operation> kinds;
  for (const auto& op : operations) kinds.insert(op.operation);
  // The sample day meets every kind of operation but a Seek (its nodelist
  // lines are read in order) and a write in place, which only a directory
  // that takes no new file calls for.
  EXPECT_EQ(kinds, std::set<Operation>({Operation::kIsFile, Operation::kOpenInput, Operation::kRead,
                                        Operation::kLockDirectory, Operation::kListFiles,
                                        Operation::kRemoveFile, Operation::kResolveOutput,
                                        Operation::kCreateExclusive, Operation::kWrite, Operation::kSync,
                                        Operation::kClose, Operation::kHardLink, Operation::kRename,
                                        Operation::kSyncDirectory, Operation::kRemove}));

  int runs = 0;
  for (size_t k = 1; k <= operations.size(); ++k) {
    const FaultingFileSystem::Done& op = operations[k - 1];
    for (int error : FaultingFileSystem::ErrorsOf(op.operation)) {
      SCOPED_TRACE("operation " + std::to_string(k) + " " + FaultingFileSystem::NameOf(op.operation) + " " +
                   op.name + " " + std::strerror(error));
      ++runs;
      FakePlatform fake;
      AddDay(fake);
      const std::map<std::string, std::string> before = Inputs(fake.files);
      FaultingFileSystem files(fake.files);
      files.fail_at = k;
      files.fail_errno = error;
      Platform platform{fake.env, files, fake.clock, fake.console};
      int code = RunProgram(platform, kStandardTitles);

      // The same run up to the failure.
      ASSERT_TRUE(files.failed);
      ASSERT_GE(files.done.size(), k);
      EXPECT_EQ(files.done[k - 1].name, op.name);

      EXPECT_EQ(Inputs(fake.files), before);
      EXPECT_EQ(fake.files.open_files, 0);
      EXPECT_TRUE(fake.files.locked.empty());
      // No new file of this run is left; the one of the killed run goes
      // once the report stage holds the directory.
      bool locked = code == 0 && op.operation != Operation::kLockDirectory;
      for (const auto& [path, bytes] : fake.files.Snapshot())
        if (IsOutputTemporaryName(path.substr(path.rfind('/') + 1))) {
          EXPECT_TRUE(path == kLeftover && !locked) << path;
        }
      ASSERT_FALSE(fake.console.events.empty());
      EXPECT_EQ(fake.console.events.back(), "cursor");

      if (code == 0) {
        // A failure the run allows for: an open retried, a lock or a
        // scratch file given up, a name that is not there, a nodelist file
        // that cannot be read giving the not-found name. The bulletin is
        // today's, or whole and short of what the BBS has; what it lacks,
        // and a scratch file left, is said in a warning that names the file.
        std::string base = Upper(op.name.substr(op.name.find_last_of("\\/") + 1));
        bool named = false;
        for (const std::string& line : fake.console.error_lines) {
          EXPECT_TRUE(line.starts_with("logtally: warning: ")) << line;
          named |= Upper(line).find(base) != std::string::npos;
        }
        EXPECT_TRUE(fake.console.error_lines.empty() || named) << fake.console.error_lines.front();
        const std::string& plain = fake.files.Bytes(kPlain);
        const std::string& coloured = fake.files.Bytes(kColoured);
        if (op.operation == Operation::kIsFile || Upper(op.name).find("NODELIST.") != std::string::npos) {
          EXPECT_NE(plain.find("Todays Mail Calls From "), std::string::npos);
          EXPECT_TRUE(plain.ends_with("Press [ENTER] To Continue:\x01\r\n"));
          EXPECT_TRUE(coloured.ends_with(" To Continue:\x01\r\n"));
          if (plain != today_plain) {
            EXPECT_TRUE(named);
          }
        } else {
          EXPECT_TRUE(plain == today_plain);
          EXPECT_TRUE(coloured == today_coloured);
          if (op.operation != Operation::kRemove) {
            EXPECT_TRUE(fake.console.error_lines.empty());
          }
        }
        continue;
      }
      // Otherwise yesterday's bulletin is there, untouched.
      EXPECT_EQ(fake.files.Bytes(kPlain), "yesterday's plain bulletin");
      EXPECT_EQ(fake.files.Bytes(kColoured), "yesterday's coloured bulletin");
      std::set<int> fatal = FatalCodesFor(op.name);
      if (fatal.count(code) != 0) continue;
      // An unchecked failure: its own number, and a line that names the file.
      EXPECT_EQ(code, files.failure.error_number());
      ASSERT_EQ(fake.console.error_lines.size(), 1u);
      std::string base = op.name.substr(op.name.find_last_of("\\/") + 1);
      EXPECT_NE(Upper(fake.console.error_lines[0]).find(Upper(base)), std::string::npos)
          << fake.console.error_lines[0];
    }
  }
  EXPECT_GT(runs, int(operations.size()));
}

}  // namespace
}  // namespace logtally
