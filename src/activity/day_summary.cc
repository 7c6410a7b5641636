#include "activity/day_summary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <span>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/cp437.h"

namespace logtally {

namespace {

using nlohmann::json;

// The member of that name of an object, or nullptr when it has none (or is
// no object). Of members of the same name the parse keeps the last.
const json* Find(const json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto member = object.find(name);
  return member == object.end() ? nullptr : &*member;
}

// A number without fraction or exponent that fits in 64 bits; false for
// anything else (the value is then left alone).
bool GetInteger(const json& value, int64_t* integer) {
  if (value.is_number_unsigned()) {
    uint64_t got = value.get<uint64_t>();
    if (got > uint64_t(INT64_MAX)) return false;
    *integer = int64_t(got);
    return true;
  }
  if (!value.is_number_integer()) return false;
  *integer = value.get<int64_t>();
  return true;
}

// The text without the blanks that pad it to its column.
std::string_view Unpadded(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// The hour of an "hh:mm" text, or -1 when it is none.
int HourOf(std::string_view time) {
  if (time.size() < 5 || time[2] != ':') return -1;
  for (size_t i : {0, 1, 3, 4})
    if (time[i] < '0' || time[i] > '9') return -1;
  int hour = (time[0] - '0') * 10 + (time[1] - '0');
  int minute = (time[3] - '0') * 10 + (time[4] - '0');
  return hour < 24 && minute < 60 ? hour : -1;
}

// The member readers: each false, with *why naming the member, when it is
// missing or not of its kind.
class Members {
 public:
  // `where` and `index` name the object in a message: "outbound" and 3
  // for "outbound.links[3]." (the text made only for a message).
  Members(const json& object, std::string_view where, std::string* why, size_t index = kNoIndex)
      : object_(object), where_(where), index_(index), why_(why) {}
  // An entry written as an array: its items are the members `items` name,
  // in that order (items after them, of a later version, are passed over).
  Members(const json& array, std::span<const std::string_view> items, std::string_view where, std::string* why,
          size_t index)
      : object_(array), items_(items), where_(where), index_(index), why_(why) {}
  static constexpr size_t kNoIndex = SIZE_MAX;

  bool Integer(std::string_view name, int64_t low, int64_t high, int64_t* value) {
    const json* member = Find(name);
    int64_t got;
    if (member == nullptr || !GetInteger(*member, &got) || got < low || got > high)
      return Wrong(name, "is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    *value = got;
    return true;
  }
  template <typename T>
  bool Count(std::string_view name, T* value) {
    int64_t got;
    if (!Integer(name, 0, UINT32_MAX, &got)) return false;
    *value = T(got);
    return true;
  }
  bool Text(std::string_view name, std::string* value) {
    const json* member = Find(name);
    if (member == nullptr || !member->is_string()) return Wrong(name, "is not a string");
    *value = Cp437FromUtf8(member->get_ref<const std::string&>());
    return true;
  }
  bool Hours(std::string_view name, std::array<uint32_t, 24>* hours) {
    const json* member = Find(name);
    if (member == nullptr || !member->is_array() || member->size() != 24)
      return Wrong(name, "is not an array of 24 numbers");
    for (size_t i = 0; i < 24; ++i) {
      int64_t got;
      if (!GetInteger((*member)[i], &got) || got < 0 || got > UINT32_MAX)
        return Wrong(name, "is not an array of 24 numbers");
      (*hours)[i] = uint32_t(got);
    }
    return true;
  }
  // "hh:mm:ss" as seconds after midnight.
  bool Clock(std::string_view name, uint32_t* second) {
    std::string text;
    if (!Text(name, &text)) return false;
    // Two or more digits of hours, then ":mm:ss".
    size_t colon = text.find(':');
    bool digits = colon != std::string::npos && colon >= 2 && colon <= 5 && text.size() == colon + 6 &&
                  text[colon + 3] == ':';
    uint32_t h = 0;
    for (size_t i = 0; digits && i < text.size(); ++i) {
      if (i == colon || i == colon + 3) continue;
      if (text[i] < '0' || text[i] > '9') digits = false;
      else if (i < colon) h = h * 10 + uint32_t(text[i] - '0');
    }
    if (!digits) return Wrong(name, "is not a time hh:mm:ss");
    uint32_t m = uint32_t(text[colon + 1] - '0') * 10 + uint32_t(text[colon + 2] - '0');
    uint32_t s = uint32_t(text[colon + 4] - '0') * 10 + uint32_t(text[colon + 5] - '0');
    if (m > 59 || s > 59) return Wrong(name, "is not a time hh:mm:ss");
    *second = h * 3600 + m * 60 + s;
    return true;
  }
  const json* Array(std::string_view name) {
    const json* member = Find(name);
    if (member == nullptr || !member->is_array()) {
      Wrong(name, "is not an array");
      return nullptr;
    }
    return member;
  }
  bool Wrong(std::string_view name, const std::string& what) {
    std::string where(where_);
    if (index_ != kNoIndex) where += "[" + std::to_string(index_) + "]";
    if (!where.empty()) where += ".";
    *why_ = "its member " + where + std::string(name) + " " + what;
    return false;
  }

 private:
  // The member `name`, of an object or of an entry written as an array.
  const json* Find(std::string_view name) const {
    if (items_.empty()) return logtally::Find(object_, name);
    size_t at = size_t(std::find(items_.begin(), items_.end(), name) - items_.begin());
    return object_.is_array() && at < object_.size() ? &object_[at] : nullptr;
  }

  const json& object_;
  std::span<const std::string_view> items_;
  std::string_view where_;
  size_t index_;
  std::string* why_;
};

constexpr int64_t kMostBytes = INT64_MAX;

bool ReadMail(const json& value, std::string_view where, DayMail* mail, std::string* why) {
  if (!value.is_object()) {
    *why = "its member " + std::string(where) + " is not an object";
    return false;
  }
  Members m(value, where, why);
  if (!m.Count("count", &mail->count) || !m.Integer("seconds", INT64_MIN, INT64_MAX, &mail->seconds) ||
      !m.Integer("sent_bytes", -kMostBytes, kMostBytes, &mail->sent) ||
      !m.Integer("received_bytes", -kMostBytes, kMostBytes, &mail->received) ||
      !m.Hours("per_hour", &mail->per_hour))
    return false;
  const json* links = m.Array("links");
  if (links == nullptr) return false;
  mail->links.reserve(links->size());
  const std::string links_name = std::string(where) + ".links";
  for (size_t i = 0; i < links->size(); ++i) {
    const json& entry = (*links)[i];
    if (!entry.is_array()) {
      *why = "its member " + std::string(where) + ".links[" + std::to_string(i) + "] is not an array";
      return false;
    }
    Members l(entry, kLinkItems, links_name, why, i);
    DayLink link;
    if (!l.Text("address", &link.address) || !l.Text("system_name", &link.system_name) ||
        !l.Text("source", &link.source) || !l.Count("sessions", &link.sessions) ||
        !l.Integer("seconds", INT64_MIN, INT64_MAX, &link.seconds) ||
        !l.Integer("sent", -kMostBytes, kMostBytes, &link.sent) ||
        !l.Integer("received", -kMostBytes, kMostBytes, &link.received) ||
        !l.Clock("first", &link.first_start) || !l.Clock("last", &link.last_start))
      return false;
    // Any mailer a board runs, named as its source names itself.
    if (link.source.empty() || link.source.size() > kMaxMailerName)
      return l.Wrong("source",
                     "is not a mailer's name of 1 to " + std::to_string(kMaxMailerName) + " characters");
    mail->links.push_back(std::move(link));
  }
  return true;
}

bool ReadCallers(const json& value, DayCallers* callers, std::string* why) {
  if (!value.is_object()) {
    *why = "its member callers is neither null nor an object";
    return false;
  }
  Members m(value, "callers", why);
  if (!m.Count("count", &callers->count) || !m.Hours("per_hour", &callers->per_hour)) return false;
  const json* names = m.Array("by_name");
  if (names == nullptr) return false;
  callers->by_name.reserve(names->size());
  for (size_t i = 0; i < names->size(); ++i) {
    const json& entry = (*names)[i];
    if (!entry.is_array()) {
      *why = "its member callers.by_name[" + std::to_string(i) + "] is not an array";
      return false;
    }
    Members c(entry, kCallerItems, "callers.by_name", why, i);
    DayCaller caller;
    if (!c.Text("name", &caller.name) || !c.Count("calls", &caller.calls) ||
        !c.Text("first_log_on", &caller.first_log_on) || !c.Text("last_log_on", &caller.last_log_on))
      return false;
    callers->by_name.push_back(std::move(caller));
  }
  return true;
}

bool ReadDate(std::string_view text, CivilDate* date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p)
    for (size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      parts[p] = parts[p] * 10 + (text[i] - '0');
    }
  CivilDate read{parts[0], parts[1], parts[2]};
  if (read.month < 1 || read.month > 12 || read.day < 1 || !(DateOfDayNumber(DayNumber(read)) == read))
    return false;
  *date = read;
  return true;
}

}  // namespace

std::string ClockText(uint32_t second) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(second / 3600), unsigned(second / 60 % 60),
                unsigned(second % 60));
  return text;
}

DayMail SummarizeMail(const ActivityList<MailSessionEntry>& sessions) {
  DayMail mail;
  std::map<std::pair<std::string, std::string_view>, DayLink> links;
  for (const MailSessionEntry& session : sessions) {
    ++mail.count;
    mail.seconds += session.seconds;
    mail.sent += int64_t(session.sent_bytes);
    mail.received += int64_t(session.received_bytes);
    if (int hour = HourOf(session.time.view()); hour >= 0) ++mail.per_hour[size_t(hour)];
    std::string address(Unpadded(session.address.view()));
    const std::string_view mailer = MailerName(session.mailer);
    auto [it, added] = links.try_emplace({address, mailer});
    DayLink& link = it->second;
    if (added) {
      link.address = std::move(address);
      link.system_name = std::string(Unpadded(session.remote_system.view()));
      link.source = std::string(mailer);
      link.first_start = link.last_start = session.start_second;
    }
    ++link.sessions;
    link.seconds += session.seconds;
    link.sent += int64_t(session.sent_bytes);
    link.received += int64_t(session.received_bytes);
    link.first_start = std::min(link.first_start, session.start_second);
    link.last_start = std::max(link.last_start, session.start_second);
  }
  mail.links.reserve(links.size());
  for (auto& [key, link] : links) mail.links.push_back(std::move(link));
  return mail;
}

DaySummary SummarizeDay(const ActivityLists& lists, CivilDate date, std::string_view system_name,
                        bool callers_known) {
  DaySummary day;
  day.date = date;
  day.system_name = std::string(system_name);
  if (callers_known) {
    DayCallers callers;
    std::map<std::string, DayCaller> names;
    for (const CallerEntry& entry : lists.callers) {
      ++callers.count;
      std::string_view log_on = entry.log_on.view();
      if (int hour = HourOf(log_on); hour >= 0) ++callers.per_hour[size_t(hour)];
      // The name as stored; a list filled otherwise than from a record has
      // the bulletin's field alone.
      std::array<char, 35> stored;
      std::string name(entry.stored_name.empty() ? Unpadded(entry.name.view())
                                                 : entry.stored_name.View(entry.name, stored));
      auto [it, added] = names.try_emplace(name);
      DayCaller& caller = it->second;
      if (added) {
        caller.name = std::move(name);
        caller.first_log_on = caller.last_log_on = std::string(log_on);
      }
      ++caller.calls;
      if (log_on < caller.first_log_on) caller.first_log_on = std::string(log_on);
      if (log_on > caller.last_log_on) caller.last_log_on = std::string(log_on);
    }
    for (auto& [name, caller] : names) callers.by_name.push_back(std::move(caller));
    day.callers = std::move(callers);
  }
  day.outbound = SummarizeMail(lists.outbound.sessions);
  day.inbound = SummarizeMail(lists.inbound.sessions);
  return day;
}

DayFileFault ParseDaySummary(std::string_view text, DaySummary* summary, std::string* why) {
  // The parse neither throws nor recurses: any nesting takes heap, not
  // stack, and the file's size is bounded by its reader.
  const json root = json::parse(text.data(), text.data() + text.size(), nullptr, false);
  if (root.is_discarded()) {
    *why = "it is not JSON";
    return DayFileFault::kNotJson;
  }
  const json* format = Find(root, "format");
  if (format == nullptr || !format->is_string() ||
      format->get_ref<const std::string&>() != kDaySummaryFormat) {
    *why = std::string("it is not a day file (its format is not \"") + kDaySummaryFormat + "\")";
    return DayFileFault::kOtherFormat;
  }
  const json* version = Find(root, "version");
  int64_t number;
  if (version == nullptr || !GetInteger(*version, &number) || number < 1) {
    *why = "its version is not a number from 1 on";
    return DayFileFault::kOtherFormat;
  }
  if (number > kDaySummaryVersion) {
    *why = "it is of version " + std::to_string(number) + ", later than this LOGTALLY reads (" +
           std::to_string(kDaySummaryVersion) + ")";
    return DayFileFault::kLaterVersion;
  }
  DaySummary day;
  Members m(root, "", why);
  std::string date;
  if (!m.Text("date", &date)) return DayFileFault::kOtherFormat;
  if (!ReadDate(date, &day.date)) {
    m.Wrong("date", "is not a day written YYYY-MM-DD");
    return DayFileFault::kOtherFormat;
  }
  if (!m.Text("system_name", &day.system_name)) return DayFileFault::kOtherFormat;
  const json* callers = Find(root, "callers");
  if (callers == nullptr) {
    m.Wrong("callers", "is missing");
    return DayFileFault::kOtherFormat;
  }
  if (!callers->is_null()) {
    day.callers.emplace();
    if (!ReadCallers(*callers, &*day.callers, why)) return DayFileFault::kOtherFormat;
  }
  for (auto [name, mail] : {std::pair{"outbound", &day.outbound}, std::pair{"inbound", &day.inbound}}) {
    const json* member = Find(root, name);
    if (member == nullptr) {
      m.Wrong(name, "is missing");
      return DayFileFault::kOtherFormat;
    }
    if (!ReadMail(*member, name, mail, why)) return DayFileFault::kOtherFormat;
  }
  *summary = std::move(day);
  return DayFileFault::kNone;
}

}  // namespace logtally
