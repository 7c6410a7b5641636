// hold_file PATH ACCESS SHARE SECONDS: holds a file open as another program
// on the BBS would, for the Windows tests of what the run does meanwhile (a
// caller's node reading the bulletin, the mailer writing its log).
//
//   ACCESS   r, w or rw: read, write or both
//   SHARE    what the holder lets others do at the same time: any of r, w
//            and d (read, write, delete), or - for nothing
//   SECONDS  how long to hold it; 0: until standard input ends
//
// Once the file is open it writes "held" and a line end on standard output.
// Exit code 0 after letting go; when the open fails, the Windows error.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

bool Has(const wchar_t* letters, wchar_t letter) { return std::wcschr(letters, letter) != nullptr; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: hold_file PATH ACCESS SHARE SECONDS\n");
    return 64;
  }
  DWORD access = (Has(argv[2], L'r') ? GENERIC_READ : 0) | (Has(argv[2], L'w') ? GENERIC_WRITE : 0);
  DWORD share = (Has(argv[3], L'r') ? FILE_SHARE_READ : 0) | (Has(argv[3], L'w') ? FILE_SHARE_WRITE : 0) |
                (Has(argv[3], L'd') ? FILE_SHARE_DELETE : 0);
  int seconds = _wtoi(argv[4]);
  HANDLE file = ::CreateFileW(argv[1], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    std::fprintf(stderr, "hold_file: cannot open the file: Windows error %lu\n", error);
    return int(error);
  }
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  if (seconds > 0) {
    ::Sleep(DWORD(seconds) * 1000);
  } else {
    char buffer[256];
    DWORD got = 0;
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    while (::ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
  }
  ::CloseHandle(file);
  return 0;
}
