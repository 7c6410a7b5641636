#ifndef LOGTALLY_RUN_TRIAL_RUN_H_
#define LOGTALLY_RUN_TRIAL_RUN_H_

// A trial run: the bulletin written into another directory than the
// ReportPath of CONFIG.RA (--report-dir), so that the live bulletin stays as
// it is, and the mail pages of another day than today (--date), for a run
// after midnight. The callers page is LASTCALL.BBS as it stands either way.

#include <optional>
#include <string>
#include <string_view>

#include "base/civil_date.h"
#include "platform/platform.h"

namespace logtally {

struct TrialRun {
  // The directory the bulletin goes to, as given (a DOS path, or a host
  // path that starts with "/"); empty for the ReportPath of CONFIG.RA.
  std::string report_dir;
  // The day whose mail sessions are listed; nullopt for today.
  std::optional<CivilDate> date;
};

// "YYYY-MM-DD" as a day of the calendar (years 1980 to 2099, as DOS dates);
// nullopt when the text is not one. IsoDate (base/civil_date.h) writes it.
std::optional<CivilDate> ParseIsoDate(std::string_view text);

// The clock of a run: the host's waits, and one day for the whole run:
// the day of --date when one is given, else the host's day when the run
// starts, asked once. A run that goes past midnight (waiting for the
// report directory's lock, reading a hub's logs) lists, titles and files
// one day's sessions throughout.
class TrialClock : public Clock {
 public:
  TrialClock(Clock& host, std::optional<CivilDate> date) : host_(host), started_(host.Today()), date_(date) {}
  CivilDate Today() override { return date_ ? *date_ : started_; }
  // The host's day when the run started, whatever the trial day.
  CivilDate HostToday() override { return started_; }
  // The host's: a file made now says so, whatever day it is of.
  LocalTime Now() override { return host_.Now(); }
  void SleepMs(int ms) override { host_.SleepMs(ms); }
  int UtcOffsetSeconds(CivilDate date, uint32_t second) override { return host_.UtcOffsetSeconds(date, second); }
  // The host's day when the run started.
  const CivilDate& Started() const { return started_; }

 private:
  Clock& host_;
  CivilDate started_;
  std::optional<CivilDate> date_;
};

}  // namespace logtally

#endif  // LOGTALLY_RUN_TRIAL_RUN_H_
