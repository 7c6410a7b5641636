#include "platform/windows/windows_output.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "base/exit_code.h"
#include "base/path_parts.h"
#include "platform/output_names.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_host.h"

namespace logtally {

namespace {

std::wstring Wide(const std::string& path) { return Cp437NameToWide(path); }

std::string DirectoryOf(const std::string& path) {
  std::string_view directory = SplitPath(path, PathSeparators::kWindowsHost).directory;
  if (directory.empty()) {
    // "C:NAME" lies in the current directory of drive C:.
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return ".";
  }
  return std::string(directory);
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

class WindowsOutputFile : public OutputFile {
 public:
  WindowsOutputFile(HANDLE handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  ~WindowsOutputFile() override { CloseNow(&handle_); }
  Status Write(std::string_view bytes) override {
    wrote_ = true;
    return WriteTo(handle_, bytes, name_);
  }
  Status Sync() override {
    if (handle_ == INVALID_HANDLE_VALUE) return NotOpen(FileOperation::kClose, name_);
    // A device cannot be flushed and has nothing to lose.
    if (::GetFileType(handle_) != FILE_TYPE_DISK) return Status::Ok();
    if (!::FlushFileBuffers(handle_)) return FromWindowsError(::GetLastError(), FileOperation::kSync, name_);
    return Status::Ok();
  }
  Status Reserve(uint64_t size) override {
    if (handle_ == INVALID_HANDLE_VALUE) return NotOpen(FileOperation::kWrite, name_);
    if (::GetFileType(handle_) != FILE_TYPE_DISK) return Status::Ok();
    LARGE_INTEGER old_size, end, start;
    if (!::GetFileSizeEx(handle_, &old_size) || uint64_t(old_size.QuadPart) >= size) return Status::Ok();
    end.QuadPart = LONGLONG(size);
    start.QuadPart = 0;
    if (!::SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_))
      return FromWindowsError(::GetLastError(), FileOperation::kWrite, name_);
    if (!::SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN))
      return FromWindowsError(::GetLastError(), FileOperation::kWrite, name_);
    return Status::Ok();
  }
  Status Close() override {
    // Written in place: what is left of the old bytes goes.
    if (cut_at_close_ && wrote_ && handle_ != INVALID_HANDLE_VALUE && ::GetFileType(handle_) == FILE_TYPE_DISK &&
        !::SetEndOfFile(handle_)) {
      DWORD error = ::GetLastError();
      CloseNow(&handle_);
      return FromWindowsError(error, FileOperation::kWrite, name_);
    }
    if (DWORD error = CloseNow(&handle_); error != 0)
      return FromWindowsError(error, FileOperation::kClose, name_);
    return Status::Ok();
  }
  void CutAtClose() { cut_at_close_ = true; }

 private:
  HANDLE handle_;
  std::string name_;
  bool cut_at_close_ = false;
  bool wrote_ = false;
};

// The mutex is held by this process until the handle is closed.
class MutexDirectoryLock : public DirectoryLock {
 public:
  MutexDirectoryLock(std::string directory, HANDLE mutex)
      : DirectoryLock(std::move(directory)), mutex_(mutex) {}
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

Status ResolveWindowsOutput(const std::string& host, OutputTarget* target) {
  target->name = host;
  target->file = host;
  DWORD attributes = ::GetFileAttributesW(Wide(host).c_str());
  target->exists = attributes != INVALID_FILE_ATTRIBUTES;
  target->in_place = false;
  if (target->exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return FromWindowsError(ERROR_ACCESS_DENIED, FileOperation::kCreate, host);
  if (target->exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    // Refused as a create of it would be (a move would ignore the flag),
    // with the command that clears it.
    std::string shown = Cp437NameToUtf8(host);
    return Status::Error(kDosAccessDenied, "cannot replace " + shown + ": it is read-only; attrib -r " +
                                               CommandArgument(shown) + " clears that (error 5)")
        .SaysWhatToDo();
  }
  if (target->exists) {
    HANDLE existing = ::CreateFileW(Wide(host).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
      // A device (NUL, a printer port) is written in place.
      target->in_place = ::GetFileType(existing) != FILE_TYPE_DISK;
      ::CloseHandle(existing);
    }
    if (std::optional<std::string> name = ExistingName(host); name && !target->in_place)
      target->file = Join(DirectoryOf(host), *name);
  }
  target->directory = DirectoryOf(target->file);
  char last = target->directory.back();
  if (last != '\\' && last != '/' && last != ':') target->directory += '\\';
  if (target->directory == ".\\") target->directory.clear();
  return Status::Ok();
}

Status CreateWindowsExclusive(const std::string& path, const OutputTarget& like,
                              std::unique_ptr<OutputFile>* file) {
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
      return Status::Error(kDosFileExists, "cannot create " + like.name + ": the name is taken (error 80)");
    return FromWindowsError(error, FileOperation::kCreate, like.name);
  }
  *file = std::make_unique<WindowsOutputFile>(handle, like.name);
  return Status::Ok();
}

Status OpenWindowsInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file) {
  HANDLE handle = ::CreateFileW(Wide(target.file).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FromWindowsError(::GetLastError(), FileOperation::kCreate, target.name);
  auto opened = std::make_unique<WindowsOutputFile>(handle, target.name);
  opened->CutAtClose();
  *file = std::move(opened);
  return Status::Ok();
}

Status WindowsHardLink(const std::string& existing, const std::string& link, const std::string& name) {
  if (::CreateHardLinkW(Wide(link).c_str(), Wide(existing).c_str(), nullptr)) return Status::Ok();
  DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
    return Status::Error(kDosFileExists, "cannot link " + name + ": the name is taken (error 80)");
  return FromWindowsError(error, FileOperation::kCreate, name);
}

Status WindowsRenameOver(const std::string& from, const std::string& to, const std::string& name, bool* held) {
  *held = false;
  if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Status::Ok();
  DWORD error = ::GetLastError();
  *held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
          (error == ERROR_ACCESS_DENIED && WindowsHeldOpen(to));
  return FromWindowsError(*held ? DWORD(ERROR_SHARING_VIOLATION) : error, FileOperation::kRename, name);
}

bool WindowsHeldOpen(const std::string& path) {
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

Status WindowsRemoveFile(const std::string& path, const std::string& name) {
  if (::DeleteFileW(Wide(path).c_str())) return Status::Ok();
  return FromWindowsError(::GetLastError(), FileOperation::kDelete, name);
}

Status ListWindowsFiles(const std::string& directory, std::vector<std::string>* names) {
  names->clear();
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(Wide(Join(directory, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return Status::Ok();
    return FromWindowsError(error, FileOperation::kList, directory);
  }
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
      names->push_back(WideToCp437(found.cFileName));
  } while (::FindNextFileW(search, &found));
  DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return FromWindowsError(error, FileOperation::kList, directory);
  return Status::Ok();
}

uint64_t WindowsUniqueNumber() { return NextUnique(); }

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
  std::string directory = host;
  char last = directory.empty() ? '\\' : directory.back();
  if (last != '\\' && last != '/' && last != ':') directory += '\\';
  *lock = std::make_unique<MutexDirectoryLock>(std::move(directory), mutex);
  return Status::Ok();
}

}  // namespace logtally
