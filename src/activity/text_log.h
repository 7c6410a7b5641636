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
};

// Where a line's date lies from the day looked for.
enum class LogDay { kUndated, kToday, kBefore, kAfter };

// How the search for today's part reads a log's lines.
struct TodaysPartSearch {
  // The bytes at a line's start that hold its date.
  size_t prefix_bytes = 0;
  // How far before the last line of another day the search looks for lines
  // of today before it takes today's part to start there: processes that
  // write either side of midnight put a few lines of yesterday after the
  // first of today.
  uint64_t order_window = 0;
  // The day of a line from its first bytes (at most prefix_bytes, fewer
  // where the line or the file ends sooner).
  std::function<LogDay(std::string_view prefix)> day_of;
};

// Finds where today's part of the file starts, reading backwards from
// `size` block by block: at the last line of another day before which
// order_window bytes hold no line of today, else at 0. *in_order is false,
// and *start 0, when a line of a day after today is on the way there.
Status FindTodaysStart(InputFile& file, uint64_t size, const TodaysPartSearch& search, uint64_t* start,
                       bool* in_order);

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_TEXT_LOG_H_
