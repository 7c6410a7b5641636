#ifndef LOGTALLY_ACTIVITY_CALLER_LOG_H_
#define LOGTALLY_ACTIVITY_CALLER_LOG_H_

// Today's BBS callers from RemoteAccess's LASTCALL.BBS: one 118-byte record
// per call, every record taken as a call of today.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/bbs_file_names.h"
#include "base/exit_code.h"
#include "activity/activity_lists.h"
#include "platform/platform.h"
#include "platform/stage_report.h"

namespace logtally {

constexpr size_t kLastCallRecordSize = 118;
// The wait after each failed attempt to open LASTCALL.BBS.
constexpr int kLastCallWaitMs = 50;

// The entry for one whole record, or nullopt when the record is left out:
// a caller who asked to be hidden (bit 0 of the attribute byte 117) is
// always left out; otherwise `exclude_sysop` decides. With 0 every record is
// kept, with 1 a record whose name equals `sysop_name` byte for byte
// (length, case and blanks count) is left out, and with any other value
// every record is left out. The name is compared as the record holds it.
//
// Text from the record (name, location, log-on and log-off times) comes from
// callers and is shown to other callers: each byte 0x00 to 0x1F and 0x7F in
// it becomes a blank, so no caller can plant display codes in the bulletin.
// A length byte above its field's capacity is taken as the capacity, and a
// record shorter than 118 bytes gives nullopt: nothing outside the record
// is ever read, whatever its bytes.
std::optional<CallerEntry> CallerFromRecord(std::span<const uint8_t> record,
                                            std::string_view sysop_name, uint8_t exclude_sysop);

// Fills lists->callers and lists->caller_count from
// `last_call_path` + "\Lastcall.Bbs" (the directory used as stored, the
// separator always added). No file under that name gives an empty list
// without opening anything, and a warning; a look the host cannot answer
// (EIO, EMFILE...) gives that failure. A file that does not open in three attempts,
// 50 ms apart, gives Status::Fatal(250); a file ending in a piece shorter
// than a record gives error 100, and a failed read its error; the entries
// kept before the failure stay listed.
Status ReadTodaysCallers(const Platform& platform, std::string_view last_call_path,
                         std::string_view sysop_name, uint8_t exclude_sysop, ActivityLists* lists);

// The set-up check of LASTCALL.BBS: where it lies, its records and the
// callers of today a run would list, or what is wrong with it.
void CheckCallers(const Platform& platform, StageReport& report, std::string_view last_call_path,
                  std::string_view sysop_name, uint8_t exclude_sysop);

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_CALLER_LOG_H_
