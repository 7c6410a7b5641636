#include "run/ra_config.h"

#include <vector>

#include "base/bbs_file_names.h"
#include "base/record_codec.h"
#include "platform/open_with_retries.h"

namespace logtally {

namespace {

constexpr size_t kReportPathAt = 812;
constexpr size_t kNodelistPathAt = 934;
constexpr size_t kLastCallPathAt = 1056;
constexpr size_t kSystemNameAt = 1258;
constexpr size_t kSysopNameAt = 1374;
constexpr size_t kExcludeSysopAt = 1490;

// A text field whose length byte is trusted: every field lies far enough
// from the record's end that 255 bytes stay inside it.
std::string Text(std::span<const uint8_t> record, size_t at) {
  return std::string(DecodeText(record, at, 255));
}

}  // namespace

RaConfig ParseConfigRecord(std::span<const uint8_t> record) {
  RaConfig config;
  config.report_path = Text(record, kReportPathAt);
  config.nodelist_path = Text(record, kNodelistPathAt);
  config.last_call_path = Text(record, kLastCallPathAt);
  config.system_name = Text(record, kSystemNameAt);
  config.sysop_name = Text(record, kSysopNameAt);
  config.exclude_sysop = DecodeU8(record, kExcludeSysopAt);
  return config;
}

Status ReadConfiguration(const Platform& platform, std::string_view ra_directory,
                         RaConfig* config) {
  std::string path(ra_directory);
  path += kConfigName;
  std::unique_ptr<InputFile> file;
  Status status = OpenWithRetries(platform, path, kConfigWaitMs, kExitConfigUnusable, &file);
  if (!status.ok()) return status;
  std::vector<uint8_t> record(kConfigRecordSize);
  size_t got = 0;
  if (Status read = file->Read(record.data(), record.size(), &got); !read.ok())
    return Status::Fatal(kExitConfigUnusable, path, read);
  if (got != record.size()) {
    // The CONFIG.RA of RemoteAccess 1.x is shorter than the record.
    std::string why = platform.files.Locate(path).host_path + " is " + std::to_string(file->Size()) + " bytes, " +
                      (file->Size() == kRemoteAccess1ConfigSize ? "the size of RemoteAccess 1.x's, not the "
                                                                 : "shorter than the ") +
                      std::to_string(kConfigRecordSize) + " of RemoteAccess 2.x's";
    return Status::Fatal(kExitConfigUnusable, path, Status::Error(kDosReadError, why));
  }
  file.reset();
  *config = ParseConfigRecord(record);
  return Status::Ok();
}

}  // namespace logtally
