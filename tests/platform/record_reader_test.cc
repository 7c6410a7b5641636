#include "platform/record_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace logtally {
namespace {

// A file whose reads come back short in a given pattern: read i gives at
// most pattern[i % size] bytes (0: as many as asked), and read `fail_at`
// (counted from 0) fails.
class ShortReadFile : public InputFile {
 public:
  ShortReadFile(std::vector<uint8_t> bytes, uint64_t size, std::vector<size_t> pattern, int fail_at)
      : bytes_(std::move(bytes)), size_(size), pattern_(std::move(pattern)), fail_at_(fail_at) {}

  Status Read(uint8_t* buffer, size_t size, size_t* got) override {
    *got = 0;
    int call = calls_++;
    if (call == fail_at_) return Status::HostFailure(kDosReadError, FileOperation::kRead, name_, "I/O error");
    size_t most = pattern_.empty() ? 0 : pattern_[size_t(call) % pattern_.size()];
    size_t n = std::min(size, bytes_.size() - at_);
    if (most != 0) n = std::min(n, most);
    std::copy_n(bytes_.begin() + long(at_), n, buffer);
    at_ += n;
    *got = n;
    return Status::Ok();
  }
  Status Seek(uint64_t offset) override {
    at_ = size_t(std::min<uint64_t>(offset, bytes_.size()));
    return Status::Ok();
  }
  uint64_t Size() const override { return size_; }
  const std::string& Name() const override { return name_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t size_;
  std::vector<size_t> pattern_;
  int fail_at_;
  size_t at_ = 0;
  int calls_ = 0;
  std::string name_ = "/bbs/RA/LASTCALL.BBS";
};

// Bytes that differ from record to record and within one, so that a record
// read from the wrong place shows.
std::vector<uint8_t> Bytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i % 251);
  return bytes;
}

constexpr size_t kBlock = 256 * 1024;  // the reader's block
constexpr size_t kLastCall = 118;      // a record that does not divide the block
constexpr size_t kPerBlock = kBlock / kLastCall;

struct Case {
  const char* what;
  size_t bytes;                 // the file's length
  size_t record_size;
  std::vector<size_t> pattern;  // most bytes per read, in turn
  int fail_at = -1;             // the read that fails, none when -1
  uint64_t size_at_open = ~uint64_t(0);  // what Size() says; the length when ~0
  size_t records;               // the whole records given before the end or the failure
  const char* failure = nullptr;  // the message of the failure, if any
};

const char kShort[] = "cannot read /bbs/RA/LASTCALL.BBS: file ends inside a record (error 100)";
const char kFailed[] = "cannot read /bbs/RA/LASTCALL.BBS: I/O error (error 100)";

const Case kCases[] = {
    {"an empty file", 0, 10, {}, -1, ~uint64_t(0), 0},
    {"whole records in one read", 30, 10, {}, -1, ~uint64_t(0), 3},
    {"one byte a read", 30, 10, {1}, -1, ~uint64_t(0), 3},
    {"a record split across two reads", 40, 10, {7, 13}, -1, ~uint64_t(0), 4},
    {"reads longer than a record, cut in its middle", 60, 10, {25}, -1, ~uint64_t(0), 6},
    {"a partial record at the end", 23, 10, {}, -1, ~uint64_t(0), 2, kShort},
    {"a partial record at the end, read a byte at a time", 23, 10, {1}, -1, ~uint64_t(0), 2, kShort},
    {"only a piece shorter than a record", 9, 10, {4}, -1, ~uint64_t(0), 0, kShort},
    {"two blocks and more, the reads cut anywhere", kLastCall * (2 * kPerBlock + 5), kLastCall, {1000, 37}, -1,
     ~uint64_t(0), 2 * kPerBlock + 5},
    {"a partial record after two blocks", kLastCall * (2 * kPerBlock + 1) + 17, kLastCall, {}, -1,
     ~uint64_t(0), 2 * kPerBlock + 1, kShort},
    {"a file grown since it was opened", 50, 10, {}, -1, 20, 5},
    {"a file grown past a block since it was opened", kLastCall * (kPerBlock + 3), kLastCall, {4096}, -1,
     kLastCall * 2, kPerBlock + 3},
    {"a failed first read", 30, 10, {}, 0, ~uint64_t(0), 0, kFailed},
    {"a failed read inside the first block", 30, 10, {10}, 2, ~uint64_t(0), 0, kFailed},
    {"a failed read after the first block", kLastCall * (kPerBlock + 4), kLastCall, {}, 1, ~uint64_t(0),
     kPerBlock, kFailed},
};

// What a reader gave: the bytes of its records, in order, and how it ended.
struct Outcome {
  std::vector<uint8_t> bytes;
  Status end;
};

std::unique_ptr<ShortReadFile> FileOf(const Case& c) {
  uint64_t size = c.size_at_open == ~uint64_t(0) ? c.bytes : c.size_at_open;
  return std::make_unique<ShortReadFile>(Bytes(c.bytes), size, c.pattern, c.fail_at);
}

void ExpectOutcome(const Case& c, const Outcome& got) {
  std::vector<uint8_t> all = Bytes(c.bytes);
  std::vector<uint8_t> expected(all.begin(), all.begin() + long(c.records * c.record_size));
  EXPECT_EQ(got.bytes.size(), expected.size());
  EXPECT_TRUE(got.bytes == expected) << "the records' bytes";
  if (c.failure == nullptr) {
    EXPECT_TRUE(got.end.ok()) << got.end.message();
  } else {
    EXPECT_FALSE(got.end.is_fatal());
    EXPECT_EQ(got.end.error_number(), kDosReadError);
    EXPECT_EQ(got.end.message(), c.failure);
    EXPECT_EQ(got.end.file(), "/bbs/RA/LASTCALL.BBS");
  }
}

TEST(RecordReaderTest, NextGivesWholeRecordsHoweverTheReadsCutThem) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ShortReadFile> file = FileOf(c);
    RecordReader reader(*file, c.record_size);
    Outcome got;
    for (;;) {
      std::span<const uint8_t> record;
      got.end = reader.Next(&record);
      if (!got.end.ok()) {
        EXPECT_TRUE(record.empty());
        break;
      }
      if (record.empty()) break;
      ASSERT_EQ(record.size(), c.record_size);
      got.bytes.insert(got.bytes.end(), record.begin(), record.end());
    }
    ExpectOutcome(c, got);
    // The end, once found, stays.
    std::span<const uint8_t> after;
    if (got.end.ok()) {
      EXPECT_TRUE(reader.Next(&after).ok());
      EXPECT_TRUE(after.empty());
    }
  }
}

TEST(RecordReaderTest, NextRecordsGivesRunsOfWholeRecords) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ShortReadFile> file = FileOf(c);
    RecordReader reader(*file, c.record_size);
    Outcome got;
    for (;;) {
      std::span<const uint8_t> records;
      got.end = reader.NextRecords(&records);
      if (!got.end.ok()) {
        EXPECT_TRUE(records.empty());
        break;
      }
      if (records.empty()) break;
      ASSERT_EQ(records.size() % c.record_size, 0u);
      got.bytes.insert(got.bytes.end(), records.begin(), records.end());
    }
    ExpectOutcome(c, got);
  }
}

// Records from the reader mixed with records one at a time: both take
// from the same place.
TEST(RecordReaderTest, NextAndNextRecordsShareTheirPlace) {
  ShortReadFile file(Bytes(50), 50, {3}, -1);
  RecordReader reader(file, 10);
  std::span<const uint8_t> record;
  ASSERT_TRUE(reader.Next(&record).ok());
  ASSERT_EQ(record.size(), 10u);
  EXPECT_EQ(record[0], 0);
  std::span<const uint8_t> rest;
  ASSERT_TRUE(reader.NextRecords(&rest).ok());
  ASSERT_EQ(rest.size(), 40u);
  EXPECT_EQ(rest[0], 10);
  EXPECT_EQ(rest[39], 49);
  ASSERT_TRUE(reader.NextRecords(&rest).ok());
  EXPECT_TRUE(rest.empty());
}

}  // namespace
}  // namespace logtally
