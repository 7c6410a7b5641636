#include "syscall/sample_day.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/output_names.h"
#include "sample_bbs.h"
#include "support/man_page.h"
#include "support/sample_tree.h"

namespace logtally::syscall {

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

const char kWarning[] = "logtally: warning: ";

// Each report name holds one of the two days' files: what is wrong.
void JudgeNames(const std::map<std::string, std::string>& reports, const Expected& expected,
                bool temporaries_allowed, Judgement* judgement) {
  for (const auto& [name, bytes] : reports) {
    if (name == "README.TXT") continue;
    if (name == "LOGTALLY.ASC") {
      if (bytes != expected.yesterday.plain && bytes != expected.today.plain)
        judgement->Fail("LOGTALLY.ASC is neither yesterday's nor today's whole file (" +
                        std::to_string(bytes.size()) + " bytes)");
    } else if (name == "LOGTALLY.ANS") {
      if (bytes != expected.yesterday.coloured && bytes != expected.today.coloured)
        judgement->Fail("LOGTALLY.ANS is neither yesterday's nor today's whole file (" +
                        std::to_string(bytes.size()) + " bytes)");
    } else if (!(temporaries_allowed && IsOutputTemporaryName(name))) {
      judgement->Fail("the report directory holds " + name);
    }
  }
  for (const char* name : {"README.TXT", "LOGTALLY.ASC", "LOGTALLY.ANS"})
    if (reports.count(name) == 0) judgement->Fail(std::string("the report directory lost ") + name);
}

ReportPair PairIn(const std::map<std::string, std::string>& reports) {
  auto get = [&](const char* name) {
    auto found = reports.find(name);
    return found == reports.end() ? std::string() : found->second;
  };
  return {get("LOGTALLY.ASC"), get("LOGTALLY.ANS")};
}

void JudgeInputs(const SampleDay& day, const Inputs& before, Judgement* judgement) {
  Inputs now = day.InputFiles();
  for (const auto& [path, identity] : before) {
    auto found = now.find(path);
    if (found == now.end()) judgement->Fail("input " + path + " is gone");
    else if (found->second != identity) judgement->Fail("input " + path + " changed");
  }
  for (const auto& [path, identity] : now)
    if (before.count(path) == 0) judgement->Fail("a new file outside the report directory: " + path);
}

std::string Shown(const BinaryResult& result) {
  std::string shown = result.signal != 0 ? "signal " + std::to_string(result.signal)
                                         : "exit " + std::to_string(result.exit_code);
  if (!result.failure.empty()) shown += " (" + result.failure + ")";
  return shown;
}

}  // namespace

ReportPair YesterdaysPair() {
  std::string plain, coloured;
  for (int i = 0; i < 40; ++i) {
    plain += "Yesterday's callers, line " + std::to_string(i) + "\r\n";
    coloured += "\x1b[1;33mYesterday's callers, line " + std::to_string(i) + "\r\n";
  }
  return {plain, coloured};
}

SampleDay::SampleDay(const std::string& parent) : root_(parent + "/c") {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  for (const records::SampleFile& file : records::SampleBbs(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday)) {
    fs::path path = fs::path(root_) / file.path;
    fs::create_directories(file.is_directory ? path : path.parent_path());
    if (!file.is_directory) std::ofstream(path, std::ios::binary) << file.bytes;
  }
  ReportPair yesterday = YesterdaysPair();
  std::ofstream(Path(std::string(kReportDir) + "/LOGTALLY.ASC"), std::ios::binary) << yesterday.plain;
  std::ofstream(Path(std::string(kReportDir) + "/LOGTALLY.ANS"), std::ios::binary) << yesterday.coloured;
  std::ofstream(Path(kScratch), std::ios::binary) << "scratch";
}

TargetNames SampleDay::Names() const {
  return {root_, fs::path(LOGTALLY_BINARY).parent_path().string(), fs::path(root_).parent_path().string()};
}

BinaryRun SampleDay::Run() const {
  BinaryRun run;
  run.binary = LOGTALLY_BINARY;
  run.env = {"LOGTALLY_DRIVE_C=" + root_, "LOGTALLY=C:\\RA", "DB=C:\\DB", "PATH=/usr/bin:/bin", "TZ=UTC0"};
  run.cwd = Path("RA");
  run.timeout_ms = 60000;
  return run;
}

Inputs SampleDay::InputFiles() const {
  Inputs inputs;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root_, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    std::string relative = fs::relative(it->path(), root_).string();
    if (relative == kScratch) continue;
    if (StartsWith(relative, std::string(kReportDir) + "/")) continue;
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    std::string identity = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " ";
    if (S_ISREG(st.st_mode))
      identity += std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                  ReadWhole(it->path().string());
    inputs[relative] = identity;
  }
  return inputs;
}

std::map<std::string, std::string> SampleDay::Reports() const {
  std::map<std::string, std::string> reports;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Path(kReportDir), error))
    reports[entry.path().filename().string()] =
        entry.is_regular_file() && !entry.is_symlink() ? ReadWhole(entry.path().string()) : "<not a file>";
  return reports;
}

std::set<int> DocumentedExitCodes() {
  std::set<int> codes = ManExitCodes();
  codes.erase(0);
  return codes;
}

void JudgeMessage(const std::string& line, const std::string& error, const ReportPair& pair,
                  const Expected& expected, Judgement* judgement);

Judgement JudgeFault(const SampleDay& day, const Inputs& before, const BinaryResult& result,
                     const TracedCall& call, const std::string& error, const Expected& expected) {
  Judgement judgement;
  if (error == "EINTR" && result.exit_code != 0)
    judgement.Fail("an interrupted call ended the run: it is to be made again (on Linux a close that "
                   "was interrupted has closed the file)");
  if (result.signal != 0 || result.exit_code < 0) {
    judgement.Fail("the run did not end by itself: " + Shown(result));
    return judgement;
  }
  JudgeInputs(day, before, &judgement);
  std::map<std::string, std::string> reports = day.Reports();
  ReportPair pair = PairIn(reports);
  std::vector<std::string> lines = Lines(result.err);
  if (result.exit_code == 0) {
    int warnings = 0;
    for (const std::string& line : lines) {
      if (StartsWith(line, kWarning)) ++warnings;
      else judgement.Fail("exit 0 with a line on standard error that is no warning: " + line);
      JudgeMessage(line, error, pair, expected, &judgement);
    }
    if (call.name == "flock" && error == "ENOLCK" && warnings == 0)
      judgement.Fail("the run went on without the lock of the report directory and said nothing");
    if (pair == expected.today) {
      JudgeNames(reports, expected, false, &judgement);
    } else if (pair.plain == expected.yesterday.plain || pair.coloured == expected.yesterday.coloured) {
      judgement.Fail("exit 0, and yesterday's files are still there");
    } else if (warnings == 0) {
      judgement.Fail("exit 0 with a bulletin unlike today's and no warning that says why");
    } else {
      // Another bulletin, for a BBS that lacks something: whole, as far
      // as its end shows.
      auto ends_as = [](const std::string& file, const std::string& model) {
        size_t tail = std::min<size_t>(model.size(), 40);
        return file.size() >= tail && file.compare(file.size() - tail, tail, model, model.size() - tail) == 0;
      };
      if (!ends_as(pair.plain, expected.today.plain) || !ends_as(pair.coloured, expected.today.coloured))
        judgement.Fail("exit 0 with a report that does not end as a whole one does");
      for (const auto& [name, bytes] : reports)
        if (name != "README.TXT" && name != "LOGTALLY.ASC" && name != "LOGTALLY.ANS")
          judgement.Fail("the report directory holds " + name);
    }
    return judgement;
  }
  JudgeNames(reports, expected, false, &judgement);
  if (expected.documented_codes.count(result.exit_code) == 0)
    judgement.Fail("exit " + std::to_string(result.exit_code) + " is not in the man page's EXIT STATUS");
  if (lines.size() != 1 || !StartsWith(lines[0], "logtally: ") || StartsWith(lines[0], kWarning))
    judgement.Fail("exit " + std::to_string(result.exit_code) + " with " + std::to_string(lines.size()) +
                   " lines on standard error, not the one line of a stop");
  if (!(pair == expected.yesterday) && !(pair == expected.today))
    judgement.Fail("exit " + std::to_string(result.exit_code) + " with a mixed pair");
  for (const std::string& line : lines) JudgeMessage(line, error, pair, expected, &judgement);
  // A write, sync or rename of the reports that failed is a write error.
  static const std::set<std::string> kWriting = {"rename", "renameat", "renameat2", "fdatasync", "fsync",
                                                 "link", "linkat", "pwrite64", "writev", "fallocate"};
  bool writing = kWriting.count(call.name) != 0 ||
                 (call.name == "write" && call.target != "<stdout>" && call.target != "<stderr>") ||
                 (call.name == "openat" && call.line.find("O_CREAT") != std::string::npos);
  if (writing && result.exit_code == 100)
    judgement.Fail(error + " on " + call.name + " ended the run with 100, the code of a read error");
  // A file that is there but failed is not reported as missing.
  static const std::set<std::string> kAbsence = {"ENOENT", "ENOTDIR", "EACCES", "EPERM", "EROFS"};
  static const std::set<int> kAbsentCodes = {2, 3, 10, 241, 242, 243, 245, 246};
  if (kAbsence.count(error) == 0 && kAbsentCodes.count(result.exit_code) != 0)
    judgement.Fail(error + " ended the run with " + std::to_string(result.exit_code) +
                   ", the code of a file or directory that is not there");
  return judgement;
}

// The line of a stop tells the truth about the failure: every file it
// names by a whole path (the run starts in C:\RA: a bare LOGTALLY.$1$
// would not say where), a damaged disk not taken for a full one, a
// read-only file system named as such, and yesterday's bulletin said to
// be left only where it is.
void JudgeMessage(const std::string& line, const std::string& error, const ReportPair& pair,
                  const Expected& expected, Judgement* judgement) {
  static const char* const kOperations[] = {"cannot open ", "cannot read ", "cannot create ", "cannot write ",
                                            "cannot close ", "cannot delete ", "cannot rename ", "cannot lock ",
                                            "cannot list ", "cannot look up "};
  for (const char* operation : kOperations)
    for (size_t at = line.find(operation); at != std::string::npos; at = line.find(operation, at + 1)) {
      size_t path = at + std::strlen(operation);
      if (path < line.size() && line[path] != '/')
        judgement->Fail("the line names a file by a path that is not whole: " + line);
    }
  if (error == "EIO" && line.find("make room on the disk") != std::string::npos)
    judgement->Fail("an input or output error (a damaged disk) is told to make room on the disk: " + line);
  if (error == "EROFS" && line.find("ead-only") == std::string::npos)
    judgement->Fail("a read-only file system is not named as such: " + line);
  if (line.find("yesterday's bulletin is left as it was") != std::string::npos && !(pair == expected.yesterday))
    judgement->Fail("the line says yesterday's bulletin is left as it was, and it is not: " + line);
}

void JudgeYesterdayKept(const std::map<std::string, std::string>& reports, const Expected& expected,
                        Judgement* judgement) {
  ReportPair pair = PairIn(reports);
  if (pair == expected.today) return;
  auto kept = [&](const std::string& bytes) {
    for (const auto& [name, held] : reports)
      if (held == bytes) return true;
    return false;
  };
  if (!kept(expected.yesterday.plain)) judgement->Fail("yesterday's LOGTALLY.ASC is lost");
  if (!kept(expected.yesterday.coloured)) judgement->Fail("yesterday's LOGTALLY.ANS is lost");
}

Judgement JudgeKill(const SampleDay& day, const Inputs& before, const BinaryResult& result,
                    const Expected& expected) {
  Judgement judgement;
  if (result.signal == 0 && result.exit_code != 0)
    judgement.Fail("not killed, and no success either: " + Shown(result) + ": " + result.err);
  JudgeInputs(day, before, &judgement);
  std::map<std::string, std::string> reports = day.Reports();
  JudgeNames(reports, expected, true, &judgement);
  JudgeYesterdayKept(reports, expected, &judgement);
  return judgement;
}

Judgement JudgeFaults(const SampleDay& day, const Inputs& before, const BinaryResult& result,
                      const Expected& expected) {
  Judgement judgement;
  if (result.signal != 0 || result.exit_code <= 0) {
    judgement.Fail("two faults, and the run did not stop on them: " + Shown(result));
  } else {
    if (expected.documented_codes.count(result.exit_code) == 0)
      judgement.Fail("exit " + std::to_string(result.exit_code) + " is not in the man page's EXIT STATUS");
    std::vector<std::string> lines = Lines(result.err);
    if (lines.size() != 1 || !StartsWith(lines[0], "logtally: ") || StartsWith(lines[0], kWarning))
      judgement.Fail(std::to_string(lines.size()) + " lines on standard error, not the one line of a stop");
  }
  JudgeInputs(day, before, &judgement);
  std::map<std::string, std::string> reports = day.Reports();
  JudgeNames(reports, expected, true, &judgement);
  JudgeYesterdayKept(reports, expected, &judgement);
  return judgement;
}

Judgement JudgeRepair(const SampleDay& day, const Inputs& before, const BinaryResult& result,
                    const Expected& expected) {
  Judgement judgement;
  if (result.exit_code != 0) judgement.Fail("the next run: " + Shown(result) + ": " + result.err);
  else if (!result.err.empty()) judgement.Fail("the next run wrote on standard error: " + result.err);
  JudgeInputs(day, before, &judgement);
  std::map<std::string, std::string> reports = day.Reports();
  JudgeNames(reports, expected, false, &judgement);
  if (!(PairIn(reports) == expected.today)) judgement.Fail("the report directory holds another pair than today's");
  return judgement;
}

}  // namespace logtally::syscall
