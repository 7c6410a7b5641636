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
  ShortString<3> Line;
  ShortString<21> Name;
  ShortString<21> Location;
  ShortString<6> BaudRate;
  ShortString<4> Times;
  ShortString<5> LogOn;
  ShortString<5> LogOff;
};

struct MailSessionEntry {
  ShortString<5> Time;
  ShortString<8> Duration;
  ShortString<14> Address;
  ShortString<25> RemoteSystem;
  ShortString<10> Received;
  ShortString<10> Sent;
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
  ActivityList<CallerEntry> Callers;
  uint32_t CallerCount = 0;  // the true number listed, also past 255

  ActivityList<MailSessionEntry> OutboundSessions;
  uint32_t OutboundCount = 0;
  int32_t OutboundSeconds = 0;
  int32_t OutboundSent = 0;
  int32_t OutboundReceived = 0;

  ActivityList<MailSessionEntry> InboundSessions;
  uint32_t InboundCount = 0;
  int32_t InboundSeconds = 0;
  int32_t InboundSent = 0;
  int32_t InboundReceived = 0;
};

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_ACTIVITY_LISTS_H_
