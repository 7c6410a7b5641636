#include "platform/windows/windows_output.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "base/exit_code.h"
#include "platform/output_names.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_host.h"

namespace logtally {

namespace {

std::wstring Wide(const std::string& path) { return Cp437NameToWide(path); }

std::string DirectoryOf(const std::string& path) {
  size_t last = path.find_last_of("\\/");
  if (last == std::string::npos) {
    // "C:NAME" lies in the current directory of drive C:.
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return ".";
  }
  return path.substr(0, last + 1);
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  char last = directory.back();
  if (last == '\\' || last == '/' || (directory.size() == 2 && last == ':')) return directory + name;
  return directory + "\\" + name;
}

// A different number for each temporary this process names.
uint64_t NextUnique() {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return NextOutputUnique(::GetCurrentProcessId(), uint64_t(now.QuadPart));
}

// The BBS holding a file open shows as one of these while it reads it.
bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

// MoveFileExW over an existing name, tried again while the name is held.
// The Windows error of the last attempt, or 0.
DWORD ReplaceName(const std::string& from, const std::string& to) {
  DWORD error = 0;
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (attempt > 0) ::Sleep(kReplaceWaitMs);
    if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return 0;
    error = ::GetLastError();
    if (!HeldByAnother(error)) break;
  }
  return error;
}

Status NotOpen(FileOperation operation, const std::string& name) {
  return FromWindowsError(ERROR_INVALID_HANDLE, operation, name);
}

Status WriteTo(HANDLE handle, std::string_view bytes, const std::string& name) {
  if (handle == INVALID_HANDLE_VALUE) return NotOpen(FileOperation::kWrite, name);
  // A write that takes nothing is a full disk.
  if (DWORD error = WriteAllToHandle(handle, bytes); error != 0)
    return FromWindowsError(error, FileOperation::kWrite, name);
  return Status::Ok();
}

// Closes the handle: 0, or the Windows error of the failed close.
DWORD CloseNow(HANDLE* handle) {
  HANDLE h = *handle;
  *handle = INVALID_HANDLE_VALUE;
  if (h == INVALID_HANDLE_VALUE) return 0;
  return ::CloseHandle(h) ? 0 : ::GetLastError();
}

// A device (NUL, a printer port), written in place.
class InPlaceOutputFile : public OutputFile {
 public:
  InPlaceOutputFile(HANDLE handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  ~InPlaceOutputFile() override { CloseNow(&handle_); }
  Status Write(std::string_view bytes) override { return WriteTo(handle_, bytes, name_); }
  Status Commit() override {
    if (handle_ == INVALID_HANDLE_VALUE) return NotOpen(FileOperation::kClose, name_);
    if (DWORD error = CloseNow(&handle_); error != 0)
      return FromWindowsError(error, FileOperation::kClose, name_);
    return Status::Ok();
  }
  Status Revert() override { return Status::Ok(); }

 private:
  HANDLE handle_;
  std::string name_;
};

// A file on a disk replaced by a new one.
class ReplacingOutputFile : public OutputFile {
 public:
  ReplacingOutputFile(HANDLE handle, std::string name, std::string target, std::string temporary,
                      bool had_old)
      : handle_(handle),
        name_(std::move(name)),
        target_(std::move(target)),
        temporary_(std::move(temporary)),
        had_old_(had_old) {}

  ~ReplacingOutputFile() override {
    CloseNow(&handle_);
    if (!committed_) ::DeleteFileW(Wide(temporary_).c_str());
    if (backup_) ::DeleteFileW(Wide(*backup_).c_str());
  }

  Status Write(std::string_view bytes) override { return WriteTo(handle_, bytes, name_); }

  Status Commit() override {
    if (handle_ == INVALID_HANDLE_VALUE) return NotOpen(FileOperation::kClose, name_);
    // The new bytes are on the disk before the name changes: after a power
    // cut the name holds the old file or the whole new one, and a disk that
    // turns out full when Windows writes the bytes out fails the run here.
    DWORD error = ::FlushFileBuffers(handle_) ? 0 : ::GetLastError();
    if (DWORD closed = CloseNow(&handle_); error == 0) error = closed;
    if (error != 0) {
      ::DeleteFileW(Wide(temporary_).c_str());
      return FromWindowsError(error, FileOperation::kClose, name_);
    }
    // The old file stays reachable under a name of the temporary pattern
    // until this object is gone, for Revert. A file system without hard
    // links (FAT) replaces all the same, and Revert then cannot undo.
    if (had_old_) {
      for (int attempt = 0; attempt < 100; ++attempt) {
        std::string backup = Join(DirectoryOf(target_), OutputTemporaryName(NextUnique()));
        if (::CreateHardLinkW(Wide(backup).c_str(), Wide(target_).c_str(), nullptr)) {
          backup_ = backup;
          break;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
      }
    }
    if (error = ReplaceName(temporary_, target_); error != 0) {
      ::DeleteFileW(Wide(temporary_).c_str());
      return FromWindowsError(error, FileOperation::kRename, name_);
    }
    committed_ = true;
    return Status::Ok();
  }

  Status Revert() override {
    if (!committed_) return Status::Ok();
    if (backup_) {
      if (DWORD error = ReplaceName(*backup_, target_); error != 0)
        return FromWindowsError(error, FileOperation::kRename, name_);
      backup_.reset();
    } else if (!had_old_) {
      if (!::DeleteFileW(Wide(target_).c_str()))
        return FromWindowsError(::GetLastError(), FileOperation::kDelete, name_);
    } else {
      return Status::Error(kDosAccessDenied,
                           "cannot rename " + name_ + " back: the file system keeps no copy (error 5)");
    }
    committed_ = false;
    return Status::Ok();
  }

 private:
  HANDLE handle_;
  std::string name_;       // the name the run built, for messages
  std::string target_;     // the file replaced, in the letter case it has
  std::string temporary_;  // the new file until Commit
  bool had_old_;
  bool committed_ = false;
  std::optional<std::string> backup_;  // the old file, after Commit
};

// The mutex is held by this process until the handle is closed.
class MutexDirectoryLock : public DirectoryLock {
 public:
  explicit MutexDirectoryLock(HANDLE mutex) : mutex_(mutex) {}
  ~MutexDirectoryLock() override {
    ::ReleaseMutex(mutex_);
    ::CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

// The name of the directory's mutex: its full path, in upper case, hashed
// (FNV-1a), so that every spelling of the directory names the same mutex.
std::wstring MutexName(const std::wstring& directory) {
  std::wstring full(32768, L'\0');
  DWORD n = ::GetFullPathNameW(directory.c_str(), DWORD(full.size()), full.data(), nullptr);
  full.resize(n > 0 && n < full.size() ? n : 0);
  if (full.empty()) full = directory;
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  std::replace(full.begin(), full.end(), L'/', L'\\');
  ::CharUpperBuffW(full.data(), DWORD(full.size()));
  uint64_t hash = 0xCBF29CE484222325ull;
  for (wchar_t c : full) {
    hash ^= uint16_t(c);
    hash *= 0x100000001B3ull;
  }
  std::wstring name = L"Global\\LOGTALLY-";
  for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789ABCDEF"[(hash >> shift) & 0xF];
  return name;
}

void RemoveTemporaries(const std::string& directory) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(Wide(Join(directory, OutputTemporaryPrefix() + "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = WideToCp437(found.cFileName);
    if (IsOutputTemporaryName(name) && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      ::DeleteFileW(Wide(Join(directory, name)).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// The name the existing file has, in its own letter case, or nullopt when
// there is none.
std::optional<std::string> ExistingName(const std::string& host) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(Wide(host).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  return WideToCp437(found.cFileName);
}

}  // namespace

Status CreateReplacingOutput(const std::string& host, std::unique_ptr<OutputFile>* file) {
  DWORD attributes = ::GetFileAttributesW(Wide(host).c_str());
  bool had_old = attributes != INVALID_FILE_ATTRIBUTES;
  if (had_old && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    // A directory, or a file the run may not write, is refused as a create
    // of it would be (a move would ignore the read-only flag).
    return FromWindowsError(ERROR_ACCESS_DENIED, FileOperation::kCreate, host);
  }
  std::string target = host;
  if (had_old) {
    HANDLE existing = ::CreateFileW(Wide(host).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
      if (::GetFileType(existing) != FILE_TYPE_DISK) {
        // A device is written in place.
        *file = std::make_unique<InPlaceOutputFile>(existing, host);
        return Status::Ok();
      }
      ::CloseHandle(existing);
    }
    if (std::optional<std::string> name = ExistingName(host))
      target = Join(DirectoryOf(host), *name);
  }
  std::string temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = Join(DirectoryOf(target), OutputTemporaryName(NextUnique()));
    handle = ::CreateFileW(Wide(temporary).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
  }
  if (handle == INVALID_HANDLE_VALUE) return FromWindowsError(error, FileOperation::kCreate, host);
  *file = std::make_unique<ReplacingOutputFile>(handle, host, target, temporary, had_old);
  return Status::Ok();
}

Status LockHostDirectory(const std::string& host, std::unique_ptr<DirectoryLock>* lock) {
  DWORD attributes = ::GetFileAttributesW(Wide(host).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return FromWindowsError(::GetLastError(), FileOperation::kLock, host);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return FromWindowsError(ERROR_DIRECTORY, FileOperation::kLock, host);
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, MutexName(Wide(host)).c_str());
  if (mutex == nullptr) return FromWindowsError(::GetLastError(), FileOperation::kLock, host);
  DWORD waited = ::WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return Status::Error(kDosSharingViolation,
                         "cannot lock " + host + ": another run is replacing its reports there (error 32)");
  }
  RemoveTemporaries(host);
  *lock = std::make_unique<MutexDirectoryLock>(mutex);
  return Status::Ok();
}

}  // namespace logtally
