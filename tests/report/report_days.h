#ifndef LOGTALLY_TESTS_REPORT_REPORT_DAYS_H_
#define LOGTALLY_TESTS_REPORT_REPORT_DAYS_H_

// Days for the tests of the report files that carry the bulletin to other
// readers (UTF-8 text, HTML, JSON): an ordinary day, and days whose callers,
// nodelist names and system name are what a hostile caller or a careless
// sysop would type. The entries go through the real readers (the caller
// record, the mail log record, the nodelist's name field) unless a day says
// it fills them with raw bytes.

#include <span>
#include <string>
#include <vector>

#include "activity/activity_lists.h"
#include "activity/binkd_log.h"
#include "activity/caller_log.h"
#include "activity/dbridge_log.h"
#include "activity/mail_stage.h"
#include "bbs_records.h"
#include "nodelist/nodelist_lines.h"
#include "support/fake_platform.h"

namespace logtally::report_days {

// Texts that must come out of every file as the characters they are.
inline const std::vector<std::string>& HostileTexts() {
  static const std::vector<std::string> texts = {
      "<script>alert(1)</script>",
      "\"><img src=x onerror=alert(1)>",
      "'single' \"double\" `back`",
      "Tom & Jerry &amp; &#60; &lt;",
      "</pre></section><b>x",
      "<!-- ]]> <![CDATA[ -->",
      "\\\" \\u0000 \\n",
      std::string("ctl\x1b[2J\x01\x07\x08\x09\x0a\x0d\x1a\x7f", 15) + std::string(1, '\0'),
      "\x80\x81\x9b\xa8\xb0\xb3\xc4\xc9\xcd\xdb\xe1\xf9\xfd\xfe\xff",
      "\xe2\x80\xa8 not UTF-8 \xc0\xaf",
  };
  return texts;
}

inline CallerEntry Caller(const records::LastCall& call) {
  std::string record = records::Encode(call);
  return *CallerFromRecord(std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size()),
                           "", 0);
}

inline MailSessionEntry Session(const records::MailLog& log, bool outbound,
                                std::string_view nodelist_name) {
  std::string record = records::Encode(log, !outbound);
  MailSessionEntry entry;
  FormatMailSession(
      DecodeMailLogRecord(std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size())),
      outbound, &entry);
  entry.remote_system = FinishSystemName(nodelist_name).view();
  return entry;
}

inline void AddOutbound(ActivityLists& lists, const MailSessionEntry& e) { lists.outbound.Add(e); }

inline void AddInbound(ActivityLists& lists, const MailSessionEntry& e) { lists.inbound.Add(e); }

inline records::LastCall Call(uint8_t line, std::string name, std::string location,
                              uint16_t speed, int32_t times, std::string on, std::string off,
                              uint8_t attribute = 0) {
  records::LastCall c;
  c.attribute = attribute;
  c.line = line;
  c.name = std::move(name);
  c.location = std::move(location);
  c.speed = speed;
  c.times = times;
  c.log_on = std::move(on);
  c.log_off = std::move(off);
  return c;
}

inline records::MailLog Log(std::string time, int16_t zone, int16_t net, int16_t node,
                            int32_t sent, int32_t received, int32_t seconds) {
  records::MailLog m;
  m.date = "930419";
  m.time = std::move(time);
  m.zone = zone;
  m.net = net;
  m.node = node;
  m.sent = sent;
  m.received = received;
  m.seconds = seconds;
  return m;
}

// An ordinary day: three callers (one local), two sessions made and one
// received.
inline ActivityLists OrdinaryDay() {
  ActivityLists lists;
  for (const records::LastCall& c :
       {Call(1, "Ann Smith", "Amsterdam", 2400, 12, "08:15", "08:47"),
        Call(2, "Jan de Vries", "Utrecht, NL", 0, 1234, "09:00", "09:05"),
        Call(3, "Bob Jones", "Rotterdam", 14400, 7, "10:30", "11:02")}) {
    lists.callers.push_back(Caller(c));
    ++lists.caller_count;
  }
  AddOutbound(lists, Session(Log("0815", 1, 106, 1, 12345, 678, 95), true, "Lone_Star_Mail"));
  AddOutbound(lists, Session(Log("2301", 2, 2448, 7, 0, 1048576, 3725), true, "Ruhr_Point"));
  AddInbound(lists, Session(Log("1200", 2, 254, 100, 2000, 3000, 61), false, "Weesp_Echo_Hub"));
  return lists;
}

// Every hostile text as a caller's name and location and as the nodelist
// name of a session each way, through the real readers.
inline ActivityLists HostileDay() {
  ActivityLists lists;
  int i = 0;
  for (const std::string& text : HostileTexts()) {
    ++i;
    lists.callers.push_back(Caller(Call(uint8_t(i), text, text, 9600, i, "12:00", "12:30")));
    ++lists.caller_count;
    AddOutbound(lists, Session(Log("1300", 2, 280, int16_t(i), i, i, i), true, text));
    AddInbound(lists, Session(Log("1400", 1, 5, int16_t(i), i, i, i), false, text));
  }
  return lists;
}

// Every hostile text stored raw into every field, control bytes and all,
// as no reader stores them: the files must stay safe whatever the lists
// hold.
inline ActivityLists RawHostileDay() {
  ActivityLists lists;
  for (const std::string& text : HostileTexts()) {
    CallerEntry& c = lists.callers.emplace_back();
    c.name = text;
    c.location = text;
    c.line = text;
    c.baud_rate = text;
    c.times = text;
    c.log_on = text;
    c.log_off = text;
    ++lists.caller_count;
    MailSessionEntry s;
    s.address = text;
    s.remote_system = text;
    s.time = text;
    s.duration = text;
    s.sent = text;
    s.received = text;
    s.seconds = -1;
    s.sent_bytes = int32_t(0x80000000u);
    s.mailer = NumberMailer(text);
    AddOutbound(lists, s);
    AddInbound(lists, s);
  }
  return lists;
}

// The SYS names of binkd's sessions on a day of UTF-8 names, each made
// without a nodelist entry: Polish and the euro sign (none in code page
// 437), Japanese with markup, a name of 30 characters, and an ASCII one.
inline const std::vector<std::string>& Utf8SysNames() {
  static const std::vector<std::string> names = {
      "\xc5\x81\xc3\xb3" "d\xc5\xba Hub \xe2\x82\xac",        // Łódź Hub €
      "\xe6\x9d\xb1\xe4\xba\xac <b>&amp;",                      // 東京 <b>&amp;
      "Gda\xc5\x84sk \xc5\x81\xc3\xb3" "d\xc5\xba Bydgoszcz Pozna\xc5\x84",  // 30 characters
      "Plain ASCII Sys",
  };
  return names;
}

// Those sessions made by binkd at 01:00, 02:00, ... (the binkd reader's
// lists, D'Bridge's session of 01:30 merged in), one received at 05:00
// with the first name.
inline ActivityLists Utf8NameDay() {
  FakePlatform fake;
  std::string log;
  auto line = [&log](int hour, int id, const std::string& text) {
    log += (text.starts_with("SYS") ? "- 22 Dec " : "+ 22 Dec ") + std::string(hour < 10 ? "0" : "") +
           std::to_string(hour) + ":00:00 [" + std::to_string(id) + "] " + text + "\n";
  };
  const std::vector<std::string>& names = Utf8SysNames();
  for (size_t i = 0; i <= names.size(); ++i) {
    const int hour = int(i) + 1, id = 100 + int(i);
    const bool outbound = i < names.size();
    line(hour, id, outbound ? "outgoing session with 10.0.0.1:24554" : "incoming session with 127.0.0.1");
    line(hour, id, "SYS " + names[outbound ? i : 0]);
    line(hour, id, std::string("done (") + (outbound ? "to" : "from") + " 2:280/" + std::to_string(10 + i) +
                       "@fidonet, OK, S/R: 1/2 (" + std::to_string(100 * hour) + "/" + std::to_string(hour) +
                       " bytes))");
  }
  fake.files.AddFile("/log/binkd.log", log);
  const SystemNameFunction unlisted = [](const FidoAddress&, SystemName* name) {
    *name = kUnknownNode;
    return Status::Ok();
  };
  ActivityLists lists;
  BinkdLogSource binkd({"/log/binkd.log"});
  (void)binkd.ReadToday(fake.platform(), unlisted, &lists.outbound, &lists.inbound);
  MailSessionLists dbridge;
  dbridge.Add(Session(Log("0130", 2, 2448, 7, 10, 20, 30), true, "Ruhr_Point"));
  MergeSessions(&lists.outbound, std::move(dbridge));
  return lists;
}

}  // namespace logtally::report_days

#endif  // LOGTALLY_TESTS_REPORT_REPORT_DAYS_H_
