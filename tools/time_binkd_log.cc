// time_binkd_log: the binkd log benchmark's tool (bench/binkd_log.sh).
//
//   time_binkd_log make FILE --days N [--sessions S]
//     writes a binkd log of N days (the last one today, by the host's local
//     date), S sessions a day (default 2000), each told in the lines binkd
//     1.1 writes for it at loglevel 4;
//   time_binkd_log read [--repeat R] FILE...
//     reads today's sessions of the logs as a run does, R times over
//     (default 1) so that a timing from outside is long enough to be
//     steady, and prints how many were listed each way.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "activity/binkd_log.h"
#include "platform/real_platform.h"

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int Make(const char* path, int days, int sessions) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  std::time_t now = std::time(nullptr);
  std::vector<char> buffer(1 << 20);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
  for (int day = days - 1; day >= 0; --day) {
    std::time_t t = now - std::time_t(day) * 86400;
    std::tm local{};
    ::localtime_r(&t, &local);
    char date[8];
    std::snprintf(date, sizeof date, "%02d %s", local.tm_mday, kMonths[local.tm_mon]);
    for (int s = 0; s < sessions; ++s) {
      int second = int(int64_t(s) * 86000 / sessions);
      char time[16];
      auto at = [&](int offset) {
        int v = second + offset;
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", v / 3600, v / 60 % 60, v % 60);
        return time;
      };
      bool outgoing = s % 3 == 0;
      // The same ids every day, so that today's part of every log is the
      // same bytes.
      unsigned id = 1000 + unsigned(s);
      int node = 1 + s % 500;
      auto line = [&](char mark, int offset, const char* text) {
        std::fprintf(out, "%c %s %s [%u] %s\n", mark, date, at(offset), id, text);
      };
      char text[200];
      if (outgoing) {
        std::snprintf(text, sizeof text, "call to 2:%d/%d@fidonet", 200 + s % 50, node);
        line('+', 0, text);
        line(' ', 0, "trying f1.n280.z2.binkp.net [192.0.2.1]:24554...");
        line(' ', 0, "connected");
        line('+', 0, "outgoing session with f1.n280.z2.binkp.net:24554");
        line('-', 0, "OPT CRAM-MD5-1562af67c576577c5e098fae45bf51ee");
      } else {
        line('+', 0, "incoming session with 192.0.2.7");
      }
      std::snprintf(text, sizeof text, "SYS Remote System %d", node);
      line('-', 0, text);
      line('-', 0, "ZYZ Some Sysop");
      line('-', 0, "LOC Somewhere, Earth");
      line('-', 0, "NDL 115200,TCP,BINKP");
      line('-', 0, "TIME Sat, 26 Dec 2026 01:12:50 +0000");
      line('-', 0, "VER binkd/1.1a-115/Linux binkp/1.1");
      std::snprintf(text, sizeof text, "addr: 2:%d/%d@fidonet", 200 + s % 50, node);
      line('+', 0, text);
      line('-', 0, "OPT EXTCMD NR CRYPT GZ");
      line('+', 0, "Remote supports EXTCMD mode");
      line('+', 0, "Remote requests NR mode");
      line('+', 0, "pwd protected session (MD5)");
      line('-', 0, "session in CRYPT mode");
      int sent = 1000 + s * 7 % 90000, received = 500 + s * 13 % 40000;
      std::snprintf(text, sizeof text, "sending /var/spool/ftn/outb/0118%04x.pkt as 0118%04x.pkt (%d)", node,
                    node, sent);
      line('+', 1, text);
      std::snprintf(text, sizeof text, "sent: /var/spool/ftn/outb/0118%04x.pkt (%d, %d.00 CPS, 2:280/%d@fidonet)",
                    node, sent, sent, node);
      line('+', 2, text);
      std::snprintf(text, sizeof text, "rcvd: 5d2a%04x.pkt (%d, %d.00 CPS, 2:280/%d@fidonet)", node, received,
                    received, node);
      line('+', 3, text);
      std::snprintf(text, sizeof text, "done (%s 2:%d/%d@fidonet, OK, S/R: 1/1 (%d/%d bytes))",
                    outgoing ? "to" : "from", 200 + s % 50, node, sent, received);
      line('+', 4, text);
      line(' ', 4, "session closed, quitting...");
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

int Read(int repeat, int count, char** paths) {
  using namespace logtally;
  RealPlatform host;
  Platform platform = host.platform();
  BinkdLogSource source(std::vector<std::string>(paths, paths + count));
  SystemNameFunction lookup = [](const FidoAddress&, SystemName* name) {
    *name = kUnknownNode;
    return Status::Ok();
  };
  for (int i = 0; i < repeat; ++i) {
    MailSessionLists outbound, inbound;
    Status status = source.ReadToday(platform, lookup, &outbound, &inbound);
    if (!status.ok()) {
      std::fprintf(stderr, "time_binkd_log: %s (%d)\n", status.message().c_str(), status.error_number());
      return 1;
    }
    if (i + 1 == repeat) std::printf("%u %u\n", outbound.count, inbound.count);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "read") == 0 && std::strcmp(argv[2], "--repeat") == 0)
    return Read(std::atoi(argv[3]), argc - 4, argv + 4);
  if (argc >= 3 && std::strcmp(argv[1], "read") == 0) return Read(1, argc - 2, argv + 2);
  if (argc >= 5 && std::strcmp(argv[1], "make") == 0 && std::strcmp(argv[3], "--days") == 0) {
    int sessions = argc >= 7 && std::strcmp(argv[5], "--sessions") == 0 ? std::atoi(argv[6]) : 2000;
    return Make(argv[2], std::atoi(argv[4]), sessions);
  }
  std::fprintf(stderr, "usage: time_binkd_log make FILE --days N [--sessions S] | read [--repeat R] FILE...\n");
  return 2;
}
