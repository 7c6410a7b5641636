// A NUL byte inside a path that the run writes or deletes through: the
// host would end the name there and touch another file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/posix/posix_files.h"
#include "support/run_binary.h"

namespace logtally {
namespace {

class NulPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "RA");
    std::ofstream(root_ / "RA" / "LASTCALL.BBS") << "callers";
  }

  std::string Victim() {
    std::ifstream in(root_ / "RA" / "LASTCALL.BBS");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  PosixFileSystem Files() {
    std::string root = root_.string();
    return PosixFileSystem([root](char d) -> std::optional<std::string> {
      if (d == 'C') return root;
      return std::nullopt;
    });
  }

  TempDir tmp_;
  std::filesystem::path root_{tmp_.path()};
};

TEST_F(NulPathTest, CreatingThroughANulIsRefusedAsPathNotFound) {
  PosixFileSystem files = Files();
  OutputTarget target;
  std::string path = std::string("C:\\RA\\LASTCALL.BBS") + '\0' + "\\LOGTALLY.ASC";
  Status status = files.ResolveOutput(path, &target);
  EXPECT_EQ(status.error_number(), kDosPathNotFound) << status.message();
  EXPECT_TRUE(target.file.empty());
  EXPECT_EQ(Victim(), "callers");
}

TEST_F(NulPathTest, DeletingThroughANulIsRefused) {
  PosixFileSystem files = Files();
  EXPECT_FALSE(files.Remove(std::string("C:\\RA\\LASTCALL.BBS") + '\0' + "x").ok());
  EXPECT_EQ(Victim(), "callers");
}

TEST_F(NulPathTest, ReadingThroughANulStillEndsTheNameThere) {
  // As a DOS program's ASCIIZ name would: NODEINC.RA names padded with NUL
  // bytes still name their file.
  PosixFileSystem files = Files();
  std::string path = std::string("C:\\RA\\LASTCALL.BBS") + '\0' + '\0';
  EXPECT_TRUE(files.IsFile(path).is_file());
  std::unique_ptr<InputFile> in;
  EXPECT_TRUE(files.OpenInput(path, ShareMode::kDenyWrite, &in).ok());
}

}  // namespace
}  // namespace logtally
