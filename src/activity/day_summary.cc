/*
 * Makes the summary of one day from the run's lists, or reads it back from a day file's text.
 * Summarizing gathers sessions by address and mailer, and calls by caller's name, in ordered maps
 * whose order becomes that of the result. Reading tries ReadDayFileAsWritten first, then the JSON
 * parser, which drives DayReader event by event. DayReader stacks a frame for a container it knows
 * and counts depth through one it passes over; faults climb from entry to list to member as frames
 * close. Result judges the root's members once the parse has succeeded, and the caller's summary
 * is replaced after that.
 */
#include "activity/day_summary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <span>
#include <utility>

#include <nlohmann/json.hpp>

#include "activity/day_file_reader.h"
#include "base/cp437.h"

namespace logtally {

namespace {

using nlohmann::json;

// The text without the blanks that pad it to its column.
std::string_view Unpadded(std::string_view text) {
  // A text of blanks alone has no last character to find and gives an empty view. The result
  // points into the argument, so it must not outlive it.
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// The hour of an "hh:mm" text, or -1 when it is none.
int HourOf(std::string_view time) {
  // Characters after the fifth are not looked at, so a longer text counts by its first five.
  if (time.size() < 5 || time[2] != ':') return -1;
  for (size_t i : {0, 1, 3, 4})
    if (time[i] < '0' || time[i] > '9') return -1;
  int hour = (time[0] - '0') * 10 + (time[1] - '0');
  int minute = (time[3] - '0') * 10 + (time[4] - '0');
  // "23:59" gives 23, while "24:00" and "12:60" give -1 although all their digits are in place.
  return hour < 24 && minute < 60 ? hour : -1;
}

}  // namespace

bool ReadIsoDate(std::string_view text, CivilDate* date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  // Where year, month and day start in "YYYY-MM-DD", and how many digits each has; positions 4 and
  // 7 between them hold the hyphens tested above.
  const size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p)
    for (size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      parts[p] = parts[p] * 10 + (text[i] - '0');
    }
  CivilDate read{parts[0], parts[1], parts[2]};
  // No upper limit for the day is tested here: a date counts when turning it into its day number
  // and back leaves it unchanged, which a day past the end of its month does not. *date is written
  // after this test, so a failure leaves it as it was.
  if (read.month < 1 || read.month > 12 || read.day < 1 || !(DateOfDayNumber(DayNumber(read)) == read))
    return false;
  *date = read;
  return true;
}

// "hh:mm:ss" (two or more digits of hours) as seconds after midnight.
bool ClockSeconds(std::string_view text, uint32_t* second) {
  size_t colon = text.find(':');
  // The first colon fixes the whole shape: two to five digits before it, and exactly six
  // characters from it to the end, with the second colon three places on. The size is compared
  // before text[colon + 3] is read, which keeps that index in range.
  bool digits = colon != std::string_view::npos && colon >= 2 && colon <= 5 && text.size() == colon + 6 &&
                text[colon + 3] == ':';
  uint32_t h = 0;
  // `digits` starts as the verdict on the shape and stops the loop at the first character that is
  // not a digit; a wrong shape skips the loop altogether.
  for (size_t i = 0; digits && i < text.size(); ++i) {
    if (i == colon || i == colon + 3) continue;
    if (text[i] < '0' || text[i] > '9') digits = false;
    else if (i < colon) h = h * 10 + uint32_t(text[i] - '0');
  }
  if (!digits) return false;
  // The digits were checked above, so minutes and seconds can be taken by position from the colon:
  // "01:02:03" has its colon at 2 and gives 3600 + 120 + 3 = 3723. The largest hours, 99999, still
  // fit 32 bits as seconds.
  uint32_t m = uint32_t(text[colon + 1] - '0') * 10 + uint32_t(text[colon + 2] - '0');
  uint32_t s = uint32_t(text[colon + 4] - '0') * 10 + uint32_t(text[colon + 5] - '0');
  if (m > 59 || s > 59) return false;
  *second = h * 3600 + m * 60 + s;
  return true;
}

namespace {

// Used with its negative as the lower bound, so INT64_MIN is refused for byte sums: it is the one
// value whose negative does not fit the type.
constexpr int64_t kMostBytes = INT64_MAX;

// The day file read event by event (nlohmann-json's SAX interface): the
// summary is filled as the values pass, with no tree of the whole file.
// Of members of the same name the last counts; a fault is told of the
// first member, in the order below, that is missing or not of its kind.
class DayReader : public nlohmann::json_sax<json> {
 public:
  // The stack is at most four frames deep (root, a direction, its links, one link), as containers
  // inside an entry are passed over. With room for eight it does not reallocate, so references to
  // lower frames hold while another is pushed.
  explicit DayReader(DaySummary* day) : day_(day) { frames_.reserve(8); }

  // What the whole text was, once it is read as JSON.
  DayFileFault Result(std::string* why) const;

  bool null() override { return Scalar(Value{Value::kNull}); }
  bool boolean(bool) override { return Scalar(Value{Value::kOther}); }
  // The parser reports negative whole numbers here and the others through number_unsigned.
  bool number_integer(number_integer_t value) override {
    Value v{Value::kInteger};
    v.integer = value;
    return Scalar(v);
  }
  bool number_unsigned(number_unsigned_t value) override {
    // A value above INT64_MAX does not fit Value::integer. As kOther it fails the kind test
    // wherever a number is wanted, so the converted integer is not used as a number.
    Value v{value > uint64_t(INT64_MAX) ? Value::kOther : Value::kInteger};
    v.integer = int64_t(value);
    return Scalar(v);
  }
  // A number written with a fraction or an exponent is refused where a whole number is wanted,
  // even 1.0.
  bool number_float(number_float_t, const string_t&) override { return Scalar(Value{Value::kOther}); }
  bool string(string_t& text) override {
    Value v{Value::kString};
    // Points at the parser's own string, good for this one event; whoever keeps the text has to
    // copy or convert it before returning.
    v.text = &text;
    return Scalar(v);
  }
  bool binary(binary_t&) override { return Scalar(Value{Value::kOther}); }
  bool start_object(std::size_t) override { return Open(false); }
  bool start_array(std::size_t) override { return Open(true); }
  bool key(string_t& name) override {
    // Keys within a passed-over value must not touch the frame below, whose key still names the
    // member being skipped.
    if (skip_depth_ > 0) return true;
    Frame& frame = frames_.back();
    frame.key = name;
    // A repeated member starts with a clean record: a "count" of "x" followed by a "count" of 5
    // leaves no fault. Root does the same for its members by resetting them.
    if (frame.slot == Slot::kCallers || frame.slot == Slot::kMail) frame.faults.erase(name);
    return true;
  }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    // Ends the parse with false. The other events return true, even for a wrong member, so a false
    // result means that the text is not JSON.
    return false;
  }

 private:
  struct Value {
    enum Kind { kNull, kInteger, kString, kOther, kObject, kArray };
    explicit Value(Kind k) : kind(k) {}
    Kind kind;
    int64_t integer = 0;
    const std::string* text = nullptr;
  };
  enum class Slot { kRoot, kCallers, kMail, kHours, kEntries, kEntry, kSkip };
  struct Frame {
    explicit Frame(Slot s, std::string p = {}) : slot(s), path(std::move(p)) {}
    Slot slot;
    std::string path;  // "outbound", "callers.per_hour", "outbound.links[3]"
    std::string key;   // of an object: the member now read
    size_t index = 0;  // of an array: the item now read
    size_t entry = 0;  // kEntry: its place in its list
    // Points into the summary being filled; handed from the direction's frame to its list and on
    // to each entry, and null for callers.
    DayMail* mail = nullptr;
    bool links = false;  // kEntries, kEntry: a link's, else a caller's
    std::array<uint32_t, 24>* hours = nullptr;
    // kCallers, kMail: the fault of each member that has one.
    std::map<std::string, std::string, std::less<>> faults;
    // Names met so far, right or wrong; kept apart from the faults so that Close can tell a
    // missing member.
    std::set<std::string, std::less<>> seen;
    std::string fault;  // kHours, kEntries, kEntry: the first
    // The entry is built up here and moves to its list when it closes, so a faulty one does not
    // get there.
    DayLink link;
    DayCaller caller;
  };
  // The root's members, the last of each name.
  struct Member {
    bool seen = false;
    Value::Kind kind = Value::kNull;
    int64_t integer = 0;
    std::string text;
    std::string fault;  // callers, outbound, inbound: from within
  };

  // Said("outbound", "count", "is not ...") gives "its member outbound.count is not ..."; with an
  // empty path, as for the root's members, the dot is left out.
  static std::string Said(std::string_view path, std::string_view name, std::string_view what) {
    std::string said = "its member ";
    said += path;
    if (!path.empty()) said += '.';
    return said.append(name).append(" ").append(what);
  }
  static std::string Range(int64_t low, int64_t high) {
    return "is not a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  }

  // "outbound.links[3]" of the entry on top, in the list below it.
  std::string EntryPath(const Frame& entry) const {
    // Holds only while the entry is the top frame, since its list is taken to be the one just
    // below.
    return frames_[frames_.size() - 2].path + "[" + std::to_string(entry.entry) + "]";
  }
  // What an item of a caller or a link is, as said when it is missing.
  static std::string ItemWhat(bool link, size_t at) {
    // The positions are those of kCallerItems and kLinkItems and must change together with them
    // and with Item.
    if (!link) return at == 1 ? Range(0, UINT32_MAX) : "is not a string";
    if (at == 3) return Range(0, UINT32_MAX);
    if (at == 4) return Range(INT64_MIN, INT64_MAX);
    if (at == 5 || at == 6) return Range(-kMostBytes, kMostBytes);
    return "is not a string";
  }

  bool Open(bool array) {
    Value v{array ? Value::kArray : Value::kObject};
    // Each start of a container must either push one frame or add one to skip_depth_, because
    // Close undoes exactly one of the two. A branch that does neither, or both, would put all
    // later values in the wrong place.
    Scalar(v);
    return true;
  }
  // A value, a container's start included: where it goes.
  bool Scalar(const Value& v) {
    bool container = v.kind == Value::kObject || v.kind == Value::kArray;
    if (skip_depth_ > 0) {
      // Inside a passed-over value just the nesting is counted: for [[1],2] the depth goes 1, 2,
      // 1, 0.
      skip_depth_ += container ? 1 : 0;
      return true;
    }
    if (frames_.empty()) {
      if (v.kind == Value::kObject) {
        frames_.emplace_back(Slot::kRoot);
        return true;
      }
      // A text that is a number, a string or an array can still be good JSON, so the parse goes on
      // and Result reports another format.
      not_object_ = true;
      if (v.kind == Value::kArray) ++skip_depth_;
      return true;
    }
    Frame& frame = frames_.back();
    switch (frame.slot) {
      case Slot::kSkip: break;
      case Slot::kRoot: Root(frame.key, v); return true;
      case Slot::kCallers: Callers(frame, v); return true;
      case Slot::kMail: Mail(frame, v); return true;
      case Slot::kHours: {
        // Wrong and surplus items are counted too, as Close compares the count with 24. The test
        // of `at` also keeps a 25th number from being written past the array.
        size_t at = frame.index++;
        if (v.kind != Value::kInteger || v.integer < 0 || v.integer > UINT32_MAX || at >= 24)
          frame.fault = "is not an array of 24 numbers";
        else
          (*frame.hours)[at] = uint32_t(v.integer);
        break;
      }
      case Slot::kEntries: {
        size_t at = frame.index++;
        if (v.kind != Value::kArray) {
          // The first wrong entry is the one told; later ones leave the message alone.
          if (frame.fault.empty()) frame.fault = "its member " + frame.path + "[" + std::to_string(at) + "] is not an array";
          break;
        }
        // Named in a message by its list's path, the frame below it.
        Frame entry{Slot::kEntry};
        entry.entry = at;
        entry.links = frame.links;
        entry.mail = frame.mail;
        frames_.push_back(std::move(entry));
        return true;
      }
      case Slot::kEntry: Item(frame, v); break;
    }
    // Reached by values that opened no frame; a container among them is passed over from here to
    // its end.
    if (v.kind == Value::kObject || v.kind == Value::kArray) ++skip_depth_;
    return true;
  }

  void Root(const std::string& name, const Value& v) {
    Member* member = nullptr;
    for (auto [known, slot] : {std::pair{"format", &format_}, std::pair{"version", &version_},
                               std::pair{"date", &date_}, std::pair{"system_name", &system_name_},
                               std::pair{"callers", &callers_}, std::pair{"outbound", &mail_[0]},
                               std::pair{"inbound", &mail_[1]}})
      if (name == known) member = slot;
    // An unknown member is no fault, which is what lets a day file gain members without a new
    // version.
    if (member == nullptr) {
      if (v.kind == Value::kObject || v.kind == Value::kArray) ++skip_depth_;
      return;
    }
    *member = Member();
    member->seen = true;
    member->kind = v.kind;
    member->integer = v.integer;
    if (v.text != nullptr) member->text = *v.text;
    if (member == &callers_) {
      // A repeated "callers" discards what the earlier one filled in. Null then leaves the
      // optional empty, meaning that the callers are not known, and that is no fault.
      day_->callers.reset();
      if (v.kind == Value::kObject) {
        day_->callers.emplace();
        frames_.emplace_back(Slot::kCallers, "callers");
      } else if (v.kind != Value::kNull) {
        member->fault = "its member callers is neither null nor an object";
        if (v.kind == Value::kArray) ++skip_depth_;
      }
    } else if (member == &mail_[0] || member == &mail_[1]) {
      bool out = member == &mail_[0];
      DayMail* mail = out ? &day_->outbound : &day_->inbound;
      *mail = DayMail();
      if (v.kind == Value::kObject) {
        Frame frame{Slot::kMail, out ? "outbound" : "inbound"};
        frame.mail = mail;
        frames_.push_back(std::move(frame));
      } else {
        member->fault = std::string("its member ") + (out ? "outbound" : "inbound") + " is not an object";
        if (v.kind == Value::kArray) ++skip_depth_;
      }
    } else if (v.kind == Value::kObject || v.kind == Value::kArray) {
      ++skip_depth_;
    }
  }

  // A member that is a count, a sum or the 24 hours, else passed over.
  bool Number(Frame& frame, const Value& v, int64_t low, int64_t high, int64_t* value) {
    if (v.kind != Value::kInteger || v.integer < low || v.integer > high) {
      // The fault waits under the member's name until the object closes, since a later member of
      // the same name may still replace it.
      frame.faults[frame.key] = Said(frame.path, frame.key, Range(low, high));
      if (v.kind == Value::kObject || v.kind == Value::kArray) ++skip_depth_;
      return false;
    }
    *value = v.integer;
    return true;
  }
  void Hours(Frame& frame, const Value& v, std::array<uint32_t, 24>* hours) {
    *hours = {};
    if (v.kind != Value::kArray) {
      frame.faults[frame.key] = Said(frame.path, frame.key, "is not an array of 24 numbers");
      if (v.kind == Value::kObject) ++skip_depth_;
      return;
    }
    // The list's items arrive as later events, so the frame remembers where they go.
    Frame list{Slot::kHours, frame.path.empty() ? frame.key : frame.path + "." + frame.key};
    list.hours = hours;
    frames_.push_back(std::move(list));
  }
  void Entries(Frame& frame, const Value& v, bool links) {
    if (v.kind != Value::kArray) {
      frame.faults[frame.key] = Said(frame.path, frame.key, "is not an array");
      if (v.kind == Value::kObject) ++skip_depth_;
      return;
    }
    Frame list{Slot::kEntries, frame.path + "." + frame.key};
    list.links = links;
    list.mail = frame.mail;
    frames_.push_back(std::move(list));
  }
  void Callers(Frame& frame, const Value& v) {
    frame.seen.insert(frame.key);
    // The optional holds a value here: Root fills it before pushing this frame, and it can be
    // reset only after the frame has closed.
    DayCallers& callers = *day_->callers;
    int64_t got;
    if (frame.key == "count") {
      if (Number(frame, v, 0, UINT32_MAX, &got)) callers.count = uint32_t(got);
    } else if (frame.key == "per_hour") {
      Hours(frame, v, &callers.per_hour);
    } else if (frame.key == "by_name") {
      // Without this a repeated list would be added to the earlier one instead of replacing it.
      callers.by_name.clear();
      Entries(frame, v, false);
    } else if (v.kind == Value::kObject || v.kind == Value::kArray) {
      ++skip_depth_;
    }
  }
  void Mail(Frame& frame, const Value& v) {
    frame.seen.insert(frame.key);
    DayMail& mail = *frame.mail;
    int64_t got;
    if (frame.key == "count") {
      if (Number(frame, v, 0, UINT32_MAX, &got)) mail.count = uint32_t(got);
    } else if (frame.key == "seconds") {
      // The limits are those of the type, so only the kind of the value can be wrong here.
      Number(frame, v, INT64_MIN, INT64_MAX, &mail.seconds);
    } else if (frame.key == "sent_bytes") {
      Number(frame, v, -kMostBytes, kMostBytes, &mail.sent);
    } else if (frame.key == "received_bytes") {
      Number(frame, v, -kMostBytes, kMostBytes, &mail.received);
    } else if (frame.key == "per_hour") {
      Hours(frame, v, &mail.per_hour);
    } else if (frame.key == "links") {
      mail.links.clear();
      Entries(frame, v, true);
    } else if (v.kind == Value::kObject || v.kind == Value::kArray) {
      ++skip_depth_;
    }
  }
  // An item of a caller or of a link, by its position.
  void Item(Frame& entry, const Value& v) {
    size_t at = entry.index++;
    std::span<const std::string_view> items = entry.links ? std::span<const std::string_view>(kLinkItems) : std::span<const std::string_view>(kCallerItems);
    // Items beyond the known ones are passed over, so a longer entry is still read. After a first
    // fault the rest of the entry is ignored, which keeps the message about its earliest wrong
    // item.
    if (at >= items.size() || !entry.fault.empty()) return;
    std::string_view name = items[at];
    auto wrong = [&](std::string_view what) { entry.fault = Said(EntryPath(entry), name, what); };
    auto text = [&](std::string* into) {
      if (v.kind != Value::kString) return wrong("is not a string"), false;
      *into = Cp437FromUtf8(*v.text);
      return true;
    };
    auto number = [&](int64_t low, int64_t high, int64_t* into) {
      if (v.kind != Value::kInteger || v.integer < low || v.integer > high) return wrong(Range(low, high)), false;
      *into = v.integer;
      return true;
    };
    int64_t got = 0;
    if (!entry.links) {
      DayCaller& caller = entry.caller;
      if (at == 0) text(&caller.name);
      else if (at == 1) { if (number(0, UINT32_MAX, &got)) caller.calls = uint32_t(got); }
      else if (at == 2) text(&caller.first_log_on);
      else text(&caller.last_log_on);
      return;
    }
    DayLink& link = entry.link;
    switch (at) {
      case 0: text(&link.address); break;
      case 1: text(&link.system_name); break;
      case 2: text(&link.source); break;
      case 3: if (number(0, UINT32_MAX, &got)) link.sessions = uint32_t(got); break;
      case 4: number(INT64_MIN, INT64_MAX, &link.seconds); break;
      case 5: number(-kMostBytes, kMostBytes, &link.sent); break;
      case 6: number(-kMostBytes, kMostBytes, &link.received); break;
      // Positions 7 and 8, the first and last start; the test against items.size() above lets no
      // higher one through.
      default: {
        std::string clock;
        // The clock is read only when the item was a string, so "is not a string" is not
        // overwritten by the message about the time.
        if (text(&clock) && !ClockSeconds(clock, at == 7 ? &link.first_start : &link.last_start))
          wrong("is not a time hh:mm:ss");
      }
    }
  }

  bool Close() {
    // The counterpart of Scalar's counting: while the depth is above zero, the container that ends
    // had no frame.
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    // The frame on top, taken off at the end.
    struct Pop {
      std::vector<Frame>& frames;
      // Popping is left to the end of the function because the cases below still use the frame,
      // its parent and EntryPath, which needs the entry on top.
      ~Pop() { frames.pop_back(); }
    } pop{frames_};
    Frame& frame = frames_.back();
    Frame* parent = frames_.size() < 2 ? nullptr : &frames_[frames_.size() - 2];
    switch (frame.slot) {
      case Slot::kRoot:
      case Slot::kSkip: break;
      case Slot::kHours:
        // Catches lists that are too short: 23 good numbers set no fault while they are read.
        if (frame.index != 24) frame.fault = "is not an array of 24 numbers";
        if (!frame.fault.empty()) parent->faults[parent->key] = Said(parent->path, parent->key, frame.fault);
        break;
      case Slot::kEntries:
        if (!frame.fault.empty()) parent->faults[parent->key] = frame.fault;
        break;
      case Slot::kEntry: {
        std::span<const std::string_view> items = frame.links ? std::span<const std::string_view>(kLinkItems) : std::span<const std::string_view>(kCallerItems);
        // The count of items read is also the position of the first missing one. A first link with
        // two items gives "its member outbound.links[0].source is not a string".
        if (frame.fault.empty() && frame.index < items.size())
          frame.fault = Said(EntryPath(frame), items[frame.index], ItemWhat(frame.links, frame.index));
        if (frame.fault.empty() && frame.links &&
            (frame.link.source.empty() || frame.link.source.size() > kMaxMailerName))
          frame.fault = Said(EntryPath(frame), "source", "is not a mailer's name of 1 to " +
                                                       std::to_string(kMaxMailerName) + " characters");
        // An entry's fault passes to its list unless the list has one already, and from then on no
        // more entries are stored. Good ones are kept in the file's order and not sorted again.
        if (!frame.fault.empty()) {
          if (parent->fault.empty()) parent->fault = frame.fault;
        } else if (parent->fault.empty()) {
          if (frame.links) frame.mail->links.push_back(std::move(frame.link));
          else day_->callers->by_name.push_back(std::move(frame.caller));
        }
        break;
      }
      case Slot::kCallers:
      case Slot::kMail: {
        bool mail = frame.slot == Slot::kMail;
        static constexpr std::string_view kCallerMembers[] = {"count", "per_hour", "by_name"};
        static constexpr std::string_view kMailMembers[] = {"count", "seconds", "sent_bytes", "received_bytes",
                                                            "per_hour", "links"};
        std::span<const std::string_view> members = mail ? std::span<const std::string_view>(kMailMembers) : std::span<const std::string_view>(kCallerMembers);
        std::string fault;
        // The order of these names, not that of the file, decides which fault is told: with
        // "count" missing and "links" wrong, the message is about "count". A missing member is
        // described as one of the wrong kind.
        for (std::string_view name : members) {
          if (auto it = frame.faults.find(name); it != frame.faults.end()) {
            fault = it->second;
            break;
          }
          if (frame.seen.count(name)) continue;
          fault = Said(frame.path, name,
                       name == "per_hour"                        ? "is not an array of 24 numbers"
                       : name == "links" || name == "by_name"    ? "is not an array"
                       : name == "count"                         ? Range(0, UINT32_MAX)
                       : name == "seconds"                       ? Range(INT64_MIN, INT64_MAX)
                                                                 : Range(-kMostBytes, kMostBytes));
          break;
        }
        // Both directions use the same kind of frame, so the DayMail it points to tells which of
        // them has closed.
        Member& member = !mail ? callers_ : frame.mail == &day_->outbound ? mail_[0] : mail_[1];
        member.fault = fault;
        break;
      }
    }
    return true;
  }

  DaySummary* day_;
  std::vector<Frame> frames_;
  bool not_object_ = false;
  size_t skip_depth_ = 0;  // within a value passed over: its depth
  // mail_[0] is outbound and mail_[1] inbound.
  Member format_, version_, date_, system_name_, callers_, mail_[2];
};

DayFileFault DayReader::Result(std::string* why) const {
  // Format and version are judged before everything else, so a file of a later version is reported
  // as such and not by some member that its version has changed.
  if (not_object_ || !format_.seen || format_.kind != Value::kString || format_.text != kDaySummaryFormat) {
    *why = std::string("it is not a day file (its format is not \"") + kDaySummaryFormat + "\")";
    return DayFileFault::kOtherFormat;
  }
  if (!version_.seen || version_.kind != Value::kInteger || version_.integer < 1) {
    *why = "its version is not a number from 1 on";
    return DayFileFault::kOtherFormat;
  }
  if (version_.integer > kDaySummaryVersion) {
    *why = "it is of version " + std::to_string(version_.integer) + ", later than this LOGTALLY reads (" +
           std::to_string(kDaySummaryVersion) + ")";
    return DayFileFault::kLaterVersion;
  }
  if (!date_.seen || date_.kind != Value::kString) return *why = Said("", "date", "is not a string"), DayFileFault::kOtherFormat;
  // Writes into the summary through the pointer, as the system name below does; the method is
  // const only towards the reader itself.
  if (!ReadIsoDate(date_.text, &day_->date))
    return *why = Said("", "date", "is not a day written YYYY-MM-DD"), DayFileFault::kOtherFormat;
  if (!system_name_.seen || system_name_.kind != Value::kString)
    return *why = Said("", "system_name", "is not a string"), DayFileFault::kOtherFormat;
  day_->system_name = Cp437FromUtf8(system_name_.text);
  for (auto [name, member] : {std::pair{"callers", &callers_}, std::pair{"outbound", &mail_[0]},
                              std::pair{"inbound", &mail_[1]}}) {
    if (!member->seen) return *why = Said("", name, "is missing"), DayFileFault::kOtherFormat;
    // The message was put together when the member was read or closed, so the first of callers,
    // outbound and inbound with a fault is the one told.
    if (!member->fault.empty()) return *why = member->fault, DayFileFault::kOtherFormat;
  }
  return DayFileFault::kNone;
}

}  // namespace

std::string ClockText(uint32_t second) {
  // Room enough for any value: the largest, 4294967295, gives "1193046:28:15". Hours are not
  // wrapped at 24, so 90061 gives "25:01:01".
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(second / 3600), unsigned(second / 60 % 60),
                unsigned(second % 60));
  return text;
}

DayMail SummarizeMail(const ActivityList<MailSessionEntry>& sessions) {
  DayMail mail;
  // The map's order is the order promised for DayMail::links. The mailer's name in the key is a
  // view, so the text behind it has to last as long as the map.
  std::map<std::pair<std::string, std::string_view>, DayLink> links;
  for (const MailSessionEntry& session : sessions) {
    ++mail.count;
    mail.seconds += session.seconds;
    mail.sent += int64_t(session.sent_bytes);
    mail.received += int64_t(session.received_bytes);
    // A session whose time is no "hh:mm" still counts in the totals, so the hours may add up to
    // less than count.
    if (int hour = HourOf(session.time.view()); hour >= 0) ++mail.per_hour[size_t(hour)];
    std::string address(Unpadded(session.address.view()));
    const std::string_view mailer = MailerName(session.mailer);
    // The key gets its own copy of the address, which is why `address` may be moved from below.
    auto [it, added] = links.try_emplace({address, mailer});
    DayLink& link = it->second;
    if (added) {
      link.address = std::move(address);
      // The first session listed for a link gives its system name; a different name in a later one
      // is not taken over.
      link.system_name = std::string(Unpadded(session.remote_system.view()));
      link.source = std::string(mailer);
      // Both start from a real session. Left at 0, first_start would stay 0 through the std::min
      // below.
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
  // When the callers are not known the optional stays empty, which differs from a day with a count
  // of 0.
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
      // The view may lie in the local buffer `stored`, so it is copied into a string at once.
      std::string name(entry.stored_name.empty() ? Unpadded(entry.name.view())
                                                 : entry.stored_name.View(entry.name, stored));
      auto [it, added] = names.try_emplace(name);
      DayCaller& caller = it->second;
      if (added) {
        caller.name = std::move(name);
        caller.first_log_on = caller.last_log_on = std::string(log_on);
      }
      ++caller.calls;
      // Compared as text, which for two-digit "hh:mm" is also the order of time: "09:05" comes
      // before "10:00".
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
  // A refusal here is not yet a fault: the JSON reader starts again from the beginning of the text
  // and alone decides what is wrong.
  if (ReadDayFileAsWritten(text, summary)) return DayFileFault::kNone;
  return ParseDaySummaryAsJson(text, summary, why);
}

DayFileFault ParseDaySummaryAsJson(std::string_view text, DaySummary* summary, std::string* why) {
  // The parse neither throws nor recurses: any nesting takes heap, not
  // stack (a value passed over only a count), and the file's size is
  // bounded by its reader.
  DaySummary day;
  // The reader keeps pointers into `day`, so `day` has to stay in place until Result is done.
  DayReader reader(&day);
  // Anything but blanks after the first value also fails the parse, so two objects in a row are
  // not JSON here.
  if (!json::sax_parse(text.data(), text.data() + text.size(), &reader)) {
    *why = "it is not JSON";
    return DayFileFault::kNotJson;
  }
  // Returning before the move leaves *summary untouched on a fault, though `day` may be partly
  // filled by then.
  if (DayFileFault fault = reader.Result(why); fault != DayFileFault::kNone) return fault;
  *summary = std::move(day);
  return DayFileFault::kNone;
}

}  // namespace logtally
