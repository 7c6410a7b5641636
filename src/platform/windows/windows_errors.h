#ifndef LOGTALLY_PLATFORM_WINDOWS_WINDOWS_ERRORS_H_
#define LOGTALLY_PLATFORM_WINDOWS_WINDOWS_ERRORS_H_

// The one place where a Windows error code becomes a DOS error number.

#include <cstdint>
#include <string_view>

#include "base/status.h"

namespace logtally {

// The DOS error number of a Windows error code (GetLastError()).
int DosErrorFromWindows(uint32_t windows_error, FileOperation operation);

// The failure as a status whose message reads
// "cannot <operation> <path>: <reason> (error N)", as on every host; `path`
// is code page 437, as the program holds names, and the message UTF-8.
Status FromWindowsError(uint32_t windows_error, FileOperation operation, std::string_view path);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_WINDOWS_WINDOWS_ERRORS_H_
