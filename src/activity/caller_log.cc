#include "activity/caller_log.h"

#include <cstring>
#include <memory>
#include <string>

#include "base/record_codec.h"
#include "platform/record_reader.h"
#include "platform/steady_read.h"
#include "base/decimal_text.h"
#include "base/text_helpers.h"
#include "platform/open_with_retries.h"

namespace logtally {

namespace {

// The finding of a LASTCALL.BBS that is not there: `where` it was looked
// for, and how the page `is` ("is", "would be") for it.
Finding AbsentCallers(const std::string& where, std::string_view is) {
  return {"no LASTCALL.BBS at " + where + ": the callers page " + std::string(is) + " empty",
          "set LastCallPath in CONFIG.RA to the directory of RemoteAccess's LASTCALL.BBS", ';'};
}

// Offsets and capacities of the fields read from a record.
constexpr size_t kLineAt = 0;
constexpr size_t kNameAt = 1;
constexpr size_t kNameCapacity = 35;
constexpr size_t kLocationAt = 73;
constexpr size_t kLocationCapacity = 25;
constexpr size_t kSpeedAt = 99;
constexpr size_t kTimesAt = 101;
constexpr size_t kLogOnAt = 105;
constexpr size_t kLogOffAt = 111;
constexpr size_t kTimeCapacity = 5;
constexpr size_t kAttributeAt = 117;
constexpr uint8_t kHiddenCaller = 0x01;

// The text with its control bytes made blanks, cut to N characters.
template <size_t N>
void CutShown(std::string_view text, ShortString<N>* field) {
  char out[N];
  size_t length = text.size() < N ? text.size() : N;
  for (size_t i = 0; i < length; ++i) out[i] = BlankControl(text[i]);
  field->Assign(std::string_view(out, length));
}

// The text with its control bytes made blanks, padded with blanks to N
// characters and cut to N (PadRight, then the field's cut).
template <size_t N>
void PadRightShown(std::string_view text, ShortString<N>* field) {
  char out[N];
  std::memset(out, ' ', N);
  for (size_t i = 0; i < N && i < text.size(); ++i) out[i] = BlankControl(text[i]);
  field->Assign(std::string_view(out, N));
}

// A number's decimal text padded with blanks to N and cut to N.
template <size_t N>
void PadRightNumber(int64_t value, ShortString<N>* field) {
  char digits[kMaxDecimalChars];
  PadRightShown(std::string_view(digits, size_t(WriteDecimal(digits, value) - digits)), field);
}

}  // namespace

std::optional<CallerEntry> CallerFromRecord(std::span<const uint8_t> record,
                                            std::string_view sysop_name, uint8_t exclude_sysop) {
  if (record.size() < kLastCallRecordSize) return std::nullopt;
  if (DecodeU8(record, kAttributeAt) & kHiddenCaller) return std::nullopt;

  std::string_view name = DecodeText(record, kNameAt, kNameCapacity);
  if (exclude_sysop == 1 && name == sysop_name) return std::nullopt;
  if (exclude_sysop != 0 && exclude_sysop != 1) return std::nullopt;

  CallerEntry entry;
  PadRightNumber(DecodeU8(record, kLineAt), &entry.line);
  PadRightShown(name, &entry.name);
  PadRightShown(DecodeText(record, kLocationAt, kLocationCapacity), &entry.location);
  uint16_t speed = DecodeU16(record, kSpeedAt);
  if (speed == 0)
    entry.baud_rate = "Local  ";
  else
    PadRightNumber(speed, &entry.baud_rate);
  PadRightNumber(DecodeI32(record, kTimesAt), &entry.times);
  CutShown(DecodeText(record, kLogOnAt, kTimeCapacity), &entry.log_on);
  CutShown(DecodeText(record, kLogOffAt, kTimeCapacity), &entry.log_off);
  ShortString<kNameCapacity> whole_name;
  CutShown(name, &whole_name);
  entry.stored_name.Assign(whole_name.view());
  ShortString<kLocationCapacity> whole_location;
  CutShown(DecodeText(record, kLocationAt, kLocationCapacity), &whole_location);
  entry.stored_location.Assign(whole_location.view());
  entry.line_number = DecodeU8(record, kLineAt);
  entry.speed = speed;
  entry.times_count = DecodeI32(record, kTimesAt);
  return entry;
}

Status ReadTodaysCallers(const Platform& platform, std::string_view last_call_path,
                         std::string_view sysop_name, uint8_t exclude_sysop, ActivityLists* lists) {
  lists->callers.clear();
  lists->caller_count = 0;

  std::string path(last_call_path);
  path += '\\';
  path += kLastCallName;
  FileState state = platform.files.IsFile(path);
  if (state.failed()) return state.status();
  if (state.absent()) {
    std::string why = state.status().ok() ? "" : " (" + state.status().message() + ")";
    Warn(platform, AbsentCallers(platform.files.Locate(path).host_path + why, "is").Text());
    return Status::Ok();
  }
  // A file, or one the run may not reach: the open rule tells.

  std::unique_ptr<InputFile> file;
  if (Status s = OpenWithRetries(platform, path, kLastCallWaitMs, kExitActivityUnusable, &file); !s.ok())
    return s;

  // The BBS rewrites the file at a caller's log-off: the list is of one
  // moment's file.
  return ReadSteadily(
      &file,
      [&](std::unique_ptr<InputFile>* again) {
        return OpenWithRetries(platform, path, kLastCallWaitMs, kExitActivityUnusable, again);
      },
      [&](InputFile& steady) {
        lists->callers.clear();
        lists->caller_count = 0;
        RecordReader reader(steady, kLastCallRecordSize);
        for (;;) {
          std::span<const uint8_t> record;
          if (Status s = reader.Next(&record); !s.ok()) return s;
          if (record.empty()) return Status::Ok();
          std::optional<CallerEntry> entry = CallerFromRecord(record, sysop_name, exclude_sysop);
          if (!entry) continue;
          lists->callers.push_back(*entry);
          ++lists->caller_count;
        }
      });
}

void CheckCallers(const Platform& platform, StageReport& report, std::string_view last_call_path,
                  std::string_view sysop_name, uint8_t exclude_sysop) {
  std::string path = std::string(last_call_path) + "\\" + std::string(kLastCallName);
  report.CaseTwins(platform, path);
  FileState state = platform.files.IsFile(path);
  if (state.failed()) {
    report.Unreached(state, 0);
    return;
  }
  if (state.absent()) {
    report.Problem(AbsentCallers(report.Where(path), "would be"));
    return;
  }
  ActivityLists lists;
  Status read = ReadTodaysCallers(platform, last_call_path, sysop_name, exclude_sysop, &lists);
  if (read.is_fatal()) {
    report.NotOpened(kLastCallLabel, read);
  } else if (!read.ok()) {
    report.Problem({read.message() + ": a run stops there", "cut LASTCALL.BBS to whole records of 118 bytes", ';'});
  }
  if (!read.ok()) {
    report.Stop(read.error_number());
    return;
  }
  report.Summary(std::string(kLastCallLabel) + ": " + report.Where(path) + ", " +
                 Plural(SizeOf(platform.files, path) / kLastCallRecordSize, "record", "records") + ", " +
                 Plural(lists.caller_count, "caller", "callers") + " of today listed");
}

}  // namespace logtally
