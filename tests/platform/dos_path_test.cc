#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/posix_files.h"
#include "support/fake_platform.h"

namespace logtally {
namespace {

std::optional<std::string> Drives(char drive) {
  if (drive == 'C') return "/srv/c";
  if (drive == 'D') return "/srv/d/";
  return std::nullopt;
}

TEST(TranslateDosPathTest, Table) {
  struct Case {
    const char* dos;
    const char* host;  // nullptr: no such drive
  } cases[] = {
      {"C:\\RA\\CONFIG.RA", "/srv/c/RA/CONFIG.RA"},
      {"c:\\ra\\", "/srv/c/ra/"},
      {"C:", "/srv/c"},
      {"C:CONFIG.RA", "/srv/c/CONFIG.RA"},
      {"D:\\X", "/srv/d//X"},
      {"D:X", "/srv/d/X"},
      {"E:\\RA\\CONFIG.RA", nullptr},
      {"", "."},
      {"CONFIG.RA", "CONFIG.RA"},
      {"\\Lastcall.Bbs", "/Lastcall.Bbs"},
      {"C:\\RA\\\\TXT\\LOGTALLY.ASC", "/srv/c/RA//TXT/LOGTALLY.ASC"},
      {"/usr/bin\\Config.Ra", "/usr/bin/Config.Ra"},
      // ".." never leaves a drive: at its root it stays there, as on DOS.
      {"C:\\..\\ESCAPE", "/srv/c/ESCAPE"},
      {"C:\\RA\\..\\..\\..\\ESCAPE\\", "/srv/c/ESCAPE/"},
      {"C:..\\ESCAPE", "/srv/c/ESCAPE"},
      {"c:\\RA\\.\\..\\TXT", "/srv/c/TXT"},
      {"C:\\RA\\TXT\\..", "/srv/c/RA"},
      {"C:\\..", "/srv/c"},
      {"D:\\..\\X", "/srv/d//X"},
      {"C:\\RA/../../X", "/srv/c/X"},
      {"C:\\RA\\..X\\...", "/srv/c/RA/..X/..."},
  };
  for (const Case& c : cases) {
    std::optional<std::string> host = TranslateDosPath(c.dos, Drives);
    if (c.host == nullptr) {
      EXPECT_FALSE(host.has_value()) << c.dos;
    } else {
      EXPECT_EQ(host.value_or("<none>"), c.host) << c.dos;
    }
  }
}

// Where a DOS path leads, for the messages of a stop: the host path made
// absolute and resolved in letter case, the first directory missing on the
// way, and the drive's trouble with what to do about it.
TEST(LocateDosPathTest, Table) {
  MemoryFileSystem files;
  files.drives['C'] = "/srv/c";
  files.drives['T'] = "~/.dosemu/drive_c";
  files.drives['M'] = "/srv/missing";
  files.AddFile("/srv/c/RA/CONFIG.RA", "x");
  struct Case {
    const char* dos;
    HostLocation where;
  } cases[] = {
      {"c:\\ra\\config.ra", {"/srv/c/RA/CONFIG.RA", "", "", ""}},
      {"C:\\RA\\LASTCALL.BBS", {"/srv/c/RA/LASTCALL.BBS", "", "", ""}},
      {"C:\\RAX\\TXT\\LOGTALLY.ASC", {"/srv/c/RAX/TXT/LOGTALLY.ASC", "/srv/c/RAX", "", ""}},
      {"CONFIG.RA", {"/cwd/CONFIG.RA", "", "", ""}},
      {"E:\\RA\\CONFIG.RA",
       {"", "", "drive E: is not mapped", "set LOGTALLY_DRIVE_E to the host directory of E:"}},
      {"T:\\RA\\CONFIG.RA",
       {"/cwd/~/.dosemu/drive_c/RA/CONFIG.RA", "/cwd/~", "'~' in LOGTALLY_DRIVE_T is not expanded by cron",
        "write the full path"}},
      {"M:\\RA\\CONFIG.RA",
       {"/srv/missing/RA/CONFIG.RA", "/srv/missing", "LOGTALLY_DRIVE_M is /srv/missing, which does not exist",
        "set it to the host directory of M:"}},
  };
  for (const Case& c : cases) EXPECT_EQ(files.Locate(c.dos), c.where) << c.dos;
}

// The same resolution cases against the memory file system and the real one.
class ResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("logtally_resolve_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    for (const char* file : kFiles) {
      std::filesystem::path path = root_ / file;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path) << "x";
      memory_.AddFile("/drive" + std::string("/") + file, "x");
    }
    memory_.drives['C'] = "/drive";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  static constexpr const char* kFiles[] = {"RA/CONFIG.RA", "Bbs/lastcall.bbs",
                                           "Bbs/LastCall.Bbs", "Data/Mixed.Dat"};
  std::filesystem::path root_;
  MemoryFileSystem memory_;
};

TEST_F(ResolutionTest, CaseInsensitiveLookupOnBothFileSystems) {
  std::string root = root_.string();
  PosixFileSystem posix([&](char d) -> std::optional<std::string> {
    if (d == 'C') return root;
    return std::nullopt;
  });
  struct Case {
    const char* dos;
    bool is_file;
  } cases[] = {
      {"C:\\RA\\CONFIG.RA", true},    {"C:\\ra\\config.ra", true},
      {"c:\\Ra\\Config.Ra", true},    {"C:\\RA\\LASTCALL.BBS", false},
      {"C:\\BBS\\LASTCALL.BBS", true}, {"C:\\DATA\\MIXED.DAT", true},
      {"C:\\\\DATA\\\\mixed.dat", true}, {"C:\\RA", false},
      {"C:\\RA\\", false},            {"C:\\RA\\CONFIG.RA\\", false},
      {"C:\\NONE\\CONFIG.RA", false}, {"E:\\RA\\CONFIG.RA", false},
      {"", false},
      {"C:\\..\\RA\\CONFIG.RA", true}, {"C:\\ra\\..\\..\\Ra\\config.ra", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(memory_.IsFile(c.dos), c.is_file) << "memory " << c.dos;
    EXPECT_EQ(posix.IsFile(c.dos), c.is_file) << "posix " << c.dos;
  }
  // An exact-case match wins over another spelling of the same name.
  EXPECT_EQ(*posix.HostPath("C:\\Bbs\\LastCall.Bbs"), root + "/Bbs/LastCall.Bbs");
  EXPECT_EQ(*posix.HostPath("C:\\Bbs\\lastcall.bbs"), root + "/Bbs/lastcall.bbs");
  EXPECT_EQ(*memory_.HostPath("C:\\Bbs\\LastCall.Bbs"), "/drive/Bbs/LastCall.Bbs");
  // Also below a directory written in another letter case.
  EXPECT_EQ(*posix.HostPath("C:\\bbs\\lastcall.bbs"), root + "/Bbs/lastcall.bbs");
  EXPECT_EQ(*memory_.HostPath("C:\\BBS\\lastcall.bbs"), "/drive/Bbs/lastcall.bbs");
  // Otherwise the first case-insensitive match, in byte order.
  EXPECT_EQ(*posix.HostPath("C:\\BBS\\LASTCALL.BBS"), root + "/Bbs/LastCall.Bbs");
  EXPECT_EQ(*memory_.HostPath("C:\\BBS\\LASTCALL.BBS"), "/drive/Bbs/LastCall.Bbs");
}

}  // namespace
}  // namespace logtally
