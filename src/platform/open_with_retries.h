#ifndef LOGTALLY_PLATFORM_OPEN_WITH_RETRIES_H_
#define LOGTALLY_PLATFORM_OPEN_WITH_RETRIES_H_

#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace logtally {

// The number of attempts to open an input file.
constexpr int kOpenAttempts = 3;

// The one rule for opening an input record file: read-only with deny-write
// sharing, up to three attempts, a wait of `wait_ms` after every failed
// attempt (the third included). After the third failure it gives
// Status::Fatal(fatal_code) naming the path, the third failure its cause.
// The record size is the reader's business. A file opened whose name has a
// twin of another letter case in its directory is warned of.
Status OpenWithRetries(const Platform& platform, std::string_view path, int wait_ms,
                       int fatal_code, std::unique_ptr<InputFile>* file);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_OPEN_WITH_RETRIES_H_
