#ifndef LOGTALLY_PLATFORM_RECORD_READER_H_
#define LOGTALLY_PLATFORM_RECORD_READER_H_

#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace logtally {

// Reads fixed-size records from an input file in blocks of 256 KiB (a
// smaller file in one block of its own size and one record more). A record
// is read whole or not at all, however the host's reads cut the bytes: a
// trailing piece shorter than one record is error 100.
class RecordReader {
 public:
  RecordReader(InputFile& file, size_t record_size);
  // Reads the records from `begin` on, up to `end` (a whole number of
  // records further; kToTheEnd for the end of the file), through ReadAt,
  // in blocks of `block_bytes` (rounded to whole records): one part of a
  // file that threads read side by side.
  static constexpr uint64_t kToTheEnd = UINT64_MAX;
  RecordReader(InputFile& file, size_t record_size, uint64_t begin, uint64_t end, size_t block_bytes);

  // Sets *record to the next record and returns ok; at the end of the file
  // *record is empty.
  Status Next(std::span<const uint8_t>* record);
  // Sets *records to the whole records next in the buffer, at least one of
  // them, and returns ok; at the end of the file *records is empty.
  Status NextRecords(std::span<const uint8_t>* records);

 private:
  InputFile& file_;
  size_t record_size_;
  std::vector<uint8_t> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
  // Reading a part: the next offset to read, and where the part ends.
  bool in_parts_ = false;
  uint64_t next_ = 0;
  uint64_t limit_ = 0;

  // Fills the buffer when less than one record is left in it.
  Status Fill();
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_RECORD_READER_H_
