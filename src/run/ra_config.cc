#include "run/ra_config.h"

#include <vector>

#include "base/bbs_file_names.h"
#include "base/cp437.h"
#include "base/record_codec.h"
#include "platform/open_with_retries.h"
#include "platform/steady_read.h"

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
  // The record of one moment: the configuration program may be saving it.
  Status read = ReadSteadily(
      &file,
      [&](std::unique_ptr<InputFile>* again) {
        return OpenWithRetries(platform, path, kConfigWaitMs, kExitConfigUnusable, again);
      },
      [&](InputFile& steady) { return steady.Read(record.data(), record.size(), &got); });
  if (!read.ok() && (read.is_fatal() || read.says_what_to_do())) return read;
  if (!read.ok()) return Status::Fatal(kExitConfigUnusable, path, read);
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

bool CheckConfiguration(const Platform& platform, StageReport& report, std::string_view ra_directory,
                        RaConfig* config) {
  std::string path = std::string(ra_directory) + std::string(kConfigName);
  report.CaseTwins(platform, path);
  FileState state = platform.files.IsFile(path);
  if (report.Unreached(state, kExitConfigUnusable)) return false;
  if (!state.is_file()) {
    report.Problem({"no CONFIG.RA at " + report.Where(path),
                    "set LOGTALLY (or RA, or the PATH) to the directory of RemoteAccess's CONFIG.RA"});
    report.Stop(kExitConfigUnusable);
    return false;
  }
  std::unique_ptr<InputFile> file;
  if (Status opened = OpenWithRetries(platform, path, kConfigWaitMs, kExitConfigUnusable, &file); !opened.ok()) {
    report.NotOpened(kConfigName, opened);
    report.Stop(kExitConfigUnusable);
    return false;
  }
  const uint64_t size = file->Size();
  report.Summary("CONFIG.RA: " + report.Where(path) + ", " + Plural(size, "byte", "bytes"));
  const std::string remedy = "point LOGTALLY at the CONFIG.RA of RemoteAccess 2.x";
  if (size < kConfigRecordSize) {
    if (size == kRemoteAccess1ConfigSize)
      report.Problem({"CONFIG.RA is 3191 bytes, the size of RemoteAccess 1.x's; a run reads the 6331 bytes of "
                      "RemoteAccess 2.x's",
                      remedy});
    else
      report.Problem({"CONFIG.RA is " + std::to_string(size) +
                          " bytes, shorter than the 6331 of RemoteAccess 2.x's record",
                      remedy});
    report.Stop(kExitConfigUnusable);
    return false;
  }
  if (size > kConfigRecordSize)
    report.Summary("  (longer than the 6331 bytes of RemoteAccess 2.x: the first 6331 are read)");
  std::vector<uint8_t> record(kConfigRecordSize);
  size_t got = 0;
  if (Status read = file->Read(record.data(), record.size(), &got); !read.ok() || got != record.size()) {
    report.Problem({"CONFIG.RA could not be read whole", read.ok() ? std::string("it ended early") : read.message()});
    report.Stop(kExitConfigUnusable);
    return false;
  }
  file.reset();
  *config = ParseConfigRecord(record);
  report.Summary("  system name: " + Cp437ToUtf8(config->system_name));
  report.Summary("  sysop: " + Cp437ToUtf8(config->sysop_name));
  std::string exclude = "  exclude sysop: " + std::to_string(config->exclude_sysop);
  if (config->exclude_sysop == 0) {
    report.Summary(exclude + " (every call is listed)");
  } else if (config->exclude_sysop == 1) {
    report.Summary(exclude + " (the sysop's own calls are left out)");
  } else {
    report.Summary(exclude);
    report.Problem({"the exclude-sysop flag of CONFIG.RA is " + std::to_string(config->exclude_sysop) +
                        ": the callers page would list no call at all",
                    "set it to 0 or 1 in RemoteAccess's CONFIG", ';'});
  }
  const struct {
    const char* what;
    const std::string& path;
  } paths[] = {{"report directory (ReportPath)", config->report_path},
               {"nodelist directory (NodelistPath)", config->nodelist_path},
               {"LASTCALL.BBS directory (LastCallPath)", config->last_call_path}};
  // As written, and the host directory that a file name joined to it
  // with "\" lies in.
  for (const auto& named : paths) {
    std::string directory = named.path + "\\";
    std::string host = report.HostOf(directory);
    std::vector<std::string> names;
    bool exists = platform.files.ListDirectory(directory, &names).ok();
    report.Summary(std::string("  ") + named.what + ": " + (named.path.empty() ? "(empty)" : Cp437ToUtf8(named.path)) +
                   " (host path " + host + "), " + (exists ? "exists" : "does not exist"));
  }
  return true;
}

}  // namespace logtally
