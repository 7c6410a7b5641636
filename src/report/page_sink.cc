/*
 * Gathers bytes in a fixed buffer and hands them to Deliver in blocks of its capacity, whether
 * they were copied by Append or written into Room and counted by Added. The shorter rest leaves
 * only at Drain, which Finish, Flush and a flushing Passed call, so the text is complete only
 * after one of them.
 */
#include "report/page_sink.h"

#include <cstring>
#include <utility>

namespace logtally {

namespace {

// A StringSink's own buffer: a few entry lines.
constexpr size_t kStringSinkBytes = 4096;

}  // namespace

PageSink::PageSink(size_t capacity)
    : buffer_(std::make_unique_for_overwrite<char[]>(capacity + kMaxRoom)), capacity_(capacity) {}

void PageSink::Append(std::string_view bytes) {
  // Text that exactly fills the buffer goes out at once, which keeps used_ below capacity_.
  while (bytes.size() >= capacity_ - used_) {
    size_t take = capacity_ - used_;
    std::memcpy(buffer_.get() + used_, bytes.data(), take);
    bytes.remove_prefix(take);
    used_ = capacity_;
    Drain();
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

// What went past a full buffer into the room behind it starts the next one.
void PageSink::Added(size_t bytes) {
  used_ += bytes;
  if (used_ < capacity_) return;
  Deliver(std::string_view(buffer_.get(), capacity_));
  // With capacity 4096, 200 bytes added at 4000 send 4096 on and move 104 to the front.
  used_ -= capacity_;
  std::memmove(buffer_.get(), buffer_.get() + capacity_, used_);
}

void PageSink::Drain() {
  if (used_ == 0) return;
  Deliver(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

StringSink::StringSink(std::string room) : PageSink(kStringSinkBytes), text_(std::move(room)) {
  text_.clear();
}

std::string StringSink::Finish() {
  Drain();
  return std::move(text_);
}

void ReportBuffer::Deliver(std::string_view bytes) {
  if (status_.ok()) status_ = file_.Write(bytes);
}

Status ReportBuffer::Flush() {
  Drain();
  return status_;
}

bool ReportBuffer::Passed(int step, bool flush) {
  if (flush) Drain();
  if (status_.ok()) return true;
  // Later steps keep failing too, but FirstFailure compares the earliest.
  if (failed_step_ < 0) failed_step_ = step;
  return false;
}

Status FirstFailure(std::span<const std::unique_ptr<ReportBuffer>> buffers) {
  const ReportBuffer* first = nullptr;
  for (const std::unique_ptr<ReportBuffer>& buffer : buffers)
    if (buffer->failed_step() >= 0 && (first == nullptr || buffer->failed_step() < first->failed_step()))
      first = buffer.get();
  return first == nullptr ? Status::Ok() : first->status();
}

}  // namespace logtally
