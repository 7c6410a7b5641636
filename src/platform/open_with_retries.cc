#include "platform/open_with_retries.h"

#include "platform/case_twins.h"

namespace logtally {

Status OpenWithRetries(const Platform& platform, std::string_view path, int wait_ms,
                       int fatal_code, std::unique_ptr<InputFile>* file) {
  Status last;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    last = platform.files.OpenInput(path, ShareMode::kDenyWrite, file);
    if (last.ok()) {
      WarnOfCaseTwins(platform, path, (*file)->Name());
      return Status::Ok();
    }
    platform.clock.SleepMs(wait_ms);
  }
  return Status::Fatal(fatal_code, std::string(path), last);
}

}  // namespace logtally
