#ifndef LOGTALLY_PLATFORM_RECORD_READER_H_
#define LOGTALLY_PLATFORM_RECORD_READER_H_

#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace logtally {

// Reads fixed-size records from an input file in large blocks. A record is
// read whole or not at all: a trailing piece shorter than one record is
// error 100.
class RecordReader {
 public:
  RecordReader(InputFile& file, size_t record_size, size_t block_records = 0);

  // Sets *record to the next record and returns ok; at the end of the file
  // *record is empty.
  Status Next(std::span<const uint8_t>* record);

 private:
  InputFile& file_;
  size_t record_size_;
  std::vector<uint8_t> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_RECORD_READER_H_
