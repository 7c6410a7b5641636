#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "report/bulletin_layout.h"
#include "report/report_days.h"
#include "report/report_files.h"
#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/faulting_files.h"

namespace logtally {
namespace {

std::string Blanks(size_t n) { return std::string(n, ' '); }

// The lines of a text split at CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::string LineStartingWith(const std::string& page, std::string_view start) {
  for (const std::string& line : Lines(page))
    if (line.compare(0, start.size(), start) == 0) return line;
  return "(no line starting with " + std::string(start) + ")";
}

MailSessionEntry Session(std::string address, std::string system) {
  MailSessionEntry e;
  e.time = "12:30";
  e.duration = "00:05.07";
  e.address = address;
  e.remote_system = system;
  e.sent = "      1234";
  e.received = "     56789";
  return e;
}

TEST(ReportPageTest, MailLines) {
  ActivityLists lists;
  lists.outbound.sessions.push_back(Session("2:254/100" + Blanks(5), "Some Remote System" + Blanks(4)));
  lists.outbound.count = 1;
  lists.inbound.sessions.push_back(Session("1:2/3.4" + Blanks(7), "Inbound System" + Blanks(8)));
  lists.inbound.sessions.push_back(Session("1:2/5" + Blanks(9), "Another One" + Blanks(11)));
  lists.inbound.count = 2;
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists};

  std::string plain2 = ReportPage(ReportStyle::kPlain, 2, inputs);
  EXPECT_EQ(LineStartingWith(plain2, "2:254"), "2:254/100" + Blanks(7) + "Some Remote System" +
                                                   Blanks(6) + "12:30  00:05.07" + Blanks(8) +
                                                   "1234" + Blanks(7) + "56789");
  EXPECT_EQ(LineStartingWith(plain2, "Total of"), "Total of 1 call(s) today.");
  EXPECT_EQ(plain2.find("Inbound System"), std::string::npos);

  std::string coloured2 = ReportPage(ReportStyle::kColoured, 2, inputs);
  EXPECT_EQ(LineStartingWith(coloured2, "\x1b[1;36m"),
            "\x1b[1;36m2:254/100" + Blanks(7) + "\x1b[1;35mSome Remote System" + Blanks(6) +
                "\x1b[1;37m12:30  \x1b[1;31m00:05.07  \x1b[1;33m      1234       56789");

  std::string plain3 = ReportPage(ReportStyle::kPlain, 3, inputs);
  std::vector<std::string> lines = Lines(plain3);
  // Title, empty line, heading, underline, empty line, header, rule, entries.
  ASSERT_GT(lines.size(), 9u);
  EXPECT_EQ(lines[7].substr(0, 30), "1:2/3.4" + Blanks(9) + "Inbound System");
  EXPECT_EQ(lines[8].substr(0, 27), "1:2/5" + Blanks(11) + "Another One");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(LineStartingWith(plain3, "Total of"), "Total of 2 call(s) today.");
}

// The totals are the exact sums: the time with as many hour digits as it
// needs, the byte counts in full, right-aligned in their 10 columns and
// wider where they need more, a negative sum with its "-".
TEST(ReportPageTest, TotalsLine) {
  struct Case {
    int64_t seconds, sent, received;
    std::string time, sent_text, received_text;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, "00:00.00", Blanks(9) + "0", Blanks(9) + "0"},
      {3725, 1234, 56789, "01:02.05", Blanks(6) + "1234", Blanks(5) + "56789"},
      {3932159, -5, 2147483647, "1092:15.59", Blanks(8) + "-5", "2147483647"},
      {3932160, -2147483647 - 1, 1, "1092:16.00", "-2147483648", Blanks(9) + "1"},
      {-61, 0, 0, "-00:01.01", Blanks(9) + "0", Blanks(9) + "0"},
      {360000, 2300000000, 4294967296, "100:00.00", "2300000000", "4294967296"},
      {int64_t(INT32_MAX) * 2, 123456789012, -99999999999, "1193046:28.14", "123456789012", "-99999999999"},
      {INT64_MIN, INT64_MAX, INT64_MIN, "-2562047788015215:30.08", "9223372036854775807",
       "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    ActivityLists lists;
    lists.inbound.seconds = c.seconds;
    lists.inbound.sent = c.sent;
    lists.inbound.received = c.received;
    lists.outbound.seconds = 1;  // page 3 shows the inbound totals only
    ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists};
    std::string want = c.time + "  " + c.sent_text + "  " + c.received_text;
    EXPECT_EQ(LineStartingWith(ReportPage(ReportStyle::kPlain, 3, inputs), "Totals"),
              "Totals for Today:" + Blanks(30) + want)
        << c.seconds;
    EXPECT_EQ(LineStartingWith(ReportPage(ReportStyle::kColoured, 3, inputs), "\x1b[1;34mTotals"),
              "\x1b[1;34mTotals for Today:" + Blanks(30) + "\x1b[1;37m" + want)
        << c.seconds;
  }
}

// A heading longer than a text can hold keeps its first 255 bytes, and its
// underline is exactly as long.
TEST(ReportPageTest, HeadingBeyond255Bytes) {
  ActivityLists lists;
  std::string name(250, 'S');
  ReportInputs inputs{name, kStandardTitles.report_title, lists};
  std::vector<std::string> page1 = Lines(ReportPage(ReportStyle::kPlain, 1, inputs));
  EXPECT_EQ(page1[2], "Todays Callers on " + std::string(237, 'S'));
  EXPECT_EQ(page1[3], std::string(255, '-'));
  std::vector<std::string> page3 = Lines(ReportPage(ReportStyle::kColoured, 3, inputs));
  EXPECT_EQ(page3[1], "\x1b[1;37mTodays Mail Calls From " + std::string(232, 'S'));
  EXPECT_EQ(page3[2], "\x1b[1;31m" + std::string(255, '\xC4'));
}

class WriteReportFilesTest : public ::testing::Test {
 protected:
  WriteReportFilesTest() {
    fake_.files.drives['C'] = "/bbs";
    fake_.files.AddDir("/bbs/TXT");
  }

  Status Write(std::string_view report_path = "C:\\TXT") {
    return WriteReportFiles(fake_.platform(), report_path, "Sample BBS",
                            kStandardTitles.report_title, lists_, BulletinFiles());
  }

  void AddCallers(int n) {
    lists_.callers.clear();
    for (int i = 0; i < n; ++i) {
      CallerEntry& e = lists_.callers.emplace_back();
      e.name = "Caller" + Blanks(15);
      e.line = "1  ";
      e.location = "Town" + Blanks(17);
      ++lists_.caller_count;
    }
  }

  FakePlatform fake_;
  ActivityLists lists_;
};

// Every write is a full buffer, except the last one of each page, which the
// flush at the page's end writes out.
TEST_F(WriteReportFilesTest, WritesThroughBufferFlushedAfterEachPage) {
  AddCallers(int(3 * kReportBufferSize / 79));  // page 1 spans several buffers
  ASSERT_TRUE(Write().ok());
  EXPECT_EQ(fake_.files.open_files, 0);
  struct File {
    const char* path;
    std::string page_start;
  };
  for (const File& f : {File{"/bbs/TXT/LOGTALLY.ASC", std::string(kStandardTitles.report_title)},
                        File{"/bbs/TXT/LOGTALLY.ANS", "\x1b[2J"}}) {
    SCOPED_TRACE(f.path);
    const std::string& bytes = fake_.files.Bytes(f.path);
    std::vector<size_t> page_ends;
    for (size_t at = bytes.find(f.page_start, 1); at != std::string::npos;
         at = bytes.find(f.page_start, at + 1))
      page_ends.push_back(at);
    page_ends.push_back(bytes.size());
    ASSERT_EQ(page_ends.size(), 3u);
    std::vector<size_t> want;
    size_t page_start = 0;
    for (size_t end : page_ends) {
      size_t length = end - page_start;
      for (; length > kReportBufferSize; length -= kReportBufferSize)
        want.push_back(kReportBufferSize);
      want.push_back(length);
      page_start = end;
    }
    EXPECT_GT(want.size(), 4u);
    EXPECT_EQ(fake_.files.writes[f.path], want);
  }
}

TEST_F(WriteReportFilesTest, BothCreatedBeforeEitherIsChecked) {
  struct Case {
    const char* what;
    const char* directory_in_the_way;  // a directory under this file's name
    const char* other;                 // the name that is not made
  };
  for (const Case& c : {Case{"plain fails", "/bbs/TXT/LOGTALLY.ASC", "/bbs/TXT/LOGTALLY.ANS"},
                        Case{"coloured fails", "/bbs/TXT/LOGTALLY.ANS", "/bbs/TXT/LOGTALLY.ASC"}}) {
    SCOPED_TRACE(c.what);
    fake_ = FakePlatform();
    fake_.files.drives['C'] = "/bbs";
    fake_.files.AddDir(c.directory_in_the_way);
    Status s = Write();
    EXPECT_EQ(s.error_number(), 5);
    EXPECT_FALSE(s.is_fatal());
    EXPECT_EQ(fake_.files.created,
              std::vector<std::string>({"/bbs/TXT/LOGTALLY.ASC", "/bbs/TXT/LOGTALLY.ANS"}));
    EXPECT_FALSE(fake_.files.Exists(c.other));
    EXPECT_EQ(fake_.files.Temporaries("/bbs/TXT"), std::vector<std::string>());
    EXPECT_TRUE(fake_.files.writes.empty());
    EXPECT_EQ(fake_.files.open_files, 0);
  }
}

TEST_F(WriteReportFilesTest, MissingDirectory) {
  Status s = Write("C:\\NOPE");
  EXPECT_EQ(s.error_number(), 3);
  EXPECT_EQ(fake_.files.created.size(), 2u);
  EXPECT_FALSE(fake_.files.Exists("/bbs/NOPE"));
}

// A full disk during page 2 of the plain file stops the run at that write;
// yesterday's bulletin stays under both names and no new file is left.
TEST_F(WriteReportFilesTest, DiskFullStopsAtThatWriteAndKeepsYesterday) {
  AddCallers(3);
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists_};
  std::string plain1 = ReportPage(ReportStyle::kPlain, 1, inputs);
  std::string coloured1 = ReportPage(ReportStyle::kColoured, 1, inputs);
  fake_.files.AddFile("/bbs/TXT/LOGTALLY.ASC", "old plain");
  fake_.files.AddFile("/bbs/TXT/LOGTALLY.ANS", "old coloured");
  fake_.files.Find("/bbs/TXT/LOGTALLY.ASC")->capacity = plain1.size() + 10;
  Status s = Write();
  EXPECT_EQ(s.error_number(), 101);
  EXPECT_EQ(fake_.files.Bytes("/bbs/TXT/LOGTALLY.ASC"), "old plain");
  EXPECT_EQ(fake_.files.Bytes("/bbs/TXT/LOGTALLY.ANS"), "old coloured");
  EXPECT_EQ(fake_.files.Temporaries("/bbs/TXT"), std::vector<std::string>());
  // Page 1 went out to both, then the plain page 2 met the full disk.
  EXPECT_EQ(fake_.files.writes["/bbs/TXT/LOGTALLY.ASC"].size(), 2u);
  EXPECT_EQ(fake_.files.writes["/bbs/TXT/LOGTALLY.ANS"],
            std::vector<size_t>({coloured1.size()}));
  EXPECT_EQ(fake_.files.open_files, 0);
  EXPECT_TRUE(fake_.files.locked.empty());
}

// A run that finds the report directory held by another waits for it, and
// gives up after the bound with error 32, leaving the files alone.
TEST_F(WriteReportFilesTest, WaitsForAnotherRunHoldingTheDirectory) {
  fake_.files.AddFile("/bbs/TXT/LOGTALLY.ASC", "other run's bulletin");
  fake_.files.busy_for_attempts["/bbs/TXT"] = 3;
  ASSERT_TRUE(Write().ok());
  EXPECT_EQ(fake_.clock.sleeps_ms, std::vector<int>(3, kReportLockPollMs));
  EXPECT_NE(fake_.files.Bytes("/bbs/TXT/LOGTALLY.ASC"), "other run's bulletin");
  EXPECT_TRUE(fake_.files.locked.empty());

  fake_.clock.sleeps_ms.clear();
  fake_.files.created.clear();
  fake_.files.AddFile("/bbs/TXT/LOGTALLY.ASC", "other run's bulletin");
  fake_.files.busy_for_attempts["/bbs/TXT"] = 1000000;
  Status s = Write();
  EXPECT_EQ(s.error_number(), kDosSharingViolation);
  EXPECT_FALSE(s.is_fatal());
  EXPECT_NE(s.message().find("/bbs/TXT"), std::string::npos) << s.message();
  int waited = 0;
  for (int ms : fake_.clock.sleeps_ms) waited += ms;
  EXPECT_EQ(waited, kReportLockWaitMs);
  EXPECT_TRUE(fake_.files.created.empty());
  EXPECT_EQ(fake_.files.Bytes("/bbs/TXT/LOGTALLY.ASC"), "other run's bulletin");
}

// Existing files are replaced, not appended to, also when their names differ
// in letter case: no second file appears beside them.
TEST_F(WriteReportFilesTest, ReplacesExistingFilesWhateverTheirCase) {
  fake_.files.AddFile("/bbs/TXT/logtally.asc", std::string(20000, 'o'));
  fake_.files.AddFile("/bbs/TXT/LogTally.Ans", std::string(20000, 'o'));
  ASSERT_TRUE(Write().ok());
  EXPECT_FALSE(fake_.files.Exists("/bbs/TXT/LOGTALLY.ASC"));
  EXPECT_FALSE(fake_.files.Exists("/bbs/TXT/LOGTALLY.ANS"));
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists_};
  std::string want_asc, want_ans;
  for (int page = 1; page <= 3; ++page) {
    want_asc += ReportPage(ReportStyle::kPlain, page, inputs);
    want_ans += ReportPage(ReportStyle::kColoured, page, inputs);
  }
  EXPECT_EQ(fake_.files.Bytes("/bbs/TXT/logtally.asc"), want_asc);
  EXPECT_EQ(fake_.files.Bytes("/bbs/TXT/LogTally.Ans"), want_ans);
}

// The files made side by side, a day big enough that each page of each file
// spans several buffers, every report file asked for.
class ReportFilesSideBySideTest : public ::testing::Test {
 protected:
  using Operation = FaultingFileSystem::Operation;
  static constexpr size_t kEntries = 4000;  // of each list

  ReportFilesSideBySideTest() {
    Fill(kEntries);
    std::string error;
    EXPECT_TRUE(ChooseReportFiles("utf8,html,json", &files_, &error)) << error;
  }

  // A day of `entries` callers and as many sessions each way.
  void Fill(size_t entries) {
    lists_ = ActivityLists();
    for (size_t i = 0; i < entries; ++i) {
      CallerEntry& c = lists_.callers.emplace_back();
      c.name = ("Caller <" + std::to_string(i) + "> & Co" + Blanks(21)).substr(0, 21);
      c.line = std::to_string(i % 9) + "  ";
      c.baud_rate = " 28800";
      c.log_on = "12:" + std::to_string(10 + i % 50);
      c.log_off = "13:" + std::to_string(10 + i % 50);
      c.times = std::to_string(1000 + i);
      c.location = ("Town \xb3 " + std::to_string(i) + Blanks(21)).substr(0, 21);
      ++lists_.caller_count;
      for (ActivityList<MailSessionEntry>* sessions : {&lists_.outbound.sessions, &lists_.inbound.sessions}) {
        MailSessionEntry& e = sessions->emplace_back(
            Session(("2:" + std::to_string(i) + "/1" + Blanks(14)).substr(0, 14),
                    ("System \xc4 " + std::to_string(i) + Blanks(25)).substr(0, 25)));
        e.seconds = int32_t(i);
        e.sent_bytes = int32_t(i * 7);
      }
      ++lists_.outbound.count;
      ++lists_.inbound.count;
    }
  }

  // A BBS with yesterday's five files.
  static void Yesterday(FakePlatform& fake) {
    fake.files.drives['C'] = "/bbs";
    fake.files.AddDir("/bbs/TXT");
    for (const ReportFile& file : OptionalReportFiles())
      fake.files.AddFile(Path(file), "yesterday's " + std::string(file.extension));
    for (const ReportFile& file : BulletinFiles())
      fake.files.AddFile(Path(file), "yesterday's " + std::string(file.extension));
  }
  static std::string Path(const ReportFile& file) { return "/bbs/TXT/" + ReportFileName(file); }

  Status Write(FakePlatform& fake, FileSystem& files, ReportThreads threads, Warnings* warnings = nullptr) {
    Platform platform{fake.env, files, fake.clock, fake.console, warnings};
    return WriteReportFiles(platform, "C:\\TXT", "Sample BBS", kStandardTitles.report_title, lists_,
                            files_, threads);
  }

  // The threads that wrote each file.
  static std::map<std::string, std::set<std::thread::id>> Writers(const FaultingFileSystem& files) {
    std::map<std::string, std::set<std::thread::id>> writers;
    for (const FaultingFileSystem::Done& op : files.done)
      if (op.operation == Operation::kWrite) writers[op.name].insert(op.thread);
    return writers;
  }

  ActivityLists lists_;
  std::vector<ReportFile> files_;
};

// Side by side, each file is written whole in a thread of its own, with the
// same bytes in the same writes as in one thread; a large day goes side by
// side by itself, a small one stays in the calling thread.
TEST_F(ReportFilesSideBySideTest, SameFilesAsOneThread) {
  FakePlatform one;
  one.files.drives['C'] = "/bbs";
  one.files.AddDir("/bbs/TXT");
  ASSERT_TRUE(WriteReportFiles(one.platform(), "C:\\TXT", "Sample BBS", kStandardTitles.report_title,
                               lists_, files_, ReportThreads::kOne)
                  .ok());
  for (ReportThreads threads : {ReportThreads::kSideBySide, ReportThreads::kBySize}) {
    FakePlatform side;
    side.files.drives['C'] = "/bbs";
    side.files.AddDir("/bbs/TXT");
    FaultingFileSystem counting(side.files);
    ASSERT_TRUE(Write(side, counting, threads).ok());
    EXPECT_TRUE(side.files.Snapshot() == one.files.Snapshot());
    EXPECT_EQ(side.files.writes, one.files.writes);
    EXPECT_EQ(side.files.open_files, 0);
    std::map<std::string, std::set<std::thread::id>> writers = Writers(counting);
    ASSERT_EQ(writers.size(), files_.size());
    std::set<std::thread::id> all;
    for (const auto& [name, threads_of_file] : writers) {
      EXPECT_EQ(threads_of_file.size(), 1u) << name;
      all.insert(threads_of_file.begin(), threads_of_file.end());
    }
    EXPECT_EQ(all.size(), files_.size());
  }
  // Pages of several buffers each.
  for (const ReportFile& file : files_)
    EXPECT_GT(one.files.writes["/bbs/TXT/" + ReportFileName(file)].size(), 3u) << file.extension;

  Fill(kSideBySideEntries / 3);  // just below the threshold
  FakePlatform small;
  small.files.drives['C'] = "/bbs";
  small.files.AddDir("/bbs/TXT");
  FaultingFileSystem counting(small.files);
  ASSERT_TRUE(Write(small, counting, ReportThreads::kBySize).ok());
  for (const auto& [name, threads_of_file] : Writers(counting))
    EXPECT_EQ(threads_of_file, std::set<std::thread::id>({std::this_thread::get_id()})) << name;
}

// Failures of several files side by side end the run as in one thread: the
// first failure in its order wins (page by page, file by file within a page,
// then the syncs and closes file by file), yesterday's files stay and no new
// file is left. A copy of yesterday's file that cannot be removed at the end
// is told the same way too.
TEST_F(ReportFilesSideBySideTest, FailuresAreThoseOfOneThread) {
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists_};
  size_t plain_page1 = ReportPage(ReportStyle::kPlain, 1, inputs).size();
  ASSERT_GT(plain_page1 % kReportBufferSize, 0u);
  ASSERT_GT(ReportPage(ReportStyle::kColoured, 1, inputs).size(), kReportBufferSize);
  size_t plain_page1_writes = plain_page1 / kReportBufferSize + 1;  // the last one is its flush
  FakePlatform clean;
  Yesterday(clean);
  ASSERT_TRUE(Write(clean, clean.files, ReportThreads::kOne).ok());
  const std::string asc = "/bbs/TXT/LOGTALLY.ASC", ans = "/bbs/TXT/LOGTALLY.ANS";
  const std::string htm = "/bbs/TXT/LOGTALLY.HTM", jsn = "/bbs/TXT/LOGTALLY.JSN";
  struct Case {
    const char* what;
    std::vector<FaultingFileSystem::Aim> aims;
    std::string failed;  // the file in the message
  };
  const std::vector<Case> cases = {
      {"a later page of the first file, the first page of the second",
       {{Operation::kWrite, asc, plain_page1_writes + 1}, {Operation::kWrite, ans, 1}}, ans},
      {"a page's flush, the same page being made in a later file",
       {{Operation::kWrite, asc, plain_page1_writes}, {Operation::kWrite, ans, 1}}, ans},
      {"the last write of a file, an earlier file's sync",
       {{Operation::kSync, asc, 1}, {Operation::kWrite, jsn, clean.files.writes[jsn].size()}}, jsn},
      {"two syncs", {{Operation::kSync, htm, 1}, {Operation::kSync, ans, 1}}, ans},
      {"a close, a later file's sync", {{Operation::kSync, ans, 1}, {Operation::kClose, asc, 1}}, asc},
      {"the removal of two copies of yesterday's files, and its second try for one",
       {{Operation::kRemoveFile, htm, 1}, {Operation::kRemoveFile, htm, 2}, {Operation::kRemoveFile, ans, 1}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Status want;
    Warnings want_warnings;
    std::map<std::string, std::string> want_files;
    {
      FakePlatform fake;
      Yesterday(fake);
      FaultingFileSystem files(fake.files);
      files.aims = c.aims;
      files.fail_errno = EIO;
      want = Write(fake, files, ReportThreads::kOne, &want_warnings);
      want_files = fake.files.Snapshot();
    }
    if (c.failed.empty()) {
      ASSERT_TRUE(want.ok()) << want.message();
      ASSERT_EQ(want_warnings.lines().size(), 1u);
    } else {
      EXPECT_NE(want.message().find(c.failed), std::string::npos) << want.message();
    }
    FakePlatform fake;
    Yesterday(fake);
    std::map<std::string, std::string> yesterday = fake.files.Snapshot();
    FaultingFileSystem files(fake.files);
    files.aims = c.aims;
    files.fail_errno = EIO;
    Warnings warnings;
    Status s = Write(fake, files, ReportThreads::kSideBySide, &warnings);
    EXPECT_EQ(s.error_number(), want.error_number());
    EXPECT_EQ(s.message(), want.message());
    EXPECT_EQ(warnings.lines(), want_warnings.lines());
    EXPECT_TRUE(fake.files.Snapshot() == want_files);
    if (!s.ok()) {
      EXPECT_TRUE(fake.files.Snapshot() == yesterday);
    }
    EXPECT_EQ(fake.files.open_files, 0);
    EXPECT_TRUE(fake.files.locked.empty());
  }
}

}  // namespace
}  // namespace logtally
