#include "syscall/syscall_cases.h"

#include <map>
#include <utility>

namespace logtally::syscall {

namespace {

bool Has(const std::string& line, const char* word) { return line.find(word) != std::string::npos; }

// Occurrence of each (name, target) pair, in trace order.
std::vector<int> TargetOccurrences(const std::vector<TracedCall>& calls) {
  std::map<std::pair<std::string, std::string>, int> seen;
  std::vector<int> occurrences;
  for (const TracedCall& call : calls) occurrences.push_back(++seen[{call.name, call.target}]);
  return occurrences;
}

// A file the dynamic loader reads: its preload list, its cache, or a
// shared object ("libc.so.6", "ld-linux-x86-64.so.2", "libfoo.so").
bool LoaderFile(const std::string& target) {
  if (target == "/etc/ld.so.preload" || target == "/etc/ld.so.cache") return true;
  if (target.empty() || target[0] != '/') return false;
  std::string name = target.substr(target.rfind('/') + 1);
  size_t so = name.find(".so");
  return so != std::string::npos && so > 0 && (so + 3 == name.size() || name[so + 3] == '.');
}

}  // namespace

std::string SyscallCase::Key() const {
  std::string key = call.name;
  if (!call.target.empty()) key += " " + call.target;
  key += " #" + std::to_string(target_occurrence);
  key += " " + (error.empty() ? std::string("KILL") : error);
  return key;
}

std::vector<std::string> SyscallCase::StraceOptions() const {
  std::string when = ":when=" + std::to_string(call.occurrence);
  std::string inject = "inject=" + call.name + (error.empty() ? ":signal=KILL" : ":error=" + error) + when;
  return {"-e", "trace=" + call.name, "-e", inject};
}

std::vector<std::string> ErrorsThatFit(const TracedCall& call) {
  const std::string& n = call.name;
  const std::string& line = call.line;
  if (n == "openat" || n == "open") {
    if (Has(line, "O_CREAT"))
      return {"EACCES", "ENOSPC", "EDQUOT", "EIO", "EMFILE", "ENFILE", "ENOMEM", "EINTR", "EROFS"};
    return {"ENOENT", "EACCES", "EIO", "EMFILE", "ENFILE", "ENOMEM", "EINTR"};
  }
  if (n == "newfstatat" || n == "statx" || n == "stat" || n == "lstat" || n == "fstat") {
    if (n == "fstat" || Has(line, "AT_EMPTY_PATH")) return {"EIO", "ENOMEM"};
    return {"ENOENT", "EACCES", "EIO", "ENOMEM"};
  }
  if (n == "read" || n == "pread64" || n == "readv") return {"EIO", "EINTR"};
  if (n == "getdents64") return {"EIO", "ENOENT", "ENOMEM"};
  if (n == "write" || n == "pwrite64" || n == "writev") return {"EIO", "ENOSPC", "EDQUOT", "EFBIG", "EINTR"};
  if (n == "fdatasync" || n == "fsync") return {"EIO", "ENOSPC", "EDQUOT", "EINTR"};
  if (n == "sync_file_range") return {"EIO", "ENOSPC"};
  if (n == "close") return {"EIO", "EINTR", "ENOSPC", "EDQUOT"};
  if (n == "flock") return {"EINTR", "ENOLCK", "EAGAIN"};  // EAGAIN: held by another
  if (n == "fcntl") {
    if (Has(line, "SETLK")) return {"EAGAIN", "EACCES", "EINTR", "ENOLCK"};
    if (Has(line, "F_DUPFD")) return {"EMFILE"};
    return {};
  }
  if (n == "rename" || n == "renameat" || n == "renameat2")
    return {"EIO", "ENOSPC", "EDQUOT", "EACCES", "EPERM", "EROFS", "EBUSY"};
  if (n == "link" || n == "linkat") return {"EIO", "ENOSPC", "EPERM", "EMLINK", "EEXIST"};
  if (n == "unlink" || n == "unlinkat") return {"EIO", "EACCES", "EPERM", "EBUSY", "EROFS"};
  if (n == "dup" || n == "dup2" || n == "dup3") return {"EMFILE"};
  if (n == "fchown" || n == "fchmod" || n == "fchownat" || n == "fchmodat") return {"EPERM", "EIO"};
  if (n == "fallocate") return {"ENOSPC", "EOPNOTSUPP", "EIO", "EINTR"};
  if (n == "ftruncate") return {"EIO", "EINTR", "EPERM"};
  if (n == "readlink" || n == "readlinkat") return {"EACCES", "EIO", "ENOENT"};
  if (n == "access" || n == "faccessat" || n == "faccessat2") return {"EACCES", "EIO", "ENOENT"};
  if (n == "getcwd") return {"ENOENT", "EACCES"};
  return {};
}

size_t ProgramStart(const std::vector<TracedCall>& calls) {
  size_t start = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (LoaderFile(calls[i].target)) start = i + 1;
    else if (!calls[i].target.empty() && calls[i].name != "execve") break;
  }
  return start;
}

size_t ReportStageStart(const std::vector<TracedCall>& calls, const std::string& report_dir) {
  for (size_t i = 0; i < calls.size(); ++i)
    if ((calls[i].name == "openat" || calls[i].name == "open") && calls[i].target == report_dir) return i;
  return calls.size();
}

std::vector<SyscallCase> FaultCases(const std::vector<TracedCall>& calls, size_t first, size_t last) {
  std::vector<int> occurrences = TargetOccurrences(calls);
  std::vector<SyscallCase> cases;
  for (size_t i = first; i < last && i < calls.size(); ++i)
    for (const std::string& error : ErrorsThatFit(calls[i])) cases.push_back({calls[i], occurrences[i], error});
  return cases;
}

std::vector<SyscallCase> KillCases(const std::vector<TracedCall>& calls, size_t first) {
  std::vector<int> occurrences = TargetOccurrences(calls);
  std::vector<SyscallCase> cases;
  for (size_t i = first; i < calls.size(); ++i) cases.push_back({calls[i], occurrences[i], ""});
  return cases;
}

}  // namespace logtally::syscall
