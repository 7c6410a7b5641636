#ifndef LOGTALLY_ACTIVITY_DAY_SUMMARY_H_
#define LOGTALLY_ACTIVITY_DAY_SUMMARY_H_

// One day of the board in numbers, as the history keeps it (a day file,
// DIR/YYYYMMDD.JSN, docs/logtally-summary.md): the callers by hour and by
// name, and each direction of mail by hour and by link. A day is made from
// the run's lists or read back from its file; the week's bulletin and the
// web page's month are made from 30 of them. Texts are code page 437, as
// everywhere in the program.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/activity_lists.h"
#include "base/civil_date.h"

namespace logtally {

// The schema of a day file, and its version: a change that takes away or
// changes a member raises it, a new member does not.
inline constexpr char kDaySummaryFormat[] = "logtally-summary";
constexpr int kDaySummaryVersion = 1;

// One caller's calls of the day: the name as stored, and the earliest and
// the latest log-on ("hh:mm", as LASTCALL.BBS holds them).
struct DayCaller {
  std::string name;
  uint32_t calls = 0;
  std::string first_log_on;
  std::string last_log_on;
  bool operator==(const DayCaller&) const = default;
};

struct DayCallers {
  uint32_t count = 0;
  // Calls by the hour of their log-on; a log-on time that is no "hh:mm"
  // counts in none.
  std::array<uint32_t, 24> per_hour{};
  // In the byte order of the names.
  std::vector<DayCaller> by_name;
  bool operator==(const DayCallers&) const = default;
};

// The sessions of one direction with one remote system through one mailer.
struct DayLink {
  std::string address;      // "2:280/1.5" (as the bulletin shows it, unpadded)
  std::string system_name;  // as the nodelist or the mailer named it
  std::string source;       // the mailer, as it names itself ("D'Bridge")
  uint32_t sessions = 0;
  int64_t seconds = 0;
  int64_t sent = 0;
  int64_t received = 0;
  // The earliest and the latest start, in seconds after midnight.
  uint32_t first_start = 0;
  uint32_t last_start = 0;
  bool operator==(const DayLink&) const = default;
};

struct DayMail {
  uint32_t count = 0;
  int64_t seconds = 0;
  int64_t sent = 0;
  int64_t received = 0;
  // Sessions by the hour of their start.
  std::array<uint32_t, 24> per_hour{};
  // In the byte order of the addresses, then of the mailers' names (so
  // "D'Bridge" before a lower-case name).
  std::vector<DayLink> links;
  bool operator==(const DayMail&) const = default;
};

struct DaySummary {
  CivilDate date;
  std::string system_name;
  // nullopt when the day's callers are not known: a day made from the mail
  // logs alone, or one other than today (LASTCALL.BBS holds today only).
  std::optional<DayCallers> callers;
  DayMail outbound;
  DayMail inbound;
  bool operator==(const DaySummary&) const = default;
};

// The day of the run's lists (the callers left out unless `callers_known`).
// Hidden callers never reach the lists, so never a summary either.
DaySummary SummarizeDay(const ActivityLists& lists, CivilDate date, std::string_view system_name,
                        bool callers_known);

// The items of a caller (callers.by_name[]) and of a link (links[]) in a
// day file, each entry an array of them in this order: a hub's day of
// thousands of links and callers then stays small.
inline constexpr std::string_view kCallerItems[] = {"name", "calls", "first_log_on", "last_log_on"};
inline constexpr std::string_view kLinkItems[] = {"address", "system_name", "source", "sessions", "seconds",
                                                  "sent",    "received",    "first",  "last"};

// The longest mailer's name a day file may give.
constexpr size_t kMaxMailerName = 32;

// The mail of a direction from its sessions.
DayMail SummarizeMail(const ActivityList<MailSessionEntry>& sessions);

// What is wrong with a day file's text.
enum class DayFileFault {
  kNone,
  kNotJson,       // not JSON at all
  kOtherFormat,   // JSON, but no day summary (another format, or a member not as its version has it)
  kLaterVersion,  // a day summary of a version after kDaySummaryVersion
};

// Reads a day file's text into *summary; on a fault *why says what is
// wrong ("it is not JSON", "its member callers.count is not ..."). Never
// fails in any other way than by its result, whatever the bytes. A file as
// the writer lays it out is read by ReadDayFileAsWritten
// (day_file_reader.h), any other by the general JSON reader.
DayFileFault ParseDaySummary(std::string_view text, DaySummary* summary, std::string* why);

// ParseDaySummary with the general JSON reader alone, whatever the text:
// what ReadDayFileAsWritten takes, this reads as the same summary.
DayFileFault ParseDaySummaryAsJson(std::string_view text, DaySummary* summary, std::string* why);

// "hh:mm:ss" of seconds after midnight (the hours as they come past 23).
std::string ClockText(uint32_t second);
// Its inverse: "hh:mm:ss" with two to five digits of hours.
bool ClockSeconds(std::string_view text, uint32_t* second);

// A date written "YYYY-MM-DD", a day of the calendar.
bool ReadIsoDate(std::string_view text, CivilDate* date);

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_DAY_SUMMARY_H_
