#ifndef LOGTALLY_BASE_STATUS_H_
#define LOGTALLY_BASE_STATUS_H_

#include <string>
#include <string_view>

#include "base/exit_code.h"

namespace logtally {

// What was being done to a file when the host refused it.
enum class FileOperation {
  kOpen, kRead, kSeek, kCreate, kWrite,
  kSync,  // putting what was written on the disk
  kClose, kDelete, kRename, kLock, kList,
  kLookUp  // finding out whether a name is there
};

// What a name that is not a regular file is, where only a regular file will
// do (an input): a directory, a named pipe, a device (a terminal, /dev/zero,
// NUL or COM1), a socket. kRegular for a regular file, and for a failure
// that has nothing to do with what the name is.
enum class FileKind { kRegular, kDirectory, kNamedPipe, kDevice, kSocket };

// "a directory", "a named pipe", "a device", "a socket"; empty for kRegular.
std::string_view FileKindText(FileKind kind);
// What the host's refusal was, where what to do about it depends on that
// more than on the DOS error number: a full disk and a damaged one are
// both error 101 on a write.
enum class HostReason {
  kOther,
  kDiskFull,            // no room left, or the user's quota spent
  kFileTooLarge,        // past the run's limit on file sizes (ulimit -f)
  kDamaged,             // an input or output error of the device
  kReadOnlyFileSystem,  // the file system is mounted read-only
  kDirectory,           // a directory where a file belongs
  kNoMemory,
};

// The outcome of an operation, one of three kinds:
//  - ok;
//  - a DOS error: the DOS error number, the file it is about, and a message
//    that names the operation, the file and the host's reason. The run
//    reports it as it stands and ends with its number;
//  - a fatal stop: one of the program's numbered conditions (241 to 250, or
//    10 for a missing nodelist file), the file it is about, and the DOS
//    error that caused it, when there was one. The run writes the
//    condition's own texts and ends with its code.
// A result is never dropped by accident: a caller that means to ignore one
// says so.
class [[nodiscard]] Status {
 public:
  Status() = default;  // ok

  static Status Ok() { return Status(); }
  // A DOS error whose message says all; it is about no one file.
  static Status Error(int dos_error, std::string message) {
    return Status(dos_error, {}, std::move(message));
  }
  // The one place where a host errno becomes a DOS error number. The
  // message reads "cannot <operation> <path>: <reason> (error N)".
  static Status FromErrno(int host_errno, FileOperation operation, std::string_view path);
  // A host's refusal with its DOS error number already found; every host's
  // table ends here, so that all messages read the same.
  static Status HostFailure(int dos_error, FileOperation operation, std::string_view path,
                            std::string_view reason);
  // A record file ending in a piece shorter than one record (error 100).
  static Status ShortRecord(std::string_view path);
  // A numbered fatal condition about `file`: the DOS path of the file (for
  // code 10 the file's name as NODEINC.RA lists it; empty for the
  // directory searches, 241 and 242). `cause` is the DOS error behind it,
  // when there was one: the last failed open, or a read that fell short.
  static Status Fatal(int code, std::string file = {}) {
    Status status(code, std::move(file), {});
    status.fatal_ = true;
    return status;
  }
  static Status Fatal(int code, std::string file, const Status& cause) {
    Status status = Fatal(code, std::move(file));
    status.cause_error_ = cause.error_;
    status.cause_message_ = cause.message_;
    status.refused_kind_ = cause.refused_kind_;
    return status;
  }

  bool ok() const { return error_ == 0; }
  // True for a fatal stop, false for a DOS error.
  bool is_fatal() const { return fatal_; }
  // The DOS error number or the fatal code: the exit code.
  int error_number() const { return error_; }
  // The file the failure is about, as the operation or the condition named
  // it; empty when it is about no one file.
  const std::string& file() const { return file_; }
  // For a DOS error its message; empty for a fatal stop, whose texts are
  // the run's (its cause has the host's words).
  const std::string& message() const { return message_; }
  // For a fatal stop: the error number and message of its cause (0 and
  // empty when it has none).
  int cause_error() const { return cause_error_; }
  const std::string& cause_message() const { return cause_message_; }
  // A DOS error whose message already ends with what to do about it: the
  // stop's line adds no advice of its own.
  Status&& SaysWhatToDo() && {
    says_what_to_do_ = true;
    return std::move(*this);
  }
  bool says_what_to_do() const { return says_what_to_do_; }
  // An input refused because its name is not a regular file, and what it
  // is instead; the message stays the host's. kRegular otherwise.
  Status&& Refusing(FileKind kind) && {
    refused_kind_ = kind;
    return std::move(*this);
  }
  FileKind refused_kind() const { return refused_kind_; }
  // What the host said, for a failure that came from an errno.
  HostReason host_reason() const { return host_reason_; }
  // A failed write to a report file written over its old bytes: the
  // bulletin is damaged, not left as it was.
  Status&& OverOldBytes() && {
    over_old_bytes_ = true;
    return std::move(*this);
  }
  bool over_old_bytes() const { return over_old_bytes_; }

 private:
  Status(int error, std::string file, std::string message)
      : error_(error), file_(std::move(file)), message_(std::move(message)) {}

  int error_ = 0;
  bool fatal_ = false;
  std::string file_;
  std::string message_;
  int cause_error_ = 0;
  std::string cause_message_;
  bool says_what_to_do_ = false;
  FileKind refused_kind_ = FileKind::kRegular;
  HostReason host_reason_ = HostReason::kOther;
  bool over_old_bytes_ = false;
};

// True for the operations that put bytes on the disk: a failure that no
// host code explains is then a write error, else a read error.
bool WritesToDisk(FileOperation operation);

// Maps a host errno to the DOS error number of a failed `operation`.
int DosErrorFromErrno(int host_errno, FileOperation operation);

}  // namespace logtally

#endif  // LOGTALLY_BASE_STATUS_H_
