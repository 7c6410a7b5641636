#include "platform/windows/file_holder.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace logtally {

namespace {

// hold_file.exe beside the running test program.
std::wstring HolderProgram() {
  std::vector<wchar_t> path(32768);
  DWORD n = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
  std::wstring program(path.data(), n);
  return program.substr(0, program.find_last_of(L"\\/") + 1) + L"hold_file.exe";
}

std::wstring Widen(const char* text) { return std::wstring(text, text + strlen(text)); }

}  // namespace

FileHolder::FileHolder(const std::wstring& path, const char* access, const char* share) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write;
  if (!::CreatePipe(&in_read, &in_write, &inherit, 0)) return;
  if (!::CreatePipe(&out_read, &out_write, &inherit, 0)) return;
  // The parent's ends stay out of the child, or its input never ends.
  for (HANDLE* end : {&in_write, &out_read}) {
    HANDLE own;
    ::DuplicateHandle(::GetCurrentProcess(), *end, ::GetCurrentProcess(), &own, 0, FALSE,
                      DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE);
    *end = own;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  std::wstring program = HolderProgram();
  std::wstring command = L"\"" + program + L"\" \"" + path + L"\" " + Widen(access) + L" " + Widen(share) + L" 0";
  PROCESS_INFORMATION started{};
  BOOL ok = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &started);
  ::CloseHandle(in_read);
  ::CloseHandle(out_write);
  if (!ok) {
    error_ = ::GetLastError();
    ::CloseHandle(in_write);
    ::CloseHandle(out_read);
    return;
  }
  ::CloseHandle(started.hThread);
  process_ = started.hProcess;
  input_ = in_write;
  // "held", or the end of its output when the open failed.
  std::string said;
  char c;
  DWORD got;
  while (said.size() < 16 && ::ReadFile(out_read, &c, 1, &got, nullptr) && got == 1 && c != '\n')
    if (c != '\r') said += c;
  ::CloseHandle(out_read);
  held_ = said == "held";
  if (!held_) {
    if (::WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) ::TerminateProcess(process_, 1);
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    error_ = code;
  }
}

void FileHolder::Release() {
  if (input_ != nullptr) ::CloseHandle(input_);
  input_ = nullptr;
  if (process_ != nullptr) {
    ::WaitForSingleObject(process_, INFINITE);
    ::CloseHandle(process_);
  }
  process_ = nullptr;
  held_ = false;
}

FileHolder::~FileHolder() { Release(); }

}  // namespace logtally
