#ifndef LOGTALLY_ACTIVITY_BINKD_LOG_H_
#define LOGTALLY_ACTIVITY_BINKD_LOG_H_

// Today's mail sessions from binkd's text log (its `log` keyword). binkd
// writes one line per event:
//
//   + 26 Dec 01:14:56 [28188] incoming session with 127.0.0.1
//   - 26 Dec 01:14:56 [28188] SYS Beta Board
//   + 26 Dec 01:14:56 [28188] done (from 2:280/2@fidonet, OK, S/R: 1/1 (5000/777 bytes))
//
// a mark of the line's level, the day, the month's English name, the time,
// the process (or, on Windows, thread) id in brackets and the text. A
// session is the lines of one id from its "incoming session with" or
// "outgoing session with" line (its start) to its "done (" line (its end):
// "done (to ADDR" is a session this system made, "done (from ADDR" one made
// to it. The lines carry no year.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "activity/activity_lists.h"
#include "activity/mail_source.h"
#include "activity/text_log.h"
#include "base/civil_date.h"
#include "base/fido_address.h"
#include "platform/platform.h"

namespace logtally {

// The bytes of a line that are read.
constexpr size_t kBinkdLineBytes = kTextLogLineBytes;
// How far before the last line of another day the reader looks for lines
// of today before it takes today's part to start there: processes that
// write either side of midnight put a few lines of yesterday after the
// first of today.
constexpr uint64_t kBinkdOrderWindow = 8 * 1024;
// The most sessions that are open (started, not yet done) at once; past
// it, the longest open ones are dropped.
constexpr size_t kBinkdOpenSessions = 65536;

// One line's fields; `text` is what follows "] ".
struct BinkdLine {
  int day = 0;    // 1 to 31
  int month = 0;  // 1 to 12
  uint32_t second = 0;  // of the day
  uint64_t id = 0;
  std::string_view text;
};
// True when `line` is a line binkd writes, with a valid date and time.
bool ParseBinkdLine(std::string_view line, BinkdLine* parsed);

// The end of a session: "done (to|from ADDR, STATUS, S/R: F/F (S/R bytes))".
struct BinkdDone {
  bool outbound = false;
  FidoAddress address;
  std::string address_text;  // zone:net/node[.point], without the domain
  uint64_t sent = 0;
  uint64_t received = 0;
};
// True when `text` (a line's text) is a done line with a direction and an
// address; "done (?, ..." and "done (from ?, ..." are not.
bool ParseBinkdDone(std::string_view text, BinkdDone* done);

// What reading one log found.
struct BinkdLogSummary {
  bool found = false;  // a file is there
  uint32_t outbound = 0;
  uint32_t inbound = 0;
  uint32_t named = 0;  // sessions whose address the nodelist names
  // Where today's part was taken to start, and whether the log was read
  // whole because it was not in time order.
  uint64_t start_offset = 0;
  bool read_whole = false;
};

// Reads today's sessions of the log at `path` (a path as the user gave it)
// into the two lists, each in the log's order of the sessions' ends.
// Today's part is found from the end of the file: it starts at the last
// line of another day before which kBinkdOrderWindow bytes hold no line of
// today. A line of a day after today on the way there means the log is not
// in time order; it is then read whole, and every line dated with today's
// day and month counts. Only lines of today count; a session is listed
// when its start and its done line are both there and the done line names
// an address; the start line gives the time, the done line the end (the
// duration, never below 0), the address and the bytes. Each session's
// system name is `lookup`'s, or where that is kUnknownNode the SYS name the
// remote sent in the session (cut to the name's width, control bytes
// blanked). An absent log lists nothing; one that does not open in three
// attempts (50 ms apart) is Fatal 250; a failed read is an unchecked
// failure.
Status ReadTodaysBinkdSessions(const Platform& platform, std::string_view path,
                               const SystemNameFunction& lookup,
                               std::vector<MailSessionEntry>* outbound,
                               std::vector<MailSessionEntry>* inbound, BinkdLogSummary* summary);

// binkd's logs as one source of mail sessions: the sessions of all the
// logs, each direction in order of start time (ties in the logs' order).
class BinkdLogSource : public MailSource {
 public:
  // `from` says where the paths were given, for the set-up check
  // ("--binkd-log").
  explicit BinkdLogSource(std::vector<std::string> paths, std::string from = {})
      : paths_(std::move(paths)), from_(std::move(from)) {}
  std::string Name() const override { return "binkd"; }
  Status ReadToday(const Platform& platform, const SystemNameFunction& lookup,
                   MailSessionLists* outbound, MailSessionLists* inbound) override;
  void Check(const Platform& platform, const SystemNameFunction& lookup, StageReport& report) override;
  const std::vector<std::string>& paths() const { return paths_; }
  const std::string& from() const { return from_; }

 private:
  std::vector<std::string> paths_;
  std::string from_;
};

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_BINKD_LOG_H_
