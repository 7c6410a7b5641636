// Real binkd sessions: two binkd systems on free localhost ports, each with
// its own configuration in a temporary directory, call each other with
// files of known sizes, and a third calls with a wrong password. Their logs
// are then read as the run reads them, and the built program makes the
// bulletin of a BBS from them. The addresses are those the fixture BBS's
// nodelist names (2:254/1 First Node, 3:100/5 Fifth Node), but for the
// third system's, 2:254/77.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "activity/binkd_log.h"
#include "bbs_records.h"
#include "e2e/temp_bbs.h"
#include "platform/posix/posix_files.h"
#include "support/fake_platform.h"
#include "support/run_binary.h"

namespace logtally {
namespace {

// binkd, where Debian installs it or on the PATH; empty when it is not
// installed.
std::string FindBinkd() {
  std::vector<std::string> dirs = {"/usr/sbin", "/usr/bin", "/usr/local/sbin"};
  if (const char* path = std::getenv("PATH")) {
    std::string list = path;
    for (size_t at = 0; at <= list.size();) {
      size_t end = list.find(':', at);
      if (end == std::string::npos) end = list.size();
      if (end > at) dirs.push_back(list.substr(at, end - at));
      at = end + 1;
    }
  }
  for (const std::string& dir : dirs)
    if (::access((dir + "/binkd").c_str(), X_OK) == 0) return dir + "/binkd";
  return "";
}

// A localhost port that nothing listens on now.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// Connects to the port and hangs up at once, as a port scanner does; true
// when something accepted.
bool Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

bool WaitListening(int port) {
  for (int i = 0; i < 200; ++i) {
    if (Connect(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The local time now as seconds of the day, and today's date.
uint32_t SecondOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return uint32_t(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}
CivilDate LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = char(random());
  return bytes;
}

// One binkd system: its directory under the test's, its address and port.
struct BinkdSystem {
  std::string name;  // the directory
  int zone, net, node;
  std::string sysname;
  int port;
  std::string aka_first;  // an address presented before its own, when set
  std::string Address() const {
    return std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
  }
};

// A link of a configuration: the system and the session password.
struct Link {
  const BinkdSystem* system;
  std::string password;
};

// The session lines of a bulletin page (plain text), by its heading.
std::vector<std::string> SessionLines(const std::string& asc, const std::string& heading) {
  std::vector<std::string> lines;
  size_t at = asc.find(heading);
  size_t end = asc.find("Press [ENTER]", at);
  for (size_t pos = at; at != std::string::npos && pos < end;) {
    size_t eol = asc.find("\r\n", pos);
    std::string line = asc.substr(pos, eol - pos);
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') lines.push_back(line);
    pos = eol + 2;
  }
  return lines;
}

// The line below a page's sessions that starts with `label`.
std::string PageLine(const std::string& asc, const std::string& heading, const std::string& label) {
  size_t at = asc.find(heading);
  if (at == std::string::npos) return "";
  size_t line = asc.find("\r\n" + label, at);
  if (line == std::string::npos) return "";
  return asc.substr(line + 2, asc.find("\r\n", line + 2) - line - 2);
}

std::string Duration(int32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d.%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// A page line of a session as the bulletin prints it.
std::string SessionLine(const MailSessionEntry& e, const std::string& name) {
  char line[160];
  std::snprintf(line, sizeof line, "%-14s  %-22s  %s  %s  %10lld  %10lld", e.address.str().c_str(), name.c_str(),
                e.time.str().c_str(), e.duration.str().c_str(), static_cast<long long>(e.sent_bytes),
                static_cast<long long>(e.received_bytes));
  return line;
}

// Page lines of two mailers put in order of start time, the first
// mailer's (source 0) first at equal times.
struct Timed {
  uint32_t start;
  int source;
  std::string line;
};
std::vector<std::string> InTimeOrder(std::vector<Timed> lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const Timed& a, const Timed& b) {
    return a.start != b.start ? a.start < b.start : a.source < b.source;
  });
  std::vector<std::string> ordered;
  for (const Timed& t : lines) ordered.push_back(t.line);
  return ordered;
}

std::string TotalsLine(int32_t seconds, int32_t sent, int32_t received) {
  char line[160];
  std::snprintf(line, sizeof line, "Totals for Today:%30s%s  %10d  %10d", "", Duration(seconds).c_str(), sent,
                received);
  return line;
}

class RealBinkdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    binkd_ = FindBinkd();
    if (binkd_.empty()) {
      // CI installs it: there a missing binkd is a failure.
      const char* required = std::getenv("LOGTALLY_REQUIRE_BINKD");
      if (required != nullptr && std::string(required) == "1") FAIL() << "binkd is not installed";
      GTEST_SKIP() << "binkd is not installed (Debian package binkd)";
    }
    alpha_ = {"alpha", 2, 254, 1, "Alpha BBS", FreePort(), ""};
    beta_ = {"beta", 3, 100, 5, "Beta Board", FreePort(), ""};
    // A link of alpha's that calls with the wrong password.
    impostor_ = {"impostor", 2, 254, 77, "Impostor", FreePort(), ""};
    WriteConfig(alpha_, {{&beta_, "secret"}, {&impostor_, "other"}}, "limit-rate all 4000 *\n");
    WriteConfig(beta_, {{&alpha_, "secret"}}, "");
    WriteConfig(impostor_, {{&alpha_, "wrong"}}, "");
  }

  std::string Dir(const BinkdSystem& s) const { return dir_.path() + "/" + s.name; }
  std::string LogOf(const BinkdSystem& s) const { return Dir(s) + "/binkd.log"; }

  void WriteConfig(const BinkdSystem& self, const std::vector<Link>& links, const std::string& extra) {
    dir_.MakeDir(self.name + "/outb");
    dir_.MakeDir(self.name + "/inb");
    std::string d = Dir(self);
    std::string config = "log " + d + "/binkd.log\nloglevel 4\ndomain fidonet " + d + "/outb 2\naddress " +
                         (self.aka_first.empty() ? "" : self.aka_first + "@fidonet ") + self.Address() +
                         "@fidonet\nsysname \"" + self.sysname +
                         "\"\nlocation \"Test\"\nsysop \"Sysop\"\nnodeinfo 115200,TCP,BINKP\niport " +
                         std::to_string(self.port) + "\ninbound " + d + "/inb\ninbound-nonsecure " + d + "/inb\n";
    for (const Link& link : links)
      config += "node " + link.system->Address() + "@fidonet -nr 127.0.0.1:" + std::to_string(link.system->port) +
                " " + link.password + "\n";
    dir_.WriteFile(self.name + "/binkd.cfg", config + extra);
  }

  // A file of `size` random bytes that `from` sends on its next session
  // with `to`: a .flo named by net and node in hex, in the outbound of the
  // zone (the default zone's own, "outb.003" for zone 3).
  void Queue(const BinkdSystem& from, const BinkdSystem& to, const std::string& file, size_t size) {
    dir_.WriteFile(from.name + "/" + file, RandomBytes(size, unsigned(size)));
    char flo[40];
    if (to.zone == 2)
      std::snprintf(flo, sizeof flo, "outb/%04x%04x.flo", to.net, to.node);
    else
      std::snprintf(flo, sizeof flo, "outb.%03x/%04x%04x.flo", to.zone, to.net, to.node);
    dir_.WriteFile(from.name + "/" + flo, Dir(from) + "/" + file + "\n");
  }

  // The environment of binkd and of the program: the same time zone.
  static std::vector<std::string> Env(std::vector<std::string> env = {"PATH=/usr/sbin:/usr/bin:/bin"}) {
    if (const char* tz = std::getenv("TZ")) env.push_back(std::string("TZ=") + tz);
    return env;
  }

  // Runs `server` as a binkd server while `calls` run; the server is ended
  // after them.
  void WithServer(const BinkdSystem& server, const std::function<void()>& calls) {
    BinaryRun run;
    run.binary = binkd_;
    run.args = {"-s", Dir(server) + "/binkd.cfg"};
    run.env = Env();
    run.cwd = Dir(server);
    run.timeout_ms = 20000;
    run.while_running = [&](pid_t pid) {
      if (WaitListening(server.port)) {
        calls();
      } else {
        ADD_FAILURE() << "binkd -s did not listen on port " << server.port;
      }
      ::kill(pid, SIGTERM);
    };
    BinaryResult result = RunBinary(run);
    EXPECT_EQ(result.failure, "") << result.err;
  }

  // `client` calls node `node` of net 280 once and hangs up when the queue
  // is empty.
  void Call(const BinkdSystem& client, const std::string& node, const std::vector<std::string>& extra_env = {},
            const std::string& config = "binkd.cfg") {
    BinaryRun run;
    run.binary = binkd_;
    run.args = {"-p", "-P", node, Dir(client) + "/" + config};
    run.env = Env();
    run.env.insert(run.env.end(), extra_env.begin(), extra_env.end());
    run.cwd = Dir(client);
    run.timeout_ms = 60000;
    BinaryResult result = RunBinary(run);
    EXPECT_EQ(result.failure, "") << result.err;
    EXPECT_EQ(result.exit_code, 0) << result.err;
  }

  struct Window {
    uint32_t from, to;  // seconds of the day around a call
  };

  // The sessions binkd logged: a call from alpha to beta (files both ways,
  // alpha's sent at 4000 bytes a second), one from beta to alpha, a hang-up
  // without a word, and the impostor's call that fails on its password.
  void MakeSessions() {
    today_ = LocalToday();
    Queue(alpha_, beta_, "alpha-to-beta.bin", 10000);
    Queue(beta_, alpha_, "beta-to-alpha.bin", 3000);
    WithServer(beta_, [&] {
      first_.from = SecondOfDay();
      Call(alpha_, beta_.Address());
      first_.to = SecondOfDay();
    });
    Queue(beta_, alpha_, "beta-again.bin", 5000);
    WithServer(alpha_, [&] {
      second_.from = SecondOfDay();
      Call(beta_, alpha_.Address());
      Connect(alpha_.port);
      // The server logs the hang-up's session before the next call.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      Call(impostor_, alpha_.Address());
      second_.to = SecondOfDay();
    });
    CivilDate after = LocalToday();
    if (after.day != today_.day || after.month != today_.month) midnight_ = true;
  }

  // The log's sessions as the run reads them, through the host's files.
  void ReadLog(const BinkdSystem& system, std::vector<MailSessionEntry>* outbound,
               std::vector<MailSessionEntry>* inbound) {
    FakePlatform fake;
    fake.clock.today = today_;
    PosixFileSystem files([](char) { return std::nullopt; });
    Platform platform{fake.env, files, fake.clock, fake.console};
    SystemNameFunction lookup = [](const FidoAddress&, SystemName* name) {
      *name = kUnknownNode;
      return Status::Ok();
    };
    BinkdLogSummary summary;
    Status status = ReadTodaysBinkdSessions(platform, LogOf(system), lookup, outbound, inbound, &summary);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_TRUE(summary.found);
  }

  // A session's numbers and fields against what the test knows of it.
  void Expect(const MailSessionEntry& e, const std::string& address, const Window& window,
              const std::string& remote, int32_t sent, int32_t received, int32_t min_seconds) {
    SCOPED_TRACE(address + " " + remote);
    std::string field = address;
    field.resize(14, ' ');
    EXPECT_EQ(e.address, field);
    EXPECT_GE(e.start_second, window.from);
    EXPECT_LE(e.start_second + uint32_t(e.seconds), window.to);
    EXPECT_GE(e.seconds, min_seconds);
    char time[16];
    std::snprintf(time, sizeof time, "%02u:%02u", e.start_second / 3600, e.start_second / 60 % 60);
    EXPECT_EQ(e.time, std::string(time));
    EXPECT_EQ(e.duration, Duration(e.seconds));
    EXPECT_EQ(e.sent_bytes, sent);
    EXPECT_EQ(e.received_bytes, received);
    char sent_field[16], received_field[16];
    std::snprintf(sent_field, sizeof sent_field, "%10d", sent);
    std::snprintf(received_field, sizeof received_field, "%10d", received);
    EXPECT_EQ(e.sent, std::string(sent_field));
    EXPECT_EQ(e.received, std::string(received_field));
    std::string name = remote;
    name.resize(kSystemNameWidth, ' ');
    EXPECT_EQ(e.remote_system, name);
  }

  // The sessions of `day` in the logs, the years from the host's date; the
  // nodelist knows `known` alone, as "Known".
  BinkdLogSummary ReadDay(const std::vector<std::string>& paths, const CivilDate& day,
                          std::vector<MailSessionEntry>* outbound, std::vector<MailSessionEntry>* inbound,
                          const std::string& known = "") {
    FakePlatform fake;
    PosixFileSystem files([](char) { return std::nullopt; });
    Platform platform{fake.env, files, fake.clock, fake.console};
    SystemNameFunction lookup = [known](const FidoAddress& a, SystemName* name) {
      std::string text = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
      *name = text == known ? std::string_view("Known                 ") : kUnknownNode;
      return Status::Ok();
    };
    BinkdLogSummary summary;
    Status status = ReadBinkdSessions(platform, paths, BinkdDay{day, LocalToday()}, lookup, outbound, inbound,
                                      &summary);
    EXPECT_TRUE(status.ok()) << status.message();
    return summary;
  }

  // libfaketime's library, preloaded into binkd itself so that its signals
  // reach it; empty when it is not installed.
  static std::string FaketimeLibrary() {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                             "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                             "/usr/lib/arm-linux-gnueabihf/faketime/libfaketime.so.1",
                             "/usr/lib/faketime/libfaketime.so.1"})
      if (::access(path, R_OK) == 0) return path;
    return "";
  }
  // The environment of a binkd whose clock starts at `local` ("YYYY-MM-DD
  // hh:mm:ss").
  static std::vector<std::string> ClockAt(const std::string& local) {
    return {"LD_PRELOAD=" + FaketimeLibrary(), "FAKETIME=@" + local};
  }

  std::string binkd_;
  TempDir dir_;
  BinkdSystem alpha_, beta_, impostor_;
  CivilDate today_;
  Window first_{}, second_{};
  bool midnight_ = false;
};

TEST_F(RealBinkdTest, SessionsBothWaysAndAFailedOneFromTheirLogs) {
  MakeSessions();
  if (midnight_) GTEST_SKIP() << "midnight passed during the sessions";

  // Alpha made one session and took two: beta's, then the impostor's,
  // which failed on its password (the hang-up named no address).
  std::vector<MailSessionEntry> out, in;
  ReadLog(alpha_, &out, &in);
  ASSERT_EQ(out.size(), 1u);
  Expect(out[0], "3:100/5", first_, "Beta Board", 10000, 3000, 2);
  ASSERT_EQ(in.size(), 2u);
  Expect(in[0], "3:100/5", second_, "Beta Board", 0, 5000, 0);
  Expect(in[1], "2:254/77", second_, "Impostor", 0, 0, 0);
  EXPECT_LE(in[0].start_second, in[1].start_second);

  // Beta took alpha's call and made one.
  out.clear();
  in.clear();
  ReadLog(beta_, &out, &in);
  ASSERT_EQ(in.size(), 1u);
  Expect(in[0], "2:254/1", first_, "Alpha BBS", 3000, 10000, 2);
  ASSERT_EQ(out.size(), 1u);
  Expect(out[0], "2:254/1", second_, "Alpha BBS", 5000, 0, 0);

  // The impostor's failed call is listed in its own log.
  out.clear();
  in.clear();
  ReadLog(impostor_, &out, &in);
  ASSERT_EQ(out.size(), 1u);
  Expect(out[0], "2:254/1", second_, "Alpha BBS", 0, 0, 0);
  EXPECT_TRUE(in.empty());
}

TEST_F(RealBinkdTest, TheProgramPutsTheSessionsOnTheMailPages) {
  MakeSessions();
  if (midnight_) GTEST_SKIP() << "midnight passed during the sessions";
  std::vector<MailSessionEntry> out, in;
  ReadLog(alpha_, &out, &in);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(in.size(), 2u);

  // D'Bridge's logs alone, then with alpha's binkd log: its sessions join
  // D'Bridge's in time order, named by the nodelist where it names them.
  e2e::TempBbs bbs;
  BinaryRun plain;
  plain.env = Env(bbs.Env());
  BinaryResult without = bbs.Run(plain);
  ASSERT_EQ(without.exit_code, 0) << without.err;
  const std::string dbridge = bbs.Read(e2e::TempBbs::kReportAsc);
  const std::vector<std::string> dbridge_out = SessionLines(dbridge, "Todays Mail Calls To");
  const std::vector<std::string> dbridge_in = SessionLines(dbridge, "Todays Mail Calls From");
  // The fixture's sessions: made at 09:30 and 10:15, received at 11:00.
  ASSERT_EQ(dbridge_out.size(), 2u);
  ASSERT_EQ(dbridge_in.size(), 1u);

  BinaryRun with = plain;
  with.args = {"--binkd-log", LogOf(alpha_)};
  BinaryResult result = bbs.Run(with);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string asc = bbs.Read(e2e::TempBbs::kReportAsc);

  EXPECT_EQ(SessionLines(asc, "Todays Mail Calls To"),
            InTimeOrder({{9 * 3600 + 1800, 0, dbridge_out[0]},
                         {10 * 3600 + 900, 0, dbridge_out[1]},
                         {out[0].start_second, 1, SessionLine(out[0], "Fifth Node")}}));
  EXPECT_EQ(PageLine(asc, "Todays Mail Calls To", "Totals"),
            TotalsLine(3725 + 61 + out[0].seconds, 1234 + 10 + 10000, 5678 + 20 + 3000));
  EXPECT_EQ(PageLine(asc, "Todays Mail Calls To", "Total of"), "Total of 3 call(s) today.");

  EXPECT_EQ(SessionLines(asc, "Todays Mail Calls From"),
            InTimeOrder({{11 * 3600, 0, dbridge_in[0]},
                         {in[0].start_second, 1, SessionLine(in[0], "Fifth Node")},
                         {in[1].start_second, 1, SessionLine(in[1], "Impostor")}}));
  EXPECT_EQ(PageLine(asc, "Todays Mail Calls From", "Totals"),
            TotalsLine(59 + in[0].seconds + in[1].seconds, 300, 400 + 5000));
  EXPECT_EQ(PageLine(asc, "Todays Mail Calls From", "Total of"), "Total of 3 call(s) today.");

  // A board with binkd alone: no D'Bridge directory, the logs of beta and
  // of the impostor from the variable; the run ends 0.
  std::vector<MailSessionEntry> beta_out, beta_in, impostor_out, impostor_in;
  ReadLog(beta_, &beta_out, &beta_in);
  ReadLog(impostor_, &impostor_out, &impostor_in);
  ASSERT_EQ(beta_out.size(), 1u);
  ASSERT_EQ(beta_in.size(), 1u);
  ASSERT_EQ(impostor_out.size(), 1u);
  BinaryRun alone;
  alone.env = Env({"LOGTALLY_DRIVE_C=" + bbs.root(), "LOGTALLY=C:\\RA", "PATH=/usr/bin:/bin",
                   "LOGTALLY_BINKD_LOG=" + LogOf(beta_) + ":" + LogOf(impostor_)});
  BinaryResult binkd_only = bbs.Run(alone);
  ASSERT_EQ(binkd_only.exit_code, 0) << binkd_only.err;
  const std::string only = bbs.Read(e2e::TempBbs::kReportAsc);
  EXPECT_EQ(SessionLines(only, "Todays Mail Calls To"),
            (std::vector<std::string>{SessionLine(beta_out[0], "First Node"),
                                      SessionLine(impostor_out[0], "First Node")}));
  EXPECT_EQ(PageLine(only, "Todays Mail Calls To", "Totals"),
            TotalsLine(beta_out[0].seconds + impostor_out[0].seconds, 5000, 0));
  EXPECT_EQ(SessionLines(only, "Todays Mail Calls From"),
            std::vector<std::string>{SessionLine(beta_in[0], "First Node")});
  EXPECT_EQ(PageLine(only, "Todays Mail Calls From", "Total of"), "Total of 1 call(s) today.");
}


// A day of the calendar as binkd's clock takes it.
std::string ClockText(const CivilDate& date, const char* time) { return IsoDate(date) + " " + time; }

// logrotate moves the log while a session sends a file at 4000 bytes a
// second: its start is in binkd.log.1 and its done line in the new
// binkd.log. Named in either order, or one of them twice by another name,
// the logs list the session once with all its bytes.
TEST_F(RealBinkdTest, ASessionAcrossALogRotationIsListedOnceWithItsBytes) {
  const CivilDate today = LocalToday();
  Queue(alpha_, beta_, "rotated.bin", 12000);
  const std::string log = LogOf(alpha_), rotated = log + ".1";
  WithServer(beta_, [&] {
    std::thread call([&] { Call(alpha_, beta_.Address()); });
    // The transfer has begun: the log is moved as logrotate moves it.
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(log);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.find("sending rotated.bin from") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(::rename(log.c_str(), rotated.c_str()), 0);
    call.join();
  });
  if (!(LocalToday() == today)) GTEST_SKIP() << "midnight passed during the session";
  const std::string dir = Dir(alpha_);
  ASSERT_EQ(::link(rotated.c_str(), (dir + "/other-name").c_str()), 0);
  // The done line came after the move.
  ASSERT_NE(dir_.ReadFile("alpha/binkd.log").find("done (to 3:100/5"), std::string::npos);
  for (const std::vector<std::string>& paths : {std::vector<std::string>{rotated, log},
                                                {log, rotated},
                                                {log, rotated, dir + "/other-name"}}) {
    std::vector<MailSessionEntry> out, in;
    BinkdLogSummary summary = ReadDay(paths, today, &out, &in);
    ASSERT_EQ(out.size(), 1u) << paths[0];
    EXPECT_EQ(out[0].address, "3:100/5       ");
    EXPECT_EQ(out[0].sent_bytes, 12000);
    EXPECT_GE(out[0].seconds, 2);
    EXPECT_EQ(summary.files.size(), paths.size());
    if (paths.size() == 3) {
      EXPECT_EQ(summary.files[2].same_as, rotated);
    }
  }
}

// binkd with its clock set (libfaketime in binkd itself): a session a year
// ago today, one that starts ten days ago just before midnight and ends
// after it, and one now, in one log.
TEST_F(RealBinkdTest, SessionsOfEarlierYearsAndAcrossMidnightBelongToTheirDays) {
  if (FaketimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed (Debian package libfaketime)";
  const CivilDate today = LocalToday();
  CivilDate year_ago{today.year - 1, today.month, today.day == 29 && today.month == 2 ? 28 : today.day};
  const CivilDate before_midnight = AddDays(today, -10);
  Queue(alpha_, beta_, "a-year-ago.bin", 1000);
  WithServer(beta_, [&] {
    Call(alpha_, beta_.Address(), ClockAt(ClockText(year_ago, "10:00:00")));
    // 12000 bytes at 4000 a second: done after midnight.
    Queue(alpha_, beta_, "midnight.bin", 12000);
    Call(alpha_, beta_.Address(), ClockAt(ClockText(before_midnight, "23:59:58")));
    Queue(alpha_, beta_, "now.bin", 500);
    Call(alpha_, beta_.Address());
  });
  if (!(LocalToday() == today)) GTEST_SKIP() << "midnight passed during the sessions";
  ASSERT_NE(dir_.ReadFile("alpha/binkd.log").find("done (to 3:100/5"), std::string::npos);
  struct Case {
    CivilDate day;
    int64_t sent;  // of the one session listed; 0 for none
    bool reaches;
  } cases[] = {
      {today, 500, true},
      {before_midnight, 12000, true},
      {AddDays(before_midnight, 1), 0, true},
      {year_ago, 1000, true},
      {CivilDate{today.year - 2, year_ago.month, year_ago.day}, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<MailSessionEntry> out, in;
    BinkdLogSummary summary = ReadDay({LogOf(alpha_)}, c.day, &out, &in);
    SCOPED_TRACE(IsoDate(c.day));
    EXPECT_EQ(summary.reaches_day, c.reaches);
    ASSERT_EQ(out.size(), c.sent != 0 ? 1u : 0u);
    if (c.sent == 0) continue;
    EXPECT_EQ(out[0].sent_bytes, c.sent);
    if (c.sent == 12000) {
      EXPECT_EQ(out[0].time, "23:59");
      EXPECT_GE(out[0].seconds, 2);
      EXPECT_LE(out[0].seconds, 30);
    }
  }

  // The program's run after midnight with --date of that day lists it; a
  // --date before the log's start is warned of.
  e2e::TempBbs bbs;
  BinaryRun run;
  run.env = Env({"LOGTALLY_DRIVE_C=" + bbs.root(), "LOGTALLY=C:\\RA", "PATH=/usr/bin:/bin"});
  run.args = {"--binkd-log", LogOf(alpha_), "--date", IsoDate(before_midnight)};
  BinaryResult result = bbs.Run(run);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::string> lines = SessionLines(bbs.Read(e2e::TempBbs::kReportAsc), "Todays Mail Calls To");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("23:59"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("12000"), std::string::npos) << lines[0];
  run.args = {"--binkd-log", LogOf(alpha_), "--date", IsoDate(AddDays(year_ago, -1))};
  result = bbs.Run(run);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("logtally: warning: the binkd logs reach back to " + IsoDate(year_ago) + " only"),
            std::string::npos)
      << result.err;
}

// A board that starts with its clock at 1 Jan 1970 writes a block of such
// lines, longer than the reader's look behind a day's boundary, between
// the day's sessions: the sessions before and after it are listed.
TEST_F(RealBinkdTest, ABlockOf1970LinesHidesNoSessionOfToday) {
  if (FaketimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed (Debian package libfaketime)";
  const CivilDate today = LocalToday();
  if (today.month == 1 && today.day <= 2) GTEST_SKIP() << "1 Jan is today or yesterday";
  // The 1970 runs log more, as a board that logs much would.
  std::string config = dir_.ReadFile("alpha/binkd.cfg");
  config.replace(config.find("loglevel 4"), 10, "loglevel 8");
  dir_.WriteFile("alpha/binkd-1970.cfg", config);
  Queue(alpha_, beta_, "morning.bin", 400);
  WithServer(beta_, [&] {
    Call(alpha_, beta_.Address());
    for (int i = 0; i < 4; ++i) Call(alpha_, beta_.Address(), ClockAt("1970-01-01 00:00:10"), "binkd-1970.cfg");
    Queue(alpha_, beta_, "afternoon.bin", 600);
    Call(alpha_, beta_.Address());
  });
  if (!(LocalToday() == today)) GTEST_SKIP() << "midnight passed during the sessions";
  const std::string text = dir_.ReadFile("alpha/binkd.log");
  const size_t block = text.rfind(" 01 Jan ") - text.find(" 01 Jan ");
  ASSERT_GT(block, kBinkdOrderWindow) << "the block of 1970 lines is shorter than the reader's look back";
  std::vector<MailSessionEntry> out, in;
  ReadDay({LogOf(alpha_)}, today, &out, &in);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].sent_bytes, 400);
  EXPECT_EQ(out[1].sent_bytes, 600);
}

// A remote whose SYS name is UTF-8 and who presents an address the
// nodelist does not list before its own.
TEST_F(RealBinkdTest, AUtf8NameAndAnUnlistedAkaFirst) {
  alpha_.sysname = "\xc3\x84lpha B\xc3\xb6\x61rd \xe2\x82\xac";  // "Älpha Böard €"
  alpha_.aka_first = "2:254/99";
  WriteConfig(alpha_, {{&beta_, "secret"}}, "");
  const CivilDate today = LocalToday();
  WithServer(beta_, [&] { Call(alpha_, beta_.Address()); });
  if (!(LocalToday() == today)) GTEST_SKIP() << "midnight passed during the session";
  std::vector<MailSessionEntry> out, in;
  // The nodelist lists the second address: its name.
  ReadDay({LogOf(beta_)}, today, &out, &in, "2:254/1");
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].address, "2:254/99      ");
  EXPECT_EQ(in[0].remote_system, "Known                 ");
  // It lists neither: the SYS name, code page 437 where it has the
  // character.
  in.clear();
  ReadDay({LogOf(beta_)}, today, &out, &in);
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].remote_system, "\x8elpha B\x94\x61rd ?         ");

  // The run's files: LOGTALLY.UTF, .HTM and .JSN show the name's own
  // characters, the UTF-8 file in the field's width. The nodelist lists
  // neither address.
  e2e::TempBbs bbs;
  const std::string nodelist = "Zone,2,Zone_Two,Somewhere\r\nHost,254,Net_Host_Name,Town\r\n";
  bbs.Write(e2e::TempBbs::kNodelist1, nodelist);
  const int32_t net = int32_t(nodelist.find("Host"));
  bbs.Write(e2e::TempBbs::kNodeIdx,
            records::Encode(records::NodeIdx{0, 2, 0, 1, 0}) + records::Encode(records::NodeIdx{1, 254, 0, 1, net}));
  BinaryRun run;
  run.env = Env({"LOGTALLY_DRIVE_C=" + bbs.root(), "LOGTALLY=C:\\RA", "PATH=/usr/bin:/bin"});
  run.args = {"--binkd-log", LogOf(beta_), "--also", "utf8,html,json"};
  BinaryResult result = bbs.Run(run);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string own = "\u00c4lpha B\u00f6\x61rd \u20ac";
  std::vector<std::string> lines = SessionLines(bbs.Read(e2e::TempBbs::kReportAsc), "Todays Mail Calls From");
  std::string asc_line;
  for (const std::string& line : lines)
    if (line.starts_with("2:254/99 ")) asc_line = line;
  ASSERT_EQ(asc_line.substr(16, 24), "\x8elpha B\x94\x61rd ?" + std::string(11, ' ')) << asc_line;
  // The UTF-8 file's line: the plain line with the name's own characters.
  const std::string utf8 = bbs.Read("RA/TXT/LOGTALLY.UTF");
  EXPECT_NE(utf8.find("\r\n" + asc_line.substr(0, 16) + own + std::string(9, ' ') + asc_line.substr(38) + "\r\n"),
            std::string::npos)
      << utf8;
  EXPECT_NE(bbs.Read("RA/TXT/LOGTALLY.HTM").find(own + std::string(9, ' ') + "  </span>"), std::string::npos);
  EXPECT_NE(bbs.Read("RA/TXT/LOGTALLY.JSN").find("\"system_name\": \"" + own + "\""), std::string::npos);
}

// The server's process of a session killed while it receives (SIGKILL, as
// the OOM killer or a sysop's kill -9): the session is listed as failed
// with the address and the bytes of the file it had received whole.
TEST_F(RealBinkdTest, AKilledSessionIsListedWithItsAddressAndBytes) {
  const CivilDate today = LocalToday();
  Queue(alpha_, beta_, "first.bin", 2000);
  // A second file in the same .flo, 20000 bytes at 4000 a second.
  dir_.WriteFile("alpha/second.bin", RandomBytes(20000, 7));
  {
    std::ofstream flo(Dir(alpha_) + "/outb.003/00640005.flo", std::ios::app);
    flo << Dir(alpha_) << "/second.bin\n";
  }
  WithServer(beta_, [&] {
    std::thread call([&] { Call(alpha_, beta_.Address()); });
    pid_t session = 0;
    for (int i = 0; i < 300 && session == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::string text = dir_.ReadFile("beta/binkd.log");
      size_t rcvd = text.find("] rcvd: first.bin");
      if (rcvd == std::string::npos) continue;
      size_t open = text.rfind('[', rcvd);
      session = pid_t(std::atoi(text.c_str() + open + 1));
    }
    ASSERT_GT(session, 0) << "beta did not receive the first file";
    ::kill(session, SIGKILL);
    call.join();
    // The server logs the exit once it has reaped its child, which a
    // loaded machine may do after the caller has hung up: it stays up
    // until then.
    for (int i = 0; i < 500; ++i) {
      if (dir_.ReadFile("beta/binkd.log").find("exited by signal 9") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  if (!(LocalToday() == today)) GTEST_SKIP() << "midnight passed during the session";
  ASSERT_NE(dir_.ReadFile("beta/binkd.log").find("exited by signal 9"), std::string::npos);
  std::vector<MailSessionEntry> out, in;
  BinkdLogSummary summary = ReadDay({LogOf(beta_)}, today, &out, &in);
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].address, "2:254/1       ");
  EXPECT_EQ(in[0].received_bytes, 2000);
  EXPECT_EQ(in[0].sent_bytes, 0);
  EXPECT_EQ(in[0].remote_system, "Alpha BBS             ");
  EXPECT_EQ(summary.killed, 1u);
}

// Logs that give nothing beside one that does: a missing one, a directory,
// a device, a named pipe, and (as a user who may not read it) an
// unreadable one. Each is warned of; the bulletin holds the real log's
// sessions and the run ends 0.
TEST_F(RealBinkdTest, LogsThatGiveNothingCostOnlyTheirOwnSessions) {
  const CivilDate today = LocalToday();
  Queue(alpha_, beta_, "one.bin", 700);
  WithServer(beta_, [&] { Call(alpha_, beta_.Address()); });
  if (!(LocalToday() == today)) GTEST_SKIP() << "midnight passed during the session";
  e2e::TempBbs bbs;
  const std::string fifo = bbs.Path("binkd.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  BinaryRun run;
  run.env = Env({"LOGTALLY_DRIVE_C=" + bbs.root(), "LOGTALLY=C:\\RA", "PATH=/usr/bin:/bin"});
  run.args = {"--binkd-log", bbs.Path("none.log"), "--binkd-log", bbs.root(), "--binkd-log", "/dev/null",
              "--binkd-log", fifo, "--binkd-log", LogOf(alpha_)};
  run.timeout_ms = 20000;
  BinaryResult result = bbs.Run(run);
  ASSERT_FALSE(result.timed_out);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  for (const std::string& warning :
       {"no binkd log at " + bbs.Path("none.log") + ": the mail pages lack its sessions",
        "the binkd log " + bbs.root() + " is a directory: the mail pages lack its sessions",
        std::string("the binkd log /dev/null is a device, not a log file: the mail pages lack its sessions"),
        "the binkd log " + fifo + " is a named pipe, not a log file: the mail pages lack its sessions"})
    EXPECT_NE(result.err.find("logtally: warning: " + warning), std::string::npos) << warning << "\n" << result.err;
  std::vector<std::string> lines = SessionLines(bbs.Read(e2e::TempBbs::kReportAsc), "Todays Mail Calls To");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("700"), std::string::npos) << lines[0];

  // Unreadable: only a user other than root can be refused.
  if (std::string why = WhyNoUnprivilegedRun(bbs.root()); !why.empty()) GTEST_SKIP() << why;
  const std::string locked = bbs.Path("locked.log");
  bbs.Write("locked.log", dir_.ReadFile("alpha/binkd.log"));
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  // The bulletin may be written by that user.
  ASSERT_EQ(::chmod(bbs.Path(e2e::TempBbs::kReportDir).c_str(), 0777), 0);
  for (const char* report : {e2e::TempBbs::kReportAsc, e2e::TempBbs::kReportAns})
    ::chmod(bbs.Path(report).c_str(), 0666);
  run.args = {"--binkd-log", locked};
  run.drop_privileges = true;
  result = bbs.Run(run);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("logtally: warning: the binkd log " + locked + " did not open in 3 attempts ("),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("let the user of the run read it"), std::string::npos) << result.err;
}

// A session of 2,300,000,000 bytes (a log made by hand, as binkd writes
// it): its line and the page's totals show the count exactly.
TEST(BinkdLargeCountsTest, ASessionPast2GiBKeepsItsBytes) {
  e2e::TempBbs bbs;
  const CivilDate today = LocalToday();
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char date[16];
  std::snprintf(date, sizeof date, "%02d %s", today.day, kMonths[today.month - 1]);
  bbs.Write("binkd.log", "+ " + std::string(date) + " 13:00:00 [7] outgoing session with 127.0.0.1:24554\n+ " + std::string(date) +
                             " 14:00:00 [7] done (to 3:100/5@fidonet, OK, S/R: 1/0 (2300000000/0 bytes))\n");
  BinaryRun run;
  run.env = {"LOGTALLY_DRIVE_C=" + bbs.root(), "LOGTALLY=C:\\RA", "PATH=/usr/bin:/bin"};
  if (const char* tz = std::getenv("TZ")) run.env.push_back(std::string("TZ=") + tz);
  run.args = {"--binkd-log", bbs.Path("binkd.log")};
  BinaryResult result = bbs.Run(run);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string asc = bbs.Read(e2e::TempBbs::kReportAsc);
  std::vector<std::string> lines = SessionLines(asc, "Todays Mail Calls To");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("2300000000"), std::string::npos) << lines[0];
  const std::string totals = PageLine(asc, "Todays Mail Calls To", "Totals");
  EXPECT_NE(totals.find("2300000000"), std::string::npos) << totals;
  EXPECT_EQ(totals.find('-'), std::string::npos) << totals;
}

}  // namespace
}  // namespace logtally
