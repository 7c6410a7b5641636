#include "activity/binkd_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace logtally {
namespace {

// A line as binkd writes it; the fake clock's today is 22 Dec.
std::string Line(const std::string& time, unsigned id, const std::string& text,
                 const std::string& date = "22 Dec", char mark = '+') {
  return std::string(1, mark) + " " + date + " " + time + " [" + std::to_string(id) + "] " + text + "\n";
}
std::string Start(const std::string& time, unsigned id, bool incoming = true) {
  return Line(time, id, incoming ? "incoming session with 127.0.0.1" : "outgoing session with 10.0.0.1:24554");
}
std::string Done(const std::string& time, unsigned id, const std::string& address, bool outbound,
                 uint64_t sent, uint64_t received, const std::string& status = "OK") {
  return Line(time, id,
              std::string("done (") + (outbound ? "to " : "from ") + address + ", " + status + ", S/R: 1/2 (" +
                  std::to_string(sent) + "/" + std::to_string(received) + " bytes))");
}
std::string Sys(const std::string& time, unsigned id, const std::string& name) {
  return Line(time, id, "SYS " + name, "22 Dec", '-');
}

// One entry as "time|duration|address|remote_system|received|sent".
std::string Row(const MailSessionEntry& e) {
  return e.time.str() + "|" + e.duration.str() + "|" + e.address.str() + "|" + e.remote_system.str() + "|" +
         e.received.str() + "|" + e.sent.str();
}
template <typename List>
std::vector<std::string> Rows(const List& list) {
  std::vector<std::string> rows;
  for (const MailSessionEntry& e : list) rows.push_back(Row(e));
  return rows;
}

// The nodelist knows 2:280/2 only.
const char kKnown[] = "Known Node Two        ";

class BinkdLogTest : public ::testing::Test {
 protected:
  BinkdLogTest() {
    lookup_ = [this](const FidoAddress& a, SystemName* name) {
      calls_.push_back(std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) +
                       "." + std::to_string(a.point));
      *name = (a == FidoAddress{2, 280, 2, 0}) ? std::string_view(kKnown) : kUnknownNode;
      return lookup_status_;
    };
  }
  Status Read(const std::string& log) {
    fake_.files.AddFile("/var/log/binkd/binkd.log", log);
    outbound_.clear();
    inbound_.clear();
    outbound_names_ = OwnNames();
    return ReadTodaysBinkdSessions(fake_.platform(), "/var/log/binkd/binkd.log", lookup_, &outbound_, &inbound_,
                                   &summary_, &outbound_names_);
  }

  FakePlatform fake_;
  SystemNameFunction lookup_;
  std::vector<std::string> calls_;
  Status lookup_status_;
  std::vector<MailSessionEntry> outbound_, inbound_;
  OwnNames outbound_names_;
  BinkdLogSummary summary_;
};

const std::string kInbound = Start("01:00:00", 100) + Sys("01:00:00", 100, "Remote One") +
                             Done("01:02:05", 100, "2:280/2@fidonet", false, 5000, 777);
const char kInboundRow[] = "01:00|00:02.05|2:280/2       |Known Node Two        |       777|      5000";
const std::string kOutbound = Start("02:00:00", 200, false) + Sys("02:00:01", 200, "Far\x01 Away") +
                              Done("03:00:00", 200, "1:2/3.4@fidonet", true, 12345, 0);
const char kOutboundRow[] = "02:00|01:00.00|1:2/3.4       |Far  Away             |         0|     12345";

TEST_F(BinkdLogTest, SessionsOfTodaysLines) {
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> outbound, inbound;
  } cases[] = {
      {"a session in and one out", kInbound + kOutbound, {kOutboundRow}, {kInboundRow}},
      {"sessions of two ids interleaved",
       Start("01:00:00", 100) + Start("02:00:00", 200, false) + Sys("02:00:01", 200, "Far\x01 Away") +
           Sys("01:00:00", 100, "Remote One") + Done("01:02:05", 100, "2:280/2@fidonet", false, 5000, 777) +
           Done("03:00:00", 200, "1:2/3.4@fidonet", true, 12345, 0),
       {kOutboundRow},
       {kInboundRow}},
      {"a failed session with an address is listed",
       Start("04:00:00", 300) + Done("04:00:01", 300, "2:280/3@fidonet", false, 0, 0, "failed"),
       {},
       {"04:00|00:00.01|2:280/3       |* Unknown Node *      |         0|         0"}},
      {"sessions without an address are left out",
       Start("04:00:00", 300) + Line("04:00:01", 300, "done (?, failed, S/R: 0/0 (0/0 bytes))") +
           Start("04:00:00", 301) + Line("04:00:01", 301, "done (from ?, failed, S/R: 0/0 (0/0 bytes))"),
       {},
       {}},
      {"a done without its start",
       Done("01:02:05", 100, "2:280/2@fidonet", false, 5000, 777) + kOutbound, {kOutboundRow}, {}},
      {"a start without its done", Start("01:00:00", 100) + kOutbound, {kOutboundRow}, {}},
      {"an id reused: the later start counts, a second done has no start",
       Start("00:30:00", 100) + kInbound + Done("05:00:00", 100, "2:280/9", false, 1, 1), {}, {kInboundRow}},
      {"a start again before the done",
       Start("00:10:00", 100) + Sys("00:10:00", 100, "Old Name") + kInbound, {}, {kInboundRow}},
      {"CRLF line ends", [] {
         std::string crlf;
         for (char c : kInbound + kOutbound) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return crlf;
       }(),
       {kOutboundRow},
       {kInboundRow}},
      {"lines of other days are skipped",
       Line("01:00:00", 100, "incoming session with 127.0.0.1", "21 Dec") +
           Line("01:02:05", 100, "done (from 2:280/5, OK, S/R: 1/1 (1/1 bytes))", "21 Dec") + kInbound +
           Line("23:59:59", 200, "outgoing session with 10.0.0.1", "21 Dec") +
           Done("00:01:00", 200, "2:280/6", true, 1, 1),
       {},
       {kInboundRow}},
      {"other lines of the session, debug lines and text around them",
       "\n  22 Dec 00:59:00 [99] BEGIN, binkd/1.1a-115/Linux -s binkd.cfg\n" + Start("01:00:00", 100) +
           Line("01:00:00", 100, "addr: 2:280/2@fidonet") + "garbage without a date\n" +
           Sys("01:00:00", 100, "Remote One") + Line("01:00:00", 100, "SYS Second Name", "22 Dec", '-') +
           Line("01:01:00", 100, "rcvd: file2.bin (777, 777.00 CPS, 2:280/2@fidonet)") +
           Done("01:02:05", 100, "2:280/2@fidonet", false, 5000, 777) + Line("01:02:05", 100, "session closed"),
       {},
       {kInboundRow}},
      {"the first SYS name is the one shown, control bytes blanked, cut to the field",
       Start("01:00:00", 7) + Sys("01:00:00", 7, "\x1b[2JA very long system name of many words") +
           Sys("01:00:01", 7, "Other") + Done("01:00:09", 7, "3:3/3", true, 1, 2),
       {"01:00|00:00.09|3:3/3         | [2JA very long system|         2|         1"},
       {}},
      {"a blank SYS name gives the unknown name",
       Start("01:00:00", 7) + Sys("01:00:00", 7, " \t ") + Done("01:00:09", 7, "3:3/3", true, 1, 2),
       {"01:00|00:00.09|3:3/3         |* Unknown Node *      |         2|         1"},
       {}},
      {"addresses: 5D, 4D, a point, 16-bit numbers, a zero point",
       Start("01:00:00", 1) + Done("01:00:00", 1, "21:4/100.5@fsxnet", true, 1, 1) + Start("01:00:00", 2) +
           Done("01:00:00", 2, "65535:65535/65535", true, 1, 1) + Start("01:00:00", 3) +
           Done("01:00:00", 3, "2:280/2.0@fidonet", true, 1, 1) + Start("01:00:00", 4) +
           Done("01:00:00", 4, "2:280/65536", true, 1, 1) + Start("01:00:00", 5) +
           Done("01:00:00", 5, "2:280", true, 1, 1),
       {"01:00|00:00.00|21:4/100.5    |* Unknown Node *      |         1|         1",
        "01:00|00:00.00|65535:65535/65|* Unknown Node *      |         1|         1",
        "01:00|00:00.00|2:280/2       |Known Node Two        |         1|         1"},
       {}},
      {"byte counts past 32 bits are shown as written",
       Start("01:00:00", 1) + Done("01:00:00", 1, "3:3/3", true, 123456789012ull, 4294967296ull),
       {"01:00|00:00.00|3:3/3         |* Unknown Node *      |4294967296|1234567890"},
       {}},
      {"an end before its start lasts no time",
       Start("05:00:00", 1) + Done("04:59:00", 1, "3:3/3", true, 1, 1),
       {"05:00|00:00.00|3:3/3         |* Unknown Node *      |         1|         1"},
       {}},
      {"a done line that is not whole ends the session unlisted",
       Start("01:00:00", 1) + Line("01:00:01", 1, "done (to 3:3/3, OK, S/R: 1/0 (5/0 bytes)") +
           Done("01:00:02", 1, "3:3/3", true, 1, 1),
       {},
       {}},
      {"lines not binkd's",
       "+ 22 Dec 01:00:00 [1]incoming session with x\n+ 22 Dec 24:00:00 [2] incoming session with x\n"
       "+ 32 Dec 01:00:00 [3] incoming session with x\n+ 22 Dek 01:00:00 [4] incoming session with x\n"
       "+ 22 Dec 01:00:00 [] incoming session with x\n+22 Dec 01:00:00 [6] incoming session with x\n" +
           Done("01:00:01", 1, "3:3/1", true, 1, 1) + Done("01:00:01", 2, "3:3/2", true, 1, 1) +
           Done("01:00:01", 3, "3:3/3", true, 1, 1) + Done("01:00:01", 4, "3:3/4", true, 1, 1) +
           Done("01:00:01", 6, "3:3/6", true, 1, 1),
       {},
       {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Read(c.log).ok()) << c.what;
    EXPECT_EQ(Rows(outbound_), c.outbound) << c.what;
    EXPECT_EQ(Rows(inbound_), c.inbound) << c.what;
    EXPECT_EQ(summary_.outbound, c.outbound.size()) << c.what;
    EXPECT_EQ(summary_.inbound, c.inbound.size()) << c.what;
  }
  EXPECT_EQ(fake_.files.open_files, 0);
}

TEST_F(BinkdLogTest, NumbersBesideTheFieldsAndTheNamedCount) {
  ASSERT_TRUE(Read(kInbound + kOutbound +
                   (Start("23:59:58", 5) + Done("23:59:59", 5, "3:3/3", true, 5000000000ull, 7)))
                  .ok());
  ASSERT_EQ(outbound_.size(), 2u);
  ASSERT_EQ(inbound_.size(), 1u);
  EXPECT_EQ(inbound_[0].start_second, 3600u);
  EXPECT_EQ(inbound_[0].seconds, 125);
  EXPECT_EQ(inbound_[0].sent_bytes, 5000);
  EXPECT_EQ(inbound_[0].received_bytes, 777);
  EXPECT_EQ(outbound_[1].start_second, 86398u);
  EXPECT_EQ(outbound_[1].sent_bytes, 5000000000);
  EXPECT_EQ(summary_.named, 1u);
  // One lookup per session listed, in the order of the done lines.
  EXPECT_EQ(calls_, (std::vector<std::string>{"2:280/2.0", "1:2/3.4", "3:3/3.0"}));
}

TEST_F(BinkdLogTest, ALookupFailureStopsTheRead) {
  lookup_status_ = Status::Error(30, "cannot read the nodelist");
  Status status = Read(kInbound);
  EXPECT_EQ(status.error_number(), 30);
}

TEST_F(BinkdLogTest, LinesCutAtAnyByte) {
  const std::string log = kInbound + kOutbound;
  // The file ends at any byte: each session is listed once its done line is
  // whole ("bytes))"), and never a wrong one.
  size_t inbound_whole = kInbound.size() - 1;
  for (size_t cut = 0; cut <= log.size(); ++cut) {
    ASSERT_TRUE(Read(log.substr(0, cut)).ok()) << cut;
    EXPECT_EQ(inbound_.size(), cut >= inbound_whole ? 1u : 0u) << cut;
    EXPECT_EQ(outbound_.size(), cut >= log.size() - 1 ? 1u : 0u) << cut;
    if (!inbound_.empty()) {
      EXPECT_EQ(Row(inbound_[0]), kInboundRow);
    }
  }
  // A line cut short with the next line after it.
  const std::string done = Done("01:02:05", 100, "2:280/2@fidonet", false, 5000, 777);
  const std::string start = Start("01:00:00", 100);
  for (size_t cut = 0; cut + 1 < done.size(); ++cut) {
    ASSERT_TRUE(Read(start + done.substr(0, cut) + "\n" + kOutbound).ok()) << cut;
    EXPECT_TRUE(inbound_.empty()) << cut;
    EXPECT_EQ(Rows(outbound_), std::vector<std::string>{kOutboundRow}) << cut;
  }
}

// Lines of other sessions that fill about `bytes`, all dated `date`.
std::string Filler(const std::string& date, size_t bytes, unsigned id = 9000) {
  std::string lines;
  while (lines.size() < bytes) lines += Line("12:00:00", id, "OPT NDA EXTCMD NR CRYPT GZ", date, '-');
  return lines;
}

TEST_F(BinkdLogTest, TodaysPartIsFoundFromTheEnd) {
  // A log of years: the same day a year ago, then every day up to today.
  const std::string last_year = Start("01:00:00", 1) + Done("01:00:01", 1, "9:9/9", true, 1, 1);
  const std::string before = Line("12:00:00", 1, "x", "22 Dec") + last_year + Filler("23 Dec", 100000) +
                             Filler("01 Jan", 10000) + Filler("21 Dec", 100000);
  ASSERT_TRUE(Read(before + kInbound + kOutbound).ok());
  EXPECT_EQ(Rows(inbound_), std::vector<std::string>{kInboundRow});
  EXPECT_EQ(Rows(outbound_), std::vector<std::string>{kOutboundRow});
  // Today's part starts at the last line of yesterday.
  EXPECT_EQ(summary_.start_offset, before.size() - Filler("21 Dec", 1).size());

  // A day's log alone starts at its first byte; a log with nothing of today
  // lists nothing.
  ASSERT_TRUE(Read(kInbound + kOutbound).ok());
  EXPECT_EQ(summary_.start_offset, 0u);
  EXPECT_EQ(inbound_.size() + outbound_.size(), 2u);
  ASSERT_TRUE(Read(before).ok());
  EXPECT_EQ(summary_.start_offset, before.size() - Filler("21 Dec", 1).size());
  EXPECT_TRUE(inbound_.empty() && outbound_.empty());
}

TEST_F(BinkdLogTest, LinesOfYesterdayAmongTodaysNearTheStartDoNotHideThem) {
  // Two processes writing either side of midnight: a line of yesterday
  // after the first of today, and a little of yesterday between sessions.
  const std::string log = Filler("21 Dec", 100000) + Start("00:00:00", 1) +
                          Line("23:59:59", 2, "session closed", "21 Dec") +
                          Done("00:00:03", 1, "3:3/1", true, 1, 1) + Filler("21 Dec", 1000) + kInbound;
  ASSERT_TRUE(Read(log).ok());
  EXPECT_EQ(outbound_.size(), 1u);
  EXPECT_EQ(inbound_.size(), 1u);
}

TEST_F(BinkdLogTest, ABlockOfLinesOfAClockSetBackHidesNoSessionOfToday) {
  // A board that started with its clock at 1 Jan 1970 and set it right
  // later, for far more than the window; or a clock set forward a while.
  for (const char* block : {"01 Jan", "15 Mar"}) {
    const std::string log = Filler("21 Dec", 100000) + kInbound + Filler(block, 100000) +
                            (Start("01:00:00", 5) + Done("01:00:07", 5, "3:3/5", true, 1, 1)) + kOutbound;
    ASSERT_TRUE(Read(log).ok());
    EXPECT_EQ(Rows(inbound_), std::vector<std::string>{kInboundRow}) << block;
    ASSERT_EQ(outbound_.size(), 2u) << block;
    // In order of start.
    EXPECT_EQ(outbound_[0].address, "3:3/5         ") << block;
    EXPECT_EQ(Row(outbound_[1]), kOutboundRow) << block;
  }
}

TEST_F(BinkdLogTest, ALineOfTheDayAfterBeforeTodaysSessionsHidesNone) {
  // A clock a moment ahead writes a line of tomorrow before today's
  // sessions: after yesterday's lines far into the log, after a block of a
  // clock set back that follows a line of today, and after another line of
  // tomorrow and much that is not binkd's.
  const std::string tomorrow = Line("00:00:00", 1, "x", "23 Dec", '-');
  for (const std::string& before : {Filler("21 Dec", 20000), Line("00:00:01", 2, "x") + Filler("01 Jan", 20000),
                                    tomorrow + std::string(20000, 'x') + "\n"}) {
    ASSERT_TRUE(Read(before + tomorrow + kInbound).ok());
    EXPECT_EQ(Rows(inbound_), std::vector<std::string>{kInboundRow}) << before.substr(0, 20);
  }
}

TEST_F(BinkdLogTest, TheLogsAreOneStreamInTimeOrder) {
  // logrotate moved the log during a session: its start is in binkd.log.1,
  // its done line in binkd.log.
  const std::string older = Filler("21 Dec", 20000) + kInbound + Start("05:00:00", 300, false) +
                            Line("05:00:00", 300, "addr: 3:3/3@fidonet") +
                            Line("05:00:01", 300, "sending big.bin (40000)");
  const std::string newer = Line("06:25:01", 300, "sent: big.bin (40000, 4000.00 CPS, 3:3/3@fidonet)") +
                            Done("06:25:02", 300, "3:3/3@fidonet", true, 40000, 12) + Start("07:00:00", 301, false) +
                            Done("07:00:03", 301, "3:3/4@fidonet", true, 1, 2);
  fake_.files.AddFile("/logs/binkd.log.1", older);
  fake_.files.AddFile("/logs/binkd.log", newer);
  const std::vector<std::string> expected_out = {
      "05:00|01:25.02|3:3/3         |* Unknown Node *      |        12|     40000",
      "07:00|00:00.03|3:3/4         |* Unknown Node *      |         2|         1"};
  for (std::vector<std::string> paths : {std::vector<std::string>{"/logs/binkd.log.1", "/logs/binkd.log"},
                                         {"/logs/binkd.log", "/logs/binkd.log.1"},
                                         {"/logs/binkd.log", "/logs/binkd.log.1", "/logs/binkd.log"}}) {
    outbound_.clear();
    inbound_.clear();
    ASSERT_TRUE(
        ReadBinkdSessions(fake_.platform(), paths, {fake_.clock.today, fake_.clock.today}, lookup_, &outbound_,
                          &inbound_, &summary_)
            .ok());
    EXPECT_EQ(Rows(outbound_), expected_out) << paths[0];
    EXPECT_EQ(Rows(inbound_), std::vector<std::string>{kInboundRow}) << paths[0];
  }
}

TEST_F(BinkdLogTest, ASessionBelongsToTheDayItStarted) {
  const std::string log = Filler("20 Dec", 20000) +
                          Line("23:59:50", 7, "incoming session with 127.0.0.1", "21 Dec") +
                          Line("00:00:10", 7, "done (from 2:280/2@fidonet, OK, S/R: 1/1 (5/6 bytes))", "22 Dec") +
                          kInbound;
  fake_.files.AddFile("/logs/binkd.log", log);
  const std::string paths[] = {"/logs/binkd.log"};
  // After midnight, the day before: the session is on its page, 20 seconds
  // long; today's has only today's.
  ASSERT_TRUE(ReadBinkdSessions(fake_.platform(), paths, {{2026, 12, 21}, fake_.clock.today}, lookup_,
                                &outbound_, &inbound_, &summary_)
                  .ok());
  EXPECT_EQ(Rows(inbound_),
            std::vector<std::string>{"23:59|00:00.20|2:280/2       |Known Node Two        |         6|         5"});
  inbound_.clear();
  ASSERT_TRUE(Read(log).ok());
  EXPECT_EQ(Rows(inbound_), std::vector<std::string>{kInboundRow});
}

TEST_F(BinkdLogTest, YearsAreInferredFromTheEnd) {
  // 22 Dec of 2025 and of 2026, with the year between in lines of the
  // first of each month.
  std::string log = Filler("21 Dec", 5000) + Start("01:00:00", 1) + Done("01:00:01", 1, "9:9/2025", true, 1, 1);
  for (const char* month : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
    log += Filler(std::string("01 ") + month, 20000);
  log += kInbound;
  fake_.files.AddFile("/logs/binkd.log", log);
  const std::string paths[] = {"/logs/binkd.log"};
  struct Case {
    CivilDate day;
    size_t outbound, inbound;
    bool reaches;
  } cases[] = {
      {{2026, 12, 22}, 0, 1, true},
      {{2025, 12, 22}, 1, 0, true},
      {{2026, 6, 1}, 0, 0, true},
      {{2025, 12, 1}, 0, 0, false},
      {{2024, 12, 22}, 0, 0, false},
  };
  for (const Case& c : cases) {
    outbound_.clear();
    inbound_.clear();
    ASSERT_TRUE(ReadBinkdSessions(fake_.platform(), paths, {c.day, fake_.clock.today}, lookup_, &outbound_,
                                  &inbound_, &summary_)
                    .ok());
    EXPECT_EQ(outbound_.size(), c.outbound) << IsoDate(c.day);
    EXPECT_EQ(inbound_.size(), c.inbound) << IsoDate(c.day);
    EXPECT_EQ(summary_.reaches_day, c.reaches) << IsoDate(c.day);
    if (!c.reaches) {
      EXPECT_EQ(IsoDate(summary_.earliest), "2025-12-21") << IsoDate(c.day);
    }
  }
}

TEST_F(BinkdLogTest, SystemNamesFromTheAkasAndUtf8SysNames) {
  // The nodelist knows 2:280/2 alone.
  auto session = [](unsigned id, const std::string& done_address, const std::vector<std::string>& akas,
                    const std::string& sys) {
    std::string lines = Start("01:00:00", id);
    if (!sys.empty()) lines += Sys("01:00:00", id, sys);
    for (const std::string& aka : akas) lines += Line("01:00:00", id, "addr: " + aka);
    return lines + Done("01:00:01", id, done_address, true, 1, 1);
  };
  // `own`: the name's own UTF-8 text, for the files that show UTF-8.
  struct Case {
    const char* what;
    std::string log;
    std::string name;
    std::string own = "";
  } cases[] = {
      {"the done line's address named", session(1, "2:280/2@fidonet", {"2:280/9@fidonet"}, "Sys"),
       kKnown},
      {"an unlisted AKA first, a listed one after",
       session(1, "2:280/9@fidonet", {"2:280/9@fidonet", "2:280/2@fidonet (n/a or busy)"}, "Sys"), kKnown},
      {"no AKA listed: the SYS name", session(1, "2:280/9", {"2:280/8@fidonet"}, "Sys"),
       "Sys                   "},
      {"nothing: the unknown name", session(1, "2:280/9", {}, ""), std::string(kUnknownNode)},
      {"UTF-8 made code page 437", session(1, "2:280/9", {}, "\xc3\x84lpha B\xc3\xb6\x61rd"),
       "\x8elpha B\x94\x61rd           ", "\xc3\x84lpha B\xc3\xb6\x61rd"},
      {"a character code page 437 lacks is '?'", session(1, "2:280/9", {}, "\xc5\x81\xc3\xb3\x64\xc5\xba \xe2\x82\xac"),
       "?\xa2" "d? ?                ", "\xc5\x81\xc3\xb3\x64\xc5\xba \xe2\x82\xac"},
      {"a C1 control is '?' in both", session(1, "2:280/9", {}, "A\xc2\x9b" "B \xc3\xa4  "),
       "A?B \x84" + std::string(17, ' '), "A?B \xc3\xa4"},
      {"a character beyond ASCII past the field: none",
       session(1, "2:280/9", {}, "Twenty-two characters. \xc3\xa4"), "Twenty-two characters."},
      {"cut at a character, not a byte",
       session(1, "2:280/9", {}, "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
                                 "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
                                 "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"),
       std::string(22, '\x84'), [] {
         std::string a;
         for (int i = 0; i < 22; ++i) a += "\xc3\xa4";
         return a;
       }()},
      {"not UTF-8: code page 437 as it is", session(1, "2:280/9", {}, "\x8elpha \xc3"), "\x8elpha \xc3               "},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Read(c.log).ok()) << c.what;
    ASSERT_EQ(outbound_.size(), 1u) << c.what;
    EXPECT_EQ(outbound_[0].remote_system.str(), c.name) << c.what;
    EXPECT_EQ(outbound_[0].own_name, !c.own.empty()) << c.what;
    EXPECT_EQ(outbound_names_.size(), c.own.empty() ? 0u : 1u) << c.what;
    EXPECT_EQ(outbound_names_.empty() ? "" : std::string(outbound_names_[0]), c.own) << c.what;
    // The address shown is the done line's, whichever address named it.
    EXPECT_EQ(outbound_[0].address.str().substr(0, 7), c.log.substr(c.log.find("done (to ") + 9, 7)) << c.what;
  }
}

TEST_F(BinkdLogTest, AKilledSessionIsListedWithItsAddressAndBytes) {
  const std::string log =
      // The session's own process got a signal.
      Start("01:00:00", 10) + Line("01:00:00", 10, "addr: 2:280/9@fidonet") +
      Line("01:00:00", 10, "addr: 2:280/2@fidonet") +
      Line("01:00:05", 10, "rcvd: small.bin (3000, 3000.00 CPS, 2:280/9@fidonet)") +
      Line("01:00:06", 10, "rcvd: more.bin (10, 10.00 CPS, 2:280/9@fidonet)") +
      Line("01:00:09", 10, "got signal #15.", "22 Dec", '!') +
      // The server says the process was killed.
      Start("02:00:00", 11, false) + Line("02:00:00", 11, "addr: 3:3/3@fidonet") +
      Line("02:00:01", 11, "sent: /tmp/a b (1).bin (700, 700.00 CPS, 3:3/3@fidonet)") +
      Line("02:00:30", 1, "process 11 exited by signal 9") +
      // Killed before any address: left out.
      Start("03:00:00", 12) + Line("03:00:01", 1, "process 12 exited by signal 9");
  ASSERT_TRUE(Read(log).ok());
  EXPECT_EQ(Rows(inbound_),
            std::vector<std::string>{"01:00|00:00.09|2:280/9       |Known Node Two        |      3010|         0"});
  EXPECT_EQ(Rows(outbound_),
            std::vector<std::string>{"02:00|00:00.30|3:3/3         |* Unknown Node *      |         0|       700"});
  EXPECT_EQ(summary_.killed, 2u);
}

TEST_F(BinkdLogTest, BadInputListsWhatIsWholeAndNothingElse) {
  struct Case {
    const char* what;
    std::string log;
    size_t sessions;
  } cases[] = {
      {"a 10 MB line among the sessions", kInbound + std::string(10 << 20, 'x') + "\n" + kOutbound, 2},
      {"a 10 MB line of NUL bytes without an end", kInbound + std::string(10 << 20, '\0'), 1},
      {"a 10 MB line that starts like a done line",
       Start("01:00:00", 1) + "+ 22 Dec 01:00:01 [1] done (to 3:3/3, OK, S/R: 1/0 (5/0 bytes))" +
           std::string(10 << 20, ')') + "\n" + kOutbound,
       2},
      {"binary garbage", [] {
         std::string bytes;
         uint32_t x = 12345;
         for (int i = 0; i < 300000; ++i) {
           x = x * 1103515245 + 12345;
           bytes += char(x >> 24);
         }
         return bytes;
       }() + "\n" + kInbound,
       1},
      {"lone CR line ends", [] {
         std::string cr;
         for (char c : kInbound) cr += c == '\n' ? '\r' : c;
         return cr;
       }(),
       1},
      {"an empty log", "", 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Read(c.log).ok()) << c.what;
    EXPECT_EQ(inbound_.size() + outbound_.size(), c.sessions) << c.what;
  }
}

TEST_F(BinkdLogTest, ManyStartsWithoutDoneKeepTheOpenSessionsBounded) {
  std::string log;
  for (unsigned id = 0; id < kBinkdOpenSessions + 10; ++id) log += Start("01:00:00", id);
  // The latest starts are still open; the first ones were dropped.
  log += Done("02:00:00", unsigned(kBinkdOpenSessions + 9), "3:3/1", true, 1, 1);
  log += Done("02:00:00", 0, "3:3/2", true, 1, 1);
  ASSERT_TRUE(Read(log).ok());
  ASSERT_EQ(outbound_.size(), 1u);
  EXPECT_EQ(outbound_[0].address, "3:3/1         ");
}

TEST_F(BinkdLogTest, ALogThatGivesNothingCostsOnlyItsOwnSessions) {
  fake_.files.AddFile("/logs/binkd.log", kInbound);
  fake_.files.AddDir("/logs/a-directory");
  fake_.files.AddFile("/logs/fifo", "");
  fake_.files.Find("/logs/fifo")->kind = FileKind::kNamedPipe;
  fake_.files.AddFile("/dev/null", "");
  fake_.files.Find("/dev/null")->kind = FileKind::kDevice;
  fake_.files.AddFile("/logs/locked", kOutbound);
  fake_.files.Find("/logs/locked")->open_error = Status::Error(5, "cannot open /logs/locked: Permission denied");
  const std::string paths[] = {"/logs/none", "/logs/a-directory", "/logs/fifo", "/dev/null", "/logs/locked",
                               "/logs/binkd.log"};
  ASSERT_TRUE(ReadBinkdSessions(fake_.platform(), paths, {fake_.clock.today, fake_.clock.today}, lookup_,
                                &outbound_, &inbound_, &summary_)
                  .ok());
  // The log that is there is read all the same.
  EXPECT_EQ(Rows(inbound_), std::vector<std::string>{kInboundRow});
  std::vector<std::string> texts;
  for (const BinkdLogProblem& problem : summary_.problems)
    texts.push_back(BinkdLogFinding(problem, problem.path, "lack").Text());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "no binkd log at /logs/none: the mail pages lack its sessions; name the file that the log "
                       "keyword of binkd's configuration names",
                       "the binkd log /logs/a-directory is a directory: the mail pages lack its sessions; name the "
                       "log file in it that the log keyword of binkd's configuration names",
                       "the binkd log /logs/fifo is a named pipe, not a log file: the mail pages lack its "
                       "sessions; name the file that the log keyword of binkd's configuration names",
                       "the binkd log /dev/null is a device, not a log file: the mail pages lack its sessions; "
                       "name the file that the log keyword of binkd's configuration names",
                       "the binkd log /logs/locked did not open in 3 attempts (cannot open /logs/locked: "
                       "Permission denied): the mail pages lack its sessions; let the user of the run read it",
                   }));
  // Only the log that did not open was tried three times; the pipe and the
  // device were not opened at all.
  EXPECT_EQ(fake_.clock.sleeps_ms, (std::vector<int>{50, 50, 50}));
  for (const auto& [name, share] : fake_.files.opened) {
    EXPECT_NE(name, "/logs/fifo");
    EXPECT_NE(name, "/dev/null");
    // Opened with any sharing: binkd must go on writing.
    EXPECT_EQ(share, ShareMode::kDenyNone) << name;
  }
  EXPECT_EQ(fake_.files.open_files, 0);
}

TEST_F(BinkdLogTest, TheSourceListsEveryLogsSessionsInOrderOfStart) {
  fake_.files.AddFile("/logs/binkd", kOutbound + Start("00:30:00", 5) + Done("00:31:00", 5, "3:3/5", true, 10, 20));
  fake_.files.AddFile("/logs/binkd.1", Start("00:10:00", 4) + Done("00:40:00", 4, "3:3/4", true, 30, 40) +
                                           Start("02:00:00", 6) + Done("02:00:30", 6, "3:3/6", true, 1, 1) +
                                           kInbound);
  BinkdLogSource source({"/logs/binkd", "/logs/binkd.1", "/logs/absent"});
  EXPECT_EQ(source.Name(), "binkd");
  MailSessionLists outbound, inbound;
  ASSERT_TRUE(source.ReadToday(fake_.platform(), lookup_, &outbound, &inbound).ok());
  std::vector<std::string> addresses;
  for (const MailSessionEntry& e : outbound.sessions) addresses.push_back(e.address.str());
  // 00:10, 00:30, then the two of 02:00 in the order of the logs.
  EXPECT_EQ(addresses, (std::vector<std::string>{"3:3/4         ", "3:3/5         ", "1:2/3.4       ",
                                                 "3:3/6         "}));
  EXPECT_EQ(outbound.count, 4u);
  EXPECT_EQ(outbound.seconds, 1800 + 60 + 3600 + 30);
  EXPECT_EQ(outbound.sent, 30 + 10 + 12345 + 1);
  EXPECT_EQ(outbound.received, 40 + 20 + 0 + 1);
  EXPECT_EQ(Rows(inbound.sessions), std::vector<std::string>{kInboundRow});
  EXPECT_EQ(inbound.count, 1u);
}

}  // namespace
}  // namespace logtally
