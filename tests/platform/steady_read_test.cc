#include "platform/steady_read.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace logtally {
namespace {

// A file whose stamp moves on at each of its first `changes` reads, as a
// file another program rewrites meanwhile.
class ChangingFile : public InputFile {
 public:
  ChangingFile(int* changes, int* opens) : changes_(changes), name_("/bbs/RA/LASTCALL.BBS") { ++*opens; }
  Status Read(uint8_t*, size_t, size_t* got) override {
    *got = 0;
    if (*changes_ > 0) {
      --*changes_;
      ++stamp_.modified_ns;
    }
    return Status::Ok();
  }
  Status Seek(uint64_t) override { return Status::Ok(); }
  uint64_t Size() const override { return 0; }
  Status Stamp(FileStamp* now) override {
    *now = stamp_;
    return Status::Ok();
  }
  const std::string& Name() const override { return name_; }

 private:
  int* changes_;
  std::string name_;
  FileStamp stamp_;
};

TEST(SteadyReadTest, AFileThatChangesIsReadAgainUpToThreeTimes) {
  const struct {
    int changes;  // reads during which the file changes
    int reads;
    int error;
    bool read_fails;  // each read fails as a record cut short would
  } cases[] = {
      {0, 1, 0, false}, {1, 2, 0, false}, {2, 3, 0, false}, {3, 3, kDosReadError, false},
      // A failed read of a changing file is made again; of a steady one it
      // is the result.
      {1, 2, kDosReadError, true}, {0, 1, kDosReadError, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.changes) + " changes" + (c.read_fails ? ", reads fail" : ""));
    int changes = c.changes, opens = 0, reads = 0;
    std::unique_ptr<InputFile> file = std::make_unique<ChangingFile>(&changes, &opens);
    Status status = ReadSteadily(
        &file,
        [&](std::unique_ptr<InputFile>* again) {
          *again = std::make_unique<ChangingFile>(&changes, &opens);
          return Status::Ok();
        },
        [&](InputFile& steady) {
          ++reads;
          uint8_t byte;
          size_t got;
          Status read = steady.Read(&byte, 1, &got);
          return c.read_fails ? Status::ShortRecord(steady.Name()) : read;
        });
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(opens, c.reads);
    EXPECT_EQ(status.error_number(), c.error);
    if (c.changes == 3) {
      EXPECT_NE(status.message().find("/bbs/RA/LASTCALL.BBS"), std::string::npos) << status.message();
      EXPECT_NE(status.message().find("changed it while it was read"), std::string::npos) << status.message();
    }
  }
}

}  // namespace
}  // namespace logtally
