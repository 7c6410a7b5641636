/*
 * Exercises the reading of the two mailer logs, DBRIDGE.DL1 for outbound and DBRIDGE.DL2 for
 * inbound sessions, from files built in memory. The tests encode records into a log, run the
 * reader with a lookup that makes up system names, and compare the listed rows, totals, errors and
 * waits. The reader passes over the first record of each log, so the logs here start with a filler
 * record, and it lists those that carry today's date. The last test reads the same logs in four
 * ways, on one thread and side by side, and expects the same outcome from each.
 */
#include "activity/dbridge_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "bbs_records.h"
#include "platform/forwarding_file_system.h"
#include "support/fake_platform.h"

namespace logtally {
namespace {

using records::MailLog;

// This has to be the day the fake platform's clock gives, or the records made by Today() would not
// be listed.
const std::string kToday = records::DateText(2026, 12, 22);
const std::string kYesterday = records::DateText(2026, 12, 21);

// One entry as "time|duration|address|remote_system|received|sent".
std::string Row(const MailSessionEntry& e) {
  return e.time.str() + "|" + e.duration.str() + "|" + e.address.str() + "|" + e.remote_system.str() +
         "|" + e.received.str() + "|" + e.sent.str();
}
std::vector<std::string> Rows(const ActivityList<MailSessionEntry>& list) {
  std::vector<std::string> rows;
  for (const MailSessionEntry& e : list) rows.push_back(Row(e));
  return rows;
}

// The direction is passed on to the encoder, so it must match the file the bytes are stored in:
// false for DL1, true for DL2.
std::string Log(const std::vector<MailLog>& records, bool inbound) {
  std::string bytes;
  for (const MailLog& m : records) bytes += records::Encode(m, inbound);
  return bytes;
}

// The fields not set here keep the defaults of MailLog, which show up in the expected rows as
// address 2:254/node and time 12:00. Note the order of the arguments: sent comes before received,
// while a row shows received first.
MailLog Today(int16_t node, int32_t seconds = 60, int32_t sent = 100, int32_t received = 200) {
  MailLog m;
  m.date = kToday;
  m.node = node;
  m.seconds = seconds;
  m.sent = sent;
  m.received = received;
  return m;
}

class DbridgeLogTest : public ::testing::Test {
 protected:
  DbridgeLogTest() {
    // Drive C is mapped to /c, so the reader's "C:\DB\" finds the files added under /c/DB. The
    // directory exists from the start, which leaves a log that is not added as a missing file in a
    // present directory.
    fake_.files.drives['C'] = "/c";
    fake_.files.AddDir("/c/DB");
    lookup_ = [this](const FidoAddress& a, SystemName* name) {
      std::string called = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" +
                           std::to_string(a.node) + "." + std::to_string(a.point);
      calls_.push_back(called);
      std::string text = "Sys " + called;
      // Names are padded with blanks to 22 characters, the width the expected rows show: "Sys
      // 2:254/1.0" is 13 characters and gets 9 blanks.
      text.resize(22, ' ');
      *name = text;
      return lookup_status_;
    };
  }
  void Outbound(const std::vector<MailLog>& records) { fake_.files.AddFile("/c/DB/DBRIDGE.DL1", Log(records, false)); }
  void Inbound(const std::vector<MailLog>& records) { fake_.files.AddFile("/c/DB/DBRIDGE.DL2", Log(records, true)); }
  Status Read() { return ReadTodaysMailSessions(fake_.platform(), "C:\\DB\\", lookup_, &lists_); }

  FakePlatform fake_;
  ActivityLists lists_;
  SystemNameFunction lookup_;
  std::vector<std::string> calls_;
  // Returned by each call of the lookup; a test sets it before Read() to make the first lookup
  // fail.
  Status lookup_status_;
};

TEST_F(DbridgeLogTest, FieldsOfOneSessionInBothDirections) {
  // Each case: one record of today after the first record, in both logs.
  struct Case {
    const char* what;
    // The time with control bytes is written as two adjacent literals because a hex escape takes
    // in all hex digits that follow: "\x015" would be one character.
    MailLog record;
    // Fields are cut to fixed widths, 8 for the duration, 14 for the address and 10 for a count:
    // 360000 seconds give 100:00.0, and INT32_MIN loses its last digit. The -65 seconds show as
    // 1092:15., which fits -1 minute held in 16 bits, as 65535 = 1092 * 60 + 15. Outbound rows
    // drop the sign of zone, net and node but keep that of the point; inbound rows show all four
    // as stored.
    std::string outbound, inbound;  // the rows without the name
  } cases[] = {
      {"plain", [] { MailLog m = Today(100, 3725, 1234, 5678); m.time = "0930"; return m; }(),
       "09:30|01:02.05|2:254/100     |      5678|      1234", "09:30|01:02.05|2:254/100     |      5678|      1234"},
      {"point", [] { MailLog m = Today(100, 0, 0, 0); m.point = 7; return m; }(),
       "12:00|00:00.00|2:254/100.7   |         0|         0", "12:00|00:00.00|2:254/100.7   |         0|         0"},
      {"negative net", [] { MailLog m = Today(100, 360000); m.net = -254; return m; }(),
       "12:00|100:00.0|2:254/100     |       200|       100", "12:00|100:00.0|2:-254/100    |       200|       100"},
      {"all negative", [] { MailLog m = Today(-100); m.zone = -2; m.net = -254; m.point = -7; return m; }(),
       "12:00|00:01.00|2:254/100.-7  |       200|       100", "12:00|00:01.00|-2:-254/-100.-|       200|       100"},
      {"extreme counts", Today(1, -65, 1234567890, INT32_MIN),
       "12:00|1092:15.|2:254/1       |-214748364|1234567890", "12:00|1092:15.|2:254/1       |-214748364|1234567890"},
      {"short time", [] { MailLog m = Today(1); m.time = "93"; return m; }(),
       "93:|00:01.00|2:254/1       |       200|       100", "93:|00:01.00|2:254/1       |       200|       100"},
      {"control bytes in the time", [] { MailLog m = Today(1); m.time = "1\x1B\x01" "5"; return m; }(),
       "1 : 5|00:01.00|2:254/1       |       200|       100", "1 : 5|00:01.00|2:254/1       |       200|       100"},
  };
  for (const Case& c : cases) {
    // Each case gets its own platform and lists, so neither files nor totals carry over from the
    // case before.
    FakePlatform fake;
    fake.files.drives['C'] = "/c";
    fake.files.AddFile("/c/DB/DBRIDGE.DL1", Log({Today(1), c.record}, false));
    fake.files.AddFile("/c/DB/DBRIDGE.DL2", Log({Today(1), c.record}, true));
    ActivityLists lists;
    ASSERT_TRUE(ReadTodaysMailSessions(fake.platform(), "C:\\DB\\", lookup_, &lists).ok()) << c.what;
    ASSERT_EQ(lists.outbound.sessions.size(), 1u) << c.what;
    ASSERT_EQ(lists.inbound.sessions.size(), 1u) << c.what;
    // The name is left out because the lookup builds it from the stored numbers, whose signs the
    // two directions show differently.
    auto without_name = [](const MailSessionEntry& e) {
      return e.time.str() + "|" + e.duration.str() + "|" + e.address.str() + "|" + e.received.str() + "|" +
             e.sent.str();
    };
    EXPECT_EQ(without_name(lists.outbound.sessions[0]), c.outbound) << c.what;
    EXPECT_EQ(without_name(lists.inbound.sessions[0]), c.inbound) << c.what;
  }
}

TEST_F(DbridgeLogTest, FirstRecordPassedOverAndOnlyTodaysListedInFileOrder) {
  MailLog yesterday = Today(9, 1000, 1000, 1000);
  yesterday.date = kYesterday;
  MailLog short_date = Today(8, 1000, 1000, 1000);
  // A date cut to five characters is a prefix of today's but not equal to it, so the record must
  // not be listed.
  short_date.date = kToday.substr(0, 5);
  // The records to be passed over carry 1000 or 5000 in each amount, so one taken by mistake would
  // show in the totals. The three listed ones give 10 + 20 + 30 = 60 seconds, 1 + 3 + 5 = 9 sent
  // and 2 + 4 + 6 = 12 received.
  Outbound({Today(99, 5000, 5000, 5000), Today(1, 10, 1, 2), yesterday, Today(2, 20, 3, 4), short_date,
            Today(3, 30, 5, 6)});
  ASSERT_TRUE(Read().ok());
  std::vector<std::string> rows = Rows(lists_.outbound.sessions);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "12:00|00:00.10|2:254/1       |Sys 2:254/1.0         |         2|         1");
  EXPECT_EQ(lists_.outbound.sessions[1].address, "2:254/2       ");
  EXPECT_EQ(lists_.outbound.sessions[2].address, "2:254/3       ");
  EXPECT_EQ(lists_.outbound.count, 3u);
  EXPECT_EQ(lists_.outbound.seconds, 60);
  EXPECT_EQ(lists_.outbound.sent, 9);
  EXPECT_EQ(lists_.outbound.received, 12);
  EXPECT_TRUE(lists_.inbound.sessions.empty());
  EXPECT_EQ(lists_.inbound.count, 0u);
  // The lookup is given the stored numbers once per listed session.
  EXPECT_EQ(calls_, (std::vector<std::string>{"2:254/1.0", "2:254/2.0", "2:254/3.0"}));
}

TEST_F(DbridgeLogTest, ASingleRecordOrLessListsNothing) {
  Outbound({Today(1)});
  // A log that ends within its first record counts as empty and gives no error, unlike one with a
  // partial record after whole ones.
  fake_.files.AddFile("/c/DB/DBRIDGE.DL2", "20 bytes of nothing.");
  ASSERT_TRUE(Read().ok());
  EXPECT_TRUE(lists_.outbound.sessions.empty());
  EXPECT_TRUE(lists_.inbound.sessions.empty());
  EXPECT_EQ(lists_.outbound.count + lists_.inbound.count, 0u);
  EXPECT_TRUE(calls_.empty());
  // The early end for a log without sessions must still close its file.
  EXPECT_EQ(fake_.files.open_files, 0);
}

TEST_F(DbridgeLogTest, NoOutboundLogButTodaysInboundSessions) {
  MailLog in = Today(100, 90, 7, 8);
  in.point = 7;
  // The same record stands twice and is listed and counted twice, since equal sessions are not
  // merged: 2 * 90 = 180 seconds.
  Inbound({Today(1), in, in});
  ASSERT_TRUE(Read().ok());
  EXPECT_TRUE(lists_.outbound.sessions.empty());
  EXPECT_EQ(lists_.outbound.count, 0u);
  EXPECT_EQ(lists_.outbound.seconds + lists_.outbound.sent + lists_.outbound.received, 0);
  ASSERT_EQ(lists_.inbound.sessions.size(), 2u);
  EXPECT_EQ(Row(lists_.inbound.sessions[0]),
            "12:00|00:01.30|2:254/100.7   |Sys 2:254/100.7       |         8|         7");
  EXPECT_EQ(lists_.inbound.count, 2u);
  EXPECT_EQ(lists_.inbound.seconds, 180);
  EXPECT_EQ(lists_.inbound.sent, 14);
  EXPECT_EQ(lists_.inbound.received, 16);
  // A missing log is accepted at once; the waits are for a locked one.
  EXPECT_TRUE(fake_.clock.sleeps_ms.empty());
}

// The totals are exact sums past 32 bits, where they once wrapped (the
// negative counts of a garbled record as they stand).
TEST_F(DbridgeLogTest, TotalsAreExactPast32Bits) {
  Outbound({Today(1), Today(1, INT32_MAX, INT32_MAX, INT32_MIN), Today(2, 2, 2, -1)});
  ASSERT_TRUE(Read().ok());
  // The cast makes the addition 64-bit, as INT32_MAX + 2 would overflow an int. The 60 seconds of
  // the first record are not in the sum.
  EXPECT_EQ(lists_.outbound.seconds, int64_t(INT32_MAX) + 2);
  EXPECT_EQ(lists_.outbound.sent, int64_t(INT32_MAX) + 2);
  EXPECT_EQ(lists_.outbound.received, int64_t(INT32_MIN) - 1);
}

TEST_F(DbridgeLogTest, TodayIsTakenForEachLogAfterItsFirstRecord) {
  // A run that passes midnight between the two logs.
  class Midnight : public Clock {
   public:
    // The first call gives the 22nd and later ones the 23rd, while Now() stays on the 22nd. A
    // reader that asked for the day once, or took it from Now(), would list node 3 and not node 5
    // for the inbound log.
    CivilDate Today() override { return calls_++ == 0 ? CivilDate{2026, 12, 22} : CivilDate{2026, 12, 23}; }
    LocalTime Now() override { return {CivilDate{2026, 12, 22}, 23, 59}; }
    void SleepMs(int) override {}
    int calls_ = 0;
  } clock;
  MailLog next_day = Today(5);
  next_day.date = records::DateText(2026, 12, 23);
  // Both logs hold a record of each day, so the listed node tells which day the reader took for
  // that log.
  Outbound({Today(1), Today(2), next_day});
  Inbound({Today(1), Today(3), next_day});
  Platform platform{fake_.env, fake_.files, clock, fake_.console};
  ASSERT_TRUE(ReadTodaysMailSessions(platform, "C:\\DB\\", lookup_, &lists_).ok());
  EXPECT_EQ(clock.calls_, 2);
  ASSERT_EQ(lists_.outbound.sessions.size(), 1u);
  EXPECT_EQ(lists_.outbound.sessions[0].address, "2:254/2       ");
  ASSERT_EQ(lists_.inbound.sessions.size(), 1u);
  EXPECT_EQ(lists_.inbound.sessions[0].address, "2:254/5       ");
}

TEST_F(DbridgeLogTest, ALockedLogStopsWith250AfterThreeWaits) {
  Outbound({Today(1), Today(2)});
  Inbound({Today(1), Today(2)});
  fake_.files.Find("/c/DB/DBRIDGE.DL1")->locked_for_attempts = 3;
  Status status = Read();
  EXPECT_TRUE(status.is_fatal());
  EXPECT_EQ(status.error_number(), kExitActivityUnusable);
  // A wait of 50 ms follows each of the three refused attempts, the last one included, before the
  // reader gives up.
  EXPECT_EQ(fake_.clock.sleeps_ms, (std::vector<int>{50, 50, 50}));
  for (const auto& [path, share] : fake_.files.opened) EXPECT_EQ(path, "/c/DB/DBRIDGE.DL1");

  // The lock on the first log is used up by now, so this run gets through it and stops at the
  // second. The recorded waits are cleared to count this run's alone.
  fake_.clock.sleeps_ms.clear();
  fake_.files.Find("/c/DB/DBRIDGE.DL2")->locked_for_attempts = 3;
  status = Read();
  EXPECT_EQ(status.error_number(), kExitActivityUnusable);
  EXPECT_EQ(fake_.clock.sleeps_ms, (std::vector<int>{50, 50, 50}));
}

TEST_F(DbridgeLogTest, ATrailingPartialRecordIsAnUncheckedReadFailure) {
  // Seven bytes after two whole records are too few for a third. The result is an error, but not a
  // fatal one as for a locked log.
  fake_.files.AddFile("/c/DB/DBRIDGE.DL1", Log({Today(1), Today(2)}, false) + "partial");
  Status status = Read();
  EXPECT_FALSE(status.is_fatal());
  EXPECT_EQ(status.error_number(), kDosReadError);
}

TEST_F(DbridgeLogTest, AFailedLookupEndsTheReading) {
  Outbound({Today(1), Today(2), Today(3)});
  lookup_status_ = Status::Error(kDosReadError, "cannot read nodelist");
  Status status = Read();
  EXPECT_EQ(status.error_number(), kDosReadError);
  // The first record is passed over and the lookup for node 2 fails, so node 3 is not asked for.
  EXPECT_EQ(calls_.size(), 1u);
}

// The ways the two logs can be read: one after the other, side by side
// with the names looked up afterwards (a lookup for one thread), and side
// by side with the names looked up in the reading threads.
enum class Reading { kOneThread, kSideBySide, kNamesInThreads, kInOrderOnly };

// Files that are read in order only, as a host without positional reads
// gives them: each log is then read whole, in a thread of its own.
class InOrderOnly : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  Status OpenInput(DosPath path, ShareMode share, std::unique_ptr<InputFile>* file) override {
    std::unique_ptr<InputFile> inner;
    if (Status s = ForwardingFileSystem::OpenInput(path, share, &inner); !s.ok()) return s;
    // Only these four calls are forwarded, so for anything else InputFile offers, the caller gets
    // the base class's answer and not the inner file's. The wrapper owns the inner file and keeps
    // it open as long as it lives itself.
    struct Plain : InputFile {
      std::unique_ptr<InputFile> inner;
      Status Read(uint8_t* buffer, size_t size, size_t* got) override { return inner->Read(buffer, size, got); }
      Status Seek(uint64_t offset) override { return inner->Seek(offset); }
      uint64_t Size() const override { return inner->Size(); }
      const std::string& Name() const override { return inner->Name(); }
    };
    auto plain = std::make_unique<Plain>();
    plain->inner = std::move(inner);
    *file = std::move(plain);
    return Status::Ok();
  }
};

struct Outcome {
  std::vector<std::string> outbound, inbound;
  uint32_t outbound_count = 0, inbound_count = 0;
  int64_t totals[6] = {};
  int error = 0;
  std::string message;
  std::vector<std::string> warnings;
  std::vector<int> sleeps;

  // Comparing all members means that the ways of reading must agree on the order of rows and
  // warnings and on the waits too, not just on the totals.
  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this overload by its name and argument type. It prints sizes and messages, as
// the full rows would run to thousands of lines.
void PrintTo(const Outcome& o, std::ostream* out) {
  *out << o.outbound.size() << " out, " << o.inbound.size() << " in, error " << o.error << " " << o.message;
  for (const std::string& w : o.warnings) *out << "; warning " << w;
}

// A lookup safe for several threads: a name made from the address, and a
// failure for node 666.
Status NameOf(const FidoAddress& a, SystemName* name) {
  std::string text = "Sys " + std::to_string(a.net) + "/" + std::to_string(a.node);
  text.resize(22, ' ');
  *name = text;
  // The message carries net and node, so when lookups fail it tells which address ended the run.
  if (a.node == 666) return Status::Error(kDosReadError, "cannot read the nodelist at " + text);
  return Status::Ok();
}

Outcome ReadIn(Reading reading, FakePlatform& fake) {
  Warnings warnings;
  InOrderOnly in_order(fake.files);
  // The cast gives both branches the common base type, which the conditional needs to yield a
  // reference.
  FileSystem& files = reading == Reading::kInOrderOnly ? static_cast<FileSystem&>(in_order) : fake.files;
  Platform platform{fake.env, files, fake.clock, fake.console, &warnings};
  SystemNameFunction lookup = NameOf;
  // A lookup for one thread warns of its first use, as a nodelist that
  // cannot be read is warned of.
  bool warned = false;
  if (reading != Reading::kNamesInThreads)
    lookup = [&](const FidoAddress& a, SystemName* name) {
      // The flag is shared without a lock, so this lookup must be called by one thread at a time.
      // The node in the warning shows which session was looked up first.
      if (!warned) Warn(platform, "first lookup " + std::to_string(a.node));
      warned = true;
      return NameOf(a, name);
    };
  else
    lookup = SystemNameFunction(
        NameOf,
        [](std::span<const FidoAddress> addresses, std::span<SystemName> names) {
          // Stops at the first address that fails, so a batch reports the same error as lookups
          // made one by one in that order.
          for (size_t i = 0; i < addresses.size(); ++i)
            if (Status s = NameOf(addresses[i], &names[i]); !s.ok()) return s;
          return Status::Ok();
        },
        [] { return true; });
  // Side by side, the logs go in parts of 64 KiB, at most seven of them.
  const SideBySideReading side_by_side =
      reading == Reading::kOneThread ? SideBySideReading{} : SideBySideReading{0, 64 * 1024, 7};
  DbridgeLogSource source("C:\\DB\\", side_by_side);
  MailSessionLists outbound, inbound;
  Status status = source.ReadToday(platform, lookup, &outbound, &inbound);
  Outcome o;
  o.outbound = Rows(outbound.sessions);
  o.inbound = Rows(inbound.sessions);
  // A failed run's lists are not used: only what it ends with counts.
  if (!status.ok()) o.outbound.clear(), o.inbound.clear();
  o.outbound_count = status.ok() ? outbound.count : 0;
  o.inbound_count = status.ok() ? inbound.count : 0;
  if (status.ok())
    std::copy_n(std::begin({outbound.seconds, outbound.sent, outbound.received, inbound.seconds, inbound.sent,
                            inbound.received}),
                6, o.totals);
  o.error = status.error_number();
  o.message = status.message();
  o.warnings = warnings.lines();
  // The waits are recorded for failed runs too, so a locked log must cost the same number of waits
  // in each way of reading.
  o.sleeps = fake.clock.sleeps_ms;
  return o;
}

// Logs of many blocks: today's sessions among yesterday's, every
// tenth node unnamed by a short time.
std::vector<MailLog> ManyBlocks(int records, int16_t net, int16_t fail_at = -1) {
  // The filler record comes on top of the count, so the log holds records + 1.
  std::vector<MailLog> log = {Today(1)};
  for (int i = 0; i < records; ++i) {
    // Nodes run from 1 to 600 and start again, so 666 turns up only where fail_at puts it; the
    // default of -1 matches no record. Records 1, 4, 7 and so on are yesterday's, which leaves
    // gaps between the listed ones.
    MailLog m = Today(int16_t(1 + i % 600), i, i * 3, -i);
    m.net = net;
    if (i % 3 == 1) m.date = kYesterday;
    if (i % 10 == 0) m.time = "7";
    if (i == fail_at) m.node = 666;
    log.push_back(m);
  }
  return log;
}

TEST_F(DbridgeLogTest, SideBySideTheLogsGiveWhatOneThreadGives) {
  struct Case {
    const char* what;
    // Called once for each way of reading, on a new platform, so it must lay out the same files
    // each time.
    std::function<void(FakePlatform&)> prepare;
  } cases[] = {
      {"both logs of many blocks",
       [](FakePlatform& f) {
         f.files.AddFile("/c/DB/DBRIDGE.DL1", Log(ManyBlocks(30000, 254), false));
         f.files.AddFile("/c/DB/DBRIDGE.DL2", Log(ManyBlocks(25000, 255), true));
       }},
      {"the second log absent: its warning after the first log's names",
       [](FakePlatform& f) { f.files.AddFile("/c/DB/DBRIDGE.DL1", Log(ManyBlocks(3000, 254), false)); }},
      {"the first log ends in a partial record",
       [](FakePlatform& f) {
         f.files.AddFile("/c/DB/DBRIDGE.DL1", Log(ManyBlocks(30000, 254), false) + "partial");
         f.files.AddFile("/c/DB/DBRIDGE.DL2", Log(ManyBlocks(30000, 255), true));
       }},
      {"a lookup fails in the first log, the second ends in a partial record",
       [](FakePlatform& f) {
         f.files.AddFile("/c/DB/DBRIDGE.DL1", Log(ManyBlocks(30000, 254, 20000), false));
         f.files.AddFile("/c/DB/DBRIDGE.DL2", Log(ManyBlocks(30000, 255), true) + "partial");
       }},
      {"lookups fail in both logs",
       [](FakePlatform& f) {
         f.files.AddFile("/c/DB/DBRIDGE.DL1", Log(ManyBlocks(30000, 254, 29000), false));
         f.files.AddFile("/c/DB/DBRIDGE.DL2", Log(ManyBlocks(30000, 255, 10), true));
       }},
      {"the second log stays locked",
       [](FakePlatform& f) {
         f.files.AddFile("/c/DB/DBRIDGE.DL1", Log(ManyBlocks(3000, 254), false));
         f.files.AddFile("/c/DB/DBRIDGE.DL2", Log(ManyBlocks(3000, 255), true));
         f.files.Find("/c/DB/DBRIDGE.DL2")->locked_for_attempts = 3;
       }},
      {"the second log holds one record",
       [](FakePlatform& f) {
         f.files.AddFile("/c/DB/DBRIDGE.DL1", Log(ManyBlocks(3000, 254), false));
         f.files.AddFile("/c/DB/DBRIDGE.DL2", Log({Today(1)}, true));
       }},
  };
  for (const Case& c : cases) {
    Outcome expected;
    for (Reading reading :
         {Reading::kOneThread, Reading::kSideBySide, Reading::kNamesInThreads, Reading::kInOrderOnly}) {
      // A used platform cannot serve again: its locks are used up and its waits already recorded.
      FakePlatform fake;
      fake.files.drives['C'] = "/c";
      fake.files.AddDir("/c/DB");
      c.prepare(fake);
      Outcome got = ReadIn(reading, fake);
      if (reading == Reading::kOneThread) {
        // kOneThread must stay first in the list, as its outcome is the measure for the other
        // three.
        expected = got;
        continue;
      }
      // The names-in-threads lookup warns of nothing.
      Outcome want = expected;
      if (reading == Reading::kNamesInThreads)
        std::erase_if(want.warnings, [](const std::string& w) { return w.starts_with("first lookup"); });
      EXPECT_EQ(got, want) << c.what << ", way " << int(reading);
    }
    // Guards against a case that proves nothing: with no outbound rows and no error, the ways
    // could agree simply because nothing was read.
    EXPECT_FALSE(expected.outbound.empty() && expected.error == 0) << c.what;
  }
}

}  // namespace
}  // namespace logtally
