// The built program on the sample day, at the level of its system calls:
// each file-related call of the run failed in turn with each error that
// fits it, and the process killed on entering each call from the report
// directory's open to its exit (strace -e inject). Every run is judged on
// what it left: the inputs, the report directory, the exit code and
// standard error (sample_day.h); a killed run is followed by a run with no
// fault, which must repair what the kill left.

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "support/run_binary.h"
#include "syscall/loop_disk.h"
#include "syscall/sample_day.h"
#include "syscall/strace_run.h"
#include "syscall/syscall_cases.h"

namespace logtally::syscall {
namespace {

constexpr const char kReportDirTarget[] = "C:/RA/TXT";

// Cases run side by side: as many as this process may use processors, or
// LOGTALLY_SYSCALL_JOBS.
int Jobs() {
  if (const char* jobs = std::getenv("LOGTALLY_SYSCALL_JOBS"); jobs != nullptr && std::atoi(jobs) > 0)
    return std::atoi(jobs);
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return 2;
}

void ForEachInParallel(size_t count, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < Jobs() && size_t(i) < count; ++i)
    workers.emplace_back([&] {
      for (size_t at; (at = next++) < count;) work(at);
    });
  for (std::thread& worker : workers) worker.join();
}

// The run with no fault, traced whole: its calls and today's pair.
struct Reference {
  std::string why_not;  // a reason to skip, or a failure to report
  bool skip = false;
  std::vector<TracedCall> calls;
  Expected expected;
  size_t program_start = 0;  // past the dynamic loader's calls
  size_t report_stage = 0;
};

const Reference& TheReference() {
  static const Reference reference = [] {
    Reference r;
#ifdef LOGTALLY_SANITIZED
    r.skip = true;
    r.why_not = "the program is built with sanitizers, whose runtime makes system calls of its own";
    return r;
#endif
#ifdef LOGTALLY_TEST_EMULATOR
    r.skip = true;
    r.why_not = "the program runs under an emulator (qemu-user), whose own system calls strace would see";
    return r;
#endif
    if (std::string why = WhyNoStrace(); !why.empty()) {
      r.skip = true;
      r.why_not = why;
      return r;
    }
    TempDir work;
    SampleDay day(work.path());
    r.expected.yesterday = YesterdaysPair();
    r.expected.documented_codes = DocumentedExitCodes();
    TracedRun run = RunTraced(day.Run(), {"-e", "trace=all"}, work.path() + "/trace", day.Names());
    if (run.result.exit_code != 0 || !run.result.err.empty()) {
      r.why_not = "the run with no fault ended with " + std::to_string(run.result.exit_code) + ": " +
                  run.result.err + run.result.failure;
      return r;
    }
    std::map<std::string, std::string> reports = day.Reports();
    r.expected.today = {reports["LOGTALLY.ASC"], reports["LOGTALLY.ANS"]};
    r.calls = std::move(run.calls);
    r.program_start = ProgramStart(r.calls);
    r.report_stage = ReportStageStart(r.calls, kReportDirTarget);
    if (r.report_stage == r.calls.size()) r.why_not = "no open of the report directory in the trace";
    return r;
  }();
  return reference;
}

struct Outcome {
  std::string key;
  Judgement judgement;
  std::string ending;  // exit code and standard error, for the failure's text
};

// Reports each outcome that does not hold as a failure.
void Report(const std::vector<Outcome>& outcomes) {
  int held = 0;
  for (const Outcome& outcome : outcomes) {
    if (!outcome.judgement.ok()) {
      std::string problems;
      for (const std::string& problem : outcome.judgement.problems) problems += "\n  " + problem;
      ADD_FAILURE() << outcome.key << ":" << problems << "\n  (" << outcome.ending << ")";
    }
    held += outcome.judgement.ok();
  }
  std::cout << outcomes.size() << " cases: " << held << " hold\n";
}

std::string Ending(const BinaryResult& result) {
  std::string ending = result.signal != 0 ? "signal " + std::to_string(result.signal)
                                          : "exit " + std::to_string(result.exit_code);
  if (!result.err.empty()) ending += ", stderr: " + result.err.substr(0, result.err.find_last_not_of('\n') + 1);
  return ending;
}

// The call strace changed in `run` is the one of the case.
void CheckInjected(const SyscallCase& c, const TracedRun& run, Judgement* judgement) {
  const TracedCall* hit = nullptr;
  for (const TracedCall& call : run.calls)
    if (c.error.empty() ? call.killed_at : call.injected) hit = &call;
  if (hit == nullptr)
    judgement->Fail("the injection did not happen (the run made other calls than the reference)");
  else if (hit->name != c.call.name || hit->target != c.call.target)
    judgement->Fail("the injection hit " + hit->name + " " + hit->target + ", not the reference's call");
}

Outcome RunFaultCase(const SyscallCase& c, const Expected& expected) {
  TempDir work;
  SampleDay day(work.path());
  Inputs before = day.InputFiles();
  TracedRun run = RunTraced(day.Run(), c.StraceOptions(), work.path() + "/trace", day.Names());
  Outcome outcome{c.Key(), {}, Ending(run.result)};
  CheckInjected(c, run, &outcome.judgement);
  if (outcome.judgement.ok()) outcome.judgement = JudgeFault(day, before, run.result, c.call, c.error, expected);
  return outcome;
}

Outcome RunKillCase(const SyscallCase& c, const Expected& expected) {
  TempDir work;
  SampleDay day(work.path());
  Inputs before = day.InputFiles();
  TracedRun run = RunTraced(day.Run(), c.StraceOptions(), work.path() + "/trace", day.Names());
  Outcome outcome{c.Key(), {}, Ending(run.result)};
  CheckInjected(c, run, &outcome.judgement);
  if (!outcome.judgement.ok()) return outcome;
  outcome.judgement = JudgeKill(day, before, run.result, expected);
  BinaryResult next = RunBinary(day.Run());
  Judgement repaired = JudgeRepair(day, before, next, expected);
  outcome.judgement.problems.insert(outcome.judgement.problems.end(), repaired.problems.begin(),
                                    repaired.problems.end());
  return outcome;
}

class SyscallFaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    const Reference& reference = TheReference();
    if (reference.skip) GTEST_SKIP() << reference.why_not;
    ASSERT_EQ(reference.why_not, "");
  }

  void RunAll(const std::vector<SyscallCase>& cases, Outcome (*run)(const SyscallCase&, const Expected&)) {
    ASSERT_FALSE(cases.empty());
    // LOGTALLY_SYSCALL_LIST=1 lists the cases and runs none.
    if (std::getenv("LOGTALLY_SYSCALL_LIST") != nullptr) {
      for (const SyscallCase& c : cases) std::cout << c.Key() << "\t" << c.call.line << "\n";
      return;
    }
    std::vector<Outcome> outcomes(cases.size());
    const Expected& expected = TheReference().expected;
    ForEachInParallel(cases.size(), [&](size_t i) { outcomes[i] = run(cases[i], expected); });
    Report(outcomes);
  }
};

// Before the report stage, from the program's first call on (a dynamically
// linked build's loader is the system's): the directory searches, CONFIG.RA, the nodelist
// index, LASTCALL.BBS, the mail logs and the nodelist, the scratch file.
TEST_F(SyscallFaultsTest, EachCallBeforeTheReportStageFailedWithEachErrorThatFits) {
  const Reference& r = TheReference();
  RunAll(FaultCases(r.calls, r.program_start, r.report_stage), RunFaultCase);
}

// The report stage: the lock, the new files, their writes, syncs, links
// and renames, the removals, the last lines on the console.
TEST_F(SyscallFaultsTest, EachCallOfTheReportStageFailedWithEachErrorThatFits) {
  const Reference& r = TheReference();
  RunAll(FaultCases(r.calls, r.report_stage, r.calls.size()), RunFaultCase);
}

TEST_F(SyscallFaultsTest, KilledAtEachCallFromTheReportDirectorysOpenToTheExit) {
  const Reference& r = TheReference();
  RunAll(KillCases(r.calls, r.report_stage), RunKillCase);
}

// Two faults in a row in the report stage, each followed by a run with no
// fault.
TEST_F(SyscallFaultsTest, TwoFaultsInARowKeepYesterdaysFiles) {
  struct Faults {
    const char* key;
    std::vector<std::string> options;
  };
  const Faults table[] = {
      {"double: rename #2+ EIO (the second rename and the put-back of the first)",
       {"-e", "trace=rename", "-e", "inject=rename:error=EIO:when=2+"}},
      {"double: rename #2 EIO, every unlink EIO (the put-back done, the backups left)",
       {"-e", "trace=rename,unlink", "-e", "inject=rename:error=EIO:when=2", "-e", "inject=unlink:error=EIO"}},
      {"double: every link EPERM, rename #2 EIO (no backup possible, the second rename fails)",
       {"-e", "trace=rename,link", "-e", "inject=link:error=EPERM", "-e", "inject=rename:error=EIO:when=2"}},
  };
  std::vector<Outcome> outcomes(std::size(table));
  const Expected& expected = TheReference().expected;
  ForEachInParallel(outcomes.size(), [&](size_t i) {
    TempDir work;
    SampleDay day(work.path());
    Inputs before = day.InputFiles();
    TracedRun run = RunTraced(day.Run(), table[i].options, work.path() + "/trace", day.Names());
    Outcome outcome{table[i].key, JudgeFaults(day, before, run.result, expected), Ending(run.result)};
    bool injected = false;
    for (const TracedCall& call : run.calls) injected |= call.injected;
    if (!injected) outcome.judgement.Fail("the injection did not happen");
    Judgement repaired = JudgeRepair(day, before, RunBinary(day.Run()), expected);
    outcome.judgement.problems.insert(outcome.judgement.problems.end(), repaired.problems.begin(),
                                      repaired.problems.end());
    outcomes[i] = std::move(outcome);
  });
  Report(outcomes);
}

// A power cut, approximated on a loop-mounted ext4 image (loop_disk.h):
// after a run that ended with 0 both new files are on the disk; cut at any
// call of the report stage, the disk holds what a kill leaves, and the
// next run repairs it.
Outcome RunPowerCutCase(const SyscallCase& c, const Expected& expected) {
  TempDir work;
  LoopDisk disk(work.path(), 16);
  Outcome outcome{"power cut " + (c.call.name.empty() ? std::string("after exit 0") : "at " + c.Key()), {}, ""};
  if (!disk.error().empty()) {
    outcome.judgement.Fail(disk.error());
    return outcome;
  }
  SampleDay day(disk.mount_point());
  disk.Sync();
  Inputs before = day.InputFiles();
  BinaryResult result;
  if (c.call.name.empty()) {
    result = RunBinary(day.Run());
    if (result.exit_code != 0) outcome.judgement.Fail("the run with no fault: " + Ending(result));
  } else {
    TracedRun run = RunTraced(day.Run(), c.StraceOptions(), work.path() + "/trace", day.Names());
    CheckInjected(c, run, &outcome.judgement);
    result = run.result;
  }
  outcome.ending = Ending(result);
  if (!outcome.judgement.ok()) return outcome;
  if (!disk.CutPower(work.path() + "/cut.img")) {
    outcome.judgement.Fail("cannot copy the image");
    return outcome;
  }
  LoopDisk after(work.path(), work.path() + "/cut.img", "cut");
  if (!after.error().empty()) {
    outcome.judgement.Fail("the disk after the cut does not mount: " + after.error());
    return outcome;
  }
  SampleDay cut(SampleDay::Existing{}, after.mount_point() + "/c");
  outcome.judgement = JudgeKill(cut, before, result, expected);
  if (c.call.name.empty()) {
    // Exit 0 promises both new files on the disk; what is left beside them
    // (a backup whose removal was not yet on the disk) the next run clears.
    std::map<std::string, std::string> reports = cut.Reports();
    if (reports["LOGTALLY.ASC"] != expected.today.plain || reports["LOGTALLY.ANS"] != expected.today.coloured)
      outcome.judgement.Fail("exit 0, and after the cut the disk does not hold today's pair");
  }
  Judgement repaired = JudgeRepair(cut, before, RunBinary(cut.Run()), expected);
  outcome.judgement.problems.insert(outcome.judgement.problems.end(), repaired.problems.begin(),
                                    repaired.problems.end());
  return outcome;
}

TEST_F(SyscallFaultsTest, PowerCutAfterTheRunOrAtEachCallOfTheReportStage) {
  if (std::string why = WhyNoLoopDisk(); !why.empty()) GTEST_SKIP() << why;
  // The calls of a run on a tree on such a disk: its path has other
  // components, and each is looked at on the way.
  TempDir work;
  LoopDisk disk(work.path(), 16);
  ASSERT_EQ(disk.error(), "");
  SampleDay day(disk.mount_point());
  TracedRun run = RunTraced(day.Run(), {"-e", "trace=all"}, work.path() + "/trace", day.Names());
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  std::vector<SyscallCase> cases = {SyscallCase{}};
  for (const SyscallCase& c : KillCases(run.calls, ReportStageStart(run.calls, kReportDirTarget)))
    cases.push_back(c);
  RunAll(cases, RunPowerCutCase);
}

}  // namespace
}  // namespace logtally::syscall
