#include "platform/real_platform.h"

#include <windows.h>

#include "platform/plain_console.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_files.h"
#include "platform/windows/windows_host.h"

namespace logtally {

struct RealPlatform::Host {
  WindowsEnvironment env;
  std::unique_ptr<WindowsFileSystem> files;
  WindowsClock clock;
  std::unique_ptr<ConsoleDevice> console;
};

namespace {

// Ctrl-C and Ctrl-Break do not interrupt the run; closing the console or
// ending the session still ends it.
BOOL WINAPI IgnoreBreakKeys(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

Platform RealPlatform::platform() {
  return Platform{host_->env, *host_->files, host_->clock, *host_->console};
}

RealPlatform::RealPlatform() : host_(std::make_unique<Host>()) {
  ::SetConsoleCtrlHandler(IgnoreBreakKeys, TRUE);

  // Drive X: starts in the directory LOGTALLY_DRIVE_X names, when it is set.
  host_->files = std::make_unique<WindowsFileSystem>([host = host_.get()](char drive) {
    return host->env.Get(std::string(kDriveVariable) + drive);
  });

  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode;
  if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(out, &mode)) {
    bool no_color = !host_->env.Get("NO_COLOR").value_or("").empty();
    host_->console = std::make_unique<WindowsConsole>(out, err, no_color);
  } else {
    // Standard output redirected to a file or a pipe, as an event batch
    // does: plain UTF-8 lines.
    host_->console = std::make_unique<PlainConsole>(
        [out](std::string_view bytes) {
          unsigned long error = WriteUtf8ToHandle(out, bytes);
          return error == 0 ? Status() : FromWindowsError(uint32_t(error), FileOperation::kWrite, kStandardOutput);
        },
        [err](std::string_view bytes) {
          unsigned long error = WriteUtf8ToHandle(err, bytes);
          return error == 0 ? Status() : FromWindowsError(uint32_t(error), FileOperation::kWrite, "standard error");
        });
  }
}

RealPlatform::~RealPlatform() {
  host_->console.reset();
  ::SetConsoleCtrlHandler(IgnoreBreakKeys, FALSE);
}

}  // namespace logtally
