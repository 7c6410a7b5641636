#ifndef LOGTALLY_ACTIVITY_TEXT_LOG_H_
#define LOGTALLY_ACTIVITY_TEXT_LOG_H_

// Mailers' dated text logs: one event a line, each line starting with its
// date and time, appended to for years. A day's sessions are found from
// the end of the file, so a log of years costs about what its last day
// costs; a line is read in its first bytes alone, however long it is.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/civil_date.h"
#include "base/status.h"
#include "platform/platform.h"

namespace logtally {

// The wait after each failed attempt to open a log.
constexpr int kTextLogWaitMs = 50;
// The bytes of a line that are read; the rest of a longer line is passed
// over. Mailers' own lines are shorter.
constexpr size_t kTextLogLineBytes = 512;

// Opens the log at `path` with any sharing, so that the mailer, which may
// open it for every line it writes, is never kept from writing: at most
// kOpenAttempts attempts, kTextLogWaitMs apart. One that does not open is
// Fatal 250 naming `path`.
Status OpenTextLog(const Platform& platform, std::string_view path, std::unique_ptr<InputFile>* file);

// The lines of [start, end) of a file, in order, each cut to
// kTextLogLineBytes; a line ends at CR or LF, and empty lines are passed
// over.
class TextLogLines {
 public:
  TextLogLines(InputFile& file, uint64_t start, uint64_t end);

  Status Start() { return file_.Seek(position_); }
  // *line is the next line, valid until the next call; *done at the end.
  Status Next(std::string_view* line, bool* done);
  // Where the line Next gave last starts in the file.
  uint64_t LineOffset() const { return line_offset_; }

 private:
  Status Fill();

  InputFile& file_;
  uint64_t position_;
  uint64_t end_;
  std::vector<char> buffer_;
  size_t head_ = 0;
  size_t tail_ = 0;
  bool at_end_ = false;
  std::string long_;
  bool long_line_ = false;
  uint64_t long_offset_ = 0;
  uint64_t line_offset_ = 0;
};

// A line's date and time as the log writes them, without a year.
struct LogStamp {
  int month = 0;        // 1 to 12
  int day = 0;          // 1 to 31
  uint32_t second = 0;  // of the day
};

// The years of a log's lines, which the lines do not write, inferred from
// the end of the file backwards: the last line is not later than `latest`
// (the date of the run for a log still written to), and going back, a
// line of a date more than a day after the later line's is of the year
// before (a day after is a process that wrote just before midnight).
// One thing more: a clock set back for a while (a board that starts with
// its clock at 1 Jan 1970 and sets it right a little later) leaves a block
// of lines of one earlier date between lines of the right dates; where the
// lines before such a block are of the week up to the line after it, they
// are of that line's year, whatever the block's month.
class LogYears {
 public:
  explicit LogYears(const CivilDate& latest) : latest_(latest) {}
  // The date of the line at `offset`, before (in the file) every line given
  // so far.
  CivilDate Back(uint64_t offset, int month, int day) {
    // Most lines are of the date of the line after them.
    if (started_ && later_.month == month && later_.day == day) {
      changes_.back().offset = offset;
      return later_;
    }
    return BackToOtherDate(offset, month, day);
  }
  // The year of a line at or after the earliest offset given to Back.
  int YearAt(uint64_t offset) const {
    // Most lines read are of the latest year.
    if (!changes_.empty() && offset >= changes_.front().offset) return changes_.front().year;
    return EarlierYearAt(offset);
  }

 private:
  CivilDate BackToOtherDate(uint64_t offset, int month, int day);
  int EarlierYearAt(uint64_t offset) const;

  struct Change {
    uint64_t offset;  // the lines from here to the next change are of
    int year;
  };
  CivilDate latest_;
  bool started_ = false;
  CivilDate later_;  // the line after the one given now
  // After a drop of more than a day: the line after the drop, and the date
  // of the block that follows it backwards.
  bool dropped_ = false;
  CivilDate after_drop_, block_;
  std::vector<Change> changes_;  // by offset, the latest first
};

// How a log's lines are dated.
struct DayPartSearch {
  // The bytes at a line's start that hold its date.
  size_t prefix_bytes = 0;
  // How far before the last line of another day the search looks for lines
  // of the day before it takes the day's part to start there: processes
  // that write either side of midnight put a few lines of the day before
  // after the first of the day.
  uint64_t order_window = 0;
  // The date and time of a line from its first bytes (at most
  // prefix_bytes, fewer where the line or the file ends sooner); false for
  // a line that is not dated.
  std::function<bool(std::string_view prefix, LogStamp* stamp)> stamp_of;
};

// What the search for a day's part of one file found.
struct DayPart {
  // Where the day's part starts: the last line before the day that has
  // order_window bytes before it without a line of the day, else 0.
  uint64_t start = 0;
  // Whether such a line was found; when not, the day's part may begin in an
  // earlier log, and every dated line of the file was given to the years.
  bool bounded = false;
  // The dates of the file's last dated line and, when the search read back
  // to it, of its first; `dated` false when no line was dated.
  bool dated = false;
  CivilDate last, first;
  // Where the file's last line of the day starts, when one lies after
  // `start`: no session of the day starts after it.
  bool has_day = false;
  uint64_t last_of_day = 0;
};

// Finds where the part of `day` starts in the file, reading backwards from
// `size` block by block and giving every dated line on the way to `years`.
// Past the window, the search goes on through a block of lines of the
// boundary's date when that is not the day before `day`, however long the
// block: lines of `day` before it show it a clock set back (or forward) for
// a while, and the search goes on from them; any other line ends it.
Status FindDayStart(InputFile& file, uint64_t size, const DayPartSearch& search, const CivilDate& day,
                    LogYears* years, DayPart* part);

// The date and time of the file's last dated line; *found false when none
// is dated.
Status FindLastStamp(InputFile& file, uint64_t size, const DayPartSearch& search, LogStamp* stamp,
                     bool* found);

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_TEXT_LOG_H_
