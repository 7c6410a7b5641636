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
  ListingCache cache;
  std::string root = root_.string();
  struct Case {
    const char* path;
    const char* resolved;
  };
  for (const Case& c : {Case{"RA/CONFIG.RA", "RA/Config.Ra"}, Case{"RA/config.ra", "RA/Config.Ra"},
                        Case{"RA/NODELIST", "RA/NODELIST"}, Case{"link/config.ra", "Link/Config.Ra"},
                        Case{"RA/config.RA", "RA/config.RA"}})
    EXPECT_EQ(ResolveCase(root + "/" + c.path, cache), root + "/" + c.resolved) << c.path;
  // The root (for "link") and RA, which "Link" names too.
  EXPECT_EQ(cache.listings_made(), 2);

  // The listing is kept: a name that appears behind the run's back is not
  // in it, while an exact name is asked of the host.
  std::ofstream(root_ / "RA" / "New.Dat") << "x";
  EXPECT_EQ(ResolveCase(root + "/RA/NEW.DAT", cache), root + "/RA/NEW.DAT");
  EXPECT_EQ(ResolveCase(root + "/RA/New.Dat", cache), root + "/RA/New.Dat");
  cache.Changed(root + "/Link/New.Dat");
  EXPECT_EQ(ResolveCase(root + "/RA/NEW.DAT", cache), root + "/RA/New.Dat");
  EXPECT_EQ(cache.listings_made(), 3);

  EXPECT_EQ(cache.FindIgnoringCase(root + "/RA/Config.Ra", "x"), std::nullopt);  // not a directory
  EXPECT_EQ(cache.FindIgnoringCase(root + "/None", "x"), std::nullopt);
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
// at the next question, once it can be.
TEST_F(ListingCacheTest, OnlyListingsThatSucceededAreKept) {
  ListingCache cache;
  std::string dir = (root_ / "DB").string();
  std::filesystem::create_symlink("DB", root_ / "DB");
  EXPECT_EQ(cache.FindIgnoringCase(dir, "dbridge.dl1"), std::nullopt);
  ListingCache::Trouble trouble = cache.TakeTrouble();
  EXPECT_EQ(trouble.failed.error_number(), kDosPathNotFound) << trouble.failed.message();
  EXPECT_NE(trouble.failed.message().find(dir), std::string::npos);
  EXPECT_TRUE(cache.TakeTrouble().failed.ok()) << "taken once";

  std::filesystem::remove(root_ / "DB");
  std::filesystem::create_directory(root_ / "DB");
  std::ofstream(root_ / "DB" / "DBRIDGE.DL1") << "x";
  EXPECT_EQ(cache.FindIgnoringCase(dir, "dbridge.dl1"), "DBRIDGE.DL1");
  EXPECT_TRUE(cache.TakeTrouble().failed.ok());
  // "Does not exist" is an answer.
  EXPECT_EQ(cache.FindIgnoringCase((root_ / "None").string(), "x"), std::nullopt);
  EXPECT_FALSE(cache.Exists((root_ / "None" / "x").string()));
  EXPECT_TRUE(cache.TakeTrouble().failed.ok());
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
