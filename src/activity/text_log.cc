#include "activity/text_log.h"

#include <algorithm>
#include <cstring>

#include "base/exit_code.h"
#include "platform/open_with_retries.h"

namespace logtally {

namespace {

// The bytes read at once forwards, and backwards: a backward block is
// small, since the one that holds the start of today's part is read
// beyond that start.
constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kBackBlockBytes = 16 * 1024;

bool IsEol(char c) { return c == '\n' || c == '\r'; }

// The first CR or LF in [begin, end), or nullptr.
const char* FindEol(const char* begin, const char* end) {
  size_t size = size_t(end - begin);
  const void* lf = std::memchr(begin, '\n', size);
  if (lf != nullptr) size = size_t(static_cast<const char*>(lf) - begin);
  const void* cr = std::memchr(begin, '\r', size);
  return static_cast<const char*>(cr != nullptr ? cr : lf);
}

}  // namespace

Status OpenTextLog(const Platform& platform, std::string_view path, std::unique_ptr<InputFile>* file) {
  Status last;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    last = platform.files.OpenInput(path, ShareMode::kDenyNone, file);
    if (last.ok()) return last;
    platform.clock.SleepMs(kTextLogWaitMs);
  }
  return Status::Fatal(kExitActivityUnusable, std::string(path), last);
}

TextLogLines::TextLogLines(InputFile& file, uint64_t start, uint64_t end)
    : file_(file), position_(start), end_(end), buffer_(kBlockBytes) {}

Status TextLogLines::Next(std::string_view* line, bool* done) {
  *done = false;
  for (;;) {
    const char* begin = buffer_.data() + head_;
    const char* stop = buffer_.data() + tail_;
    // The file offset of the buffer's first byte.
    const uint64_t base = position_ - tail_;
    if (const char* eol = FindEol(begin, stop)) {
      size_t length = size_t(eol - begin);
      const uint64_t at = base + head_;
      head_ += length + 1;
      if (long_line_) {
        long_line_ = false;
        line_offset_ = long_offset_;
        *line = long_;
        return Status::Ok();
      }
      if (length == 0) continue;
      line_offset_ = at;
      *line = std::string_view(begin, std::min(length, kTextLogLineBytes));
      return Status::Ok();
    }
    // No end of line in what is held: keep what the line needs, read on.
    if (long_line_) {
      head_ = tail_;
    } else if (tail_ - head_ >= kTextLogLineBytes) {
      long_.assign(begin, kTextLogLineBytes);
      long_line_ = true;
      long_offset_ = base + head_;
      head_ = tail_;
    }
    if (at_end_) {
      if (long_line_) {
        long_line_ = false;
        line_offset_ = long_offset_;
        *line = long_;
        return Status::Ok();
      }
      if (tail_ > head_) {
        line_offset_ = base + head_;
        *line = std::string_view(begin, tail_ - head_);
        head_ = tail_;
        return Status::Ok();
      }
      *done = true;
      return Status::Ok();
    }
    if (Status s = Fill(); !s.ok()) return s;
  }
}

Status TextLogLines::Fill() {
  std::memmove(buffer_.data(), buffer_.data() + head_, tail_ - head_);
  tail_ -= head_;
  head_ = 0;
  size_t want = size_t(std::min<uint64_t>(buffer_.size() - tail_, end_ - position_));
  size_t got = 0;
  if (want > 0) {
    if (Status s = file_.Read(reinterpret_cast<uint8_t*>(buffer_.data()) + tail_, want, &got); !s.ok())
      return s;
  }
  tail_ += got;
  position_ += got;
  if (got < want || position_ == end_) at_end_ = true;
  return Status::Ok();
}

namespace {

// How far before the line after a clock set back the lines before it may
// be and still be taken as of that line's year.
constexpr int64_t kSetBackDays = 7;

bool SameDay(const CivilDate& a, int month, int day) { return a.month == month && a.day == day; }

}  // namespace

CivilDate LogYears::BackToOtherDate(uint64_t offset, int month, int day) {
  CivilDate date{latest_.year, month, day};
  if (!started_) {
    started_ = true;
    if (month > latest_.month || (month == latest_.month && day > latest_.day)) --date.year;
  } else {
    // The latest year that makes it not more than a day after the later
    // line (processes write either side of midnight), nor after the day
    // after `latest`: mostly the later line's, the year before for a month
    // after its month.
    const int64_t bound = std::min<int64_t>(DayNumber(later_), DayNumber(latest_)) + 1;
    date.year = later_.year + 1;
    while (DayNumber(date) > bound) --date.year;
    if (dropped_ && !SameDay(block_, month, day)) {
      // The line before a block after a drop: back to the dates after the
      // drop when it is of the week up to them.
      dropped_ = false;
      CivilDate returned{after_drop_.year, month, day};
      const int64_t n = DayNumber(returned), after = DayNumber(after_drop_);
      if (n <= after && n >= after - kSetBackDays) date = returned;
    }
    if (DayNumber(date) < DayNumber(later_) - 1) {
      dropped_ = true;
      after_drop_ = later_;
      block_ = date;
    }
  }
  later_ = date;
  if (changes_.empty() || changes_.back().year != date.year)
    changes_.push_back({offset, date.year});
  else
    changes_.back().offset = offset;
  return date;
}

int LogYears::EarlierYearAt(uint64_t offset) const {
  // The first change (latest first) at or before the offset.
  auto it = std::lower_bound(changes_.begin(), changes_.end(), offset,
                             [](const Change& change, uint64_t at) { return change.offset > at; });
  if (it == changes_.end()) return changes_.empty() ? latest_.year : changes_.back().year;
  return it->year;
}

namespace {

// Gives the dated lines of the file to `visit` from the last backwards,
// reading block by block, until `visit` returns false or the file's start
// is reached.
template <typename Visit>
Status ScanBackwards(InputFile& file, uint64_t size, const DayPartSearch& search, Visit visit) {
  struct Dated {
    uint64_t offset;
    LogStamp stamp;
  };
  const size_t prefix_bytes = search.prefix_bytes;
  std::vector<char> buffer(kBackBlockBytes + 1 + prefix_bytes);
  std::vector<Dated> dated;
  for (uint64_t block_end = size; block_end > 0;) {
    uint64_t block_start = block_end > kBackBlockBytes ? block_end - kBackBlockBytes : 0;
    uint64_t read_from = block_start > 0 ? block_start - 1 : 0;
    size_t want = size_t(std::min(size, block_end + prefix_bytes) - read_from);
    size_t got = 0;
    if (Status s = file.Seek(read_from); !s.ok()) return s;
    if (Status s = file.Read(reinterpret_cast<uint8_t*>(buffer.data()), want, &got); !s.ok()) return s;
    const char* data = buffer.data();
    const char* data_end = data + got;
    const char* p = data + (block_start - read_from);
    const char* block_stop = data + std::min<uint64_t>(got, block_end - read_from);
    if (block_start > 0 && !IsEol(data[0])) {
      // The block starts inside a line: its first line starts after it.
      const char* eol = p < block_stop ? FindEol(p, block_stop) : nullptr;
      p = eol != nullptr ? eol + 1 : block_stop;
    }
    dated.clear();
    while (p < block_stop) {
      if (!IsEol(*p)) {
        // The line's first bytes tell its date.
        const char* prefix_end = p + std::min<ptrdiff_t>(data_end - p, ptrdiff_t(prefix_bytes));
        const char* eol = FindEol(p, prefix_end);
        LogStamp stamp;
        if (search.stamp_of(std::string_view(p, size_t((eol != nullptr ? eol : prefix_end) - p)), &stamp))
          dated.push_back({read_from + uint64_t(p - data), stamp});
      }
      const char* eol = FindEol(p, block_stop);
      if (eol == nullptr) break;
      p = eol + 1;
    }
    for (auto line = dated.rbegin(); line != dated.rend(); ++line)
      if (!visit(line->offset, line->stamp)) return Status::Ok();
    block_end = block_start;
  }
  return Status::Ok();
}

}  // namespace

Status FindDayStart(InputFile& file, uint64_t size, const DayPartSearch& search, const CivilDate& day,
                    LogYears* years, DayPart* part) {
  *part = DayPart();
  const int64_t wanted = DayNumber(day);
  bool found = false;  // a line before the day with no line of the day after it
  uint64_t boundary = 0, floor = 0;
  int64_t boundary_day = 0;
  CivilDate last_date{0, 0, 0};
  int64_t n = 0;  // the day number of last_date
  Status status = ScanBackwards(file, size, search, [&](uint64_t offset, const LogStamp& stamp) {
    const CivilDate date = years->Back(offset, stamp.month, stamp.day);
    if (!part->dated) part->last = date;
    part->dated = true;
    part->first = date;
    if (!(date == last_date)) {
      last_date = date;
      n = DayNumber(date);
    }
    if (n == wanted && !part->has_day) {
      part->has_day = true;
      part->last_of_day = offset;
    }
    if (found && offset < floor) {
      // Past the window: the part starts at the boundary, unless the lines
      // here are a block of one date that is not the day before, which may
      // have lines of the day before it.
      if (n == boundary_day && boundary_day != wanted - 1) return true;
      if (n != wanted) {
        part->start = boundary;
        part->bounded = true;
        return false;
      }
    }
    if (n == wanted) {
      found = false;
    } else if (n < wanted && !found) {
      found = true;
      boundary = offset;
      boundary_day = n;
      floor = boundary > search.order_window ? boundary - search.order_window : 0;
    }
    return true;
  });
  if (!status.ok()) return status;
  if (!part->bounded && found) {
    part->start = boundary;
    part->bounded = true;
  }
  return Status::Ok();
}

Status FindLastStamp(InputFile& file, uint64_t size, const DayPartSearch& search, LogStamp* stamp,
                     bool* found) {
  *found = false;
  return ScanBackwards(file, size, search, [&](uint64_t, const LogStamp& last) {
    *stamp = last;
    *found = true;
    return false;
  });
}

}  // namespace logtally
