#include "platform/windows/windows_host.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/path_parts.h"
#include "platform/local_time.h"
#include "platform/windows/wide_text.h"

namespace logtally {

std::optional<std::string> WindowsEnvironment::Get(std::string_view name) const {
  std::wstring wide_name = Cp437NameToWide(name);
  std::vector<wchar_t> value(256);
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), DWORD(value.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) return WideToCp437(std::wstring_view(value.data(), n));
    value.resize(n);
  }
}

std::string WindowsEnvironment::ProgramDirectory() const {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n == 0) return "";
    if (n < path.size()) {
      std::string name = WideToCp437(std::wstring_view(path.data(), n));
      const size_t directory = SplitPath(name, PathSeparators::kWindowsHost).directory.size();
      if (directory == 0) return "";
      name.resize(directory);
      std::replace(name.begin(), name.end(), '/', '\\');
      return name;
    }
    if (path.size() >= 32768) return "";
    path.resize(path.size() * 2);
  }
}

std::string WindowsEnvironment::BuildTarget() const {
#if defined(__x86_64__) || defined(_M_X64)
  return "Windows x64";
#elif defined(__i386__) || defined(_M_IX86)
  return "Windows x86";
#else
  return "Windows";
#endif
}

CivilDate WindowsClock::Today() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return CivilDate{now.wYear, now.wMonth, now.wDay};
}

int WindowsClock::UtcOffsetSeconds(CivilDate date, uint32_t second) { return UtcOffsetOfLocalTime(date, second); }

LocalTime WindowsClock::Now() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return LocalTime{{now.wYear, now.wMonth, now.wDay}, now.wHour, now.wMinute};
}

void WindowsClock::SleepMs(int ms) {
  if (ms > 0) ::Sleep(DWORD(ms));
}

unsigned long WriteUtf8ToHandle(void* handle, std::string_view utf8) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  DWORD mode;
  if (::GetConsoleMode(handle, &mode)) {
    std::wstring wide = Utf8ToWide(utf8);
    DWORD written;
    if (!::WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr)) return ::GetLastError();
    return 0;
  }
  return WriteAllToHandle(handle, utf8);
}

unsigned long WriteAllToHandle(void* handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!::WriteFile(handle, bytes.data(), DWORD(std::min<size_t>(bytes.size(), 1u << 30)), &n, nullptr))
      return ::GetLastError();
    if (n == 0) return ERROR_DISK_FULL;
    bytes.remove_prefix(n);
  }
  return 0;
}

}  // namespace logtally
