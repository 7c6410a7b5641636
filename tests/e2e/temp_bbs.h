#ifndef LOGTALLY_TESTS_E2E_TEMP_BBS_H_
#define LOGTALLY_TESTS_E2E_TEMP_BBS_H_

// A complete, valid BBS in a temporary directory, for runs of the real
// program: drive C is the directory, RemoteAccess in C:\RA as the standard
// CONFIG.RA has it (the nodelist in C:\RA\NODELIST, the reports in
// C:\RA\TXT), D'Bridge in C:\DB. The logs hold sessions of today (the
// host's local date at construction).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace logtally::e2e {

class TempBbs {
 public:
  // The input files, relative to the root.
  static constexpr const char* kConfig = "RA/CONFIG.RA";
  static constexpr const char* kLastCall = "RA/LASTCALL.BBS";
  static constexpr const char* kDl1 = "DB/DBRIDGE.DL1";
  static constexpr const char* kDl2 = "DB/DBRIDGE.DL2";
  static constexpr const char* kNodeInc = "RA/NODELIST/NODEINC.RA";
  static constexpr const char* kNodeIdx = "RA/NODELIST/NODEIDX.RA";
  static constexpr const char* kNodelist1 = "RA/NODELIST/NODELIST.001";
  static constexpr const char* kNodelist2 = "RA/NODELIST/NODELIST.002";
  static constexpr const char* kReportDir = "RA/TXT";
  static constexpr const char* kReportAsc = "RA/TXT/LOGTALLY.ASC";
  static constexpr const char* kReportAns = "RA/TXT/LOGTALLY.ANS";

  TempBbs();

  const std::string& root() const { return dir_.path(); }
  std::string Path(const std::string& relative) const { return root() + "/" + relative; }
  void Write(const std::string& relative, const std::string& bytes);
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Replaces a file by an empty directory of the same name.
  void ReplaceByDirectory(const std::string& relative);

  // The environment of a run: the drive, LOGTALLY and DB, a PATH for the
  // system's tools, nothing else.
  std::vector<std::string> Env() const;
  // Runs the built program on the tree: `run` as given, with the program,
  // the environment (Env()) and the working directory (the root) filled in
  // where it leaves them empty.
  BinaryResult Run(BinaryRun run = {}) const;
  // Today's "yymmdd", as the records of the fixture carry it.
  const std::string& today() const { return today_; }

  // The bytes of the standard fixture's files.
  static std::string NodelistText();

  // Every input file's identity and content, to be compared after a run.
  void SnapshotInputs();
  // The inputs that differ from the snapshot (empty when all are unchanged).
  std::vector<std::string> ChangedInputs() const;
  bool AnyReportWritten() const { return Exists(kReportAsc) || Exists(kReportAns); }

 private:
  struct Identity {
    bool exists = false;
    bool is_dir = false;
    uint64_t size = 0;
    int64_t mtime_ns = 0;
    uint64_t hash = 0;
    bool operator==(const Identity&) const = default;
  };
  Identity Identify(const std::string& relative) const;

  TempDir dir_;
  std::string today_;
  std::map<std::string, Identity> snapshot_;
};

// The input files of the fixture, in the order the run reads them.
const std::vector<std::string>& InputFiles();

}  // namespace logtally::e2e

#endif  // LOGTALLY_TESTS_E2E_TEMP_BBS_H_
