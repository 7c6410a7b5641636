// Real binkd sessions: two binkd systems on free localhost ports, each with
// its own configuration in a temporary directory, call each other with
// files of known sizes, and a third calls with a wrong password. Their logs
// are then read as the run reads them.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "activity/binkd_log.h"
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
  std::string address;
  std::string sysname;
  int port;
};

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
    alpha_ = {"alpha", "2:280/1", "Alpha BBS", FreePort()};
    beta_ = {"beta", "2:280/2", "Beta Board", FreePort()};
    // Claims to be beta with the wrong password.
    impostor_ = {"impostor", "2:280/2", "Impostor", FreePort()};
    WriteConfig(alpha_, beta_, "secret", "limit-rate all 4000 *\n");
    WriteConfig(beta_, alpha_, "secret", "");
    WriteConfig(impostor_, alpha_, "wrong", "");
  }

  std::string Dir(const BinkdSystem& s) const { return dir_.path() + "/" + s.name; }
  std::string LogOf(const BinkdSystem& s) const { return Dir(s) + "/binkd.log"; }

  void WriteConfig(const BinkdSystem& self, const BinkdSystem& link, const std::string& password,
                   const std::string& extra) {
    dir_.MakeDir(self.name + "/outb");
    dir_.MakeDir(self.name + "/inb");
    std::string d = Dir(self);
    dir_.WriteFile(self.name + "/binkd.cfg",
                   "log " + d + "/binkd.log\nloglevel 4\ndomain fidonet " + d + "/outb 2\naddress " +
                       self.address + "@fidonet\nsysname \"" + self.sysname +
                       "\"\nlocation \"Test\"\nsysop \"Sysop\"\nnodeinfo 115200,TCP,BINKP\niport " +
                       std::to_string(self.port) + "\ninbound " + d + "/inb\ninbound-nonsecure " + d +
                       "/inb\nnode " + link.address + "@fidonet -nr 127.0.0.1:" + std::to_string(link.port) +
                       " " + password + "\n" + extra);
  }

  // A file of `size` random bytes that `from` sends on its next session
  // with node `node` of net 280: a .flo named by net and node in hex.
  void Queue(const BinkdSystem& from, int node, const std::string& file, size_t size) {
    dir_.WriteFile(from.name + "/" + file, RandomBytes(size, unsigned(size)));
    char flo[32];
    std::snprintf(flo, sizeof flo, "outb/%04x%04x.flo", 280, node);
    dir_.WriteFile(from.name + "/" + flo, Dir(from) + "/" + file + "\n");
  }

  std::vector<std::string> Env() const {
    std::vector<std::string> env = {"PATH=/usr/sbin:/usr/bin:/bin"};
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
  void Call(const BinkdSystem& client, const std::string& node) {
    BinaryRun run;
    run.binary = binkd_;
    run.args = {"-p", "-P", node, Dir(client) + "/binkd.cfg"};
    run.env = Env();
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
    Queue(alpha_, 2, "alpha-to-beta.bin", 10000);
    Queue(beta_, 1, "beta-to-alpha.bin", 3000);
    WithServer(beta_, [&] {
      first_.from = SecondOfDay();
      Call(alpha_, "2:280/2");
      first_.to = SecondOfDay();
    });
    Queue(beta_, 1, "beta-again.bin", 5000);
    WithServer(alpha_, [&] {
      second_.from = SecondOfDay();
      Call(beta_, "2:280/1");
      Connect(alpha_.port);
      // The server logs the hang-up's session before the next call.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      Call(impostor_, "2:280/1");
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
    EXPECT_FALSE(summary.read_whole);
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
    char duration[16];
    std::snprintf(duration, sizeof duration, "%02d:%02d.%02d", e.seconds / 3600, e.seconds / 60 % 60,
                  e.seconds % 60);
    EXPECT_EQ(e.duration, std::string(duration));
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
  Expect(out[0], "2:280/2", first_, "Beta Board", 10000, 3000, 2);
  ASSERT_EQ(in.size(), 2u);
  Expect(in[0], "2:280/2", second_, "Beta Board", 0, 5000, 0);
  Expect(in[1], "2:280/2", second_, "Impostor", 0, 0, 0);
  EXPECT_LE(in[0].start_second, in[1].start_second);

  // Beta took alpha's call and made one.
  out.clear();
  in.clear();
  ReadLog(beta_, &out, &in);
  ASSERT_EQ(in.size(), 1u);
  Expect(in[0], "2:280/1", first_, "Alpha BBS", 3000, 10000, 2);
  ASSERT_EQ(out.size(), 1u);
  Expect(out[0], "2:280/1", second_, "Alpha BBS", 5000, 0, 0);

  // The impostor's failed call is listed in its own log.
  out.clear();
  in.clear();
  ReadLog(impostor_, &out, &in);
  ASSERT_EQ(out.size(), 1u);
  Expect(out[0], "2:280/1", second_, "Alpha BBS", 0, 0, 0);
  EXPECT_TRUE(in.empty());
}

}  // namespace
}  // namespace logtally
