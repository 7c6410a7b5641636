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
    if (const char* eol = FindEol(begin, stop)) {
      size_t length = size_t(eol - begin);
      head_ += length + 1;
      if (long_line_) {
        long_line_ = false;
        *line = long_;
        return Status::Ok();
      }
      if (length == 0) continue;
      *line = std::string_view(begin, std::min(length, kTextLogLineBytes));
      return Status::Ok();
    }
    // No end of line in what is held: keep what the line needs, read on.
    if (long_line_) {
      head_ = tail_;
    } else if (tail_ - head_ >= kTextLogLineBytes) {
      long_.assign(begin, kTextLogLineBytes);
      long_line_ = true;
      head_ = tail_;
    }
    if (at_end_) {
      if (long_line_) {
        long_line_ = false;
        *line = long_;
        return Status::Ok();
      }
      if (tail_ > head_) {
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

Status FindTodaysStart(InputFile& file, uint64_t size, const TodaysPartSearch& search, uint64_t* start,
                       bool* in_order) {
  struct Dated {
    uint64_t offset;
    LogDay day;
  };
  const size_t prefix_bytes = search.prefix_bytes;
  std::vector<char> buffer(kBackBlockBytes + 1 + prefix_bytes);
  std::vector<Dated> dated;
  bool found = false;  // a line of another day with no line of today after it
  uint64_t boundary = 0, floor = 0;
  *in_order = true;
  for (uint64_t block_end = size; block_end > 0;) {
    if (found && block_end <= floor) break;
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
        // The line's first bytes tell its day.
        const char* prefix_end = p + std::min<ptrdiff_t>(data_end - p, ptrdiff_t(prefix_bytes));
        const char* eol = FindEol(p, prefix_end);
        LogDay day = search.day_of(std::string_view(p, size_t((eol != nullptr ? eol : prefix_end) - p)));
        if (day != LogDay::kUndated) dated.push_back({read_from + uint64_t(p - data), day});
      }
      const char* eol = FindEol(p, block_stop);
      if (eol == nullptr) break;
      p = eol + 1;
    }
    for (auto line = dated.rbegin(); line != dated.rend(); ++line) {
      if (found && line->offset < floor) {
        *start = boundary;
        return Status::Ok();
      }
      if (line->day == LogDay::kAfter) {
        *in_order = false;
        *start = 0;
        return Status::Ok();
      }
      if (line->day == LogDay::kToday) {
        found = false;
      } else if (!found) {
        found = true;
        boundary = line->offset;
        floor = boundary > search.order_window ? boundary - search.order_window : 0;
      }
    }
    block_end = block_start;
  }
  *start = found ? boundary : 0;
  return Status::Ok();
}

}  // namespace logtally
