#ifndef LOGTALLY_TESTS_SYSCALL_SAMPLE_DAY_H_
#define LOGTALLY_TESTS_SYSCALL_SAMPLE_DAY_H_

// The sample BBS of scripts/run-sample.sh in a temporary directory, with
// yesterday's bulletin in its report directory and the old scratch file in
// the current directory, run as the cron line of docs/running.md runs it (in
// C:\RA, with LOGTALLY and DB set, PATH=/usr/bin:/bin); and the verdicts on
// what a run left there.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "syscall/strace_run.h"

namespace logtally::syscall {

// Every input of a tree: its relative path, and its mode, owner, time and
// bytes.
using Inputs = std::map<std::string, std::string>;

// The two report files.
struct ReportPair {
  std::string plain;
  std::string coloured;
  bool operator==(const ReportPair&) const = default;
};

// What yesterday's run left.
ReportPair YesterdaysPair();

class SampleDay {
 public:
  // The report directory and the scratch file, relative to the root.
  static constexpr const char* kReportDir = "RA/TXT";
  static constexpr const char* kScratch = "RA/LOGTALLY.$1$";

  // A fresh tree under `parent` (a directory of the caller's), dated today
  // in UTC (the runs have TZ=UTC0, so that no zone file is read).
  explicit SampleDay(const std::string& parent);
  // The tree that lies at `root` already (a copy of one).
  struct Existing {};
  SampleDay(Existing, std::string root) : root_(std::move(root)) {}

  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  TargetNames Names() const;
  // The run of the built program on this tree.
  BinaryRun Run() const;

  // Every file and directory of the tree but the report directory's
  // content and the scratch file, with its bytes and time.
  Inputs InputFiles() const;
  // The report directory's files and their bytes.
  std::map<std::string, std::string> Reports() const;

 private:
  std::string root_;
};

// The judgement of one run, as a list of what is wrong (empty: all holds).
struct Judgement {
  std::vector<std::string> problems;
  void Fail(const std::string& what) { problems.push_back(what); }
  bool ok() const { return problems.empty(); }
};

// What the runs are judged against.
struct Expected {
  ReportPair yesterday;
  ReportPair today;  // of a run with no fault
  std::set<int> documented_codes;  // the man page's EXIT STATUS, 0 left out
};

// The exit codes of the man page's EXIT STATUS.
std::set<int> DocumentedExitCodes();

// A run with `call` failed with `error`: the inputs unchanged; the report
// directory holds yesterday's pair or today's, whole, beside the README.TXT
// it had and nothing else; exit 0 only with today's pair, or with another
// whole one and a warning line for each thing it lacks; any other end with
// a documented code and exactly one line on standard error. An interrupted
// call is made again (exit 0); a report directory that cannot be locked
// (ENOLCK) is warned of; a file that is there but fails is not taken
// for a missing one; a report that cannot be written is no read error.
Judgement JudgeFault(const SampleDay& day, const Inputs& before, const BinaryResult& result,
                     const TracedCall& call, const std::string& error, const Expected& expected);

// A run killed at one call: the inputs unchanged; each report name holds
// yesterday's file or today's whole one; beside them nothing but files of
// the temporary pattern, which the next run clears; and unless both names
// hold today's, yesterday's file of each is still there under one name or
// another.
Judgement JudgeKill(const SampleDay& day, const Inputs& before, const BinaryResult& result,
                    const Expected& expected);

// A run with two faults in a row in its report stage: what JudgeKill asks,
// and a stop with a documented code and one line on standard error.
Judgement JudgeFaults(const SampleDay& day, const Inputs& before, const BinaryResult& result,
                      const Expected& expected);

// The run after a kill or a power cut, with no fault: exit 0, nothing on
// standard error, today's pair and nothing else in the report directory.
Judgement JudgeRepair(const SampleDay& day, const Inputs& before, const BinaryResult& result,
                      const Expected& expected);

}  // namespace logtally::syscall

#endif  // LOGTALLY_TESTS_SYSCALL_SAMPLE_DAY_H_
