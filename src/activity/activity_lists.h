#ifndef LOGTALLY_ACTIVITY_ACTIVITY_LISTS_H_
#define LOGTALLY_ACTIVITY_ACTIVITY_LISTS_H_

// Today's callers and mail sessions as the report prints them: every text
// field stored already padded and cut to its column, with the counts and
// the exact 64-bit totals beside the lists.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "activity/mailer_names.h"
#include "base/chunked_list.h"
#include "base/short_string.h"

namespace logtally {

// A text of at most Whole characters whose first Head the entry's column
// field already holds (the same bytes, padded): its length and the
// characters past the column.
template <size_t Head, size_t Whole>
class StoredText {
  static_assert(Head < Whole && Whole <= 255);

 public:
  // Keeps `text`, at most Whole characters of it; its first Head are the
  // column's.
  void Assign(std::string_view text) {
    length_ = uint8_t(text.size() < Whole ? text.size() : Whole);
    if (length_ > Head) std::memcpy(rest_.data(), text.data() + Head, length_ - Head);
  }
  bool empty() const { return length_ == 0; }
  // The whole text, made in `buffer` from `column` and the rest.
  std::string_view View(const ShortString<Head>& column, std::array<char, Whole>& buffer) const {
    size_t head = length_ < Head ? length_ : Head;
    std::memcpy(buffer.data(), column.data(), head);
    if (length_ > Head) std::memcpy(buffer.data() + Head, rest_.data(), length_ - Head);
    return std::string_view(buffer.data(), length_);
  }

 private:
  uint8_t length_ = 0;
  std::array<char, Whole - Head> rest_;
};

struct CallerEntry {
  ShortString<3> line;
  ShortString<21> name;
  ShortString<21> location;
  ShortString<6> baud_rate;
  ShortString<4> times;
  ShortString<5> log_on;
  ShortString<5> log_off;
  // The call as the record holds it, for the files that carry the day as
  // data: the name and location whole (their control bytes blanked, as
  // above), the line, the speed (0 for a local log-on) and the times
  // count as numbers. The whole texts keep only what is past their
  // columns, so that a long day's list holds no character twice.
  StoredText<21, 35> stored_name;
  StoredText<21, 25> stored_location;
  uint8_t line_number = 0;
  uint16_t speed = 0;
  int32_t times_count = 0;
};

struct MailSessionEntry {
  ShortString<5> time;
  ShortString<8> duration;
  ShortString<14> address;
  ShortString<25> remote_system;
  ShortString<10> received;
  ShortString<10> sent;
  // The mailer whose log holds the session, as its source names itself
  // (MailerName gives the name).
  MailerNumber mailer = 0;
  // Whether the system name is one the remote sent as UTF-8 with
  // characters beyond ASCII: its own text is then in the lists' own_names,
  // for the files that show text as UTF-8.
  bool own_name = false;
  // The session as numbers, for the files that carry the day as data and
  // for putting the sessions of more than one mailer in time order: the
  // start in seconds after midnight (0 when the log's time is not one),
  // the length in seconds, and the bytes sent and received (64-bit, as
  // other mailers count them; D'Bridge's logs hold 32-bit counts).
  uint32_t start_second = 0;
  int32_t seconds = 0;
  int64_t sent_bytes = 0;
  int64_t received_bytes = 0;
};

// A list of entries in the order read. It grows by chunks, so a long list
// grows without copying what it holds and costs about its entries' bytes.
template <typename Entry>
using ActivityList = ChunkedList<Entry>;

// Adds `value` to a total: exact for any day's sessions (the sums of
// 32-bit lengths and of byte counts far beyond any disk's size), and
// defined even for sums past 2^63, which wrap.
inline void AddToTotal(int64_t& total, int64_t value) {
  total = int64_t(uint64_t(total) + uint64_t(value));
}

// The own UTF-8 texts of the system names of the entries with own_name, in
// the entries' order, all in one buffer: a list pays for the names it
// has, the entries nothing. Each text is the characters of the
// remote_system field (as many as it holds, each a code page 437 byte
// there) up to its last that is not a blank; a character of ASCII is the
// field's byte.
class OwnNames {
 public:
  void Add(std::string_view utf8) {
    text_ += utf8;
    ends_.push_back(uint32_t(text_.size()));
  }
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](size_t i) const {
    const uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }

 private:
  std::string text_;
  std::vector<uint32_t> ends_;
};

// Reads the own names of a list's entries as the entries are walked in
// order: each entry in turn is passed, its own name (or nothing) given.
class OwnNameCursor {
 public:
  explicit OwnNameCursor(const OwnNames& names) : names_(names) {}
  std::string_view Next(bool own_name) {
    return own_name && next_ < names_.size() ? names_[next_++] : std::string_view();
  }

 private:
  const OwnNames& names_;
  size_t next_ = 0;
};

// Today's sessions of one direction, in the order read (a log's order, or
// the sources' merged by start time), with the count and the exact totals.
struct MailSessionLists {
  ActivityList<MailSessionEntry> sessions;
  OwnNames own_names;  // of the entries with own_name, in their order
  uint32_t count = 0;  // the true number listed, also past 255
  int64_t seconds = 0;
  int64_t sent = 0;
  int64_t received = 0;

  // Lists the entry and adds it to the count and the totals.
  MailSessionEntry& Add(const MailSessionEntry& entry) {
    MailSessionEntry& added = sessions.emplace_back(entry);
    Count(added);
    return added;
  }
  // Adds an entry already made in `sessions` to the count and the totals.
  void Count(const MailSessionEntry& entry) {
    ++count;
    AddToTotal(seconds, entry.seconds);
    AddToTotal(sent, entry.sent_bytes);
    AddToTotal(received, entry.received_bytes);
  }
  // Adds the count and the totals of `other`, whose entries these lists
  // have taken.
  void CountAll(const MailSessionLists& other) {
    count += other.count;
    AddToTotal(seconds, other.seconds);
    AddToTotal(sent, other.sent);
    AddToTotal(received, other.received);
  }
};

struct ActivityLists {
  ActivityList<CallerEntry> callers;
  uint32_t caller_count = 0;  // the true number listed, also past 255

  MailSessionLists outbound;  // the mail calls this system made
  MailSessionLists inbound;   // the mail calls other systems made to it
};

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_ACTIVITY_LISTS_H_
