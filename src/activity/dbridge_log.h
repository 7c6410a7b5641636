#ifndef LOGTALLY_ACTIVITY_DBRIDGE_LOG_H_
#define LOGTALLY_ACTIVITY_DBRIDGE_LOG_H_

// Today's mail sessions from D'Bridge's logs: DBRIDGE.DL1 (32-byte records,
// the sessions this system made) and DBRIDGE.DL2 (36-byte records, the
// sessions other systems made to it).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/exit_code.h"
#include "activity/activity_lists.h"
#include "activity/mail_source.h"
#include "base/fido_address.h"
#include "platform/platform.h"

namespace logtally {

constexpr size_t kOutboundRecordSize = 32;
constexpr size_t kInboundRecordSize = 36;
// The wait after each failed attempt to open a log.
constexpr int kMailLogWaitMs = 50;
// What to do when the logs are not where the D'Bridge directory says.
inline constexpr char kSetDBridgeDirectory[] = "set DB to the directory of DBRIDGE.DL1 and DBRIDGE.DL2";

// The fields of one log record (the first 32 bytes of both kinds).
struct MailLogRecord {
  std::string_view date;  // "yymmdd"
  std::string_view time;  // "hhmm"
  FidoAddress address;
  int32_t sent = 0, received = 0, seconds = 0;
};
MailLogRecord DecodeMailLogRecord(std::span<const uint8_t> record);

// Every field of the session's entry but the remote system's name, its
// mailer D'Bridge. The
// address is zone:net/node[.point], DBRIDGE.DL1 writing zone, net and node
// without sign; the duration is DurationText of the seconds, cut to 8.
void FormatMailSession(const MailLogRecord& record, bool outbound, MailSessionEntry* entry);

// D'Bridge's two logs in `dbridge_directory` (names appended directly) as a
// source of mail sessions: the first record of each log is passed over; of
// the others, those dated today ("yymmdd", taken once per log after its
// first record) are listed in file order with their system names, counted
// and added to the totals. An absent log gives an empty list; one
// that exists but does not open in three attempts (50 ms apart) gives
// Fatal 250, and DBRIDGE.DL2 is then not read. A log shorter than one
// record lists nothing. A failed read, a trailing partial record included
// (error 100), is an unchecked failure.

// How D'Bridge's logs are read side by side: both from a size on (a
// smaller log is read sooner than a thread starts), each in parts of about
// a given size, each part in a thread of its own, as many parts in all as
// the machine has processors at most (0: as many as it has).
struct SideBySideReading {
  uint64_t from_bytes = uint64_t(1) << 20;
  uint64_t part_bytes = uint64_t(4) << 20;
  unsigned max_parts = 0;
};

// Whether other mailers' sessions share the mail pages with D'Bridge's:
// then a missing D'Bridge directory leaves the pages short of D'Bridge's
// sessions, not empty.
enum class MailPagesShared { kDBridgeAlone, kWithOtherMailers };

class DbridgeLogSource : public MailSource {
 public:
  explicit DbridgeLogSource(std::string_view dbridge_directory, SideBySideReading side_by_side = {},
                            MailPagesShared shared = MailPagesShared::kDBridgeAlone)
      : directory_(dbridge_directory), side_by_side_(side_by_side), shared_(shared) {}
  // The mailer's name, on its sessions and in messages.
  static constexpr std::string_view kName = "D'Bridge";
  std::string Name() const override { return std::string(kName); }
  Status ReadToday(const Platform& platform, const SystemNameFunction& lookup,
                   MailSessionLists* outbound, MailSessionLists* inbound) override;
  void Check(const Platform& platform, const SystemNameFunction& lookup, StageReport& report) override;

 private:
  std::string directory_;
  SideBySideReading side_by_side_;
  MailPagesShared shared_;
};

// D'Bridge's sessions alone into the outbound and inbound members of
// *lists, as the mail stage reads them.
Status ReadTodaysMailSessions(const Platform& platform, std::string_view dbridge_directory,
                              const SystemNameFunction& lookup, ActivityLists* lists);

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_DBRIDGE_LOG_H_
