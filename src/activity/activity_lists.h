#ifndef LOGTALLY_ACTIVITY_ACTIVITY_LISTS_H_
#define LOGTALLY_ACTIVITY_ACTIVITY_LISTS_H_

// Today's callers and mail sessions as the report prints them: every text
// field stored already padded and cut to its column, with the counts and
// the wrapping 32-bit totals beside the lists.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/short_string.h"

namespace logtally {

struct CallerEntry {
  ShortString<3> line;
  ShortString<21> name;
  ShortString<21> location;
  ShortString<6> baud_rate;
  ShortString<4> times;
  ShortString<5> log_on;
  ShortString<5> log_off;
};

struct MailSessionEntry {
  ShortString<5> time;
  ShortString<8> duration;
  ShortString<14> address;
  ShortString<25> remote_system;
  ShortString<10> received;
  ShortString<10> sent;
};

// A list of entries in the order appended. Its walk yields the appended
// entries only: the empty terminator that ends the list is never yielded.
// Entries are kept in large chunks, so a long list grows without copying
// and costs about its entries' bytes.
template <typename Entry>
class ActivityList {
 public:
  static constexpr size_t kChunkEntries = 1024;

  class Iterator {
   public:
    Iterator(const ActivityList* list, size_t index) : list_(list), index_(index) {}
    const Entry& operator*() const { return (*list_)[index_]; }
    const Entry* operator->() const { return &(*list_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const ActivityList* list_;
    size_t index_;
  };

  // A new list: nothing but its terminator.
  void StartList() {
    chunks_.clear();
    size_ = 0;
  }
  // A cleared entry at the end of the list, for the caller to fill.
  Entry& AppendEntry() {
    // A chunk's entries are made empty (every field of length 0, its bytes
    // left as they are) and each is handed out once.
    if (size_ == chunks_.size() * kChunkEntries)
      chunks_.push_back(std::make_unique_for_overwrite<Entry[]>(kChunkEntries));
    return chunks_.back()[size_++ % kChunkEntries];
  }
  // Ends the list; the terminator stays empty.
  void FinishList() {}

  // The walk: the appended entries, in order.
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size_); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Entry& operator[](size_t i) const { return chunks_[i / kChunkEntries][i % kChunkEntries]; }
  // The terminator: every field empty.
  static const Entry& Terminator() {
    static const Entry terminator{};
    return terminator;
  }

 private:
  std::vector<std::unique_ptr<Entry[]>> chunks_;
  size_t size_ = 0;
};

// Adds with 32-bit two's-complement wrap-around, as the totals do.
inline void AddWrapping(int32_t& total, int32_t value) {
  total = int32_t(uint32_t(total) + uint32_t(value));
}

struct ActivityLists {
  ActivityList<CallerEntry> callers;
  uint32_t caller_count = 0;  // the true number listed, also past 255

  ActivityList<MailSessionEntry> outbound_sessions;
  uint32_t outbound_count = 0;
  int32_t outbound_seconds = 0;
  int32_t outbound_sent = 0;
  int32_t outbound_received = 0;

  ActivityList<MailSessionEntry> inbound_sessions;
  uint32_t inbound_count = 0;
  int32_t inbound_seconds = 0;
  int32_t inbound_sent = 0;
  int32_t inbound_received = 0;
};

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_ACTIVITY_LISTS_H_
