#include "platform/posix/listing_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/file_replacement.h"
#include "support/fake_platform.h"
#include "platform/posix/posix_files.h"
#include "support/run_binary.h"

namespace logtally {
namespace {

class ListingCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "RA");
    std::ofstream(root_ / "RA" / "Config.Ra") << "x";
    std::ofstream(root_ / "RA" / "config.RA") << "x";
    std::filesystem::create_directory_symlink("RA", root_ / "Link");
  }
  TempDir tmp_;
  std::filesystem::path root_{tmp_.path()};
};

TEST_F(ListingCacheTest, EachDirectoryIsListedOnceWhateverItsName) {
  std::string root = root_.string();
  PosixFileSystem files([root](char d) -> std::optional<std::string> {
    if (d == 'C') return root;
    return std::nullopt;
  });
  struct Case {
    const char* dos;
    const char* resolved;
  };
  for (const Case& c : {Case{"C:\\RA\\CONFIG.RA", "RA/Config.Ra"}, Case{"C:\\RA\\config.ra", "RA/Config.Ra"},
                        Case{"C:\\RA\\NODELIST", "RA/NODELIST"}, Case{"C:\\link\\config.ra", "Link/Config.Ra"},
                        Case{"C:\\RA\\config.RA", "RA/config.RA"}})
    EXPECT_EQ(files.HostPathOf(c.dos), root + "/" + c.resolved) << c.dos;
  // The root (for "link") and RA, which "Link" names too.
  EXPECT_EQ(files.listings_made(), 2);

  // The listing is kept: a name that appears behind the run's back is not
  // in it, while an exact name is asked of the host.
  std::ofstream(root_ / "RA" / "New.Dat") << "x";
  EXPECT_EQ(files.HostPathOf("C:\\RA\\NEW.DAT"), root + "/RA/NEW.DAT");
  EXPECT_EQ(files.HostPathOf("C:\\RA\\New.Dat"), root + "/RA/New.Dat");
  // The run's own change is seen.
  ASSERT_TRUE(files.Remove("C:\\Link\\config.RA").ok());
  EXPECT_EQ(files.HostPathOf("C:\\RA\\NEW.DAT"), root + "/RA/New.Dat");
  EXPECT_EQ(files.listings_made(), 3);
  // A file is no directory to list.
  EXPECT_TRUE(files.IsFile("C:\\RA\\CONFIG.RA\\X").absent());
  EXPECT_EQ(files.listings_made(), 3);
}

// The file system's own changes are seen by the names it resolves next: a
// report created under one spelling is the one a second spelling replaces.
TEST_F(ListingCacheTest, FilesCreatedOrDeletedByTheRunAreSeen) {
  std::string root = root_.string();
  PosixFileSystem files([root](char d) -> std::optional<std::string> {
    if (d == 'C') return root;
    return std::nullopt;
  });
  EXPECT_TRUE(files.IsFile("C:\\RA\\logtally.asc").absent());  // the directory is listed
  FakeClock clock;
  for (const char* name : {"C:\\RA\\logtally.asc", "C:\\RA\\LOGTALLY.ASC"}) {
    FileReplacement replacement(files, clock);
    OutputFile* out = nullptr;
    ASSERT_TRUE(replacement.Add(name, &out).ok());
    ASSERT_TRUE(replacement.Commit().ok());
  }
  EXPECT_FALSE(std::filesystem::exists(root_ / "RA" / "LOGTALLY.ASC"));
  EXPECT_TRUE(std::filesystem::exists(root_ / "RA" / "logtally.asc"));

  ASSERT_TRUE(files.Remove("C:\\RA\\LOGTALLY.ASC").ok());
  EXPECT_TRUE(files.IsFile("C:\\RA\\LOGTALLY.ASC").absent());
}

// A listing the host fails to make (here a link loop, ELOOP) is no empty
// directory: the failure is handed back, and the directory is listed again
// at the next question, once it can be. A directory the run makes lists.
TEST_F(ListingCacheTest, OnlyListingsThatSucceededAreKept) {
  PosixHost host;
  std::string dir = (root_ / "DB").string();
  std::filesystem::create_symlink("DB", root_ / "DB");
  std::vector<std::string> names;
  Status failed = host.List(HostPath(dir), Listing::kAllNames, &names);
  EXPECT_EQ(failed.error_number(), kDosPathNotFound) << failed.message();
  EXPECT_NE(failed.message().find(dir), std::string::npos);

  std::filesystem::remove(root_ / "DB");
  std::filesystem::create_directory(root_ / "DB");
  std::ofstream(root_ / "DB" / "DBRIDGE.DL1") << "x";
  ASSERT_TRUE(host.List(HostPath(dir), Listing::kAllNames, &names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"DBRIDGE.DL1"});

  std::string made = (root_ / "DB" / "HISTORY").string();
  EXPECT_FALSE(host.List(HostPath(made), Listing::kAllNames, &names).ok());
  ASSERT_TRUE(host.MakeDirectory(HostPath(made)).ok());
  EXPECT_TRUE(host.List(HostPath(made), Listing::kAllNames, &names).ok());
  EXPECT_TRUE(names.empty());
}

// Through the file system: a name behind a failing look is failed, not
// absent, and stops what asks for it with the failure's number.
TEST_F(ListingCacheTest, AFailingLookIsNoMissingFile) {
  std::string root = root_.string();
  PosixFileSystem files([root](char d) -> std::optional<std::string> {
    if (d == 'C') return root;
    return std::nullopt;
  });
  std::filesystem::create_symlink("NODELIST", root_ / "NODELIST");
  FileState state = files.IsFile("C:\\NODELIST\\NODEINC.RA");
  EXPECT_TRUE(state.failed());
  EXPECT_EQ(state.status().error_number(), kDosPathNotFound);
  std::unique_ptr<InputFile> in;
  EXPECT_EQ(files.OpenInput("C:\\NODELIST\\nodeinc.ra", ShareMode::kDenyWrite, &in).error_number(),
            kDosPathNotFound);
  EXPECT_TRUE(files.IsFile("C:\\RA\\NODEINC.RA").absent());
  EXPECT_TRUE(files.IsFile("C:\\RA\\config.ra").is_file());
}

}  // namespace
}  // namespace logtally

namespace logtally {
namespace {

// A listing that cannot be made says why, asked once or again: a name that
// is not there is missing, not "Not a directory".
TEST(ListingCacheReasonTest, AMissingDirectoryIsNamedMissingAndAFileNotADirectory) {
  TempDir tmp;
  const std::string root = tmp.path();
  std::ofstream(root + "/file") << "x";
  ListingCache cache;
  std::vector<std::string> names;
  for (int asked = 0; asked < 2; ++asked) {
    Status missing = cache.List(root + "/none/", &names);
    EXPECT_EQ(missing.error_number(), kDosPathNotFound) << missing.message();
    EXPECT_NE(missing.message().find("No such file or directory"), std::string::npos) << missing.message();
    Status file = cache.List(root + "/file", &names);
    EXPECT_NE(file.message().find("Not a directory"), std::string::npos) << file.message();
  }
}

}  // namespace
}  // namespace logtally
