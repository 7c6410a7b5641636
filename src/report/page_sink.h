#ifndef LOGTALLY_REPORT_PAGE_SINK_H_
#define LOGTALLY_REPORT_PAGE_SINK_H_

// Where the report's pages are made: a buffer the renderers write straight
// into, handed on in full buffers to a text (StringSink) or to an output
// file (ReportBuffer), with the steps of a file's writing that tell which
// of several files' failures comes first.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/platform.h"

namespace logtally {

// The size of each report file's output buffer: the pages are made straight
// into it, and each write call hands the file this many bytes, or the rest
// of a page.
constexpr size_t kReportBufferSize = 256 * 1024;

// Where a page's bytes are made: a buffer of a fixed capacity whose text is
// handed on to Deliver in full buffers as soon as it fills, and the rest at
// Drain.
class PageSink {
 public:
  // The most a caller may write at once into Room.
  static constexpr size_t kMaxRoom = 256;

  PageSink(const PageSink&) = delete;
  PageSink& operator=(const PageSink&) = delete;
  virtual ~PageSink() = default;

  void Append(std::string_view bytes);
  // Room for up to kMaxRoom bytes at the end of the text; the caller writes
  // there and then counts its bytes in with Added.
  char* Room() { return buffer_.get() + used_; }
  void Added(size_t bytes);
  // A field of code page 437 text whose first characters have an own
  // UTF-8 text, `own` (OwnNames): a sink whose file shows text as UTF-8
  // shows `own` in place of those characters, one byte each in `field`,
  // and then the rest of `field`; any other takes `field` as it is.
  virtual void AppendOwnText(std::string_view field, std::string_view own) {
    (void)own;
    Append(field);
  }

 protected:
  explicit PageSink(size_t capacity);
  // Hands on what the buffer holds and empties it.
  void Drain();
  virtual void Deliver(std::string_view bytes) = 0;

 private:
  std::unique_ptr<char[]> buffer_;  // capacity_ + kMaxRoom bytes
  size_t capacity_;
  size_t used_ = 0;  // always below capacity_ between calls
};

// A text gathered whole, for tests and the pieces of a page.
class StringSink : public PageSink {
 public:
  // Gathers into `room`, emptied first: a text made before, whose room is
  // used again.
  explicit StringSink(std::string room = std::string());
  std::string Finish();

 private:
  void Deliver(std::string_view bytes) override { text_ += bytes; }
  std::string text_;
};

// The steps of a report file's writing, in the order one thread takes them
// for every file in turn: the file's beginning, then for each page its
// making and its flush, then the file's end and its last flush.
namespace write_step {
constexpr int kBegin = 0;
constexpr int Made(int page) { return 2 * page - 1; }
constexpr int Flushed(int page) { return 2 * page; }
constexpr int kEnd = Flushed(3) + 1;  // after the three pages
}  // namespace write_step

// An output file written through a buffer of kReportBufferSize bytes: a
// full buffer is written out, and Flush writes out what is left. After the
// first failure nothing more is written, and status() keeps that failure,
// with the step (write_step) at which it was first seen.
class ReportBuffer : public PageSink {
 public:
  explicit ReportBuffer(OutputFile& file) : PageSink(kReportBufferSize), file_(file) {}

  Status Flush();
  const Status& status() const { return status_; }

  // Whether the file is still without failure at the end of `step`; with
  // `flush`, once what is buffered is written out.
  bool Passed(int step, bool flush = false);
  int failed_step() const { return failed_step_; }

 private:
  void Deliver(std::string_view bytes) override;

  OutputFile& file_;
  Status status_;
  int failed_step_ = -1;
};

// Of files written side by side, each stopped at its first failure, the
// failure one thread writing them step by step would have met first: the
// earliest step's, the first file's of those at that step.
Status FirstFailure(std::span<const std::unique_ptr<ReportBuffer>> buffers);

}  // namespace logtally

#endif  // LOGTALLY_REPORT_PAGE_SINK_H_
