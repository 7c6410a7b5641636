#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <map>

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
    std::optional<char> current_drive = std::nullopt;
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
      {"C:\\RA\\\\TXT\\LOGTALLY.ASC", "/srv/c/RA//TXT/LOGTALLY.ASC"},
      // A path that starts with "/" is a host path, whatever the current drive.
      {"/usr/bin\\Config.Ra", "/usr/bin/Config.Ra"},
      {"/usr/bin\\Config.Ra", "/usr/bin/Config.Ra", 'C'},
      // Rooted with "\" and no drive: on the current drive, nowhere without
      // one, and never above its root.
      {"\\Lastcall.Bbs", "/srv/c/Lastcall.Bbs", 'C'},
      {"\\Lastcall.Bbs", nullptr},
      {"\\", "/srv/c/", 'C'},
      {"\\..\\..\\etc\\passwd", "/srv/c/etc/passwd", 'C'},
      {"\\X", "/srv/d//X", 'D'},
      {"\\RA\\CONFIG.RA", nullptr, 'E'},
      {"RA\\CONFIG.RA", "RA/CONFIG.RA", 'C'},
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
    std::optional<std::string> host = TranslateDosPath(c.dos, Drives, c.current_drive);
    if (c.host == nullptr) {
      EXPECT_FALSE(host.has_value()) << c.dos;
    } else {
      EXPECT_EQ(host.value_or("<none>"), c.host) << c.dos;
    }
  }
}

// The current drive is the one whose directory holds the current directory,
// the deepest of drives that nest.
TEST(DriveHoldingTest, Table) {
  std::map<char, std::string> nested = {{'C', "/srv/c"}, {'D', "/srv/c/d"}, {'E', "/srv/cc"},
                                        {'F', ""},       {'H', "/srv/c/"},  {'R', "relative"}};
  std::map<char, std::string> with_root = nested;
  with_root['G'] = "/";
  struct Case {
    const char* cwd;
    bool with_root;
    std::optional<char> drive;
  } cases[] = {
      {"/srv/c/RA", false, 'C'},  // C and H are one directory: the first letter
      {"/srv/c", false, 'C'},
      {"/srv/c/", false, 'C'},
      {"/srv/c/d/x", false, 'D'},
      {"/srv/c/dd", false, 'C'},
      {"/srv/cc/RA", false, 'E'},
      {"/srv/cx", false, std::nullopt},
      {"/srv", false, std::nullopt},
      {"/srv/cx", true, 'G'},
      {"/srv/c/d", true, 'D'},
      {"/", true, 'G'},
  };
  for (const Case& c : cases) {
    const std::map<char, std::string>& roots = c.with_root ? with_root : nested;
    DriveMap map = [&roots](char d) -> std::optional<std::string> {
      auto it = roots.find(d);
      if (it == roots.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(DriveHolding(c.cwd, map), c.drive) << c.cwd << (c.with_root ? " with /" : "");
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

  // A path rooted with "\\": on the drive of the current directory, or
  // leading nowhere, with what to do, when no drive holds it.
  EXPECT_EQ(files.Locate("\\LOGTALLY.ASC"),
            (HostLocation{"", "",
                          "no drive holds the current directory /cwd, and a path that starts with \\ is "
                          "on the current drive",
                          "start logtally in the directory of a drive (LOGTALLY_DRIVE_X), or write the path "
                          "with its drive letter"}));
  files.cwd = "/srv/c/RA";
  EXPECT_EQ(files.Locate("\\RA\\CONFIG.RA"), (HostLocation{"/srv/c/RA/CONFIG.RA", "", "", ""}));
  EXPECT_EQ(files.Locate("\\TXT\\LOGTALLY.ASC"), (HostLocation{"/srv/c/TXT/LOGTALLY.ASC", "/srv/c/TXT", "", ""}));
}

// What is wrong with a drive, where the host's drives are only what maps
// them (POSIX, the memory file system) and where the letters are the
// host's own (Windows).
TEST(DriveTroubleTest, Table) {
  auto drives = [](char drive) -> std::optional<std::string> {
    switch (drive) {
      case 'C': return "/srv/c";
      case 'T': return "~/dosemu";
      case 'M': return "/srv/missing";
      case 'N': return "";
      default: return std::nullopt;
    }
  };
  DriveHost mapped_only;
  mapped_only.root_exists = [](const std::string& root) { return root != "/srv/missing"; };
  DriveHost own = mapped_only;
  own.own_drives = true;
  own.has_drive = [](char drive) { return drive == 'D'; };
  struct Case {
    const char* dos;
    const DriveHost* host;
    bool leads;  // to a host path
    const char* problem;
    const char* remedy;
  } cases[] = {
      {"C:\\RA", &mapped_only, true, "", ""},
      {"RA\\CONFIG.RA", &mapped_only, true, "", ""},
      {"D:\\RA", &mapped_only, false, "drive D: is not mapped", "set LOGTALLY_DRIVE_D to the host directory of D:"},
      {"n:\\RA", &mapped_only, false, "drive N: is not mapped", "set LOGTALLY_DRIVE_N to the host directory of N:"},
      {"T:\\RA", &mapped_only, true, "'~' in LOGTALLY_DRIVE_T is not expanded by cron", "write the full path"},
      {"M:\\RA", &mapped_only, true, "LOGTALLY_DRIVE_M is /srv/missing, which does not exist",
       "set it to the host directory of M:"},
      {"C:\\RA", &own, true, "", ""},
      {"D:\\RA", &own, true, "", ""},
      {"Q:\\RA", &own, false, "drive Q: does not exist", "set LOGTALLY_DRIVE_Q to the directory of Q:"},
      {"T:\\RA", &own, true, "", ""},
      {"M:\\RA", &own, true, "LOGTALLY_DRIVE_M is /srv/missing, which does not exist",
       "set it to the directory of M:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dos) + (c.host == &own ? " (own drives)" : ""));
    HostLocation where;
    EXPECT_EQ(DriveTrouble(c.dos, drives, *c.host, &where), c.leads);
    EXPECT_EQ(where.problem, c.problem);
    EXPECT_EQ(where.remedy, c.remedy);
    EXPECT_EQ(where.host_path, "");
  }
}

}  // namespace
}  // namespace logtally
