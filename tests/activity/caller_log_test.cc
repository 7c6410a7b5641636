#include "activity/caller_log.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bbs_records.h"
#include "support/fake_platform.h"

namespace logtally {
namespace {

using records::LastCall;

std::span<const uint8_t> Bytes(const std::string& record) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(record.data()), record.size());
}

std::optional<CallerEntry> Entry(const std::string& record, std::string_view sysop = "The Sysop",
                                 uint8_t exclude = 0) {
  return CallerFromRecord(Bytes(record), sysop, exclude);
}

LastCall Caller(std::string name) {
  LastCall c;
  c.name = std::move(name);
  c.location = "Amsterdam";
  return c;
}

TEST(CallerFromRecordTest, FieldFormats) {
  struct Case {
    const char* what;
    LastCall call;
    const char* field;
    std::string want;
  };
  auto with = [](auto change) {
    LastCall c = Caller("Ann Smith");
    change(c);
    return c;
  };
  const std::vector<Case> cases = {
      {"local log-on", with([](LastCall& c) { c.speed = 0; }), "baud", "Local "},
      {"speed", with([](LastCall& c) { c.speed = 2400; }), "baud", "2400  "},
      {"largest speed", with([](LastCall& c) { c.speed = 65535; }), "baud", "65535 "},
      {"line 7", with([](LastCall& c) { c.line = 7; }), "line", "7  "},
      {"line 255", with([](LastCall& c) { c.line = 255; }), "line", "255"},
      {"times cut to 4", with([](LastCall& c) { c.times = 12345; }), "times", "1234"},
      {"times padded", with([](LastCall& c) { c.times = 7; }), "times", "7   "},
      {"negative times", with([](LastCall& c) { c.times = -5; }), "times", "-5  "},
      {"short name padded", with([](LastCall&) {}), "name", "Ann Smith            "},
      {"30-character name cut",
       with([](LastCall& c) { c.name = "abcdefghijklmnopqrstuvwxyz0123"; }), "name",
       "abcdefghijklmnopqrstu"},
      {"25-character location cut",
       with([](LastCall& c) { c.location = "ABCDEFGHIJKLMNOPQRSTUVWXY"; }), "location",
       "ABCDEFGHIJKLMNOPQRSTU"},
      {"empty location", with([](LastCall& c) { c.location = ""; }), "location",
       std::string(21, ' ')},
      {"log-on as held", with([](LastCall& c) { c.log_on = "9:05"; }), "logon", "9:05"},
      {"log-off as held", with([](LastCall& c) { c.log_off = "23:59"; }), "logoff", "23:59"},
      {"high bytes kept", with([](LastCall& c) { c.name = "J\x94rg \x9A"; }), "name",
       "J\x94rg \x9A" + std::string(15, ' ')},
  };
  for (const Case& c : cases) {
    std::optional<CallerEntry> e = Entry(records::Encode(c.call));
    ASSERT_TRUE(e) << c.what;
    std::string field = c.field;
    std::string got = field == "baud"       ? e->baud_rate.str()
                      : field == "line"     ? e->line.str()
                      : field == "times"    ? e->times.str()
                      : field == "name"     ? e->name.str()
                      : field == "location" ? e->location.str()
                      : field == "logon"    ? e->log_on.str()
                                            : e->log_off.str();
    EXPECT_EQ(got, c.want) << c.what;
  }
}

// A length byte above its field's capacity is the capacity: the text stays
// inside its field and the record.
TEST(CallerFromRecordTest, LengthBytesAboveCapacity) {
  std::string record = records::Encode(Caller(""));
  records::PutText(record, 1, 35, std::string(35, 'n'), 200);
  records::PutText(record, 73, 25, "ABCDEFGHIJKLMNOPQRSTUVWXY", 255);
  records::PutText(record, 105, 5, "08:15", 9);
  records::PutText(record, 111, 5, "08:45", 200);
  std::optional<CallerEntry> e = Entry(record);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name, std::string(21, 'n'));
  EXPECT_EQ(e->location, "ABCDEFGHIJKLMNOPQRSTU");
  EXPECT_EQ(e->log_on, "08:15");
  EXPECT_EQ(e->log_off, "08:45");
}

// Control bytes in caller text become blanks, widths unchanged.
TEST(CallerFromRecordTest, ControlBytesBecomeBlanks) {
  LastCall c = Caller(std::string("Bad\x1b[2J\x01Guy\x7f", 13));
  c.location = std::string("Tab\tNul\0End", 11);
  c.log_on =
      "\x01"
      "9:05";
  c.log_off =
      "10\x1b"
      "15";
  std::optional<CallerEntry> e = Entry(records::Encode(c));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name, "Bad [2J Guy " + std::string(9, ' '));
  EXPECT_EQ(e->location, "Tab Nul End" + std::string(10, ' '));
  EXPECT_EQ(e->log_on, " 9:05");
  EXPECT_EQ(e->log_off, "10 15");
}

// Any bytes at all: a kept record gives fields of their column widths with
// no control byte in them, a hidden one is never kept, and a piece shorter
// than a record gives nothing.
TEST(CallerFromRecordTest, ArbitraryRecords) {
  std::mt19937 random(1993);
  for (int i = 0; i < 20000; ++i) {
    std::string record(records::kLastCallSize, '\0');
    for (char& c : record) c = char(random());
    std::optional<CallerEntry> e = CallerFromRecord(Bytes(record), "The Sysop", 0);
    if ((record[117] & 1) != 0) {
      EXPECT_FALSE(e);
      continue;
    }
    ASSERT_TRUE(e);
    EXPECT_EQ(e->line.size(), 3u);
    EXPECT_EQ(e->name.size(), 21u);
    EXPECT_EQ(e->location.size(), 21u);
    EXPECT_EQ(e->baud_rate.size(), 6u);
    EXPECT_EQ(e->times.size(), 4u);
    EXPECT_LE(e->log_on.size(), 5u);
    EXPECT_LE(e->log_off.size(), 5u);
    for (std::string_view text :
         {e->name.view(), e->location.view(), e->log_on.view(), e->log_off.view()})
      for (char c : text) ASSERT_TRUE(uint8_t(c) >= 0x20 && uint8_t(c) != 0x7F) << int(uint8_t(c));
  }
  std::string whole = records::Encode(Caller("Ann Smith"));
  EXPECT_FALSE(CallerFromRecord(Bytes(whole).first(117), "", 0));
}

TEST(CallerFromRecordTest, Filters) {
  struct Case {
    const char* what;
    std::string name;
    uint8_t attribute;
    uint8_t exclude;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"sysop, exclusion off", "The Sysop", 0, 0, true},
      {"sysop, sysop excluded", "The Sysop", 0, 1, false},
      {"other caller, sysop excluded", "Ann Smith", 0, 1, true},
      {"sysop in other case, sysop excluded", "THE SYSOP", 0, 1, true},
      {"sysop with a trailing blank, sysop excluded", "The Sysop ", 0, 1, true},
      // The name as the record holds it is compared, before any blanking.
      {"control byte where the sysop has a blank, sysop excluded", "The\x01Sysop", 0, 1, true},
      {"sysop, everyone excluded (2)", "The Sysop", 0, 2, false},
      {"other caller, everyone excluded (2)", "Ann Smith", 0, 2, false},
      {"other caller, everyone excluded (255)", "Ann Smith", 0, 255, false},
      {"hidden caller, exclusion off", "Ann Smith", 0x01, 0, false},
      {"hidden caller, sysop excluded", "Ann Smith", 0x01, 1, false},
      {"hidden sysop, exclusion off", "The Sysop", 0x01, 0, false},
      {"other attribute bits ignored", "Ann Smith", 0xFE, 0, true},
  };
  for (const Case& c : cases) {
    LastCall call = Caller(c.name);
    call.attribute = c.attribute;
    EXPECT_EQ(Entry(records::Encode(call), "The Sysop", c.exclude).has_value(), c.kept) << c.what;
  }
}

class ReadTodaysCallersTest : public ::testing::Test {
 protected:
  ReadTodaysCallersTest() { fake_.files.drives['C'] = "/bbs"; }

  void WriteLog(const std::vector<LastCall>& calls, std::string extra = "") {
    std::string bytes;
    for (const LastCall& c : calls) bytes += records::Encode(c);
    fake_.files.AddFile("/bbs/RA/LASTCALL.BBS", bytes + extra);
  }

  Status Read(uint8_t exclude = 0) {
    return ReadTodaysCallers(fake_.platform(), "C:\\RA", "The Sysop", exclude, &lists_);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const CallerEntry& e : lists_.callers) names.push_back(e.name.str());
    return names;
  }

  FakePlatform fake_;
  ActivityLists lists_;
};

TEST_F(ReadTodaysCallersTest, AbsentFileGivesEmptyListWithoutOpening) {
  fake_.files.AddDir("/bbs/RA");
  lists_.caller_count = 9;  // left from nothing: the list starts anew
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(lists_.caller_count, 0u);
  EXPECT_TRUE(lists_.callers.empty());
  EXPECT_TRUE(fake_.files.opened.empty());
  EXPECT_TRUE(fake_.clock.sleeps_ms.empty());
}

TEST_F(ReadTodaysCallersTest, DirectoryUnderTheNameIsNoFile) {
  fake_.files.AddDir("/bbs/RA/Lastcall.Bbs");
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(lists_.caller_count, 0u);
  EXPECT_TRUE(fake_.files.opened.empty());
}

TEST_F(ReadTodaysCallersTest, SysopFilterOverAFile) {
  WriteLog({Caller("Ann Smith"), Caller("The Sysop"), Caller("Bob Jones")});
  const std::string pad12(12, ' ');
  struct Case {
    uint8_t exclude;
    std::vector<std::string> names;
  };
  for (const Case& c : std::vector<Case>{
           {0, {"Ann Smith" + pad12, "The Sysop" + pad12, "Bob Jones" + pad12}},
           {1, {"Ann Smith" + pad12, "Bob Jones" + pad12}},
           {2, {}},
       }) {
    ASSERT_TRUE(Read(c.exclude).ok());
    EXPECT_EQ(Names(), c.names) << "exclude_sysop " << int(c.exclude);
    EXPECT_EQ(lists_.caller_count, c.names.size()) << "exclude_sysop " << int(c.exclude);
  }
  // Opened read-only with deny-write sharing, under the name as resolved.
  ASSERT_FALSE(fake_.files.opened.empty());
  EXPECT_EQ(fake_.files.opened[0].first, "/bbs/RA/LASTCALL.BBS");
  EXPECT_EQ(fake_.files.opened[0].second, ShareMode::kDenyWrite);
  EXPECT_EQ(fake_.files.open_files, 0);
}

TEST_F(ReadTodaysCallersTest, HiddenCallerIsNotCounted) {
  LastCall hidden = Caller("Shy Person");
  hidden.attribute = 0x01;
  WriteLog({Caller("Ann Smith"), hidden, Caller("Bob Jones")});
  ASSERT_TRUE(Read(0).ok());
  EXPECT_EQ(lists_.caller_count, 2u);
  EXPECT_EQ(Names().size(), 2u);
}

TEST_F(ReadTodaysCallersTest, EmptyFile) {
  WriteLog({});
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(lists_.caller_count, 0u);
  EXPECT_EQ(fake_.files.opened.size(), 1u);
}

TEST_F(ReadTodaysCallersTest, CountsPast255) {
  std::vector<LastCall> calls(300, Caller("Ann Smith"));
  WriteLog(calls);
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(lists_.caller_count, 300u);
  EXPECT_EQ(lists_.callers.size(), 300u);
}

TEST_F(ReadTodaysCallersTest, TrailingPieceIsError100) {
  WriteLog({Caller("Ann Smith"), Caller("Bob Jones")}, std::string(117, 'x'));
  Status s = Read();
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(s.is_fatal());
  EXPECT_EQ(s.error_number(), 100);
  EXPECT_EQ(fake_.files.open_files, 0);
}

TEST_F(ReadTodaysCallersTest, LockedFile) {
  WriteLog({Caller("Ann Smith")});
  fake_.files.Find("/bbs/RA/LASTCALL.BBS")->locked_for_attempts = 1;
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(lists_.caller_count, 1u);
  EXPECT_EQ(fake_.clock.sleeps_ms, std::vector<int>({50}));

  fake_.clock.sleeps_ms.clear();
  fake_.files.Find("/bbs/RA/LASTCALL.BBS")->locked_for_attempts = 3;
  Status s = Read();
  EXPECT_TRUE(s.is_fatal());
  EXPECT_EQ(s.error_number(), 250);
  EXPECT_EQ(fake_.clock.sleeps_ms, std::vector<int>({50, 50, 50}));
}

TEST_F(ReadTodaysCallersTest, DirectoryUsedAsStored) {
  // An empty directory puts the file in the root of the current drive: the
  // drive whose directory holds the current directory, never the host's
  // root.
  fake_.files.drives.clear();
  fake_.files.drives['C'] = "/c";
  fake_.files.cwd = "/c/RA";
  fake_.files.AddFile("/c/Lastcall.Bbs", records::Encode(Caller("Drive Caller")));
  fake_.files.AddFile("/Lastcall.Bbs", records::Encode(Caller("Host Caller")));
  ASSERT_TRUE(ReadTodaysCallers(fake_.platform(), "", "The Sysop", 0, &lists_).ok());
  EXPECT_EQ(lists_.caller_count, 1u);
  ASSERT_EQ(fake_.files.opened.size(), 1u);
  EXPECT_EQ(fake_.files.opened[0].first, "/c/Lastcall.Bbs");

  // Outside every drive there is no current drive, and no file to read.
  fake_.files.opened.clear();
  fake_.files.cwd = "/cwd";
  lists_ = {};
  ASSERT_TRUE(ReadTodaysCallers(fake_.platform(), "", "The Sysop", 0, &lists_).ok());
  EXPECT_EQ(lists_.caller_count, 0u);
  EXPECT_TRUE(fake_.files.opened.empty());
}

}  // namespace
}  // namespace logtally
