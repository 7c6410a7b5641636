#include "platform/record_reader.h"

#include <cstring>

namespace logtally {

namespace {
constexpr size_t kBlockBytes = 256 * 1024;
}

RecordReader::RecordReader(InputFile& file, size_t record_size)
    : file_(file), record_size_(record_size) {
  size_t records = kBlockBytes / record_size;
  // A small file gets a buffer of its own size and one record more: a file
  // that grows while it is read is still read to its end, in more steps.
  uint64_t file_records = file.Size() / record_size + 1;
  if (file.Size() != 0 && file_records < records) records = size_t(file_records);
  if (records == 0) records = 1;
  buffer_.resize(records * record_size);
}

RecordReader::RecordReader(InputFile& file, size_t record_size, uint64_t begin, uint64_t end,
                           size_t block_bytes)
    : file_(file), record_size_(record_size), in_parts_(true), next_(begin), limit_(end) {
  size_t records = block_bytes / record_size;
  if (records == 0) records = 1;
  buffer_.resize(records * record_size);
}

Status RecordReader::Fill() {
  if (end_ - begin_ < record_size_ && !at_end_) {
    size_t left = end_ - begin_;
    std::memmove(buffer_.data(), buffer_.data() + begin_, left);
    begin_ = 0;
    end_ = left;
    while (end_ < buffer_.size() && !at_end_) {
      size_t got = 0;
      size_t room = buffer_.size() - end_;
      if (in_parts_ && limit_ - next_ < room) room = size_t(limit_ - next_);
      Status status = room == 0 ? Status::Ok()
                      : in_parts_ ? file_.ReadAt(next_, buffer_.data() + end_, room, &got)
                                  : file_.Read(buffer_.data() + end_, room, &got);
      if (!status.ok()) return status;
      if (got == 0) at_end_ = true;
      end_ += got;
      next_ += got;
    }
  }
  return Status::Ok();
}

Status RecordReader::Next(std::span<const uint8_t>* record) {
  *record = {};
  if (Status s = Fill(); !s.ok()) return s;
  size_t left = end_ - begin_;
  if (left == 0) return Status::Ok();
  if (left < record_size_) return Status::ShortRecord(file_.Name());
  *record = std::span<const uint8_t>(buffer_.data() + begin_, record_size_);
  begin_ += record_size_;
  return Status::Ok();
}

Status RecordReader::NextRecords(std::span<const uint8_t>* records) {
  *records = {};
  if (Status s = Fill(); !s.ok()) return s;
  size_t left = end_ - begin_;
  if (left == 0) return Status::Ok();
  if (left < record_size_) return Status::ShortRecord(file_.Name());
  size_t whole = left - left % record_size_;
  *records = std::span<const uint8_t>(buffer_.data() + begin_, whole);
  begin_ += whole;
  return Status::Ok();
}

}  // namespace logtally
