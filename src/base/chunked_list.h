#ifndef LOGTALLY_BASE_CHUNKED_LIST_H_
#define LOGTALLY_BASE_CHUNKED_LIST_H_

// A list that only grows at its end, kept in chunks of some tens of
// kilobytes: an entry never moves once made (as in a std::deque), a day of
// a hundred thousand entries takes a few hundred allocations rather than
// tens of thousands of half-kilobyte ones, and lists made apart (the parts
// of a log read side by side) are joined without copying an entry.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace logtally {

template <typename T>
class ChunkedList {
  // Entries per chunk: a power of two, about 64 KiB of them.
  static constexpr size_t kShift = [] {
    size_t shift = 0;
    while ((size_t(2) << shift) * sizeof(T) <= 65536) ++shift;
    return shift;
  }();
  static constexpr size_t kPerChunk = size_t(1) << kShift;

  struct Chunk {
    alignas(T) std::byte bytes[kPerChunk * sizeof(T)];
    T* at(size_t i) { return std::launder(reinterpret_cast<T*>(bytes) + i); }
  };

 public:
  template <bool kConst>
  class Iterator {
    using List = std::conditional_t<kConst, const ChunkedList, ChunkedList>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<kConst, const T*, T*>;
    using reference = std::conditional_t<kConst, const T&, T&>;

    Iterator() = default;
    Iterator(List* list, size_t index) : list_(list) { Seek(index); }
    operator Iterator<true>() const { return Iterator<true>(list_, index_); }  // NOLINT

    reference operator*() const { return *list_->chunks_[chunk_]->at(offset_); }
    pointer operator->() const { return list_->chunks_[chunk_]->at(offset_); }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iterator& operator++() {
      ++index_;
      if (++offset_ == list_->CountOf(chunk_) && chunk_ + 1 < list_->chunks_.size()) {
        ++chunk_;
        offset_ = 0;
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++*this;
      return was;
    }
    Iterator& operator--() { return *this -= 1; }
    Iterator operator--(int) {
      Iterator was = *this;
      --*this;
      return was;
    }
    Iterator& operator+=(difference_type n) {
      Seek(size_t(difference_type(index_) + n));
      return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return difference_type(a.index_) - difference_type(b.index_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

   private:
    void Seek(size_t index) {
      index_ = index;
      list_->Locate(index, &chunk_, &offset_);
    }
    List* list_ = nullptr;
    size_t index_ = 0;   // the entry's place in the list
    size_t chunk_ = 0;   // its chunk, and its place there
    size_t offset_ = 0;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;
  using value_type = T;
  using size_type = size_t;
  using reference = T&;
  using const_reference = const T&;

  ChunkedList() = default;
  ChunkedList(std::initializer_list<T> entries) {
    for (const T& entry : entries) push_back(entry);
  }
  ChunkedList(const ChunkedList& other) {
    for (const T& entry : other) push_back(entry);
  }
  ChunkedList(ChunkedList&& other) noexcept { Take(other); }
  ChunkedList& operator=(const ChunkedList& other) {
    if (this != &other) {
      clear();
      for (const T& entry : other) push_back(entry);
    }
    return *this;
  }
  ChunkedList& operator=(ChunkedList&& other) noexcept {
    if (this != &other) {
      clear();
      Take(other);
    }
    return *this;
  }
  ~ChunkedList() { clear(); }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (chunks_.empty() || CountOf(chunks_.size() - 1) == kPerChunk) {
      chunks_.push_back(std::make_unique_for_overwrite<Chunk>());
      ends_.push_back(size_);
    }
    T* made = ::new (static_cast<void*>(chunks_.back()->at(CountOf(chunks_.size() - 1))))
        T(std::forward<Args>(args)...);
    ++size_;
    ++ends_.back();
    return *made;
  }
  void push_back(const T& entry) { emplace_back(entry); }
  void push_back(T&& entry) { emplace_back(std::move(entry)); }

  // Puts the entries of `later` after these, in their order, without
  // moving or copying any of them; `later` is left empty. New entries go
  // after them.
  void Append(ChunkedList&& later) {
    if (later.empty()) return;
    if (empty()) {
      *this = std::move(later);
      return;
    }
    for (size_t k = 0; k < later.chunks_.size(); ++k) {
      chunks_.push_back(std::move(later.chunks_[k]));
      ends_.push_back(size_ + later.ends_[k]);
    }
    size_ += later.size_;
    later.chunks_.clear();
    later.ends_.clear();
    later.size_ = 0;
    uniform_ = false;
  }

  // Every entry goes; the chunks are let go too.
  void clear() {
    for (T& entry : *this) entry.~T();
    size_ = 0;
    chunks_.clear();
    ends_.clear();
    uniform_ = true;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) {
    size_t chunk, offset;
    Locate(i, &chunk, &offset);
    return *chunks_[chunk]->at(offset);
  }
  const T& operator[](size_t i) const { return const_cast<ChunkedList&>(*this)[i]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

  friend bool operator==(const ChunkedList& a, const ChunkedList& b) {
    if (a.size_ != b.size_) return false;
    for (size_t i = 0; i < a.size_; ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  size_t CountOf(size_t chunk) const { return ends_[chunk] - (chunk == 0 ? 0 : ends_[chunk - 1]); }
  // The chunk of entry `index` and its place there; the end of the list is
  // one past the last entry of the last chunk.
  void Locate(size_t index, size_t* chunk, size_t* offset) const {
    if (chunks_.empty()) {
      *chunk = *offset = 0;
      return;
    }
    if (uniform_) {
      // Every chunk but the last is full.
      *chunk = std::min(index >> kShift, chunks_.size() - 1);
    } else {
      *chunk = size_t(std::upper_bound(ends_.begin(), ends_.end(), index) - ends_.begin());
      if (*chunk == chunks_.size()) --*chunk;
    }
    *offset = index - (*chunk == 0 ? 0 : ends_[*chunk - 1]);
  }
  void Take(ChunkedList& other) {
    chunks_ = std::move(other.chunks_);
    ends_ = std::move(other.ends_);
    size_ = std::exchange(other.size_, 0);
    uniform_ = std::exchange(other.uniform_, true);
    other.chunks_.clear();
    other.ends_.clear();
  }

  std::vector<std::unique_ptr<Chunk>> chunks_;
  // The number of entries up to the end of each chunk.
  std::vector<size_t> ends_;
  size_t size_ = 0;
  // Every chunk but the last full: a place is found by a shift.
  bool uniform_ = true;
};

}  // namespace logtally

#endif  // LOGTALLY_BASE_CHUNKED_LIST_H_
