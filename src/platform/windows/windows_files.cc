#include "platform/windows/windows_files.h"

#include <windows.h>

#include <algorithm>

#include "base/exit_code.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_output.h"

namespace logtally {

namespace {

bool IsDirectory(const std::wstring& host) {
  DWORD attributes = ::GetFileAttributesW(host.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The length of the root of a full path: "C:\" or "\\SERVER\SHARE\" (and
// "\\?\C:\").
size_t RootLength(const std::wstring& full) {
  if (full.rfind(L"\\", 0) == 0) {
    size_t server = full.find(L'\\', 2);
    if (server == std::wstring::npos) return full.size();
    size_t share = full.find(L'\\', server + 1);
    return share == std::wstring::npos ? full.size() : share + 1;
  }
  return full.size() >= 3 && full[1] == L':' ? 3 : 0;
}

// The name of the directory entry `path` names, in the spelling the file
// system keeps (letter case, the long name for a short one), or nullopt
// when there is none.
std::optional<std::wstring> StoredName(const std::wstring& path) {
  if (path.find_first_of(L"*?") != std::wstring::npos) return std::nullopt;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  return std::wstring(found.cFileName);
}

// The full path `full` with each name on the way that exists spelt as the
// file system keeps it; *absent is set to the first directory on the way
// (shortest first; the last name is the file itself) that does not exist.
std::wstring StoredSpelling(const std::wstring& full, std::optional<std::wstring>* absent) {
  std::wstring shown = full.substr(0, RootLength(full));
  if (shown.size() == 3 && shown[0] >= L'a' && shown[0] <= L'z') shown[0] = wchar_t(shown[0] - L'a' + L'A');
  for (size_t at = shown.size(); at <= full.size();) {
    size_t end = full.find(L'\\', at);
    bool last = end == std::wstring::npos;
    if (last) end = full.size();
    std::wstring name = full.substr(at, end - at);
    std::wstring path = shown + name;
    if (!name.empty() && !*absent) {
      if (std::optional<std::wstring> stored = StoredName(path)) path = shown + *stored;
      if (!last && !IsDirectory(path)) *absent = path;
    }
    shown = path;
    if (last) break;
    shown += L'\\';
    at = end + 1;
  }
  return shown;
}

// The full path of `host` (code page 437), spelt as the file system keeps
// it, in UTF-8; `host` itself when Windows cannot make it full.
std::string FullPathText(const std::string& host) {
  std::wstring wide = Cp437NameToWide(host);
  std::wstring full(32768, L'\0');
  DWORD n = ::GetFullPathNameW(wide.c_str(), DWORD(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return WideToUtf8(wide);
  full.resize(n);
  std::optional<std::wstring> absent;
  return WideToUtf8(StoredSpelling(full, &absent));
}

// Only a file on a disk is read or written: a device (NUL, CON, COM1, a
// pipe) need never end, or swallows the bulletin.
bool OnDisk(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

class WindowsInputFile : public InputFile {
 public:
  // `name` is the host path in code page 437.
  WindowsInputFile(HANDLE handle, std::string name, uint64_t size)
      : handle_(handle), name_(std::move(name)), size_(size) {}
  ~WindowsInputFile() override { ::CloseHandle(handle_); }

  Status Read(uint8_t* buffer, size_t size, size_t* got) override {
    size_t total = 0;
    while (total < size) {
      DWORD want = DWORD(std::min<size_t>(size - total, 1u << 30));
      DWORD n = 0;
      if (!::ReadFile(handle_, buffer + total, want, &n, nullptr)) {
        DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        *got = total;
        return FromWindowsError(error, FileOperation::kRead, name_);
      }
      if (n == 0) break;
      total += n;
    }
    *got = total;
    return Status::Ok();
  }

  Status Seek(uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(offset);
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN))
      return FromWindowsError(::GetLastError(), FileOperation::kSeek, name_);
    return Status::Ok();
  }

  uint64_t Size() const override { return size_; }
  Status Stamp(FileStamp* now) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle_, &info))
      return FromWindowsError(::GetLastError(), FileOperation::kLookUp, name_);
    // FILETIME counts 100 ns from 1601; 11644473600 s lie between 1601 and 1970.
    int64_t ticks = int64_t(uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime);
    *now = FileStamp{uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow,
                     (ticks - 116444736000000000LL) * 100};
    return Status::Ok();
  }
  // The full path as the file system spells it, in UTF-8; found on the
  // first call, as only a message needs it.
  const std::string& Name() const override {
    if (!shown_name_) shown_name_ = FullPathText(name_);
    return *shown_name_;
  }
  // The volume's serial number and the file's index on it.
  std::string Identity() const override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle_, &info)) return std::string();
    return std::to_string(info.dwVolumeSerialNumber) + ":" +
           std::to_string(uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow);
  }

 private:
  HANDLE handle_;
  std::string name_;
  mutable std::optional<std::string> shown_name_;
  uint64_t size_;
};

}  // namespace

std::string WindowsHost::CurrentDirectory() {
  std::wstring cwd(32768, L'\0');
  DWORD n = ::GetCurrentDirectoryW(DWORD(cwd.size()), cwd.data());
  if (n == 0 || n >= cwd.size()) return {};
  cwd.resize(n);
  return WideToCp437(cwd);
}

Status WindowsHost::Look(const HostPath& host_path, FileOperation operation, std::optional<FileKind>* what) {
  const std::string& path = host_path.text();
  what->reset();
  DWORD attributes = ::GetFileAttributesW(Cp437NameToWide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    *what = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kDirectory : FileKind::kRegular;
    return Status::Ok();
  }
  DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
      error == ERROR_BAD_NETPATH || error == ERROR_INVALID_DRIVE || error == ERROR_DIRECTORY)
    return Status::Ok();
  return FromWindowsError(error, operation, path);
}

Status WindowsHost::OpenInput(const HostPath& host_path, ShareMode share, std::unique_ptr<InputFile>* file) {
  const std::string& host = host_path.text();
  DWORD sharing = share == ShareMode::kDenyWrite
                      ? FILE_SHARE_READ
                      : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE handle = ::CreateFileW(Cp437NameToWide(host).c_str(), GENERIC_READ, sharing, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    Status refused = FromWindowsError(error, FileOperation::kOpen, host);
    if (error == ERROR_ACCESS_DENIED && IsDirectory(Cp437NameToWide(host)))
      return std::move(refused).Refusing(FileKind::kDirectory);
    return refused;
  }
  LARGE_INTEGER size;
  if (!OnDisk(handle) || !::GetFileSizeEx(handle, &size)) {
    DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    Status refused = FromWindowsError(ERROR_ACCESS_DENIED, FileOperation::kOpen, host);
    if (type == FILE_TYPE_PIPE) return std::move(refused).Refusing(FileKind::kNamedPipe);
    if (type == FILE_TYPE_CHAR) return std::move(refused).Refusing(FileKind::kDevice);
    return refused;
  }
  *file = std::make_unique<WindowsInputFile>(handle, host, uint64_t(size.QuadPart));
  return Status::Ok();
}

bool WindowsHost::HasDrive(char drive) {
  return ::GetDriveTypeW(Cp437NameToWide(std::string(1, drive) + ":\\").c_str()) != DRIVE_NO_ROOT_DIR;
}

void WindowsHost::Place(const HostPath& host_path, HostLocation* where) {
  const std::string& path = host_path.text();
  std::wstring host = Cp437NameToWide(path);
  std::wstring full(32768, L'\0');
  DWORD n = ::GetFullPathNameW(host.c_str(), DWORD(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return;
  full.resize(n);
  std::optional<std::wstring> absent;
  std::wstring shown = StoredSpelling(full, &absent);
  where->host_path = WideToUtf8(shown);
  if (absent) where->absent_directory = WideToUtf8(*absent);
}

std::string WindowsHost::PathText(std::string_view path) const { return Cp437NameToUtf8(path); }

Status WindowsHost::List(const HostPath& host_path, Listing which, std::vector<std::string>* names) {
  const std::string& host = host_path.text();
  if (which == Listing::kRegularFiles) return ListWindowsFiles(host, names);
  names->clear();
  std::string pattern = host;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':')
    pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(Cp437NameToWide(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return FromWindowsError(::GetLastError(), FileOperation::kList, host);
  do {
    std::string name = WideToCp437(found.cFileName);
    if (name != "." && name != "..") names->push_back(std::move(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return Status::Ok();
}

Status WindowsHost::MakeDirectory(const HostPath& host_path) {
  const std::string& host = host_path.text();
  std::wstring wide = Cp437NameToWide(host);
  if (!::CreateDirectoryW(wide.c_str(), nullptr)) {
    DWORD error = ::GetLastError();
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return Status::Ok();
    return FromWindowsError(error, FileOperation::kCreate, host);
  }
  return Status::Ok();
}

bool WindowsHost::CanWrite(const HostPath& host_path) {
  const std::string& host = host_path.text();
  DWORD attributes = ::GetFileAttributesW(Cp437NameToWide(host).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // A directory's read-only attribute does not keep files from being made
  // in it.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

}  // namespace logtally
