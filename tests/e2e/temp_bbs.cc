#include "e2e/temp_bbs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bbs_records.h"

namespace logtally::e2e {

namespace fs = std::filesystem;
using namespace records;

namespace {

constexpr const char kNodelistText1[] =
    ";A Test nodelist\r\n"
    "Zone,2,Zone_Two,Somewhere,Coordinator,-Unpublished-,300,XA\r\n"
    "Host,254,Net_Host_Name,Town,Host,49-1,2400,CM\r\n"
    ",1,First_Node,Town,Someone,49-2,9600,CM\r\n"
    "Pvt,18,Private_Board,Town,Other,-Unpublished-,2400\r\n"
    "Host,255,Next_Net,City,Third,49-3,2400\r\n"
    "\x1A";

constexpr const char kNodelistText2[] =
    "Zone,3,Zone_Three,Far,Coordinator,-Unpublished-,300\r\n"
    "Host,100,Third_Host,Far,Host,-Unpublished-,300\r\n"
    ",5,Fifth_Node,Far,Someone,-Unpublished-,300\r\n";

int32_t OffsetOf(const std::string& text, const std::string& line_start) {
  return int32_t(text.find(line_start));
}

std::string TodayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return DateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace

const std::vector<std::string>& InputFiles() {
  static const std::vector<std::string> files = {
      TempBbs::kConfig,  TempBbs::kNodeInc,   TempBbs::kNodelist1, TempBbs::kNodelist2,
      TempBbs::kNodeIdx, TempBbs::kLastCall, TempBbs::kDl1,       TempBbs::kDl2};
  return files;
}

std::string TempBbs::NodelistText() { return kNodelistText1; }

TempBbs::TempBbs() : today_(TodayText()) {
  // Readable by the unprivileged user the permission cases run as, who may
  // write the reports.
  ::chmod(root().c_str(), 0755);
  dir_.MakeDir(kReportDir);
  dir_.MakeDir("DB");
  ::chmod(Path(kReportDir).c_str(), 0777);

  Write(kConfig, Encode(StandardConfig("The Test Board", "Sam Sysop")));

  LastCall sysop{1, "Sam Sysop", "Home", 0, 812, "08:00", "08:20"};
  LastCall caller{2, "Carla Caller", "Hamburg", 2400, 7, "09:05", "09:30"};
  LastCall other{255, "Otto Other", "Bremen", 14400, 12345, "23:50", "23:59"};
  Write(kLastCall, Encode(sysop) + Encode(caller) + Encode(other));

  MailLog first{today_, "0001", 2, 254, 1, 0, 1, 1, 1};
  MailLog out1{today_, "0930", 2, 254, 18, 0, 1234, 5678, 3725};
  MailLog out2{today_, "1015", 2, 254, 1, 0, 10, 20, 61};
  MailLog in1{today_, "1100", 3, 100, 5, 0, 300, 400, 59};
  Write(kDl1, Encode(first, false) + Encode(out1, false) + Encode(out2, false));
  Write(kDl2, Encode(first, true) + Encode(in1, true));

  std::string list1 = kNodelistText1, list2 = kNodelistText2;
  Write(kNodelist1, list1);
  Write(kNodelist2, list2);
  Write(kNodeInc, EncodeNodeInc("NODELIST.001") + EncodeNodeInc("NODELIST.002"));
  std::string index;
  index += Encode(NodeIdx{0, 2, 0, 1, OffsetOf(list1, "Zone,2")});
  index += Encode(NodeIdx{1, 254, 0, 1, OffsetOf(list1, "Host,254")});
  index += Encode(NodeIdx{1, 255, 0, 1, OffsetOf(list1, "Host,255")});
  index += Encode(NodeIdx{0, 3, 0, 2, OffsetOf(list2, "Zone,3")});
  index += Encode(NodeIdx{1, 100, 0, 2, OffsetOf(list2, "Host,100")});
  Write(kNodeIdx, index);
}

void TempBbs::Write(const std::string& relative, const std::string& bytes) {
  dir_.WriteFile(relative, bytes);
  ::chmod(Path(relative).c_str(), 0644);
}

std::string TempBbs::Read(const std::string& relative) const { return dir_.ReadFile(relative); }

bool TempBbs::Exists(const std::string& relative) const {
  struct stat st;
  return ::lstat(Path(relative).c_str(), &st) == 0;
}

void TempBbs::ReplaceByDirectory(const std::string& relative) {
  std::error_code ignored;
  fs::remove_all(Path(relative), ignored);
  fs::create_directories(Path(relative));
}

std::vector<std::string> TempBbs::Env() const {
  return {"LOGTALLY_DRIVE_C=" + root(), "LOGTALLY=C:\\RA", "DB=C:\\DB", "PATH=/usr/bin:/bin"};
}

BinaryResult TempBbs::Run(BinaryRun run) const {
  if (run.binary.empty()) run.binary = LOGTALLY_BINARY;
  if (run.env.empty()) run.env = Env();
  if (run.cwd.empty()) run.cwd = root();
  return RunBinary(run);
}

TempBbs::Identity TempBbs::Identify(const std::string& relative) const {
  Identity id;
  struct stat st;
  if (::lstat(Path(relative).c_str(), &st) != 0) return id;
  id.exists = true;
  id.is_dir = S_ISDIR(st.st_mode);
  id.size = uint64_t(st.st_size);
  id.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // The content itself, FNV-1a, for every file of ordinary size (a huge
  // sparse file is known by its size and time).
  if (S_ISREG(st.st_mode) && st.st_size <= (64 << 20)) {
    uint64_t hash = 1469598103934665603ull;
    for (char c : Read(relative)) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    id.hash = hash;
  }
  return id;
}

void TempBbs::SnapshotInputs() {
  snapshot_.clear();
  for (const std::string& file : InputFiles()) snapshot_[file] = Identify(file);
}

std::vector<std::string> TempBbs::ChangedInputs() const {
  std::vector<std::string> changed;
  for (const auto& [file, identity] : snapshot_)
    if (!(Identify(file) == identity)) changed.push_back(file);
  return changed;
}

}  // namespace logtally::e2e
