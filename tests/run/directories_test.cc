#include "run/directories.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace logtally {
namespace {

struct DirectoryCase {
  const char* name;
  std::map<std::string, std::string> vars;
  std::vector<std::string> files;  // host paths that exist
  std::string program_directory;
  const char* ra;       // expected ra_directory
  const char* dbridge;  // expected dbridge_directory
  int fatal;            // 0, 241 or 242
  char path_separator = ':';  // ';' as on a DOS or Windows host
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class LocateDirectoriesTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(LocateDirectoriesTest, FindsBothDirectories) {
  const DirectoryCase& c = GetParam();
  FakePlatform fake;
  fake.files.drives['C'] = "/c";
  fake.files.drives['D'] = "/d";
  for (const std::string& file : c.files) fake.files.AddFile(file, "x");
  fake.env.vars = c.vars;
  fake.env.program_directory = c.program_directory;
  fake.env.path_separator = c.path_separator;

  Directories dirs;
  Status status = LocateDirectories(fake.platform(), &dirs);
  if (c.fatal != 0) {
    EXPECT_TRUE(status.is_fatal());
    EXPECT_EQ(status.error_number(), c.fatal);
    return;
  }
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(dirs.ra_directory, c.ra);
  EXPECT_EQ(dirs.dbridge_directory, c.dbridge);
  EXPECT_TRUE(fake.files.opened.empty()) << "the search only looks for files";
}

const DirectoryCase kCases[] = {
    {"OwnVariableGetsASeparator", {{"LOGTALLY", "C:\\RA"}, {"DB", "C:\\DB"}}, {}, "", "C:\\RA\\", "C:\\DB\\", 0},
    {"OwnVariableEndingInSeparator", {{"LOGTALLY", "C:\\RA\\"}, {"DB", "C:\\DB\\"}}, {}, "", "C:\\RA\\", "C:\\DB\\", 0},
    {"DriveValueGetsASeparator", {{"LOGTALLY", "C:"}, {"DB", "D:"}}, {}, "", "C:\\", "D:\\", 0},
    // A host directory takes "/", a DOS one "\\", whatever it ends in.
    {"HostDirectoryGetsASlash", {{"LOGTALLY", "/srv/ra"}, {"DB", "x/"}}, {}, "", "/srv/ra/", "x/\\", 0},
    {"HostDirectoryEndingInSlash", {{"LOGTALLY", "/srv/ra/"}, {"DB", "/srv/db"}}, {}, "", "/srv/ra/", "/srv/db/", 0},
    {"OwnVariableBeatsPathAndRa",
     {{"LOGTALLY", "C:\\MINE"}, {"RA", "C:\\RAVAR"}, {"PATH", "C:\\RA"}, {"DB", "C:\\DB"}},
     {"/c/RA/Config.Ra"}, "", "C:\\MINE\\", "C:\\DB\\", 0},
    {"ConfigInCurrentDirectoryGivesEmpty", {{"DB", "C:\\DB"}}, {"/cwd/CONFIG.RA"}, "", "", "C:\\DB\\", 0},
    {"ConfigBesideTheProgram", {{"DB", "C:\\DB"}}, {"/opt/ra/config.ra"}, "/opt/ra/", "/opt/ra/", "C:\\DB\\", 0},
    {"ConfigOnPathElement", {{"PATH", "/usr/bin::/c/RA"}, {"DB", "C:\\DB"}}, {"/c/RA/CONFIG.RA"}, "", "/c/RA/", "C:\\DB\\", 0},
    {"PathElementEndingInSeparator", {{"PATH", "/usr/bin:/c/RA/"}, {"DB", "C:\\DB"}}, {"/c/RA/CONFIG.RA"}, "", "/c/RA/", "C:\\DB\\", 0},
    {"OneCharacterLastPathElement", {{"PATH", "/usr/bin:X"}, {"DB", "C:\\DB"}}, {"/cwd/X/Config.Ra"}, "", "X\\", "C:\\DB\\", 0},
    {"HostPathElement", {{"PATH", "/usr/bin:/srv/ra"}, {"DB", "C:\\DB"}}, {"/srv/ra/CONFIG.RA"}, "", "/srv/ra/", "C:\\DB\\", 0},
    {"RaVariableLast", {{"RA", "C:\\RA"}, {"PATH", "C:\\DOS"}, {"DB", "C:\\DB"}}, {}, "", "C:\\RA\\", "C:\\DB\\", 0},
    {"DbridgePrmBeatsDbAndDbridge",
     {{"LOGTALLY", "C:\\RA"}, {"PATH", "/c/MAILER"}, {"DB", "C:\\DB"}, {"DBRIDGE", "C:\\DBR"}},
     {"/c/MAILER/DBRIDGE.PRM"}, "", "C:\\RA\\", "/c/MAILER/", 0},
    {"DbBeatsDbridge", {{"LOGTALLY", "C:\\RA"}, {"DB", "C:\\DB"}, {"DBRIDGE", "C:\\DBR"}}, {}, "", "C:\\RA\\", "C:\\DB\\", 0},
    {"DbridgeAlone", {{"LOGTALLY", "C:\\RA"}, {"DBRIDGE", "C:\\DB"}}, {}, "", "C:\\RA\\", "C:\\DB\\", 0},
    {"EmptyVariablesDoNotCount", {{"LOGTALLY", ""}, {"RA", "C:\\RA"}, {"DB", ""}, {"DBRIDGE", "C:\\DB"}}, {}, "", "C:\\RA\\", "C:\\DB\\", 0},
    {"VariableNamesAreCaseInsensitive", {{"logtally", "C:\\RA"}, {"db", "C:\\DB"}}, {}, "", "C:\\RA\\", "C:\\DB\\", 0},
    {"OnlyRemoteAccessMissing", {{"DB", "C:\\DB"}}, {}, "", "", "", 241},
    {"OnlyDBridgeMissing", {{"LOGTALLY", "C:\\RA"}}, {}, "", "", "", 242},
    {"BothMissingGives242", {{"PATH", "C:\\DOS"}}, {}, "", "", "", 242},
    {"MarkerThatIsADirectoryDoesNotCount", {{"PATH", "/c/RA"}, {"DB", "C:\\DB"}}, {"/c/RA/CONFIG.RA/x"}, "", "", "", 241},
    // A host whose PATH is split at ";" keeps the drive letters of its
    // elements whole.
    {"SemicolonPathWithDrives", {{"PATH", "C:\\DOS;;D:\\MAILER\\;C:\\RA"}}, {"/c/RA/CONFIG.RA", "/d/MAILER/DBRIDGE.PRM"}, "", "C:\\RA\\", "D:\\MAILER\\", 0, ';'},
    {"SemicolonPathDoesNotSplitAtColons", {{"PATH", "C:\\RA"}, {"DB", "C:\\DB"}}, {"/c/RA/CONFIG.RA"}, "", "C:\\RA\\", "C:\\DB\\", 0, ';'},
    {"ColonPathSplitsADriveLetter", {{"PATH", "C:\\RA"}, {"DB", "C:\\DB"}}, {"/c/RA/CONFIG.RA"}, "", "", "", 241, ':'},
};

INSTANTIATE_TEST_SUITE_P(Cases, LocateDirectoriesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirectoryPartTest, KeepsUpToTheLastSeparator) {
  EXPECT_EQ(DirectoryPart("C:\\RA\\Config.Ra"), "C:\\RA\\");
  EXPECT_EQ(DirectoryPart("D:Config.Ra"), "D:");
  EXPECT_EQ(DirectoryPart("Config.Ra"), "");
  // A host directory keeps up to 255 characters.
  std::string deep = "\\" + std::string(200, 'a') + "\\" + std::string(100, 'b') + "\\Config.Ra";
  EXPECT_EQ(DirectoryPart(deep), deep.substr(0, 255));
}

}  // namespace
}  // namespace logtally
