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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "activity/activity_lists.h"
#include "activity/mail_source.h"
#include "activity/text_log.h"
#include "base/civil_date.h"
#include "base/fido_address.h"
#include "platform/platform.h"
#include "platform/stage_report.h"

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

// The day whose sessions are read, and the date of the run: no line of a
// log is later than `now`, which gives the lines their years.
struct BinkdDay {
  CivilDate day;
  CivilDate now;
};

// A log named that gives no sessions, and why.
struct BinkdLogProblem {
  enum class Kind { kAbsent, kDirectory, kNotAFile, kUnreadable };
  std::string path;
  Kind kind = Kind::kAbsent;
  FileKind what = FileKind::kRegular;  // for kNotAFile
  std::string reason;                  // the host's words, for kUnreadable
};

// What the problem costs and what to do: `lack` is "lack" for a run,
// "would lack" for the set-up check; `where` names the log.
Finding BinkdLogFinding(const BinkdLogProblem& problem, std::string_view where, std::string_view lack);

// Whether the log holds a dated line of a session's start or end at all
// (a loglevel of 0 or 1, or binkd's console output, holds none).
Status BinkdLogHasSessionLines(const Platform& platform, std::string_view path, bool* has);

// What reading the logs found.
struct BinkdLogSummary {
  bool found = false;  // a file is there
  // The logs opened, as named; one named again by another name is read
  // once, and `same_as` then names the first.
  struct File {
    std::string path;
    uint64_t size = 0;
    std::string same_as;
  };
  std::vector<File> files;
  std::vector<BinkdLogProblem> problems;
  uint32_t outbound = 0;
  uint32_t inbound = 0;
  uint32_t named = 0;   // sessions named by the nodelist
  uint32_t killed = 0;  // sessions listed whose process ended by a signal
  // Where the day's part was taken to start in the first log read.
  uint64_t start_offset = 0;
  // False when every log starts after the day: `earliest` is then the date
  // of the earliest line.
  bool reaches_day = true;
  CivilDate earliest;
};

// Reads the sessions of `day.day` from the logs at `paths` (host paths as
// the user gave them) into the two lists, each in order of start. The logs
// are one stream in time order, put in order by their last lines whatever
// the order of `paths`; a file named twice (by any name) is read once. A
// log that is not there, not a file or not readable gives nothing and is
// a problem in the summary. Each line's year is inferred from the end of
// the stream backwards (LogYears), and the day's part is found from the
// end (FindDayStart), in an earlier log where a later one starts on the
// day. A session is the lines of one id from its "incoming session with"
// or "outgoing session with" line dated `day.day` to its end: its "done ("
// line, which may be of the day after, and which must name an address; or
// a signal that ends its process ("got signal", or the server's "process N
// exited by signal"), when an "addr:" line named an address. The start
// line gives the time, the end the duration (never below 0), the done line
// or the first "addr:" line the address, the done line or the "sent:" and
// "rcvd:" lines the bytes. Each session's system name is the nodelist's
// (`lookup`) for the address, else for another of its "addr:" addresses
// in their order, else the SYS name the remote sent (UTF-8 made code page
// 437, cut to the name's width, control bytes blanked), else kUnknownNode.
// A SYS name's own UTF-8 text, where it has a character beyond ASCII, goes
// to *outbound_names or *inbound_names (when given) in the lists' order,
// its entry's own_name set. A failed read is an unchecked failure.
Status ReadBinkdSessions(const Platform& platform, std::span<const std::string> paths, const BinkdDay& day,
                         const SystemNameFunction& lookup, std::vector<MailSessionEntry>* outbound,
                         std::vector<MailSessionEntry>* inbound, BinkdLogSummary* summary,
                         OwnNames* outbound_names = nullptr, OwnNames* inbound_names = nullptr);

// The sessions of the clock's Today from one log, the years from its
// HostToday (ReadBinkdSessions).
Status ReadTodaysBinkdSessions(const Platform& platform, std::string_view path,
                               const SystemNameFunction& lookup,
                               std::vector<MailSessionEntry>* outbound,
                               std::vector<MailSessionEntry>* inbound, BinkdLogSummary* summary,
                               OwnNames* outbound_names = nullptr, OwnNames* inbound_names = nullptr);

// binkd's logs as one source of mail sessions: the sessions of the run's
// day (the clock's Today), the years of the lines from the host's date
// (its HostToday). Each log that gives nothing, and logs that do not
// reach back to the day, are warned of; the run goes on with the rest.
class BinkdLogSource : public MailSource {
 public:
  // `from` says where the paths were given, for the set-up check
  // ("--binkd-log").
  explicit BinkdLogSource(std::vector<std::string> paths, std::string from = {})
      : paths_(std::move(paths)), from_(std::move(from)) {}
  // The mailer's name, on its sessions and in messages.
  static constexpr std::string_view kName = "binkd";
  std::string Name() const override { return std::string(kName); }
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
